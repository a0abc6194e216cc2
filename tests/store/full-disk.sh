#!/usr/bin/env bash
# A database on a disk that fills up: a small memory file system (named to
# the tests in KEYLOOM_FULL_DISK) holds the database while the test cases
# named by the filter fill it: the store's at each step of the close
# (FullDiskTest.DISABLED_*, the default), keyloom.exe's before File, Exit.
# Mounting needs root; elsewhere the test says it was not run.
#   full-disk.sh <tests.exe> [gtest filter] [size of the disk]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1
filter=${2:-FullDiskTest.DISABLED_*}
size=${3:-2m}
name=${KEYLOOM_TEST_NAME:-store_full_disk}
disk=$(mktemp -d)
finish() {
  umount "$disk" 2>/dev/null || true
  rmdir "$disk" 2>/dev/null || true
}
trap finish EXIT
if ! mount -t tmpfs -o "size=$size" tmpfs "$disk" 2>/dev/null; then
  echo "SKIP: full disk: not run (no memory file system can be mounted here)"
  exit 0
fi
KEYLOOM_TEST_NAME=$name KEYLOOM_FULL_DISK="Z:${disk//\//\\}" "$root/scripts/wine-test.sh" \
  "$tests_exe" --gtest_also_run_disabled_tests --gtest_filter="$filter" </dev/null
echo "PASSED: full disk"
