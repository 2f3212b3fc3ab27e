#!/usr/bin/env bash
# Makes the screenshots of the page of --format html that the README shows,
# with bstset-shape itself and headless Chromium: the tour at line 7, which
# lifts a leaf and rewrites a key, and a run of a million random commands at
# its last line; the presenter view on a 1280 x 720 projector and the page
# on a phone held upright, at the tour's line 7, also with the editor
# open; the route of line 5 walked to its third node; two runs of fifteen
# values, shuffled and ascending, side by side on a laptop and on a phone
# held sideways, and in the presenter view on a projector; in predict mode
# on a phone, the tour's line 5 asked and answered wrong; the depth by
# rank of a thousand values shuffled; the values 1..31 in four orders side
# by side with the plot they share, on a large screen; the tour with its
# notes (examples/tour-notes.txt) in the presenter view at 1920 x 1080.
# Usage: docs/page-pictures.sh [BSTSET_SHAPE]   (default: build/bstset-shape)
# Needs chromium on PATH and `npm ci` done in tests/page (puppeteer-core).
set -eu
shape=$(realpath "${1:-$(dirname "$0")/../build/bstset-shape}")
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp ../examples/tour.txt ../examples/tour-notes.txt "$work/"
seq 15 | sed 's/^/ADD /' >"$work/ascending-15.txt"
printf 'ADD %s\n' 8 3 12 1 14 6 10 5 15 2 9 13 4 11 7 >"$work/shuffled-15.txt"
"$shape" --make ascending 31 >"$work/ascending-31.txt"
awk 'BEGIN { srand(2026); for (i = 0; i < 1000000; i++)
  print (rand() < 0.7 ? "ADD " : "DEL ") int(rand() * 1000000) }' >"$work/random-1m.txt"
# Run where the files are, so that the pages name them without a folder.
(cd "$work" && "$shape" --format html tour.txt >tour.html &&
  "$shape" --format html random-1m.txt >random-1m.html &&
  "$shape" --format html shuffled-15.txt ascending-15.txt >two-runs.html &&
  "$shape" --make shuffled 1000 --seed 1 >shuffled-1000.txt &&
  "$shape" --format html shuffled-1000.txt >shuffled-1000.html &&
  "$shape" --format html ascending-31.txt >ascending-31.html &&
  "$shape" --format html --notes tour-notes.txt tour.txt >tour-noted.html)
node page-pictures.js "$work/tour.html" '#line=7' page-tour-line7.png 1280 800 \
  "$work/random-1m.html" '' page-random-1m.png 1600 1000 \
  "$work/tour.html" '#line=7+p' page-presenter.png 1280 720 \
  "$work/tour.html" '#line=7' page-phone.png 390 844 \
  "$work/tour.html" '#line=5+www' page-walk.png 1280 720 \
  "$work/tour.html" '#line=7+✎' page-phone-editor.png 390 844 \
  "$work/two-runs.html" '#line=15' page-two-runs.png 1366 768 \
  "$work/two-runs.html" '#line=15' page-two-runs-phone.png 844 390 \
  "$work/two-runs.html" '#line=15+p' page-two-runs-presenter.png 1280 720 \
  "$work/tour.html" '#predict&line=4+→←⏎' page-predict-phone.png 390 844 \
  "$work/shuffled-1000.html" '+d' page-ranks-shuffled-1000.png 1280 800 \
  "$work/ascending-31.html" '#line=31&order=shuffled&seed=1&order3=medians&order4=zigzag' page-four-orders.png 1920 1080 \
  "$work/tour-noted.html" '#line=7+p' page-presenter-note.png 1920 1080
