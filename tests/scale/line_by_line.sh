#!/usr/bin/env bash
# A program that feeds bstset one command at a time through a pipe, and
# reads the answer to each before it writes the next, must get that answer:
# bstset may read only what is already there, never wait for more input
# before it answers. Commands go through a named pipe; each answer is read
# with a timeout.
# Usage: line_by_line.sh BSTSET
set -u
bstset=$1
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/commands" "$work/answers"
timeout 60 "$bstset" "$work/commands" >"$work/answers" &
pid=$!
# Opened in this order: each open of a named pipe waits for its other end.
exec 4<"$work/answers" 3>"$work/commands"

failed=0
# ask COMMAND EXPECTED_LINE...: writes one command, then reads its lines.
ask() {
  local command=$1 want line
  shift
  printf '%s\n' "$command" >&3
  for want in "$@"; do
    if ! IFS= read -r -t 5 -u 4 line; then
      echo "no answer to '$command' within 5 s (expected '$want')"
      failed=1
      return
    fi
    if [[ $line != "$want" ]]; then
      echo "'$command': expected '$want', got '$line'"
      failed=1
    fi
  done
}
ask "ADD 5" "ADD 5" "b[5] == 1" "b(5) == 1"
ask "ADD 3 8" "ADD 3" "b[3] == 2" "b(3) == 1"
ask "DEL" "DEL 8" "b[8] == -1" "b(8) == 0"
ask "XYZ" "Omitting input line!"
ask "DEL 5" "DEL 5" "b[5] == -1" "b(5) == 0"
exec 3>&-
IFS= read -r -t 5 -u 4 line && [[ $line == 3 ]] ||
  { echo "closing listing: expected '3', got '${line-}'"; failed=1; }
wait "$pid" || { echo "exit status $?"; failed=1; }
exit $failed
