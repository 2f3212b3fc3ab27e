#!/usr/bin/env bash
# Makes the pictures the README shows, with bstset-shape itself: the tour's
# tree after each step that changes its shape, the whole tour, and the
# silhouette of a tree of 100,000 random values.
# Usage: docs/pictures.sh [BSTSET_SHAPE]   (default: build/bstset-shape)
set -eu
# The program's path is taken relative to where the script was called from.
shape=$(realpath "${1:-$(dirname "$0")/../build/bstset-shape}")
cd "$(dirname "$0")"
tour=../examples/tour.txt
for step in 1 2 3 4 5 6 7; do
  "$shape" --after "$step" --format svg "$tour" >"tour-after-$step.svg"
done
"$shape" --format svg "$tour" >tour.svg
awk 'BEGIN { srand(2026); for (i = 0; i < 100000; i++) print "ADD " int(rand() * 1000000) }' |
  "$shape" --format svg /dev/stdin >random.svg
