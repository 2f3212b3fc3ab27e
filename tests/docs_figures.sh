#!/usr/bin/env bash
# The figures the docs quote of a build and of docs/random.svg, against
# what docs/figures.sh finds: the sizes of the page's module and of the
# tour's page within a twentieth of what the docs say (they move a little with
# every change to the code), the random tree's figures in the README's alt
# text exactly as its picture draws them.
# Usage: docs_figures.sh BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ! -f $1/module/shape.wasm ]]; then
  echo "the page's WebAssembly module is not built here: skipped"
  exit 77
fi
figures=$("$root/docs/figures.sh" "$1") || { echo "docs/figures.sh failed"; exit 1; }
failed=0
figure() { awk -v name="$1" '$1 == name { print $2 }' <<<"$figures"; }
# quoted FILE PATTERN: the first number (its group) the file quotes there.
quoted() { sed -n -E "s/.*$2.*/\\1/p" "$root/$1" | head -n 1 | tr -d ,; }

# about FILE PATTERN FIGURE: PATTERN's KB (1000 bytes) within a twentieth of FIGURE.
about() {
  local kb bytes
  kb=$(quoted "$1" "$2") bytes=$(figure "$3")
  if [[ -z $kb ]] || ((kb * 1000 * 20 < bytes * 19 || kb * 1000 * 20 > bytes * 21)); then
    echo "$1 gives $3 as '${kb:-nothing}' KB where it is $bytes bytes (pattern: $2)"
    failed=1
  fi
}
# exactly FILE PATTERN FIGURE
exactly() {
  local said
  said=$(quoted "$1" "$2")
  if [[ $said != "$(figure "$3")" ]]; then
    echo "$1 gives $3 as '$said' where docs/random.svg draws $(figure "$3") (pattern: $2)"
    failed=1
  fi
}
about docs/performance.md 'WebAssembly: about ([0-9]+) KB' module_bytes
about docs/performance.md ', ([0-9]+) KB gzipped' module_gzip_bytes
about docs/performance.md 'gzipped and ([0-9]+) KB in base64' module_base64_bytes
about docs/performance.md 'the page of the tour is about ([0-9]+) KB' tour_page_bytes
about README.md 'the module adds about ([0-9]+) KB' module_base64_bytes
alt='!\[silhouette of a random tree:'
exactly README.md "$alt leaf depths between [0-9]+ and ([0-9]+)," random_height
exactly README.md "$alt.* balanced height of ([0-9]+) " random_balanced
exactly README.md "$alt.* random-order mean depth of ([0-9.]+)\\]" random_mean
exit $failed
