#!/usr/bin/env bash
# A database on a disk that is pulled out while it is open, then put back: a
# folder mounted through a file system in user space (named to the tests in
# KEYLOOM_PULLED_DISK) whose process is killed when the test asks for it, so
# that every call on a file held there fails as on a removed disk; mounted
# again from the same folder when the test asks. The test asks by a file in
# KEYLOOM_PULLED_DISK_CONTROL ("pull", "plug"), answered by "pulled",
# "plugged". Mounting needs root and bindfs; elsewhere the test says it was
# not run.
#   pulled-disk.sh <tests.exe> <gtest filter>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1
filter=$2
name=${KEYLOOM_TEST_NAME:-pulled_disk}
work=$(mktemp -d)
mkdir "$work/source" "$work/disk" "$work/control"
disk=$work/disk
mounter=
mount_disk() {
  # Nothing of the files is taken from the system's caches: each call asks
  # the disk, as a removed one is asked.
  bindfs -f -o attr_timeout=0,entry_timeout=0,negative_timeout=0 "$work/source" "$disk" \
    2>/dev/null &
  mounter=$!
  for _ in $(seq 100); do
    mountpoint -q "$disk" && return 0
    kill -0 "$mounter" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
unmount_disk() {
  [[ -n $mounter ]] && kill -9 "$mounter" 2>/dev/null && wait "$mounter" 2>/dev/null
  mounter=
  umount -l "$disk" 2>/dev/null || true
}
answerer=
finish() {
  [[ -n $answerer ]] && kill "$answerer" 2>/dev/null
  unmount_disk
  pkill -9 -f "bindfs -f .* $work/source" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
if ! command -v bindfs >/dev/null || ! mount_disk; then
  echo "SKIP: pulled disk: not run (no file system in user space can be mounted here)"
  exit 0
fi
# Answers the test's requests while it runs.
(
  while :; do
    if [[ -e $work/control/pull ]]; then
      rm -f "$work/control/pull"
      kill -9 "$mounter"
      while mountpoint -q "$disk" && ls "$disk" >/dev/null 2>&1; do sleep 0.05; done
      touch "$work/control/pulled"
    elif [[ -e $work/control/plug ]]; then
      rm -f "$work/control/plug"
      unmount_disk
      mount_disk && touch "$work/control/plugged"
    fi
    sleep 0.05
  done
) &
answerer=$!
KEYLOOM_TEST_NAME=$name KEYLOOM_PULLED_DISK="Z:${disk//\//\\}" \
  KEYLOOM_PULLED_DISK_SOURCE="Z:${work//\//\\}\\source" \
  KEYLOOM_PULLED_DISK_CONTROL="Z:${work//\//\\}\\control" \
  "$root/scripts/wine-test.sh" "$tests_exe" --gtest_also_run_disabled_tests \
  --gtest_filter="$filter" </dev/null
echo "PASSED: pulled disk"
