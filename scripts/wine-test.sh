#!/usr/bin/env bash
# Runs a Windows program in the build's test prefix (Wine's null graphics
# driver, no display). CTest runs every test program through this.
#
# A test named in KEYLOOM_TEST_NAME is a test program: it passes only when its
# own report says that every test of its share ran and passed (scripts/run-gtest),
# never by its exit code alone. It runs in a Wine prefix of its own, with its
# own wineserver, and so on a desktop of its own: focus, capture, the cursor,
# the keyboard state and the clipboard are its alone, and test programs that
# move input can run side by side. The prefix is a copy of the test prefix
# (its program files hard-linked, everything a program may write copied) made
# once and reused.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
unset DISPLAY WAYLAND_DISPLAY
if [[ -z ${KEYLOOM_TEST_NAME:-} ]]; then
  export WINEPREFIX="$KEYLOOM_WINE_TEST"
  exec wine "$@"
fi

# The whole test command builds some programs beside the first tests
# (scripts/test.sh): it lists them, under the line that names its process, until
# they are built. A program listed there waits; one whose build failed fails.
# A list left by a command that has ended is not waited for.
pending=$KEYLOOM_BUILD/.keyloom-built-beside
if [[ -f $pending ]]; then
  program=$(realpath -m -- "$1")
  while owner=$(head -n 1 "$pending" 2>/dev/null) && grep -qxF -- "$program" "$pending" 2>/dev/null &&
    kill -0 "${owner#pid }" 2>/dev/null; do
    if grep -qx failed "$pending" 2>/dev/null; then
      echo "wine-test.sh: $program was not built (the build beside the tests failed)" >&2
      exit 1
    fi
    sleep 1
  done
fi

prefix=$KEYLOOM_WINE_TESTS/$KEYLOOM_TEST_NAME
make_test_prefix "$prefix"
export WINEPREFIX=$prefix
# The services that wineboot starts inherit the pipes of whoever starts them,
# and CTest would wait for those pipes: they get /dev/null.
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >/dev/null 2>&1 </dev/null
python3 "$KEYLOOM_ROOT/scripts/run-gtest" "$prefix/.keyloom-results" wine "$@"
status=$?
# The next run in this prefix starts its own server: one still ending would
# take its connections and go, and the program's own wine would then start a
# server that holds the program's output pipe open.
wineserver -k >/dev/null 2>&1 </dev/null
wineserver -w >/dev/null 2>&1 </dev/null
exit $status
