#!/usr/bin/env bash
# bstset-shape's bash completion, sourced into a bash of its own and asked
# as bash asks it (COMP_WORDS, COMP_CWORD): every format after --format (as
# the program names them in its message for an unknown one), however the
# option and its value are written; an option from its first letters; no
# value for a number; the orders after --make; files where a file is due.
# Usage: completion.sh BSTSET_SHAPE COMPLETION_FILE
set -u
shape=$(realpath "$1") completion=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch tour.txt tower.cmd && mkdir tools || exit 1
failed=0

# The formats, from the program's own message.
formats=$("$shape" --format '' x 2>&1 | sed -n "1s/.*(\(.*\))$/\1/p" | sed 's/,\| or / /g')
formats=$(tr -s ' ' '\n' <<<"$formats" | sed '/^$/d' | sort | tr '\n' ' ')
[[ $formats == *html* && $formats == *summary* ]] || { echo "no formats in the message: $formats"; exit 1; }

# offers WANTED WORD...: completing the last WORD after $program offers
# exactly WANTED (sorted, space-separated). The words are as bash splits
# them, --format=s being --format, = and s.
program=$shape
offers() {
  local wanted=$1
  shift
  local got
  got=$(bash --norc --noprofile -c '
    source "$1" || exit 1
    [[ $(complete -p bstset-shape) == "complete -F _bstset_shape bstset-shape" ]] ||
      { echo "not registered: $(complete -p bstset-shape)"; exit 1; }
    shift
    COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
    _bstset_shape
    printf "%s\n" "${COMPREPLY[@]}" | sed "/^$/d" | sort | tr "\n" " "
  ' completion "$completion" "$program" "$@" 2>&1)
  [[ $got == "$wanted" ]] || { echo "after '$*': offered '$got', not '$wanted'"; failed=1; }
}

offers "$formats" --format ""
offers "$formats" --after 3 -f ""
offers "$formats" --format = ""
offers "--format=summary --format=svg " --format=s
offers "summary svg " --format = s
offers "trace tree " -f tr
offers "--after " --af
offers "--levels " --format svg --le
offers "" --after ""
offers "ascending churn descending medians shuffled zigzag " --make ""
offers "shuffled " --make sh
offers "" --make shuffled ""
offers "tools tour.txt tower.cmd " --make shuffled 10 --from ""
offers "tools tour.txt tower.cmd " --format html --notes ""
offers "" --levels ""
offers "tools tour.txt tower.cmd " ""
offers "tools tour.txt tower.cmd " --format html tour.txt t
offers "tower.cmd " -- tow
# The program named as typed, before bash expands it.
mkdir home && ln -s "$shape" home/shape || exit 1
# shellcheck disable=SC2088 # the word as typed
HOME=$work/home program="~/shape" offers "--after " --af
exit $failed
