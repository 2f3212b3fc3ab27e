#!/usr/bin/env bash
# Operand text that piles up and is consumed much later, and long runs of
# white space, must give the exact output.
#   1. One line holding N copies of 7, taken by the N - 1 bare ADD lines after
#      it: depth 1 and counts 1..N. Then "ADD 1.5": 1 goes in at depth 2 and
#      the decimal point sticks, so the padded DEL lines after it fail with 0.
#   2. ADD 1..M, each followed by 10,000 spaces: a chain, value i at depth i.
#   3. Runs of digits far longer than a piece, read as what they mean: a
#      million zeros before 5 and after a minus sign; a million nines (the
#      largest int, and the line fails); a million zeros left by one line
#      and ended by the next, with a 7; a line of a million zeros.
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

awk 'BEGIN {
  zeros = "0"; while (length(zeros) < 1000000) zeros = zeros zeros
  nines = zeros; gsub(/0/, "9", nines)
  print "ADD -" zeros "5"
  print "ADD " nines
  print "ADD 3 " zeros
  print "DEL" zeros "7"
  print "DEL"
  print "ADD" zeros
}' >"$work/three.cmd"
cat >"$work/three.want" <<'WANT'
ADD -5
b[-5] == 1
b(-5) == 1
ADD 2147483647
Omitting input line!
ADD 3
b[3] == 2
b(3) == 1
DEL 7
b[7] == -1
b(7) == 0
DEL 7
Omitting input line!
ADD 0
b[0] == 3
b(0) == 1
-5
0
3
WANT

compare_runs "$bstset" "$work" one two three
