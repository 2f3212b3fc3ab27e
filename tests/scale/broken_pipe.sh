#!/usr/bin/env bash
# A reader that goes away ends the run at once by SIGPIPE, as it ends other
# Unix tools: `bstset FILE | head -1` must not read the rest of the file or
# turn the broken pipe into a message. Also for bstset-shape's trace and
# events, the formats that are written while the file is read.
# Usage: broken_pipe.sh BSTSET BSTSET_SHAPE
set -u
bstset=$1 shape=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Far more output than a pipe buffers, so the writer meets the closed pipe.
awk 'BEGIN { for (i = 0; i < 200000; i++) print "ADD " (i * 7919) % 100003 }' >"$work/many.cmd"

failed=0
expect_sigpipe() {
  local name=$1
  shift
  # Whoever started the tests may have left SIGPIPE ignored, which a shell
  # cannot undo for itself; env gives the program its default action back.
  env --default-signal=PIPE "$@" 2>"$work/err" | head -1 >/dev/null
  local status=${PIPESTATUS[0]}
  if [[ $status != 141 ]]; then
    echo "$name: expected death by SIGPIPE (status 141), got $status"
    head -3 "$work/err"
    failed=1
  elif [[ -s $work/err ]]; then
    echo "$name: wrote to standard error:"; head -3 "$work/err"; failed=1
  fi
}
expect_sigpipe bstset "$bstset" "$work/many.cmd"
expect_sigpipe "bstset-shape --format trace" "$shape" --format trace "$work/many.cmd"
expect_sigpipe "bstset-shape --format events" "$shape" --format events "$work/many.cmd"
exit $failed
