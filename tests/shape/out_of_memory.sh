#!/usr/bin/env bash
# Runs that outgrow the memory the process may have: in every format,
# bstset-shape must end whole (what the same run writes without the limit)
# or say "bstset-shape: out of memory" on standard error and exit 1, having
# written no more than the beginning of the whole output; never crash, nor
# exit 0 or 3 with a shortened output. The runs: a tree too large for the
# limit, and, for the page, a file whose tree is one leaf but whose run log
# is larger than the limit. A small file still runs whole in the same limit.
# Usage: out_of_memory.sh BSTSET_SHAPE
set -u
shape=$1
limit=30000  # KiB
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN { srand(9); for (i = 0; i < 400000; i++) print "ADD " int(rand() * 2000000000) }' \
  >"$work/large.cmd"
yes 'ADD 1' | head -n 2000000 >"$work/long.cmd"
printf 'ADD 1\nADD 2\n' >"$work/small.cmd"
failed=0

# Runs bstset-shape with "$@" under the limit and checks how it ended.
expect_whole_or_out_of_memory() {
  (ulimit -v "$limit" && exec "$shape" "$@") >"$work/out" 2>"$work/err"
  local status=$? size
  size=$(stat -c %s "$work/out")
  if [[ $status == 1 && $(<"$work/err") == "bstset-shape: out of memory" ]]; then
    # What was written begins the whole output.
    cmp -s -n "$size" "$work/out" <("$shape" "$@" 2>/dev/null) && return
  elif [[ $status == 0 || $status == 3 ]]; then
    "$shape" "$@" >"$work/whole" 2>/dev/null
    cmp -s "$work/out" "$work/whole" && [[ ! -s $work/err ]] && return
  fi
  echo "$*: status $status, $size bytes written, standard error: $(head -c 200 "$work/err")"
  failed=1
}

for format in summary json tree leaves trace dot svg check events html; do
  (ulimit -v "$limit" && exec "$shape" --format "$format" "$work/small.cmd") \
    >/dev/null 2>"$work/err" ||
    { echo "$format: the small file failed: $(cat "$work/err")"; failed=1; }
  expect_whole_or_out_of_memory --format "$format" "$work/large.cmd"
done
expect_whole_or_out_of_memory --format html "$work/long.cmd"
exit $failed
