# Sourced by the scale tests. compare_runs BSTSET DIR NAME...: runs BSTSET on
# DIR/NAME.cmd for each NAME and compares standard output with DIR/NAME.want;
# returns non-zero if any run fails or differs.
compare_runs() {
  local bstset=$1 dir=$2 failed=0 run status
  shift 2
  for run in "$@"; do
    # A run that hangs fails here, before ctest's limit for the whole test.
    timeout --kill-after=5 300 "$bstset" "$dir/$run.cmd" >"$dir/$run.out" 2>"$dir/$run.err"
    status=$?
    if ((status == 124 || status == 137)); then
      echo "$run: no end within 300 s"; failed=1
    elif [[ $status != 0 ]]; then
      echo "$run: exit status $status"; head -5 "$dir/$run.err"; failed=1
    elif ! cmp "$dir/$run.want" "$dir/$run.out"; then
      echo "$run: output differs"; failed=1
    fi
  done
  return $failed
}
