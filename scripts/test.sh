#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine:
# what most tests run first; a few short test programs, then the benchmarks and
# demos, beside the tests.
# Arguments go to CTest (e.g. -R grid_tests): then only what the chosen tests
# run is built (scripts/test-outputs), not the benchmarks, demos and others.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KEYLOOM_ROOT/scripts/setup.sh" --packages
# The two libraries are made while the build is configured, and the Wine
# prefixes, which only the tests use, while it builds.
"$KEYLOOM_ROOT/scripts/setup.sh" --libraries &
libraries=$!
"$KEYLOOM_ROOT/scripts/setup.sh" --prefixes &
prefixes=$!
# A failed step still waits for the others: none is left half made.
trap 'wait "$libraries" "$prefixes" 2>/dev/null || true' EXIT
"$KEYLOOM_ROOT/scripts/build.sh" --configure-only
wait "$libraries"
# The whole command builds the programs of the tests labelled built_beside
# (short ones that CTest starts among the last) beside the first tests, where
# their compiles take the processor time that the tests, waiting on Wine, leave.
beside=()
if (($#)); then
  mapfile -t outputs < <(python3 "$KEYLOOM_ROOT/scripts/test-outputs" "$KEYLOOM_BUILD" "$@")
else
  mapfile -t outputs < <(python3 "$KEYLOOM_ROOT/scripts/test-outputs" "$KEYLOOM_BUILD" -LE built_beside)
  mapfile -t beside < <(python3 "$KEYLOOM_ROOT/scripts/test-outputs" "$KEYLOOM_BUILD" -L built_beside |
    grep -vxF -f <(printf '%s\n' "${outputs[@]}"))
fi
if ((${#outputs[@]})); then
  # Until the tests start the whole command has nothing else to do: a compile
  # on every core (eight jobs 28 s sooner than seven on eight cores, as
  # build_configured in scripts/env.sh says).
  if ! (($#)) && [[ -z ${CMAKE_BUILD_PARALLEL_LEVEL:-} ]]; then
    CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) build_configured --target "${outputs[@]}"
  else
    build_configured --target "${outputs[@]}"
  fi
fi
wait "$prefixes"
trap - EXIT
# With no arguments the programs built beside the tests (above) are built
# first, then the rest of the tree (the benchmarks and demos, which no test
# runs) at the lowest priority, in a process group of their own: the rest takes
# what processor time the tests leave. A test of a program not built yet waits
# for it (scripts/wine-test.sh reads the list below, which names this command's
# process; the list is removed once they are built, marked "failed" if they did
# not build). Both must build for the command to pass.
rest= rest_log= pending=
if ! (($#)); then
  rest_log=$(mktemp)
  if ((${#beside[@]})); then
    pending=$KEYLOOM_BUILD/.keyloom-built-beside
    {
      echo "pid $$"
      for output in "${beside[@]}"; do
        realpath -m -- "$KEYLOOM_BUILD/$output"
      done
    } >"$pending"
  fi
  # At the normal priority, with a third of the cores: a busy machine must not
  # starve a build that tests wait for.
  setsid bash -c 'source "$KEYLOOM_ROOT/scripts/env.sh"
    pending=$1
    shift
    if (($#)); then
      if CMAKE_BUILD_PARALLEL_LEVEL=$((($(nproc) + 2) / 3)) build_configured --target "$@"; then
        rm -f "$pending"
      else
        status=$?
        echo failed >>"$pending"
        exit $status
      fi
    fi
    exec nice -n 19 bash -c "source \"\$KEYLOOM_ROOT/scripts/env.sh\" && build_configured"' \
    _ "$pending" "${beside[@]}" >"$rest_log" 2>&1 </dev/null &
  rest=$!
fi

# A test program that crashes says where (Wine's unhandled-exception report) in CTest's output.
export WINEDEBUG="$WINEDEBUG,err+seh"
unset DISPLAY WAYLAND_DISPLAY
# Each test program runs in a Wine prefix of its own with its own wineserver
# (scripts/wine-test.sh), so they run side by side; any server a test left
# behind is ended with the run.
stop_servers() {
  local prefix
  for prefix in "$KEYLOOM_WINE_TESTS"/*/; do
    # No server left is the usual case; wineserver -k then answers 1.
    if [[ -d $prefix ]]; then
      WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 </dev/null || true
    fi
  done
  return 0
}
finish() {
  stop_servers
  # A command cut short ends the build beside the tests too.
  if [[ -n $rest ]]; then
    kill -TERM -- "-$rest" 2>/dev/null || true
    wait "$rest" 2>/dev/null || true
  fi
  [[ -z $rest_log ]] || rm -f "$rest_log"
  [[ -z $pending ]] || rm -f "$pending"
}
trap finish EXIT
# A failed test program's cases and their messages are repeated after CTest's
# summary: a long log cut to its head and tail still says what failed.
started=$(mktemp)
status=0
ctest --test-dir "$KEYLOOM_BUILD" --output-on-failure -j "$(nproc)" "$@" || status=$?
if ((status)); then
  while IFS= read -r -d '' summary; do
    printf '%s\n' "--- $(basename "$(dirname "$(dirname "$summary")")"):"
    cat "$summary"
  done < <(find "$KEYLOOM_WINE_TESTS" -path '*/.keyloom-results/failure-summary.txt' -newer "$started" -print0 2>/dev/null)
fi
rm -f "$started"
if [[ -n $rest ]]; then
  rest_status=0
  if kill -0 "$rest" 2>/dev/null; then
    # What is left of it is built at the normal priority: at the lowest, a
    # busy machine could starve it. (A step cut off is made again.)
    kill -TERM -- "-$rest" 2>/dev/null || true
    wait "$rest" 2>/dev/null || true
    rest=
    build_configured >"$rest_log" 2>&1 </dev/null || rest_status=$?
  else
    wait "$rest" || rest_status=$?
    rest=
  fi
  if ((rest_status)); then
    echo "--- the build beside the tests failed (exit code $rest_status); its last output:"
    tail -n 60 "$rest_log"
    status=$rest_status
  fi
fi
exit $status
