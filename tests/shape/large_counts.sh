#!/usr/bin/env bash
# A value held 70,000 times, more than 16 bits count: every format that
# tells a count tells it whole.
# Usage: large_counts.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
{ echo "ADD 3"; yes "ADD 7" | head -70000; echo "ADD 9"; } >"$work/counts.cmd"

# says FORMAT PATTERN: the output of FORMAT holds a line matching PATTERN.
says() {
  timeout 20 "$shape" --format "$1" "$work/counts.cmd" >"$work/out" ||
    { echo "--format $1: status $?"; failed=1; return; }
  grep -qE -- "$2" "$work/out" || { echo "--format $1: no line like $2"; failed=1; }
}
says leaves $'^7\t[0-9]+\t70000$'
says tree '^ *[0-9]+ leaf 7 ×70000$'
says json '"occurrences": ?70002[,}]'
says summary '^occurrences +70002$'
says dot '7\\n×70000|7 ×70000'
says svg 'data-value="7" data-count="70000"'
says svg '>×70000<'
says events '"line":70001,.*"count":70000,"change":\{"type":"count","value":7,"depth":[0-9]+,"from":69999,"to":70000\}'
# trace: the count column, found by its name, of the last ADD 7.
timeout 20 "$shape" --format trace "$work/counts.cmd" |
  awk -F '\t' 'NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
    $column["operand"] == 7 { count = $column["count"] }
    END { exit count != 70000 }' || { echo "--format trace: the count of 7 is not 70000"; failed=1; }
exit $failed
