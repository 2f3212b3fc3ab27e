#!/usr/bin/env bash
# The page's editor in headless Chromium: the time from a keystroke in the
# editor to the tree redrawn from the replay of the edited text, and how
# long the page's own thread is ever busy meanwhile, for the first 1,000,
# the first 100,000 and all 1,000,000 lines of W1 (70 % ADD n / 30 % DEL n,
# n uniform in [0, 1,000,000)), and from the last key of a line typed after
# the last until the tree is drawn; and from a key typed at the start, the
# middle and the end until the tree at the caret's line is drawn, and until
# the whole run is. Given a second bstset-shape (another build, say of the
# branch before a change), its pages are timed in the same run, and the
# ratios printed.
# Usage: bench/edit_bench.sh [BSTSET_SHAPE [BASELINE_BSTSET_SHAPE]]
#   (default: build/bstset-shape, and no baseline)
# Needs chromium on PATH and `npm ci` done in tests/page (puppeteer-core).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
shape=$(realpath "${1:-$here/../build/bstset-shape}")
baseline=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/w1.sh" >"$work/w1-1m.txt"
head -n 1000 "$work/w1-1m.txt" >"$work/w1-1k.txt"
head -n 100000 "$work/w1-1m.txt" >"$work/w1-100k.txt"
pages=()
for run in w1-1k w1-100k w1-1m; do
  for label in baseline this; do
    program=$shape
    if [[ $label == baseline ]]; then
      [[ -n $baseline ]] || continue
      program=$baseline
    fi
    mkdir -p "$work/$label"
    "$program" --format html "$work/$run.txt" >"$work/$label/$run.html"
    pages+=("$label=$work/$label/$run.html")
  done
done
node "$here/edit_bench.js" "${pages[@]}"
