#!/usr/bin/env bash
# Operand text that piles up and is consumed much later, and long runs of
# white space, must give the exact output.
#   1. One line holding N copies of 7, taken by the N - 1 bare ADD lines after
#      it: depth 1 and counts 1..N. Then "ADD 1.5": 1 goes in at depth 2 and
#      the decimal point sticks, so the padded DEL lines after it fail with 0.
#   2. ADD 1..M, each followed by 10,000 spaces: a chain, value i at depth i.
# Usage: long_operands.sh BSTSET [N M]
set -u
. "$(dirname "$0")/compare_runs.sh"
bstset=$1 n=${2:-100000} m=${3:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$n" 'BEGIN {
  printf "ADD"; for (i = 1; i <= n; i++) printf " 7"; print ""
  for (i = 2; i <= n; i++) print "ADD"
  print "ADD 1.5"
  pad = ""; for (j = 0; j < 5000; j++) pad = pad " "
  for (i = 0; i < 10; i++) print "DEL 7" pad
}' >"$work/one.cmd"
awk -v n="$n" 'BEGIN {
  for (i = 1; i <= n; i++) printf "ADD 7\nb[7] == 1\nb(7) == %d\n", i
  print "ADD 1\nb[1] == 2\nb(1) == 1"
  for (i = 0; i < 10; i++) print "DEL 0\nOmitting input line!"
  print "1\n7"
}' >"$work/one.want"

awk -v m="$m" 'BEGIN {
  pad = ""; for (j = 0; j < 10000; j++) pad = pad " "
  for (i = 1; i <= m; i++) print "ADD " i pad
}' >"$work/two.cmd"
awk -v m="$m" 'BEGIN {
  for (i = 1; i <= m; i++) printf "ADD %d\nb[%d] == %d\nb(%d) == 1\n", i, i, i, i
  for (i = 1; i <= m; i++) print i
}' >"$work/two.want"

compare_runs "$bstset" "$work" one two
