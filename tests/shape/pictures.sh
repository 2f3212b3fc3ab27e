#!/usr/bin/env bash
# Under a 256 KiB stack: draws the tour, a chain 100,000 levels deep and a
# random tree of 300,000 nodes as SVG, the random tree's top levels as SVG
# and DOT, and the tour and a chain as DOT, into OUT_DIR; checks that each
# SVG is well-formed XML (xmllint) that renders (rsvg-convert) and stays
# under 4 MB (the top levels under 200 KB), and that dot lays out each DOT
# file.
# Also writes every other format of two chains 30,000 deep. CHAIN, RANDOM
# (values added) and DEEP change those sizes. Exits 77 (skipped) when a
# checking tool is missing.
# Usage: pictures.sh BSTSET_SHAPE OUT_DIR [CHAIN RANDOM DEEP]
set -u
shape=$1 out=$2 chain=${3:-100000} random=${4:-150000} deep=${5:-30000}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xmllint rsvg-convert dot; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
mkdir -p "$out" || exit 2
ulimit -s 256 || exit 2

awk -v n="$chain" 'BEGIN { for (i = 1; i <= n; i++) print "ADD " i }' >"$out/chain.cmd"
awk -v n="$random" 'BEGIN { srand(8); for (i = 0; i < n; i++) print "ADD " int(rand() * 2000000000) }' \
  >"$out/random.cmd"

failed=0
draw() {  # NAME FORMAT COMMAND-FILE [OPTION...]
  local name=$1 format=$2 file=$3
  shift 3
  if ! "$shape" --format "$format" "$@" "$file" >"$out/$name.$format"; then
    echo "$name: bstset-shape failed"; failed=1
  fi
}
draw tour svg "$here/../../examples/tour.txt"
draw tour-step5 svg "$here/../../examples/tour.txt" --after 5
draw rejections svg "$here/golden/rejections.cmd"
draw empty svg "$here/golden/empty.cmd"
draw chain70 svg "$here/golden/chain70.cmd"
draw chain svg "$out/chain.cmd"
draw random svg "$out/random.cmd"
draw random-levels6 svg "$out/random.cmd" --levels 6
draw random-levels4 dot "$out/random.cmd" --levels 4
draw chain-levels3 svg "$out/chain.cmd" --levels 3
draw tour dot "$here/../../examples/tour.txt"
draw chain70 dot "$here/golden/chain70.cmd"

# Every other format walks chains DEEP levels deep under the same small stack;
# the descending one leaves every right subtree pending at once.
awk -v n="$deep" 'BEGIN { for (i = 1; i <= n; i++) print "ADD " i }' >"$out/ascending.cmd"
awk -v n="$deep" 'BEGIN { for (i = n; i >= 1; i--) print "ADD " i }' >"$out/descending.cmd"
for format in summary json tree trace dot; do
  for file in "$out/ascending.cmd" "$out/descending.cmd"; do
    "$shape" --format "$format" "$file" >/dev/null ||
      { echo "$format of $file: bstset-shape failed"; failed=1; }
  done
done

for picture in "$out"/*.svg; do
  size=$(stat -c %s "$picture")
  limit=4000000
  [[ $picture == *-levels* ]] && limit=200000
  if ((size > limit)); then
    echo "$picture: $size bytes"; failed=1
  fi
  xmllint --noout "$picture" || { echo "$picture: not well-formed"; failed=1; }
  rsvg-convert -o "${picture%.svg}.png" "$picture" ||
    { echo "$picture: does not render"; failed=1; }
done
for graph in "$out"/*.dot; do
  dot -Tsvg -o "${graph%.dot}.dot.svg" "$graph" ||
    { echo "$graph: dot cannot lay it out"; failed=1; }
done
exit $failed
