#!/usr/bin/env bash
# A file name with control bytes, invalid UTF-8 and HTML's special
# characters: check's FILE prefix and the page's title show it as file
# contents are shown (\xNN, \\), valid UTF-8 as it is, and neither lets a raw
# control byte or a byte of invalid UTF-8 through to the terminal or the
# browser.
# Usage: file_names.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$0")/../../examples/surprise.txt" "$work/"$'run\x1b[31m\xff\xc3\xa9\x7f\\<&".txt'
file="$work/"$'run\x1b[31m\xff\xc3\xa9\x7f\\<&".txt'
shown="$work/"'run\x1b[31m\xffé\x7f\\<&".txt'
in_html="$work/"'run\x1b[31m\xffé\x7f\\&lt;&amp;&quot;.txt'
failed=0

"$shape" --format check "$file" >"$work/check.out"
[[ $? == 3 ]] || { echo "check did not warn"; failed=1; }
while IFS= read -r line; do
  if [[ $line != "$shown":* && $line != *" warnings" ]]; then
    echo "a warning not under the name shown as $shown: $line"; failed=1
  fi
done <"$work/check.out"

"$shape" --format html "$file" >"$work/page.html" || { echo "no page"; failed=1; }
for part in "<title>$in_html · bstset-shape</title>" "data-file=\"$in_html\"" \
  "<span class=\"file\">$in_html</span>"; do
  grep -qF -- "$part" "$work/page.html" || { echo "the page lacks $part"; failed=1; }
done

for output in check.out page.html; do
  if ! iconv -f UTF-8 -t UTF-8 "$work/$output" >/dev/null 2>&1; then
    echo "$output is not valid UTF-8"; failed=1
  fi
  if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$work/$output"; then
    echo "$output holds a raw control byte"; failed=1
  fi
done
exit $failed
