#!/usr/bin/env bash
# The private display of run.sh, tools/screenshot and x-display.sh
# (start_private_xvfb) never takes a number another X server holds: not the
# number of a server started without the abstract socket ("-nolisten local":
# a lock file and a socket file only), whose socket file stays as it was; not
# a number whose socket file is there without a lock; not one whose lock names
# a live process. The display it starts answers.
#   private_display_check.sh
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
failed=0 other= made=()
fail() {
  echo "private_display_check: $*" >&2
  failed=1
}
finish() {
  [[ -z $other ]] || kill "$other" 2>/dev/null
  [[ -z ${xvfb:-} ]] || kill "$xvfb" 2>/dev/null
  ((${#made[@]})) && rm -f "${made[@]}"
  return 0
}
trap finish EXIT

# Three numbers in a row that no server holds now (others may start beside us:
# then a number is simply taken by them, which the check tolerates).
free=()
for ((n = 0; ${#free[@]} < 3 && n < 1000; n++)); do
  x_display_held "$n" || free+=("$n")
done
first=${free[0]}

# Another server on the lowest free number, without the abstract socket.
Xvfb ":$first" -nolisten local -nolisten tcp >/dev/null 2>&1 </dev/null &
other=$!
for ((i = 0; i < 100; i++)); do
  [[ -S /tmp/.X11-unix/X$first ]] && break
  sleep 0.1
done
[[ -S /tmp/.X11-unix/X$first ]] || { echo "private_display_check: the other Xvfb did not start" >&2; exit 1; }
socket=$(stat -c %i "/tmp/.X11-unix/X$first")

# A socket file with no lock, and a lock naming a live process with no socket.
mkdir -p /tmp/.X11-unix
if [[ ! -e /tmp/.X11-unix/X${free[1]} ]]; then
  : >"/tmp/.X11-unix/X${free[1]}" && made+=("/tmp/.X11-unix/X${free[1]}")
fi
if [[ ! -e /tmp/.X${free[2]}-lock ]]; then
  printf '%10d\n' $$ >"/tmp/.X${free[2]}-lock" && made+=("/tmp/.X${free[2]}-lock")
fi

file=$(mktemp)
if start_private_xvfb "$file"; then
  case $DISPLAY in
  ":$first" | ":${free[1]}" | ":${free[2]}") fail "took $DISPLAY, which another server holds" ;;
  esac
  xdpyinfo >/dev/null 2>&1 || fail "its display $DISPLAY does not answer"
else
  fail "no private display started"
fi
rm -f "$file"
[[ $(stat -c %i "/tmp/.X11-unix/X$first" 2>/dev/null) == "$socket" ]] ||
  fail "the other server's socket file was replaced"
kill -0 "$other" 2>/dev/null || fail "the other server is gone"
DISPLAY=:$first xdpyinfo >/dev/null 2>&1 || fail "the other server's display no longer answers"
((failed)) || echo "private_display_check: passed"
exit $failed
