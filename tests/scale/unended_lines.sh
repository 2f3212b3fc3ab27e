#!/usr/bin/env bash
# A long number at the very end of a file, with and without a final line
# feed: every read ends (within a time limit), and a missing line feed
# changes nothing. The lengths run across the sizes at which a line is read
# in pieces and a file in blocks; the number stands alone, or is left over
# behind a command's own number.
# Usage: unended_lines.sh BSTSET BSTSET_SHAPE
set -u
bstset=$1 shape=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
# run NAME COMMAND...: its standard output in $work/NAME; a run that does
# not end within 10 s ends the test.
run() {
  local name=$1
  shift
  timeout --kill-after=2 10 "$@" >"$work/$name" 2>&1
  local status=$?
  if ((status == 124 || status == 137)); then
    echo "no end within 10 s: $* on:"; head -c 300 "$work/in.cmd"; echo
    exit 1
  fi
  return "$status"
}

# Around the first piece of a line (128 bytes), then more sparsely, and
# around the later pieces (4096) and the blocks a file is read in (16384).
lengths=($(seq 123 133) $(seq 140 20 260) 195 196 197 4095 4096 4097 16384 16385)
for digits in "${lengths[@]}"; do
  number=$(head -c "$digits" /dev/zero | tr '\0' 1)
  for head in "ADD " "ADD 5 "; do
    if [[ $head == "ADD " ]]; then
      want=$'ADD 2147483647\nOmitting input line!'
    else
      want=$'ADD 5\nb[5] == 1\nb(5) == 1\n5'
    fi
    # bstset-shape reads as bstset does, with and without the origins of
    # every operand.
    formats=(events check)
    for ending in unended ended; do
      # One name for both files, which check writes in every warning.
      printf '%s%s' "$head" "$number" >"$work/in.cmd"
      [[ $ending == ended ]] && echo >>"$work/in.cmd"
      run "bstset.$ending" "$bstset" "$work/in.cmd"
      [[ $(<"$work/bstset.$ending") == "$want" ]] ||
        { echo "bstset, '$head' and $digits digits, $ending: $(head -c 200 "$work/bstset.$ending")"; failed=1; }
      for format in "${formats[@]}"; do
        run "$format.$ending" "$shape" --format "$format" "$work/in.cmd"
      done
    done
    for format in "${formats[@]}"; do
      cmp -s "$work/$format.unended" "$work/$format.ended" ||
        { echo "--format $format, '$head' and $digits digits: the final line feed changes the output"; failed=1; }
    done
  done
done
exit $failed
