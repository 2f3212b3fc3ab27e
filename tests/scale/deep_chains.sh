#!/usr/bin/env bash
# Sorted input builds a chain as deep as the number of values. Every run must
# finish with the exact output under a 256 KiB stack, which any recursion per
# level would overflow.
#   ascending:  ADD 1..N kept to the end; value i lands at depth i.
#   descending: ADD N..1 (the i-th addition at depth i), then DEL 1..N, each
#               taking the last occurrence: depth -1, count 0, nothing listed.
#   up and out: ADD 1..N as in ascending, then DEL 1..N, each taking the
#               smallest value from the top of the chain: depth -1, count 0.
# Usage: deep_chains.sh BSTSET [N_ASCENDING N_DESCENDING]
set -u
. "$(dirname "$0")/compare_runs.sh"
bstset=$1 up=${2:-30000} down=${3:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ulimit -s 256 || exit 2

awk -v n="$up" 'BEGIN { for (i = 1; i <= n; i++) print "ADD " i }' >"$work/up.cmd"
awk -v n="$up" 'BEGIN {
  for (i = 1; i <= n; i++) printf "ADD %d\nb[%d] == %d\nb(%d) == 1\n", i, i, i, i
  for (i = 1; i <= n; i++) print i
}' >"$work/up.want"

awk -v n="$down" 'BEGIN {
  for (i = n; i >= 1; i--) print "ADD " i
  for (i = 1; i <= n; i++) print "DEL " i
}' >"$work/down.cmd"
awk -v n="$down" 'BEGIN {
  for (i = 1; i <= n; i++) { v = n - i + 1; printf "ADD %d\nb[%d] == %d\nb(%d) == 1\n", v, v, i, v }
  for (i = 1; i <= n; i++) printf "DEL %d\nb[%d] == -1\nb(%d) == 0\n", i, i, i
}' >"$work/down.want"

awk -v n="$up" 'BEGIN {
  for (i = 1; i <= n; i++) print "ADD " i
  for (i = 1; i <= n; i++) print "DEL " i
}' >"$work/upout.cmd"
awk -v n="$up" 'BEGIN {
  for (i = 1; i <= n; i++) printf "ADD %d\nb[%d] == %d\nb(%d) == 1\n", i, i, i, i
  for (i = 1; i <= n; i++) printf "DEL %d\nb[%d] == -1\nb(%d) == 0\n", i, i, i
}' >"$work/upout.want"

compare_runs "$bstset" "$work" up down upout
