#!/usr/bin/env bash
# Standard output a non-blocking pipe that takes the first line but not the
# next (EAGAIN), and would take a shorter line after it: the run stops at the
# first failed write, so what was written is exactly what came before it,
# with no line from after the gap, and says so. bstset writes line by line;
# bstset-shape's formats, written in larger pieces, must stop there too and
# exit 1.
# Usage: would_block.sh WOULD_BLOCK BSTSET BSTSET_SHAPE
set -u
would_block=$1 bstset=$2 shape=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# "DEL 5" (6 bytes with its line feed) fits in 16, "b[5] == -1" (11) does
# not fit in the 10 left, but "b(5) == 0" (10) would, and so would the
# lines of the next command and the listing's.
printf 'DEL 5\nADD 1\nADD 2\n' >"$work/three.cmd"
timeout 20 "$would_block" 16 "$bstset" "$work/three.cmd" >"$work/out" 2>"$work/err"
status=$?
if [[ $status != 255 || $(<"$work/out") != "DEL 5" ||
      $(<"$work/err") != "Can't write standard output" ]]; then
  echo "bstset: status $status, wrote:"; od -c "$work/out" | head -5
  echo "standard error: $(head -c 300 "$work/err")"; failed=1
fi

# Every tenth line lower case, for check to warn of.
awk 'BEGIN { for (i = 0; i < 3000; i++) print (i % 10 ? "ADD " : "add ") (i * 7919) % 10007 }' >"$work/many.cmd"
for format in summary tree leaves trace dot svg check events html; do
  "$shape" --format "$format" "$work/many.cmd" >"$work/all"
  timeout 20 "$would_block" 100 "$shape" --format "$format" "$work/many.cmd" >"$work/out" 2>"$work/err"
  status=$?
  written=$(stat -c %s "$work/out")
  if [[ $status != 1 || $(<"$work/err") != "bstset-shape: can't write standard output: "* ]] ||
     ! cmp -s "$work/out" <(head -c "$written" "$work/all") || ((written > 100)); then
    echo "--format $format: status $status, $written bytes written, standard error: $(head -c 300 "$work/err")"
    failed=1
  fi
done
exit $failed
