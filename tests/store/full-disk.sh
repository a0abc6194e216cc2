#!/usr/bin/env bash
# The close on a full disk: a small memory file system holds the database
# while the store's tests fill it at each step of the close (the cases named
# FullDiskTest.DISABLED_*). Mounting needs root; elsewhere the test says it
# was not run.
#   full-disk.sh <store_tests.exe>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1
name=${KEYLOOM_TEST_NAME:-store_full_disk}
disk=$(mktemp -d)
finish() {
  umount "$disk" 2>/dev/null || true
  rmdir "$disk" 2>/dev/null || true
}
trap finish EXIT
if ! mount -t tmpfs -o size=2m tmpfs "$disk" 2>/dev/null; then
  echo "full disk: not run (no memory file system can be mounted here)"
  exit 0
fi
KEYLOOM_TEST_NAME=$name KEYLOOM_FULL_DISK="Z:${disk//\//\\}" "$root/scripts/wine-test.sh" \
  "$tests_exe" --gtest_also_run_disabled_tests --gtest_filter='FullDiskTest.DISABLED_*' </dev/null
echo "PASSED: full disk"
