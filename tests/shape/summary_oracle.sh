#!/usr/bin/env bash
# The summary as its reader takes it, checked against the leaves format and
# against the file itself:
#   - the histogram's rows group the depths from the least to the greatest
#     in the fewest equal groups (the last one may be cut) that keep it to
#     30 rows, each with the leaves --format leaves puts at those depths;
#     every row with a leaf has a mark, an empty row none, the fullest row
#     40, and more leaves never fewer marks;
#   - the first ten rejected lines are listed with their numbers, each cut
#     to 80 bytes and marked with "…" only when the line is longer.
# Usage: summary_oracle.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

histogram_agrees() {
  local file=$1
  timeout 10 "$shape" --format leaves "$file" >"$work/leaves" &&
    timeout 10 "$shape" "$file" >"$work/summary" ||
    { echo "$file: the runs failed"; return 1; }
  awk -F '\t' -v name="${file##*/}" '
    FNR == 1 { next }
    NR == FNR { leaves[$2]++; if (min == "" || $2 < min) min = $2; if ($2 > max) max = $2; next }
    /^leaf depths/ { rows = 1; next }
    rows && /^  +depth +leaves$/ { next }
    rows {
      split($0, cell, " +")
      label[++n] = cell[2]; count[n] = cell[3]
      marks[n] = length(cell[4]); if (cell[4] !~ /^#*$/) bad = bad " row " n ": marks"
    }
    END {
      span = max - min + 1; group = int((span + 29) / 30)
      want = int((span + group - 1) / group)
      if (n != want) bad = bad " " n " rows, not " want
      most = 0
      for (r = 1; r <= n; r++) {
        first = min + (r - 1) * group; last = first + group - 1; if (last > max) last = max
        shown = first == last ? first : first "-" last
        sum = 0; for (d = first; d <= last; d++) sum += leaves[d]
        if (label[r] != shown || count[r] != sum) bad = bad " row " r ": " label[r] " " count[r] ", not " shown " " sum
        if ((sum == 0) != (marks[r] == 0)) bad = bad " row " r ": " marks[r] " marks for " sum " leaves"
        if (sum > most) { most = sum; fullest = marks[r] }
        for (o = 1; o < r; o++)
          if ((count[o] < sum && marks[o] > marks[r]) || (count[o] > sum && marks[o] < marks[r]))
            bad = bad " rows " o " and " r ": marks not in the order of leaves"
      }
      if (fullest != 40) bad = bad " the fullest row has " fullest " marks"
      if (bad != "") { print name ":" bad; exit 1 }
    }' "$work/leaves" "$work/summary"
}

# A random tree; chains whose depths span 30, 60, 61 and 94 levels (groups
# of 1 to 4, the last cut short); one leaf high up beside a thousand deep
# ones, the least row that still gets a mark.
awk 'BEGIN { srand(7); for (i = 0; i < 5000; i++) print "ADD " int(rand() * 1000000) }' >"$work/random.cmd"
for leaves in 31 61 62 95; do
  seq 1 "$leaves" | sed 's/^/ADD /' >"$work/chain$leaves.cmd"
done
awk 'BEGIN { srand(8); print "ADD 0"; for (i = 0; i < 1000; i++) print "ADD " 1 + int(rand() * 1000000) }' >"$work/lone.cmd"
for file in "$work"/*.cmd; do
  histogram_agrees "$file" || failed=1
done

# Twelve rejected lines around 80 bytes and far past it.
: >"$work/rejected.cmd"
expected=()
number=0
for length in 3 79 80 81 82 200 5000 83 84 85 86 87; do
  text=QQQ$(head -c $((length - 3)) /dev/zero | tr '\0' x)
  printf '%s\n' "$text" >>"$work/rejected.cmd"
  number=$((number + 1))
  ((${#expected[@]} < 10)) &&
    expected+=("  line $number: ${text:0:80}$( ((length > 80)) && printf '\u2026')")
done
timeout 10 "$shape" "$work/rejected.cmd" >"$work/summary"
listed=$(sed -n '/^first 10 rejected lines$/,/^distinct values/p' "$work/summary" | sed '1d;$d')
if [[ $listed != "$(printf '%s\n' "${expected[@]}")" ]]; then
  echo "the rejected lines listed:"; diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "$listed")
  failed=1
fi
exit $failed
