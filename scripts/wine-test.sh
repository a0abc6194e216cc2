#!/usr/bin/env bash
# Runs a Windows program in the build's test prefix (Wine's null graphics
# driver, no display). CTest runs every test program through this.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
export WINEPREFIX="$KEYLOOM_WINE_TEST"
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
