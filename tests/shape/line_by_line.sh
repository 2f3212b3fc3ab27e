#!/usr/bin/env bash
# trace and events fed one line at a time through a pipe, as by
# `tail -f log | bstset-shape --format trace -`, write each line's row
# before the next line comes: a program that reads each row before it
# writes the next line gets it. The trace reads standard input, the events
# a named pipe given as the file. What they write in all is what they write
# of the same lines in a file.
# Usage: line_by_line.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'exec 3>&- 4<&-; kill "${pid-}" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/commands" "$work/rows"
failed=0

# expect WHAT WANT: the next row, read within 5 s, begins with WANT.
expect() {
  local row
  if ! IFS= read -r -t 5 -u 4 row; then
    echo "$format: nothing within 5 s $1 (expected '$2...')"
    failed=1
    return 1
  fi
  printf '%s\n' "$row" >>"$work/got"
  if [[ $row != "$2"* ]]; then
    echo "$format: $1, expected '$2...', got '$row'"
    failed=1
  fi
}

# feed FORMAT ROW LINE...: each line written, and then its row read, which
# begins with ROW, its N the line's number.
feed() {
  format=$1
  local row=$2 number=0 line
  # Opened in the order the program opens them: each open of a named pipe
  # waits for its other end.
  if [[ $format == trace ]]; then
    timeout 60 "$shape" --format "$format" - <"$work/commands" >"$work/rows" &
    exec 3>"$work/commands" 4<"$work/rows"
  else
    timeout 60 "$shape" --format "$format" "$work/commands" >"$work/rows" &
    exec 4<"$work/rows" 3>"$work/commands"
  fi
  pid=$!
  # The header is out before the first line is read.
  if [[ $format != trace ]] || expect "before the first line" "line	command"; then
    for line in "${@:3}"; do
      printf '%s\n' "$line" >&3
      ((number += 1))
      expect "after '$line'" "${row//N/$number}" || break
    done
  fi
  exec 3>&-
  cat <&4 >>"$work/got"
  exec 4<&-
  wait "$pid"
  printf '%s\n' "${@:3}" >"$work/file"
  if ! "$shape" --format "$format" "$work/file" | cmp -s - "$work/got"; then
    echo "$format: what the pipe's run wrote is not what the file's run writes"
    failed=1
  fi
  rm "$work/got"
}
# Short lines, which the trace has no row for, are left out.
feed trace "N	" "ADD 5" "ADD 3 8" "DEL" "XYZ" "DEL 5" "ADD 1 x" "ADD 2"
feed events '{"line":N,' "ADD 5" "" "ADD 3 8" "DEL" "XYZ" "DEL 5" "ADD 1 x" "ADD 2"
exit $failed
