#!/usr/bin/env bash
# Runs a Windows program as a user's desktop runs it: on a private X display
# (Xvfb) with a small window manager (openbox), which gives the focus when a
# window closes and raises windows as a desktop does, with Wine's X11 driver,
# in a prefix of its own (a copy of the test prefix, as wine-test.sh makes it).
#   x-display.sh NAME PROGRAM [ARGUMENTS...]
# NAME names the prefix ($KEYLOOM_WINE_TESTS/NAME). With KEYLOOM_TEST_NAME set
# the program is a test program and passes only by its own report
# (scripts/run-gtest); otherwise its output and exit code are its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
name=$1
shift
prefix=$KEYLOOM_WINE_TESTS/$name
make_test_prefix "$prefix"
export WINEPREFIX=$prefix
# The X11 driver, written before the session that uses it starts (see
# set_graphics_driver): written in that session, it came after the desktop
# had taken the test prefix's null driver, on every new prefix.
set_graphics_driver "$prefix" x11
xvfb= wm=
finish() {
  wineserver -k >/dev/null 2>&1 </dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  [[ -z $wm ]] || kill "$wm" 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
start_private_xvfb "$prefix/.display" || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
# The window manager, before any window of the program: it manages the
# windows made after it has taken the display (it names itself on the root
# window then).
openbox --sm-disable >/dev/null 2>&1 </dev/null &
wm=$!
for ((i = 0; i < 100; i++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "FAILED: the window manager did not start on $DISPLAY" >&2; exit 1; }
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >/dev/null 2>&1 </dev/null
# The desktop's display device names the driver it loaded; the program runs
# only on the X11 driver.
drivers=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Video' /s 2>/dev/null </dev/null |
  grep -io 'GraphicsDriver.*' | tr -s ' ' || true)
if [[ -z $drivers || $(grep -vic 'winex11.drv' <<<"$drivers") -ne 0 ]]; then
  echo "FAILED: the desktop on $DISPLAY did not load the X11 driver: ${drivers:-no display device}" >&2
  exit 1
fi
if [[ -n ${KEYLOOM_TEST_NAME:-} ]]; then
  python3 "$KEYLOOM_ROOT/scripts/run-gtest" "$prefix/.keyloom-results" wine "$@"
else
  wine "$@"
fi
