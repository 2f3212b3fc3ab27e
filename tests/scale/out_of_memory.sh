#!/usr/bin/env bash
# A tree that outgrows memory ends the run cleanly. With the address space
# cut to LIMIT KiB, N distinct values (a Lehmer sequence, so the tree stays
# shallow) are more than the tree can hold: the run must end with "Out of
# memory" on standard error and status 255, not an abort, and what it wrote
# must be whole lines that begin the output of the same run without a limit.
# Usage: out_of_memory.sh BSTSET [N LIMIT]
set -u
bstset=$1 n=${2:-150000} limit=${3:-16000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$n" 'BEGIN {
  v = 1; for (i = 0; i < n; i++) { v = (v * 48271) % 2147483647; print "ADD " v }
}' >"$work/values.cmd"
"$bstset" "$work/values.cmd" >"$work/full.out" || { echo "the run without a limit failed"; exit 1; }
(ulimit -v "$limit" && exec "$bstset" "$work/values.cmd") >"$work/cut.out" 2>"$work/cut.err"
status=$?

failed=0
if [[ $status != 255 ]]; then echo "exit status $status, expected 255"; failed=1; fi
if [[ $(<"$work/cut.err") != "Out of memory" ]]; then
  echo "standard error:"; head -5 "$work/cut.err"; failed=1
fi
size=$(stat -c %s "$work/cut.out")
if ((size == 0 || size >= $(stat -c %s "$work/full.out"))); then
  echo "wrote $size bytes: the limit did not cut the run short"; failed=1
elif ! cmp -s -n "$size" "$work/cut.out" "$work/full.out" || [[ $(tail -c 1 "$work/cut.out") != "" ]]; then
  echo "what was written is not whole lines beginning the full output"; failed=1
fi
exit $failed
