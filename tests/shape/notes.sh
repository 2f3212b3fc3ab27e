#!/usr/bin/env bash
# --notes: a table of notes files, each with the status and the first line
# of standard error it gets, and for a good one the notes as the page holds
# them (escaped, in line order); then the option's own usage errors.
# Usage: notes.sh BSTSET_SHAPE
set -u
shape=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
printf 'ADD 10\nADD 30\nADD 20\nDEL 10' >"$work/four.cmd" # no final line feed: still 4 lines

# The page's notes element, one note a line.
notes_held() {
  awk 'sub(/^<pre id="notes-data" hidden>/, "") { on = 1 }
    on && sub(/<\/pre>$/, "") { on = 0; if ($0 != "") print; next }
    on && $0 != "" { print }' "$1"
}

# NOTES (printf's format), STATUS, then the error's first line (the notes
# file is n.txt) or, for status 0, the notes the page holds ('|' for a
# line break).
while IFS='§' read -r notes status says; do
  # shellcheck disable=SC2059 # the table's texts are formats
  printf -- "$notes" >"$work/n.txt"
  (cd "$work" && timeout 10 "$shape" --format html --notes n.txt four.cmd >page.html 2>err)
  got=$?
  first=$(head -1 "$work/err")
  if [[ $got != "$status" ]]; then
    echo "notes '$notes': status $got, not $status ($first)"; failed=1
  elif [[ $status == 0 ]]; then
    held=$(notes_held "$work/page.html" | paste -sd '|')
    [[ $held == "$says" && ! -s $work/err ]] ||
      { echo "notes '$notes': the page holds '$held', not '$says'"; failed=1; }
  elif [[ $first != "bstset-shape: n.txt:$says" || $(wc -l <"$work/err") != 1 || -s $work/page.html ]]; then
    echo "notes '$notes': '$first', not 'n.txt:$says'"; failed=1
  fi
done <<'TABLE'
§0§
2\twatch 30 split\n§0§2	watch 30 split
4\tlast\r\n\n1\ta <b>&</b> "é"\t tab\n§0§1	a &lt;b&gt;&amp;&lt;/b&gt; &quot;é&quot;	 tab|4	last
3\t</script><script>x()</script>§0§3	&lt;/script&gt;&lt;script&gt;x()&lt;/script&gt;
004\tleading zeros§0§4	leading zeros
\xef\xbb\xbf2\tafter a byte-order mark\r\n§0§2	after a byte-order mark
1 no tab\n§2§1: no tab between the line number and the note
1\tfine\n\n2 x\n§2§3: no tab between the line number and the note
0\tzero\n§2§1: '0' is not a line number (a decimal number from 1)
-1\tminus\n§2§1: '-1' is not a line number (a decimal number from 1)
+2\tplus\n§2§1: '+2' is not a line number (a decimal number from 1)
 2\tspace\n§2§1: ' 2' is not a line number (a decimal number from 1)
\t2\n§2§1: '' is not a line number (a decimal number from 1)
2\t\n§2§1: the note on line 2 is empty
2\t \t \n§2§1: the note on line 2 is empty
2\tbad \xff byte\n§2§1: the note on line 2 is not UTF-8
2\tone\n3\tother\n2\ttwo\n§2§3: line 2 has a note already, on line 1
4\tthe last\n5\tpast\n§2§2: line 5 is past the end of 'four.cmd', which has 4 lines
99999999999999999999999\thuge\n§2§1: line 99999999999999999999999 is past the end of any command file
1\tfine\n18446744073709551615\tlargest\n§2§2: line 18446744073709551615 is past the end of any command file
x123456789012345678901234567890123456789012345\tlong\n§2§1: 'x123456789012345678901234567890123456789…' is not a line number (a decimal number from 1)
2\ta carriage\rreturn\n§2§1: the note on line 2 holds a control character, \r
2\ta\r3\tsmuggled\n§2§1: the note on line 2 holds a control character, \r
002\tnul \0 byte\n§2§1: the note on line 2 holds a control character, \x00
TABLE

# --after shortens the file the notes are checked against.
printf '3\tthird\n' >"$work/n.txt"
(cd "$work" && "$shape" --format html --after 2 --notes n.txt four.cmd >/dev/null 2>err)
[[ $? == 2 && $(cat "$work/err") == "bstset-shape: n.txt:1: line 3 is past the 2 lines of 'four.cmd' that --after keeps" ]] ||
  { echo "--after 2: $(cat "$work/err")"; failed=1; }

# A notes file that cannot be opened fails as a command file would.
"$shape" --format html --notes "$work/none.txt" "$work/four.cmd" >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "bstset-shape: can't open '$work/none.txt': No such file or directory" ]] ||
  { echo "missing notes: $(cat "$work/err")"; failed=1; }

# Nor can a directory be read as one: a message, not a crash.
"$shape" --format html --notes "$work" "$work/four.cmd" >/dev/null 2>"$work/err"
[[ $? == 1 && $(cat "$work/err") == "bstset-shape: can't read '$work': Is a directory" ]] ||
  { echo "a directory of notes: $(cat "$work/err")"; failed=1; }

# Standard input may hold the notes, but not the notes and the file both.
printf '1\tfrom stdin\n' | "$shape" --format html --notes - "$work/four.cmd" >"$work/page.html"
[[ $? == 0 && $(notes_held "$work/page.html") == $'1\tfrom stdin' ]] || { echo "--notes -"; failed=1; }

# usage_error SAYS ARG...: status 2, SAYS in the first line, --help pointed at.
usage_error() {
  local says=$1
  shift
  "$shape" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [[ $status == 2 && $(head -1 "$work/err") == *"$says"* && ! -s $work/out &&
    $(tail -n 1 "$work/err") == "Try 'bstset-shape --help' for more information." ]] ||
    { echo "$*: status $status, $(head -1 "$work/err")"; failed=1; }
}
printf '1\tx\n' >"$work/n.txt"
usage_error "--notes is for the html format" --notes "$work/n.txt" "$work/four.cmd"
usage_error "--notes is for the html format" --format svg --notes "$work/n.txt" "$work/four.cmd"
usage_error "--notes is for the html format" --make ascending 3 --notes "$work/n.txt"
usage_error "--notes wants a notes file, not ''" --format html --notes= "$work/four.cmd"
usage_error "option '--notes' needs a value" --format html "$work/four.cmd" --notes
usage_error "standard input can be read only once" --format html --notes - -
usage_error "standard input can be read only once" --format html --notes - "$work/four.cmd" -
"$shape" --help | grep -q -- '--notes NOTES' || { echo "--help names no --notes"; failed=1; }
exit $failed
