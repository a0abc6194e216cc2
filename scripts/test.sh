#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine:
# what the tests run first, the benchmarks and demos beside the tests.
# Arguments go to CTest (e.g. -R grid_tests): then only what the chosen tests
# run is built (scripts/test-outputs), not the benchmarks, demos and others.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KEYLOOM_ROOT/scripts/setup.sh" --no-prefixes
# Only the tests use the Wine prefixes: they are made while the build runs.
"$KEYLOOM_ROOT/scripts/setup.sh" --prefixes &
prefixes=$!
# A failed build still waits for them: none is left half made.
trap 'wait "$prefixes" 2>/dev/null || true' EXIT
"$KEYLOOM_ROOT/scripts/build.sh" --configure-only
mapfile -t outputs < <(python3 "$KEYLOOM_ROOT/scripts/test-outputs" "$KEYLOOM_BUILD" "$@")
if ((${#outputs[@]})); then
  build_configured --target "${outputs[@]}"
fi
wait "$prefixes"
trap - EXIT
# With no arguments the rest of the tree (the benchmarks and demos, which no
# test runs) is built too, beside the tests, at the lowest priority and in a
# process group of its own: the tests start as soon as their programs are
# built, and the rest takes what processor time the tests leave. It must build
# for the command to pass.
rest= rest_log=
if ! (($#)); then
  rest_log=$(mktemp)
  setsid nice -n 19 bash -c 'source "$KEYLOOM_ROOT/scripts/env.sh" && build_configured' \
    >"$rest_log" 2>&1 </dev/null &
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
    echo "--- the benchmarks and demos did not build (exit code $rest_status); the build's last output:"
    tail -n 60 "$rest_log"
    status=$rest_status
  fi
fi
exit $status
