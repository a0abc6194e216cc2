#!/usr/bin/env bash
# Ctrl+C of scripts/run.sh while Keyloom has its database open: the program
# ends through its own close, so the database is encrypted again and the day's
# backup made, and the program folder lies outside the build tree. Needs no
# display: run.sh starts its own Xvfb.
#   run-interrupt.sh <app_tests.exe>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1
name=${KEYLOOM_TEST_NAME:-app_run_interrupt}
prefix=$KEYLOOM_WINE_TESTS/$name
work=$(mktemp -d)
run=
finish() {
  # Ending the prefix's programs lets a run.sh still waiting end by itself
  # (and stop the display it started).
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 </dev/null || true
  if [[ -n $run ]]; then
    for ((i = 0; i < 100; i++)); do
      kill -0 "$run" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- -"$run" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAILED: $*" >&2
  [[ ! -f $work/run.log ]] || sed 's/^/  run.sh: /' "$work/run.log" >&2
  exit 1
}
plain() { [[ $(head -c 15 "$1" | tr -d '\0') == "SQLite format 3" ]]; }

home=$work/Keyloom
mkdir -p "$home"
winhome="Z:${home//\//\\}"
db=$home/Fixture.qxdb
# The encrypted database, its remembered password and settings for the
# automatic log-in, made in the prefix that the run uses.
KEYLOOM_TEST_NAME=$name KEYLOOM_RUN_FOLDER=$winhome "$root/scripts/wine-test.sh" "$tests_exe" \
  --gtest_also_run_disabled_tests --gtest_filter=RunScript.DISABLED_MakeProgramFolder \
  >"$work/make.log" 2>&1 </dev/null || true
grep -q '\[  PASSED  \] 1 test' "$work/make.log" || fail "no program folder: $(cat "$work/make.log")"
[[ -s $db ]] && ! plain "$db" || fail "the fixture database is not encrypted"

# run.sh in a session of its own: an interrupt of that group is the terminal's
# Ctrl+C. (Started in the background here, it would begin with interrupts
# ignored, as a terminal never starts it.)
unset DISPLAY WAYLAND_DISPLAY
KEYLOOM_HOME=$home KEYLOOM_WINE_RUN=$prefix setsid env --default-signal=INT \
  bash "$root/scripts/run.sh" --no-build \
  "$winhome\\Fixture.qxdb" >"$work/run.log" 2>&1 </dev/null &
run=$!
for ((i = 0; i < 600; i++)); do
  plain "$db" && break
  sleep 0.1
done
plain "$db" || fail "the database did not open"
[[ -f $home/keyloom.exe ]] || fail "the program was not put into its folder"
sleep 2
kill -INT -- -"$run"
for ((i = 0; i < 600; i++)); do
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$run" 2>/dev/null && fail "run.sh did not end"
status=0
wait "$run" || status=$?
run=
((status == 0)) || fail "run.sh ended with $status"
[[ -s $db ]] && ! plain "$db" || fail "the database was left plain"
compgen -G "$home/Backup/Fixture_qxbak_*.qxdb" >/dev/null || fail "no backup: the close did not end"
echo "PASSED: Ctrl+C of run.sh closed Keyloom and left its database encrypted"
