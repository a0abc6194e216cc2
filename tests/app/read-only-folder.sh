#!/usr/bin/env bash
# keyloom.exe started from a program folder nobody may write (one under
# Program Files, for a user without rights there), its database in a folder
# of the user's own: it starts, says once that it cannot store its settings,
# logs in and closes the database encrypted. Then a returning user's
# settings file that nobody may write: the first write that fails says so. Root writes into any folder
# whose mode forbids it, so the folder is made immutable when run as root.
#   read-only-folder.sh <app_tests.exe>
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/env.sh"
tests_exe=$1
name=${KEYLOOM_TEST_NAME:-app_read_only_folder}
work=$(mktemp -d)
folder=$work/Program
own=$work/Own
mkdir -p "$folder" "$own"
finish() {
  chattr -R -i "$folder" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
run() {
  KEYLOOM_TEST_NAME=$name KEYLOOM_READONLY_FOLDER="Z:${folder//\//\\}" \
    KEYLOOM_OWN_FOLDER="Z:${own//\//\\}" "$root/scripts/wine-test.sh" "$tests_exe" \
    --gtest_also_run_disabled_tests --gtest_filter="$1" </dev/null
}
# Makes what $1 names (the folder itself, or one file in it) read-only.
read_only() {
  if [[ $(id -u) == 0 ]]; then chattr -R +i "$1"; else chmod -R a-w "$1"; fi
}
run ReadOnlyProgramFolder.DISABLED_Make >"$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; echo "FAILED: the program folder was not made" >&2; exit 1; }
# Its files too: under Program Files they inherit the folder's rights.
read_only "$folder"
if touch "$folder/probe" 2>/dev/null; then
  echo "FAILED: the program folder could not be made read-only" >&2
  exit 1
fi
run ReadOnlyProgramFolder.DISABLED_StartsAndLogsIn
# A returning user whose settings file nobody may write, in a folder that
# takes the access log: the start writes nothing, a setting changed later
# finds the file read-only.
folder=$work/Returning
mkdir -p "$folder"
run ReadOnlyProgramFolder.DISABLED_MakeReturning >"$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; echo "FAILED: the returning user's folder was not made" >&2; exit 1; }
read_only "$folder/qx.ini"
run ReadOnlyProgramFolder.DISABLED_AReturningUserIsToldAtTheFirstWriteThatFails
echo "PASSED: read-only program folder"
