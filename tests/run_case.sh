#!/usr/bin/env bash
# Runs a program (bstset, bstset-shape, or a wrapper such as memcheck.sh) on
# one golden case, and compares standard output, standard error and the exit
# status with the files beside the case. Both programs' cases use it:
# golden/ for bstset, shape/golden/ for bstset-shape, each with a cases.txt.
#   NAME.cmd     the command file (passed as the only argument by default)
#   NAME.args    optional: the arguments, one per line, instead of NAME.cmd
#   NAME.out     expected standard output (absent: none)
#   NAME.err     expected standard error (absent: none)
#   NAME.status  expected exit status (absent: 0)
#   NAME.stdout  optional: where standard output goes instead of a file that
#                is compared: a path (such as /dev/full), or "closed"
#   NAME.stdin   optional: what standard input reads (absent: /dev/null)
# Usage: run_case.sh PROGRAM CASE_DIR NAME
set -u
program=$1 dir=$2 name=$3
cd "$dir" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ -f $name.args ]]; then
  mapfile -t args <"$name.args"
else
  args=("$name.cmd")
fi
stdin=/dev/null
if [[ -f $name.stdin ]]; then stdin=$name.stdin; fi
stdout=$work/out
if [[ -f $name.stdout ]]; then stdout=$(<"$name.stdout"); fi
: >"$work/out"
# A case that hangs fails on its own, long before ctest's limit for it.
limit=(timeout --kill-after=5 60)
if [[ $stdout == closed ]]; then
  "${limit[@]}" "$program" "${args[@]}" 2>"$work/err" <"$stdin" >&-
else
  "${limit[@]}" "$program" "${args[@]}" >"$stdout" 2>"$work/err" <"$stdin"
fi
status=$?
if ((status == 124 || status == 137)); then
  echo "$name: no end within 60 s"
  exit 1
fi

expected() { if [[ -f $1 ]]; then cat "$1"; fi; }
expected "$name.out" >"$work/want.out"
expected "$name.err" >"$work/want.err"
want_status=$(if [[ -f $name.status ]]; then cat "$name.status"; else echo 0; fi)

failed=0
for stream in out err; do
  if ! cmp -s "$work/want.$stream" "$work/$stream"; then
    echo "std$stream differs for $name (expected, then actual):"
    diff <(od -c "$work/want.$stream") <(od -c "$work/$stream") | head -40
    failed=1
  fi
done
if [[ $status != "$want_status" ]]; then
  echo "exit status for $name: expected $want_status, got $status"
  failed=1
fi
exit $failed
