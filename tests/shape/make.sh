#!/usr/bin/env bash
# bstset-shape --make: each order of 1..7 and of a file's values is the file
# expected, and every argument that makes no sense is a usage error (status
# 2, the reason on standard error, nothing written).
# Usage: make.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# Leaves 30, -4 and 7 (30 twice): the values --from takes, ascending.
printf 'ADD 30\nADD -4\nADD 12\nADD 30\nDEL 12\nADD 7\n' >"$work/held.cmd"

# makes EXPECTED ARG...: the lines written, joined by spaces.
makes() {
  local expected=$1
  shift
  local got
  got=$(timeout 10 "$shape" "$@" 2>&1 | paste -sd ' ')
  if [[ $got != "$expected" ]]; then
    echo "$*: expected '$expected', got '$got'"; failed=1
  fi
}
makes 'ADD 1 ADD 2 ADD 3 ADD 4 ADD 5 ADD 6 ADD 7' --make ascending 7
makes 'ADD 7 ADD 6 ADD 5 ADD 4 ADD 3 ADD 2 ADD 1' --make descending 7
makes 'ADD 4 ADD 2 ADD 6 ADD 1 ADD 3 ADD 5 ADD 7' --make medians 7
makes 'ADD 3 ADD 2 ADD 4 ADD 1' --make medians 4
makes 'ADD 1 ADD 7 ADD 2 ADD 6 ADD 3 ADD 5 ADD 4' --make zigzag 7
makes 'ADD -4 ADD 30 ADD 7' --make zigzag --from "$work/held.cmd"
makes 'ADD 30 ADD 7 ADD -4' --make descending --from - <"$work/held.cmd"
makes 'ADD -4 ADD 30' --make ascending --from "$work/held.cmd" --after 2
makes '' --make shuffled 0
makes 'ADD 1' --make churn 1 --pairs 0

# A shuffle is a permutation, and the seed decides it.
a=$("$shape" --make shuffled 50 --seed 3 | sort -k2n | paste -sd ' ')
b=$("$shape" --make ascending 50 | paste -sd ' ')
[[ $a == "$b" ]] || { echo "shuffled 50 is no permutation of 1..50"; failed=1; }
if cmp -s <("$shape" --make shuffled 50 --seed 3) <("$shape" --make shuffled 50 --seed 4); then
  echo "seeds 3 and 4 shuffle alike"; failed=1
fi
if ! cmp -s <("$shape" --make shuffled 50) <("$shape" --make shuffled 50 --seed 1); then
  echo "the seed is not 1 by default"; failed=1
fi

# A full disk stops the writing at once, with the reason.
timeout 10 "$shape" --make churn 1000 --pairs 100000000 >/dev/full 2>"$work/err"
status=$?
if [[ $status != 1 || $(<"$work/err") != "bstset-shape: can't write standard output: "* ]]; then
  echo "--make to a full disk: status $status, standard error: $(<"$work/err")"; failed=1
fi

# usage_error SAYS ARG...
usage_error() {
  local says=$1
  shift
  timeout 10 "$shape" "$@" >"$work/out" 2>"$work/err" <"$work/held.cmd"
  local status=$? first
  first=$(head -1 "$work/err")
  if [[ $status != 2 || $first != "bstset-shape: "*"$says"* || -s $work/out ]]; then
    echo "$*: status $status, standard error: $first"; failed=1
  fi
}
usage_error "unknown order 'sorted' (ascending, descending, shuffled, medians, zigzag or churn)" --make sorted 5
usage_error "a number of values N" --make ascending
usage_error "not 'ten'" --make ascending ten
usage_error "not '2147483648'" --make ascending 2147483648
usage_error "one number of values" --make ascending 3 4
usage_error "no N after it" --make ascending --from "$work/held.cmd" 3
usage_error "--seed is for" --make medians 5 --seed 2
usage_error "not '4294967296'" --make shuffled 5 --seed 4294967296
usage_error "not '-1'" --make shuffled 5 --seed=-1
usage_error "--pairs is for" --make zigzag 5 --pairs 2
usage_error "not 'x'" --make churn 5 --pairs x
usage_error "two values" --make churn 1
usage_error "two values" --make churn --from - --after 1
usage_error "no --format" --make ascending 5 --format tree
usage_error "--after is for" --make ascending 5 --after 2
usage_error "are for --make" --seed 3 "$work/held.cmd"
exit $failed
