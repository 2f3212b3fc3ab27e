#!/usr/bin/env bash
# The page of bstset-shape --format html at a million commands, in headless
# Chromium: its size in bytes per command, the time it takes to open showing
# the tree, and the time of each jump (a step, Home, End, any line), for
#   W1     1,000,000 random commands, 70 % ADD n / 30 % DEL n, n uniform in
#          [0, 1,000,000)
#   chain  1,000,000 ascending additions: a chain a million levels deep
# Usage: bench/page_bench.sh [BSTSET_SHAPE]   (default: build/bstset-shape)
# Needs chromium on PATH and `npm ci` done in tests/page (puppeteer-core).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
shape=$(realpath "${1:-$here/../build/bstset-shape}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/w1.sh" >"$work/w1.txt"
awk 'BEGIN { for (i = 0; i < 1000000; i++) print "ADD " i }' >"$work/chain.txt"
for run in w1 chain; do
  start=$(date +%s.%N)
  "$shape" --format html "$work/$run.txt" >"$work/$run.html"
  end=$(date +%s.%N)
  echo "$run: page written in $(echo "$end - $start" | bc) s"
done
node "$here/page_bench.js" "$work/w1.txt" "$work/w1.html" "$work/chain.txt" "$work/chain.html"
