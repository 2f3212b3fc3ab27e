#!/usr/bin/env bash
# check keeps the warnings it holds back past a mebibyte in a temporary
# file. That file is made in TMPDIR, taken out of the directory at once
# (the directory is empty while the program still writes to the file, and
# after it), and made once a mebibyte is held, not later; where it cannot
# take the text (TMPDIR names no directory, or the file size limit stops
# it), the text stays in memory. The warnings come out whole in every case.
# Usage: temporary_file.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'exec 3>&-; kill "${pid-}" 2>/dev/null; rm -rf "$work"' EXIT
# The operand stream stuck at line 2, then many lines of an unknown command,
# whose warnings are held back until the end: some 2 MiB of them.
{
  printf 'ADD 5\nADD x\nADD 1\n'
  yes FOO | head -n 30000
} >"$work/stuck.cmd"
env -u TMPDIR "$shape" --format check - <"$work/stuck.cmd" >"$work/want"
[[ $? == 3 ]] || { echo "check did not warn"; exit 1; }
failed=0
# expect_whole STATUS...: the statuses of a run piped into the comparison.
expect_whole() {
  if [[ $1 != 3 || $2 != 0 ]]; then
    echo "$3: status $1, and the output $([[ $2 == 0 ]] && echo whole || echo not whole)"
    failed=1
  fi
}

# Fed through a pipe that stays open, the program is caught holding the file.
mkdir "$work/tmp"
mkfifo "$work/feed"
TMPDIR=$work/tmp "$shape" --format check - <"$work/feed" >"$work/out" &
pid=$!
exec 3>"$work/feed"
cat "$work/stuck.cmd" >&3
held=""
for ((tries = 0; tries < 100 && ${#held} == 0; ++tries)); do
  sleep 0.1
  held=$(find "/proc/$pid/fd" -lname "*bstset-shape-*" -printf '%l\n' 2>/dev/null)
done
if [[ $held != "$work/tmp/bstset-shape-"??????" (deleted)" ]]; then
  echo "with 2 MiB held, the open temporary file is '$held', expected one" \
    "taken out of $work/tmp"
  failed=1
fi
exec 3>&-
wait "$pid"
status=$?
cmp -s "$work/out" "$work/want"
expect_whole "$status" $? "TMPDIR a fresh directory"
if [[ -n $(ls -A "$work/tmp") ]]; then
  echo "left in TMPDIR: $(ls -A "$work/tmp")"
  failed=1
fi

TMPDIR=$work/missing "$shape" --format check - <"$work/stuck.cmd" | cmp -s - "$work/want"
expect_whole "${PIPESTATUS[@]}" "TMPDIR naming no directory"
# The limit is in blocks of 1024 bytes: half of the mebibyte goes to the
# file, the rest stays in memory.
(ulimit -f 512 && TMPDIR=$work/tmp exec "$shape" --format check - <"$work/stuck.cmd") |
  cmp -s - "$work/want"
expect_whole "${PIPESTATUS[@]}" "a file size limit of 512 KiB"
exit $failed
