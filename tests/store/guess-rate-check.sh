#!/usr/bin/env bash
# tools/guess-rate's check of its loops: the tool as it is passes it; built
# with each planted lane fault it fails it, naming the faulty loop and how
# (a wrong block for one first character, or a planted password not found as
# itself). No loop is timed (--check). Each is a build of its own, so the
# tool as it is and each fault run as tests of their own, side by side.
#   guess-rate-check.sh [fault]
set -uo pipefail
tool="$(dirname "${BASH_SOURCE[0]}")/../../tools/guess-rate"
only=${1:-0}
failed=0
if ((only == 0)); then
  out=$("$tool" --check 2>&1)
  if (($? != 0)) || ! grep -q '^checked: ' <<<"$out"; then
    printf '%s\n' "$out"
    echo "guess-rate-check: the tool as it is did not pass its check" >&2
    failed=1
  fi
  ((failed == 0)) && echo "PASSED: guess-rate check"
  exit $failed
fi
# fault | needs the 512-bit loops | what the check must say
cases=(
  "1|1|16 lanes (4 registers), 512-bit AES: FAILED: the lane of first character 3 "
  "2|0|broadcast schedule, 8 lanes, 128-bit AES: FAILED: the lane of first character 7 "
  "3|1|32 lanes (8 registers), 512-bit AES: FAILED: the lane of first character 4 "
  "4|1|transposed schedule, 16 lanes .*: FAILED: searched for .* found "
  "5|1|transposed schedule, 48 lanes .*: FAILED: the lane of first character 1 "
)
for case in "${cases[@]}"; do
  IFS='|' read -r fault needs_wide expect <<<"$case"
  ((fault == only)) || continue
  out=$(KEYLOOM_GUESS_RATE_FAULT=$fault "$tool" --check 2>&1)
  status=$?
  # The tool says whether this processor runs the 512-bit loops at all.
  if ((needs_wide)) && grep -q '^512-bit AES instructions.*not on this processor' <<<"$out"; then
    echo "fault $fault: skipped, this processor has no 512-bit AES instructions"
    continue
  fi
  if ((status != 1)) || ! grep -q -- "$expect" <<<"$out" || grep -q '^checked: ' <<<"$out"; then
    printf '%s\n' "$out"
    echo "guess-rate-check: planted fault $fault was not reported (exit $status)" >&2
    failed=1
  else
    echo "fault $fault: reported: $(grep -m1 -- "$expect" <<<"$out")"
  fi
done
((failed == 0)) && echo "PASSED: guess-rate check"
exit $failed
