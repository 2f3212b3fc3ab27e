#!/usr/bin/env bash
# Memory that runs out at any allocation of a run: with the allocator of
# failing_allocations.cpp preloaded, each allocation in turn fails, alone
# and together with every later one, for each format of bstset-shape (from
# a file and from standard input), its help, and bstset. Every run must end
# whole (the output, error and status of the run without a failure) or fail
# as the manual says: "bstset-shape: out of memory" and status 1 (bstset:
# "Out of memory" and 255), having written the beginning of the whole
# output and nothing else.
# Usage: allocation_failures.sh BSTSET_SHAPE BSTSET FAILING_ALLOCATIONS_SO
set -u
shape=$1 bstset=$2 shim=$3
examples=$(dirname "$0")/../../examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Runs "$@" with allocation $1 failing ("" none), standard input from $stdin.
run() {
  local failing=$1
  shift
  # In a subshell, so that the shell's own note of an abort stays out.
  (FAIL_ALLOCATION=$failing ALLOCATION_COUNT=$work/count LD_PRELOAD=$shim \
    exec "$@" <"$stdin" >"$work/out" 2>"$work/err") 2>/dev/null
}

# Every allocation of "$@" failing in turn; $oom and $oom_status are what a
# failed run says.
sweep() {
  run "" "$@"
  local want=$? count
  count=$(cat "$work/count" 2>/dev/null)
  if [[ ! $count -gt 0 ]]; then
    echo "$*: no allocation was counted; is $shim an allocator to preload?"
    failed=1
    return
  fi
  mv "$work/out" "$work/full.out"
  mv "$work/err" "$work/full.err"
  local n mode status size
  for mode in "" +; do
    for ((n = 1; n <= count; n++)); do
      run "$n$mode" "$@"
      status=$?
      if [[ $status == "$want" ]] && cmp -s "$work/out" "$work/full.out" &&
        cmp -s "$work/err" "$work/full.err"; then
        continue
      fi
      size=$(stat -c %s "$work/out")
      if [[ $status == "$oom_status" && $(<"$work/err") == "$oom" ]] &&
        cmp -s -n "$size" "$work/out" "$work/full.out"; then
        continue
      fi
      echo "$* <$stdin, allocation $n$mode of $count failing: status $status" \
        "(whole: $want), $size bytes written, standard error: $(head -c 300 "$work/err" | tr '\n' '|')"
      failed=1
    done
  done
}

oom="bstset-shape: out of memory" oom_status=1
for format in summary json tree leaves trace dot svg check events html; do
  stdin=/dev/null sweep "$shape" --format "$format" "$examples/tour.txt"
  stdin=$examples/surprise.txt sweep "$shape" --format "$format" -
done
stdin=/dev/null sweep "$shape" --format html "$examples/tour.txt" "$examples/surprise.txt"
stdin=/dev/null sweep "$shape" --help
oom="Out of memory" oom_status=255
stdin=/dev/null sweep "$bstset" "$examples/tour.txt"
stdin=/dev/null sweep "$bstset" "$examples/surprise.txt"
exit $failed
