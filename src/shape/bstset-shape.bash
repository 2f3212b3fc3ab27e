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
# and long names of each option that takes one), _bstset_shape_then (option
# -> the word naming a second value, as N of --make ORDER N), and the lists
# of names: _bstset_shape_formats (--format's description) and
# _bstset_shape_orders (what follows "ORDER," in --make's).
_bstset_shape_read_help() {
  _bstset_shape_options=() _bstset_shape_formats=() _bstset_shape_orders=()
  _bstset_shape_takes=() _bstset_shape_then=()
  local line value_word name="" formats="" orders=""
  local option='^ +(-([[:alnum:]]), )?--([[:alnum:]-]+)( ([A-Z][A-Z-]*))?( ([A-Z][A-Z-]*))?(.*)$'
  while IFS= read -r line; do
    if [[ $line =~ $option ]]; then
      name=${BASH_REMATCH[3]}
      _bstset_shape_options+=("--$name")
      value_word=${BASH_REMATCH[5]}
      if [[ -n $value_word ]]; then
        _bstset_shape_takes["--$name"]=$value_word
        [[ -z ${BASH_REMATCH[2]} ]] || _bstset_shape_takes["-${BASH_REMATCH[2]}"]=$value_word
      fi
      [[ -z ${BASH_REMATCH[7]} ]] || _bstset_shape_then["--$name"]=${BASH_REMATCH[7]}
      line=${BASH_REMATCH[8]}
    elif [[ -z $name || ! $line =~ ^\ +[^\ -] ]]; then
      name="" # the options' descriptions are over
      continue
    fi
    case $name in
      format) formats+=" $line" ;;
      make) orders+=" $line" ;;
    esac
  done < <("$1" --help 2>/dev/null)
  # "summary (the default), json, ... or html"
  _bstset_shape_names _bstset_shape_formats "${formats//(the default)/}"
  # "write a command file: ADD lines of 1..N in ORDER, ascending, ... or churn"
  [[ $orders != *"ORDER,"* ]] || _bstset_shape_names _bstset_shape_orders "${orders#*ORDER,}"
}

# Appends to the array named $1 the names in the list $2 ("a, b or c").
_bstset_shape_names() {
  local -n names=$1
  local word
  for word in ${2//,/ }; do
    [[ $word == or || ! $word =~ ^[a-z][a-z0-9-]*$ ]] || names+=("$word")
  done
}

# Sets COMPREPLY to what a value named by VALUE-WORD in --help may be, among
# those that begin with CURRENT.
_bstset_shape_values() {
  local value_word=$1 current=$2
  case $value_word in
    FORMAT) mapfile -t COMPREPLY < <(compgen -W "${_bstset_shape_formats[*]}" -- "$current") ;;
    ORDER) mapfile -t COMPREPLY < <(compgen -W "${_bstset_shape_orders[*]}" -- "$current") ;;
    *FILE | NOTES) _bstset_shape_files "$current" ;;
    *) COMPREPLY=() ;; # a number: nothing to offer
  esac
}

_bstset_shape_files() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_bstset_shape() {
  local -a _bstset_shape_options _bstset_shape_formats _bstset_shape_orders
  local -A _bstset_shape_takes _bstset_shape_then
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
  local option_before=""
  ((COMP_CWORD < 2)) || option_before=${COMP_WORDS[COMP_CWORD - 2]}
  if [[ -n $before && -n ${_bstset_shape_takes[$before]-} ]]; then
    _bstset_shape_values "${_bstset_shape_takes[$before]}" "$current"
  elif [[ -n $option_before && -n ${_bstset_shape_then[$option_before]-} ]]; then
    _bstset_shape_values "${_bstset_shape_then[$option_before]}" "$current"
  elif [[ $current == -?* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_bstset_shape_options[*]}" -- "$current")
  else
    _bstset_shape_files "$current"
  fi
}
complete -F _bstset_shape bstset-shape
