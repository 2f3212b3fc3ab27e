#!/usr/bin/env bash
# An address space so small that memory runs out while the program starts:
# from a limit at which not even the libraries load up to the first at which
# the tour runs whole, in steps of 16 KiB, every run must end whole, fail to
# load (status 127, from the loader), or fail as the manual says:
# "bstset-shape: out of memory" and status 1, bstset "Out of memory" and
# 255; never abort, whatever allocation of the start-up it reaches.
# Usage: start_up_memory.sh BSTSET_SHAPE BSTSET
set -u
shape=$1 bstset=$2
tour=$(dirname "$0")/../../examples/tour.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Raises the limit from 2 MiB until "$@" runs whole; $oom is the message.
sweep() {
  "$@" >"$work/whole" 2>&1 || { echo "$*: fails without a limit"; failed=1; return; }
  local limit status
  for ((limit = 2048; limit < 65536; limit += 16)); do
    (ulimit -v "$limit" && exec "$@") >"$work/out" 2>"$work/err"
    status=$?
    case $status in
      0) cmp -s "$work/out" "$work/whole" && return ;;
      127) continue ;;  # the loader could not start it
      "$oom_status") [[ $(<"$work/err") == "$oom" ]] && continue ;;
    esac
    echo "$* in $limit KiB: status $status, standard error: $(head -c 200 "$work/err" | tr '\n' '|')"
    failed=1
  done
  echo "$*: never ran whole"
  failed=1
}
oom="bstset-shape: out of memory" oom_status=1 sweep "$shape" "$tour"
oom="Out of memory" oom_status=255 sweep "$bstset" "$tour"
exit $failed
