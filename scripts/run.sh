#!/usr/bin/env bash
# Installs what is missing, builds Keyloom, puts the program into its program
# folder and runs it from there under Wine on this display, or on a private
# virtual display when there is none.
#   scripts/run.sh [--no-build] [arguments of keyloom.exe]
# The program folder is KEYLOOM_HOME (default ~/.local/share/keyloom): the
# database, settings, log and backups that Keyloom keeps beside itself live
# there, outside the build tree, so a clean rebuild takes none of them.
# --no-build runs the program as the last build left it.
# Ctrl+C ends Keyloom through its own close, as File, Exit does: the open
# database is encrypted again before the script returns.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

build=1
if [[ ${1:-} == --no-build ]]; then
  build=0
  shift
fi
home=${KEYLOOM_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/keyloom}
if ((build)); then
  "$KEYLOOM_ROOT/scripts/setup.sh"
  "$KEYLOOM_ROOT/scripts/build.sh" --target keyloom
fi
"$KEYLOOM_ROOT/scripts/package.sh" --no-build "$home" >/dev/null
export WINEPREFIX="$KEYLOOM_WINE_RUN"

xvfb= display_file=
if ! { [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; }; then
  display_file=$(mktemp "${TMPDIR:-/tmp}/keyloom-display.XXXXXX")
  # In a session of its own: Ctrl+C of the terminal must not end the display
  # under the program while it closes.
  start_private_xvfb "$display_file" setsid || exit 1
  echo "No display here: Keyloom runs on the private virtual display $DISPLAY."
  echo "Take a screenshot of it with:  DISPLAY=$DISPLAY import -window root keyloom.png"
  echo "(or run tools/screenshot, which starts and photographs it by itself)."
fi
# Only what this script started goes when it ends.
trap '[[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true; [[ -z $display_file ]] || rm -f "$display_file"' EXIT
echo "Keyloom's folder: $home. Ctrl+C (or File, Exit) ends it."

cd "$home"
# Keyloom and the Wine processes it starts run in a session of their own:
# Ctrl+C of the terminal reaches only this script. The script then ends the
# Windows session of the prefix, which Keyloom answers by closing as File,
# Exit does (its database is encrypted again), and waits for that close.
setsid wine "$home/keyloom.exe" "$@" &
app=$!
trap 'wine wineboot --end-session >/dev/null 2>&1 </dev/null || true' INT TERM HUP
while kill -0 "$app" 2>/dev/null; do
  wait "$app" || true
done
wait "$app"
