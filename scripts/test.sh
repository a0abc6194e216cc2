#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests under Wine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KEYLOOM_ROOT/scripts/setup.sh"
"$KEYLOOM_ROOT/scripts/build.sh"

# One persistent wineserver for the whole run, so each test program starts fast.
# Its services inherit our pipes, so their output goes to /dev/null.
export WINEPREFIX="$KEYLOOM_WINE_TEST"
# A test program that crashes says where (Wine's unhandled-exception report) in CTest's output.
export WINEDEBUG="$WINEDEBUG,err+seh"
unset DISPLAY WAYLAND_DISPLAY
wineserver -p >/dev/null 2>&1 </dev/null || true  # already running is fine
wineboot >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 </dev/null || true' EXIT
ctest --test-dir "$KEYLOOM_BUILD" --output-on-failure -j "$(nproc)" "$@"
