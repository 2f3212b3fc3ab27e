#!/usr/bin/env bash
# Standard output that fills up part way through the run (a file size
# limit that falls inside a line): the run ends after the line that could
# not be written whole, with "Can't write standard output" and status 255,
# having written exactly as much as fitted, and nothing after it.
# Usage: write_limit.sh BSTSET
set -u
bstset=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN { srand(20261222)
  for (i = 0; i < 200000; i++) print (rand() < 0.7 ? "ADD " : "DEL ") int(rand() * 50000)
}' >"$work/random.cmd"
"$bstset" "$work/random.cmd" >"$work/all.out" || { echo "the run without a limit failed"; exit 1; }

# Some 64 blocks of 1024 bytes (bash counts them so): the first count from
# 64 whose limit cuts a line, whatever numbers this awk's rand gave. The
# program is started with SIGXFSZ as the system leaves it, which kills a
# program that writes past the limit unless it ignores the signal.
blocks=64
while [[ $(head -c $((blocks * 1024)) "$work/all.out" | tail -c 1) == "" ]]; do
  blocks=$((blocks + 1))
  if ((blocks > 96)); then echo "no limit that cuts a line"; exit 1; fi
done
limit=$((blocks * 1024))
(trap - XFSZ; ulimit -f "$blocks"; exec "$bstset" "$work/random.cmd") >"$work/cut.out" 2>"$work/cut.err"
status=$?

failed=0
if [[ $status != 255 ]]; then echo "exit status $status, expected 255"; failed=1; fi
if [[ $(<"$work/cut.err") != "Can't write standard output" ]]; then
  echo "standard error:"; head -3 "$work/cut.err"; failed=1
fi
if ! cmp -s "$work/cut.out" <(head -c "$limit" "$work/all.out"); then
  echo "wrote $(stat -c %s "$work/cut.out") bytes, not the first $limit of the output"
  failed=1
fi
exit $failed
