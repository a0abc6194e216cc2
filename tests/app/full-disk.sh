#!/usr/bin/env bash
# keyloom.exe with its database on a disk that fills up while it is open: a
# small memory file system holds the database while the cases named
# EndToEndDatabaseFile.DISABLED_AFullDisk* fill it before File, Exit.
# Mounting needs root; elsewhere the test says it was not run.
#   full-disk.sh <app_tests.exe>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1
name=${KEYLOOM_TEST_NAME:-app_full_disk}
disk=$(mktemp -d)
finish() {
  umount "$disk" 2>/dev/null || true
  rmdir "$disk" 2>/dev/null || true
}
trap finish EXIT
# Room for the database, its journal of 300 saves and the session's bytes.
if ! mount -t tmpfs -o size=16m tmpfs "$disk" 2>/dev/null; then
  echo "SKIP: full disk not run (no memory file system can be mounted here)"
  exit 0
fi
KEYLOOM_TEST_NAME=$name KEYLOOM_FULL_DISK="Z:${disk//\//\\}" "$root/scripts/wine-test.sh" \
  "$tests_exe" --gtest_also_run_disabled_tests \
  --gtest_filter='EndToEndDatabaseFile.DISABLED_AFullDisk*' </dev/null
echo "PASSED: full disk"
