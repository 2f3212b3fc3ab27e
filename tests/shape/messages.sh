#!/usr/bin/env bash
# What the user reads of the command line and of a file's name, beyond the
# golden cases' exact texts:
#   - an option given an empty value (--after=) is a usage error like any
#     other bad value, never a default;
#   - a long option is named in its message as it was given, not by its
#     short letter;
#   - check tells a command in the wrong case from a word that is no command;
#   - the page writes the file's name escaped, in its title and in the
#     data-file attribute that its script reads;
#   - either file of a page of two may be standard input, named -: the page
#     is the same as of the file, but for the name <stdin>.
# Usage: messages.sh BSTSET_SHAPE
set -u
shape=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
printf 'ADD 1\n' >"$work/one.cmd"

# usage_error SAYS ARG...: status 2, the first line of standard error holds
# SAYS (the option as given) and no short letter for it, and the last points
# at --help.
usage_error() {
  local says=$1
  shift
  timeout 10 "$shape" "$@" >"$work/out" 2>"$work/err"
  local status=$? first last
  first=$(head -1 "$work/err") last=$(tail -n 1 "$work/err")
  if [[ $status != 2 || $first != *"$says"* || $first =~ \'-[a-zA-Z]\' || -s $work/out ||
    $last != "Try 'bstset-shape --help' for more information." ]]; then
    echo "$*: status $status, standard error: $first"; failed=1
  fi
}
for option in after levels; do
  usage_error "--$option" "--$option=" "$work/one.cmd"
done
usage_error "format ''" "--format=" "$work/one.cmd"
for option in after format levels; do
  usage_error "--$option" "$work/one.cmd" "--$option"
done
usage_error "--levels" --format svg "--levels=x" "$work/one.cmd"
usage_error "--after" "--after=-0" "$work/one.cmd"
for option in help version; do
  usage_error "--$option" "--$option=3" "$work/one.cmd"
done

# Commands in the wrong case are named as such; other words as no command.
printf 'del 1\nAdd 2\naDD 3\nDeL 4\nADX 5\nadd\n' >"$work/case.cmd"
timeout 10 "$shape" --format check "$work/case.cmd" >"$work/out" 2>&1
status=$?
for line in 1 2 3 4 6; do
  warning=$(grep "^$work/case.cmd:$line:" "$work/out")
  [[ $warning == *"commands are upper case"* && $warning != *"not a command"* ]] ||
    { echo "check, line $line: $warning"; failed=1; }
done
warning=$(grep "^$work/case.cmd:5:" "$work/out")
[[ $warning == *"not a command"* && $warning != *"upper case"* ]] ||
  { echo "check, line 5: $warning"; failed=1; }
[[ $status == 3 ]] || { echo "check: status $status"; failed=1; }

# A name with every character that HTML must escape.
name='say "<hi>" & go.cmd'
escaped="$work/say &quot;&lt;hi&gt;&quot; &amp; go.cmd"
cp "$work/one.cmd" "$work/$name"
timeout 10 "$shape" --format html "$work/$name" >"$work/page.html" ||
  { echo "html: status $?"; failed=1; }
for place in "data-file=\"$escaped\"" "<title>$escaped" "<span class=\"file\">$escaped</span>"; do
  grep -qF -- "$place" "$work/page.html" || { echo "html: no $place"; failed=1; }
done

examples="$(dirname "$0")/../../examples"
cp "$examples/tour.txt" "$work/first.cmd" && cp "$examples/surprise.txt" "$work/second.cmd" || failed=1
shape=$(realpath "$shape")
(cd "$work" && timeout 10 "$shape" --format html first.cmd second.cmd >named.html) ||
  { echo "html of two files: status $?"; failed=1; }
for from_stdin in first second; do
  if [[ $from_stdin == first ]]; then arguments=(- second.cmd); else arguments=(first.cmd -); fi
  (cd "$work" && timeout 10 "$shape" --format html "${arguments[@]}" <"$from_stdin.cmd" >stdin.html) ||
    { echo "html ${arguments[*]}: status $?"; failed=1; }
  sed "s/$from_stdin\.cmd/\&lt;stdin\&gt;/g" "$work/named.html" >"$work/wanted.html"
  cmp -s "$work/wanted.html" "$work/stdin.html" ||
    { echo "html ${arguments[*]}: not the page of the files, named <stdin>"; failed=1; }
done
exit $failed
