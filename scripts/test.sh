#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KEYLOOM_ROOT/scripts/setup.sh"
"$KEYLOOM_ROOT/scripts/build.sh"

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
ctest --test-dir "$KEYLOOM_BUILD" --output-on-failure -j "$(nproc)" "$@"
