#!/usr/bin/env bash
# Times the README's first command in a fresh clone against building bstset
# alone (`cmake --build --target bstset` in another fresh clone, configured
# beforehand), and fails when the first takes more than 1.5 times as long.
# Not run by ctest: it clones and builds twice.
# Usage: tests/first_run.sh [REPOSITORY]   (default: this checkout)
set -eu
repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The first command is the first line of the first sh block under "Build and
# run".
first=$(awk '/^## Build and run/ { section = 1 }
             section && /^```sh$/ { getline; print; exit }' "$repo/README.md")
echo "first command: $first"

seconds() { date +%s.%N; }

git clone -q "$repo" "$work/first"
start=$(seconds)
(cd "$work/first" && bash -c "$first" >/dev/null)
firstTime=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')

git clone -q "$repo" "$work/alone"
cmake -S "$work/alone" -B "$work/alone/build" >/dev/null
start=$(seconds)
cmake --build "$work/alone/build" --target bstset >/dev/null
aloneTime=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')

awk -v f="$firstTime" -v a="$aloneTime" 'BEGIN {
  printf "first command %.2f s, bstset alone %.2f s: %.2f times\n", f, a, f / a
  exit f > 1.5 * a }' || { echo "the first command takes more than 1.5 times as long"; exit 1; }
