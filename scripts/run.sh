#!/usr/bin/env bash
# Installs what is missing, builds Keyloom and runs it under Wine on this
# display, or on a private virtual display when there is none.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
"$KEYLOOM_ROOT/scripts/setup.sh"
"$KEYLOOM_ROOT/scripts/build.sh" --target keyloom
exe="$KEYLOOM_BUILD/app/keyloom.exe"
export WINEPREFIX="$KEYLOOM_WINE_RUN"
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec wine "$exe" "$@"
fi
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
sleep 1
echo "No display here: Keyloom runs on the private virtual display $display."
echo "Take a screenshot of it with:  DISPLAY=$display import -window root keyloom.png"
echo "(or run tools/screenshot, which starts and photographs it by itself). Ctrl+C ends it."
DISPLAY="$display" wine "$exe" "$@"
