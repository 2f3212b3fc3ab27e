#!/usr/bin/env bash
# Standard output that cannot be written (/dev/full, or closed): every
# format, the help and the version must say so on standard error and exit 1
# rather than 0 (or check's 3); so must a run whose output outgrows the file
# size limit, rather than die of SIGXFSZ. With a standard stream closed, no
# file the program opens may take its place: neither the command file nor
# the temporary file that check keeps its warnings in past a mebibyte (a
# file stuck at its second line, then 30,000 lines of an unknown command).
# Usage: write_errors.sh BSTSET_SHAPE
set -u
shape=$1
file=$(dirname "$0")/golden/stuck.cmd
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  printf 'ADD 5\nADD x\nADD 1\n'
  yes FOO | head -n 30000
} >"$work/warnings.cmd"
failed=0
# Runs "$@" with standard output $stdout ("closed": closed) and input
# $stdin, and expects the failed write.
expect_failure() {
  local err status reason=$1
  shift
  if [[ $stdout == closed ]]; then
    err=$("$@" 2>&1 >&- <"$stdin")
  else
    err=$("$@" 2>&1 >"$stdout" <"$stdin")
  fi
  status=$?
  if [[ $status != 1 || $err != "bstset-shape: can't write standard output: $reason" ]]; then
    echo "$* >$stdout <$stdin: status $status, standard error: $(head -c 300 <<<"$err")"
    failed=1
  fi
}
full="No space left on device" closed="Bad file descriptor"
for format in summary json tree leaves trace dot svg check events html; do
  stdout=/dev/full stdin=/dev/null expect_failure "$full" "$shape" --format "$format" "$file"
  stdout=closed stdin=/dev/null expect_failure "$closed" "$shape" --format "$format" "$work/warnings.cmd"
  stdout=closed stdin=$work/warnings.cmd expect_failure "$closed" "$shape" --format "$format" -
done
# A file size limit that the output outgrows: the write past it fails.
limited=(bash -c 'ulimit -f 16 && exec "$@"' limited "$shape")
for format in trace events check; do
  stdout=$work/limited stdin=/dev/null expect_failure "File too large" \
    "${limited[@]}" --format "$format" "$work/warnings.cmd"
done
for option in --help --version; do
  stdout=/dev/full stdin=/dev/null expect_failure "$full" "$shape" "$option"
  stdout=closed stdin=/dev/null expect_failure "$closed" "$shape" "$option"
done
# With standard input or error closed, /dev/null holds its place, so that
# the file named after it is that, and empty: a summary of no lines.
empty=$("$shape" /dev/null)
for closed in "/dev/stdin <&-" "/dev/stderr 2>&-"; do
  got=$(eval '"$shape"' "$closed")
  status=$?
  if [[ $status != 0 || $got != "$empty" ]]; then
    echo "bstset-shape $closed: status $status, output: $(head -c 300 <<<"$got")"
    failed=1
  fi
done
exit $failed
