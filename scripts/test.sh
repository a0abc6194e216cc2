#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine.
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
if (($#)); then
  "$KEYLOOM_ROOT/scripts/build.sh" --configure-only
  mapfile -t outputs < <(python3 "$KEYLOOM_ROOT/scripts/test-outputs" "$KEYLOOM_BUILD" "$@")
  if ((${#outputs[@]})); then
    build_configured --target "${outputs[@]}"
  fi
else
  "$KEYLOOM_ROOT/scripts/build.sh"
fi
wait "$prefixes"
trap - EXIT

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
trap stop_servers EXIT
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
exit $status
