#!/usr/bin/env bash
# The page's editor in headless Chromium: the time from a keystroke in the
# editor to the tree redrawn from the replay of the edited text, and how
# long the page's own thread is ever busy meanwhile, for the first 1,000 and
# all 1,000,000 lines of W1 (70 % ADD n / 30 % DEL n, n uniform in
# [0, 1,000,000)).
# Usage: bench/edit_bench.sh [BSTSET_SHAPE]   (default: build/bstset-shape)
# Needs chromium on PATH and `npm ci` done in tests/page (puppeteer-core).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
shape=$(realpath "${1:-$here/../build/bstset-shape}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/w1.sh" >"$work/w1-1m.txt"
head -n 1000 "$work/w1-1m.txt" >"$work/w1-1k.txt"
for run in w1-1k w1-1m; do
  "$shape" --format html "$work/$run.txt" >"$work/$run.html"
done
node "$here/edit_bench.js" "$work/w1-1k.html" "$work/w1-1m.html"
