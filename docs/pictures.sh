#!/usr/bin/env bash
# Makes the pictures that README.md shows, each with bstset-shape itself,
# here in docs/:
#   tour-after-1.svg ... tour-after-7.svg  the tour's tree after each of its
#                                          first seven lines (the splits, a
#                                          count, a removal)
#   tour.svg                               the tour's final tree
#   random.svg                             the silhouette of a tree of
#                                          100,000 random additions
#   random-levels6.svg                     the top six levels of that tree,
#                                          each subtree below as a triangle
# Usage, from anywhere: docs/pictures.sh [BSTSET_SHAPE]
# BSTSET_SHAPE is the program to draw with, relative to where the script is
# called from (default: build/bstset-shape next to docs/). Build it first:
#   cmake -S . -B build && cmake --build build && docs/pictures.sh
set -eu
shape=$(realpath "${1:-$(dirname "$0")/../build/bstset-shape}")
cd "$(dirname "$0")"
tour=../examples/tour.txt
for step in 1 2 3 4 5 6 7; do
  "$shape" --after "$step" --format svg "$tour" >"tour-after-$step.svg"
done
"$shape" --format svg "$tour" >tour.svg
random() {
  awk 'BEGIN { srand(2026); for (i = 0; i < 100000; i++) print "ADD " int(rand() * 1000000) }'
}
random | "$shape" --format svg - >random.svg
random | "$shape" --format svg --levels 6 - >random-levels6.svg
