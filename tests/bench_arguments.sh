#!/usr/bin/env bash
# bench/run.py's command line: --help describes it, and a workload name that
# names none, or a bad option, is refused with status 2 and what would be
# right, before anything is built (cmake and the compilers on its PATH here
# only leave a mark).
# Usage: bench_arguments.sh SOURCE_DIR
set -u
run=$1/bench/run.py
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in cmake cc c++ git tar; do
  printf '#!/bin/sh\ntouch "%s/built"\nexit 1\n' "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH"
failed=0

python3 "$run" --help >"$work/out" 2>&1
status=$?
[[ $status == 0 && $(<"$work/out") == *"Usage: bench/run.py [--quick]"*"NAME..."* ]] ||
  { echo "--help: status $status"; cat "$work/out"; failed=1; }

# refused SAYS ARG...: status 2, SAYS on standard error, nothing built.
refused() {
  local says=$1
  shift
  python3 "$run" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  if [[ $status != 2 || $(<"$work/err") != *"$says"* || -e $work/built ]]; then
    echo "$*: status $status, built: $([[ -e $work/built ]] && echo yes || echo no)"
    cat "$work/err"
    failed=1
  fi
  rm -f "$work/built"
}
workloads="the workloads are 'W1', 'sorted',"
refused "starts with 'nosuch'; $workloads" nosuch
refused "starts with 'w1'; $workloads" W1 w1
refused "'long numbers: nines'" "long lines: x"
refused "--targets takes a list of: file, pipe, null" --targets file,disk
refused "--timeout" --timeout
refused "unrecognized arguments: --fast" --fast
exit $failed
