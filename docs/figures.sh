#!/usr/bin/env bash
# Prints the figures that README.md and docs/performance.md quote and that
# a build gives by itself, one "NAME VALUE" a line:
#   module_bytes          the page's replay compiled to WebAssembly
#   module_gzip_bytes     that module gzipped, as the page carries it
#   module_base64_bytes   the gzipped module in base64, as it stands in a page
#   tour_page_bytes       the page of examples/tour.txt (--format html)
#   random_height, random_balanced, random_mean
#                         the figures docs/random.svg draws (made by
#                         docs/pictures.sh), which its alt text repeats
# tests/docs_figures.sh fails when the docs no longer say what this prints.
# Usage, from anywhere: docs/figures.sh [BUILD_DIR]   (default: build/ beside docs/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
module=$build/module/shape.wasm
echo "module_bytes $(wc -c <"$module")"
echo "module_gzip_bytes $(base64 -d <"$module.gz.b64" | wc -c)"
echo "module_base64_bytes $(tr -d '\n' <"$module.gz.b64" | wc -c)"
echo "tour_page_bytes $("$build/bstset-shape" --format html "$here/../examples/tour.txt" | wc -c)"
sed -n 's/.*leaves, height \([0-9]*\) (balanced: \([0-9]*\)).*/random_height \1\nrandom_balanced \2/p' \
  "$here/random.svg"
sed -n 's/.*>mean \([0-9.]*\)<.*/random_mean \1/p' "$here/random.svg"
