#!/usr/bin/env bash
# Standard output that cannot be written (/dev/full): every format, the help
# and the version must say so on standard error and exit 1 rather than 0 (or
# check's 3).
# Usage: write_errors.sh BSTSET_SHAPE
set -u
shape=$1
file=$(dirname "$0")/stuck.cmd
failed=0
expect_failure() {
  local err status
  err=$("$@" 2>&1 >/dev/full)
  status=$?
  if [[ $status != 1 || $err != "bstset-shape: can't write standard output: No space left on device" ]]; then
    echo "$*: status $status, standard error: $err"; failed=1
  fi
}
for format in summary json tree leaves trace dot svg check events html; do
  expect_failure "$shape" --format "$format" "$file"
done
expect_failure "$shape" --help
expect_failure "$shape" --version
exit $failed
