#!/usr/bin/env bash
# Runs the app test cases that look at what an X display shows, and at where
# the keys go when windows come and go under a window manager: on a private
# Xvfb with openbox and Wine's X11 driver (scripts/x-display.sh).
#   x-display.sh <app_tests.exe> <gtest filter>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tests_exe=$1 filter=$2
export KEYLOOM_TEST_NAME=${KEYLOOM_TEST_NAME:-app_x_display}
KEYLOOM_TEST_NO_SKIP=1 exec bash "$root/scripts/x-display.sh" "$KEYLOOM_TEST_NAME" "$tests_exe" \
  --gtest_filter="$filter"
