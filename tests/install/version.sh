#!/usr/bin/env bash
# bstset-shape's version is the project's: each way of asking for it prints
# "bstset-shape VERSION" alone, with status 0, and is acted on before a
# --help after it.
# Usage: version.sh BSTSET_SHAPE VERSION
set -u
shape=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
printf 'bstset-shape %s\n' "$version" >"$work/want"
for arguments in "--version" "-V" "--vers" "-V --help" "--version --format=nonesuch"; do
  # shellcheck disable=SC2086 # each list of arguments split at its spaces
  "$shape" $arguments >"$work/out" 2>"$work/err"
  status=$?
  if [[ $status != 0 || -s $work/err ]] || ! cmp -s "$work/want" "$work/out"; then
    echo "$arguments: status $status, output '$(<"$work/out")', error '$(<"$work/err")'"
    failed=1
  fi
done
exit $failed
