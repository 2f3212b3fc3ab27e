#!/usr/bin/env bash
# A tree that outgrows the memory the process may have: bstset-shape must
# say so on standard error and exit 1, not crash, while a small file still
# runs in the same limit.
# Usage: out_of_memory.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN { srand(9); for (i = 0; i < 400000; i++) print "ADD " int(rand() * 2000000000) }' \
  >"$work/large.cmd"
printf 'ADD 1\nADD 2\n' >"$work/small.cmd"
ulimit -v 20000 || exit 2
failed=0
"$shape" --format json "$work/small.cmd" >/dev/null 2>"$work/err" ||
  { echo "the small file failed: $(cat "$work/err")"; failed=1; }
"$shape" --format json "$work/large.cmd" >"$work/out" 2>"$work/err"
status=$?
if [[ $status != 1 || $(cat "$work/err") != "bstset-shape: out of memory" ]]; then
  echo "large file: status $status, standard error: $(cat "$work/err")"; failed=1
fi
[[ -s $work/out ]] && { echo "large file: wrote a description"; failed=1; }
exit $failed
