#!/usr/bin/env bash
# Runs the app test cases that look at what an X display shows: on a private
# Xvfb without a window manager, with Wine's X11 driver, in a prefix of the
# test's own (a copy of the test prefix, as wine-test.sh makes it).
#   x-display.sh <app_tests.exe> <gtest filter>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1 filter=$2
name=${KEYLOOM_TEST_NAME:-app_x_display}
prefix=$KEYLOOM_WINE_TESTS/$name
# wine-test.sh makes (or renews) the prefix; listing the cases runs none.
KEYLOOM_TEST_NAME=$name "$root/scripts/wine-test.sh" "$tests_exe" --gtest_list_tests \
  >/dev/null 2>&1 </dev/null || true
export WINEPREFIX=$prefix
# The X11 driver, written before the session that uses it starts (see
# set_graphics_driver): written in that session, it came after the desktop
# had taken the test prefix's null driver, on every new prefix.
set_graphics_driver "$prefix" x11
xvfb=
finish() {
  wineserver -k >/dev/null 2>&1 </dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
start_private_xvfb "$prefix/.display" || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
wineserver -p >/dev/null 2>&1 </dev/null
wineboot >/dev/null 2>&1 </dev/null
# The desktop's display device names the driver it loaded; the cases run only
# on the X11 driver.
drivers=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Video' /s 2>/dev/null </dev/null |
  grep -io 'GraphicsDriver.*' | tr -s ' ' || true)
if [[ -z $drivers || $(grep -vic 'winex11.drv' <<<"$drivers") -ne 0 ]]; then
  echo "FAILED: the desktop on $DISPLAY did not load the X11 driver: ${drivers:-no display device}" >&2
  exit 1
fi
KEYLOOM_TEST_NO_SKIP=1 python3 "$root/scripts/run-gtest" "$prefix/.keyloom-results" \
  wine "$tests_exe" --gtest_filter="$filter"
