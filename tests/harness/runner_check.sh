#!/usr/bin/env bash
# The test runner (scripts/wine-test.sh) fails a test program that ends
# part-way, whatever its exit code: one whose stack overflows and one that ends
# its process with code 0 are each reported failed, naming the test they were
# in; one that cannot list its tests is reported failed with its output; one
# whose first listing fails and second works runs whole; one that leaves a
# process holding its output passes without waiting for that process; the same
# program run whole passes, started once (it wrote the list of its tests itself);
# a failed case is named with its message in the run's failure summary; one
# killed part-way, as CTest's time limit does, is named there with the test it
# was in.
#   runner_check.sh <runner_probe.exe>
set -uo pipefail
probe=${1:?probe program}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
runner=$KEYLOOM_ROOT/scripts/wine-test.sh
export KEYLOOM_TEST_NAME=harness_runner_check
failed=0
for mode in overflow exit ""; do
  out=$(KEYLOOM_PROBE=$mode "$runner" "$probe" 2>&1)
  status=$?
  if [[ -n $mode ]]; then
    if ((status == 0)) || ! grep -q "FAILED: .*last test started: Probe.EndsPartWay" <<<"$out"; then
      printf '%s\n' "$out"
      echo "runner_check: a probe that ends part-way ($mode) was not reported failed" >&2
      failed=1
    fi
  elif ((status != 0)) || ! grep -q "all 3 tests ran and passed" <<<"$out"; then
    printf '%s\n' "$out"
    echo "runner_check: the whole probe was not reported passed" >&2
    failed=1
  fi
done
# A failed case is named with its message in the summary that scripts/test.sh
# repeats after CTest's own.
summary=$KEYLOOM_WINE_TESTS/$KEYLOOM_TEST_NAME/.keyloom-results/failure-summary.txt
out=$(KEYLOOM_PROBE=fail "$runner" "$probe" 2>&1)
status=$?
if ((status == 0)) || ! grep -q "Probe.EndsPartWay:" "$summary" 2>/dev/null \
   || ! grep -q "the probe failed as asked" "$summary"; then
  printf '%s\n' "$out"
  cat "$summary" 2>/dev/null
  echo "runner_check: a failed case was not named with its message in the failure summary" >&2
  failed=1
fi
# A program cut off by a kill of its whole process tree (as CTest ends one
# past its time limit) leaves the summary naming the test it was in.
rm -f "$summary"
KEYLOOM_PROBE=hang setsid "$runner" "$probe" >/dev/null 2>&1 </dev/null &
hung=$!
for ((i = 0; i < 600; i++)); do
  grep -q "cut off.*Probe.EndsPartWay" "$summary" 2>/dev/null && break
  sleep 0.1
done
kill -KILL -- "-$hung" 2>/dev/null
wait "$hung" 2>/dev/null
WINEPREFIX=$KEYLOOM_WINE_TESTS/$KEYLOOM_TEST_NAME wineserver -k >/dev/null 2>&1 </dev/null
if ! grep -q "cut off before its end.*last test started: Probe.EndsPartWay" "$summary" 2>/dev/null; then
  cat "$summary" 2>/dev/null
  echo "runner_check: a probe killed part-way was not named with its last test in the failure summary" >&2
  failed=1
fi
out=$(KEYLOOM_PROBE=nolist "$runner" "$probe" 2>&1)
status=$?
if ((status == 0)) || ! grep -q "did not list its tests (exit code 1)" <<<"$out" \
   || ! grep -q "probe: cannot list" <<<"$out"; then
  printf '%s\n' "$out"
  echo "runner_check: a probe that cannot list its tests was not reported failed with its output" >&2
  failed=1
fi
mark=$(mktemp -u)
out=$(KEYLOOM_PROBE=list-once KEYLOOM_PROBE_MARK="Z:${mark//\//\\}" "$runner" "$probe" 2>&1)
status=$?
rm -f "$mark"
if ((status != 0)) || ! grep -q "all 3 tests ran and passed" <<<"$out"; then
  printf '%s\n' "$out"
  echo "runner_check: a probe whose first listing failed was not run on the second" >&2
  failed=1
fi
mark=$(mktemp -u)
out=$(KEYLOOM_PROBE=count KEYLOOM_PROBE_MARK="Z:${mark//\//\\}" "$runner" "$probe" 2>&1)
status=$?
starts=$(grep -c start "$mark" 2>/dev/null)
rm -f "$mark"
if ((status != 0)) || ! grep -q "all 3 tests ran and passed" <<<"$out" || [[ $starts != 1 ]]; then
  printf '%s\n' "$out"
  echo "runner_check: a probe that lists its own tests was started ${starts:-0} times, not once" >&2
  failed=1
fi
if [[ -e $summary ]]; then
  cat "$summary"
  echo "runner_check: a run that passed left a failure summary" >&2
  failed=1
fi
out=$(KEYLOOM_PROBE=linger "$runner" "$probe" 2>&1)
status=$?
if ((status != 0)) || ! grep -q "all 3 tests ran and passed" <<<"$out"; then
  printf '%s\n' "$out"
  echo "runner_check: a probe that left a process holding its output was not passed" >&2
  failed=1
fi
((failed)) || echo "runner_check: the runner failed the broken probes, retried a failed listing, started a probe that lists its own tests once and passed the whole probe and the lingering one"
exit $failed
