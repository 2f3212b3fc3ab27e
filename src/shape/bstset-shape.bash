# bash completion for bstset-shape: its options, the formats after --format
# and files where a file is due.
#
# The options and formats are read from the program's own --help each time,
# so they are those of the bstset-shape being completed and a new option
# needs nothing here. What an option's value completes to follows from the
# word --help names it by (_bstset_shape_values): a new kind of value is
# one more case there.

# Reads "$1 --help" into _bstset_shape_options (every long option),
# _bstset_shape_takes (option -> the word naming its value, for the short
# and long names of each option that takes one) and _bstset_shape_formats.
_bstset_shape_read_help() {
  _bstset_shape_options=() _bstset_shape_formats=()
  _bstset_shape_takes=()
  local line value_word formats="" in_format=0
  local option='^ +(-([[:alnum:]]), )?--([[:alnum:]-]+)( ([A-Z][A-Z-]*))?(.*)$'
  while IFS= read -r line; do
    if [[ $line =~ $option ]]; then
      _bstset_shape_options+=("--${BASH_REMATCH[3]}")
      value_word=${BASH_REMATCH[5]}
      in_format=0
      if [[ -n $value_word ]]; then
        _bstset_shape_takes["--${BASH_REMATCH[3]}"]=$value_word
        [[ -z ${BASH_REMATCH[2]} ]] || _bstset_shape_takes["-${BASH_REMATCH[2]}"]=$value_word
      fi
      if [[ ${BASH_REMATCH[3]} == format ]]; then
        in_format=1 formats=${BASH_REMATCH[6]}
      fi
    elif ((in_format)) && [[ $line =~ ^\ +[^\ -] ]]; then
      formats+=" $line" # the list of formats goes on
    else
      in_format=0
    fi
  done < <("$1" --help 2>/dev/null)
  # "summary (the default), json, ... or html"
  formats=${formats//(the default)/}
  formats=${formats//,/ }
  local word
  for word in $formats; do
    [[ $word == or || ! $word =~ ^[a-z][a-z0-9-]*$ ]] || _bstset_shape_formats+=("$word")
  done
}

# Sets COMPREPLY to what a value named by VALUE-WORD in --help may be, among
# those that begin with CURRENT.
_bstset_shape_values() {
  local value_word=$1 current=$2
  case $value_word in
    FORMAT) mapfile -t COMPREPLY < <(compgen -W "${_bstset_shape_formats[*]}" -- "$current") ;;
    *FILE) _bstset_shape_files "$current" ;;
    *) COMPREPLY=() ;; # a number: nothing to offer
  esac
}

_bstset_shape_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_bstset_shape() {
  local -a _bstset_shape_options _bstset_shape_formats
  local -A _bstset_shape_takes
  # The program as typed, ~/ and all, which bash has not expanded yet.
  local program=${COMP_WORDS[0]}
  # shellcheck disable=SC2088 # the word as typed
  [[ $program != "~/"* ]] || program=$HOME/${program#"~/"}
  _bstset_shape_read_help "$program"
  local current=${COMP_WORDS[COMP_CWORD]} before=""
  ((COMP_CWORD < 1)) || before=${COMP_WORDS[COMP_CWORD - 1]}
  # --format=sv, split at the = (as bash does by default) or not.
  if [[ $current == = && $before == --* ]]; then
    _bstset_shape_values "${_bstset_shape_takes[$before]-}" ""
    return
  fi
  if [[ $before == = ]] && ((COMP_CWORD >= 2)); then
    _bstset_shape_values "${_bstset_shape_takes[${COMP_WORDS[COMP_CWORD - 2]}]-}" "$current"
    return
  fi
  if [[ $current == --*=* ]]; then
    _bstset_shape_values "${_bstset_shape_takes[${current%%=*}]-}" "${current#*=}"
    local i
    for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="${current%%=*}=${COMPREPLY[i]}"; done
    return
  fi
  # After --, every word is a file.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} != -- ]] || { _bstset_shape_files "$current"; return; }
  done
  if [[ -n $before && -n ${_bstset_shape_takes[$before]-} ]]; then
    _bstset_shape_values "${_bstset_shape_takes[$before]}" "$current"
  elif [[ $current == -?* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_bstset_shape_options[*]}" -- "$current")
  else
    _bstset_shape_files "$current"
  fi
}
complete -F _bstset_shape bstset-shape
