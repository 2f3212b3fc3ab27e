#!/usr/bin/env bash
# check keeps the warnings it holds back past a mebibyte in a temporary
# file, in TMPDIR (else /tmp). Whatever that file's directory does, the
# warnings must come out whole, as they do with a roomy one:
#   - /tmp a file system too small for them, TMPDIR unset: they stay in
#     memory;
#   - TMPDIR a roomy file system while /tmp is full: there they go, so that
#     even 40 MB of warnings run in a 30 MB address space (LIMIT KiB).
# The small file systems are mounted in a private mount namespace; where
# none can be made (no unshare, no right to mount) the test is skipped.
# Inside it everything is reached from the working directory, which stays
# in reach when /tmp is mounted over it, so the clone may lie under /tmp.
# A LIMIT of "none" leaves out the run in a cut address space, which the
# sanitizers' shadow memory cannot live in.
# Usage: temporary_directory.sh BSTSET_SHAPE [LIMIT]
set -u

if [[ $1 == --inside ]]; then
  # In the namespace: the runs, each against the output made outside it.
  work=$2 limit=$3
  cd "$work" || exit 2
  mount -t tmpfs -o size=256k tmpfs /tmp &&
    mount -t tmpfs -o size=128m tmpfs roomy || exit 2
  failed=0
  # Runs "$@" on standard input $name.cmd.
  expect_whole() {
    local name=$1 status
    shift
    "$@" <"$name.cmd" >out 2>err
    status=$?
    if [[ $status != 3 || -s err ]] || ! cmp -s out "$name.want"; then
      echo "$name: $*: status $status, $(wc -l <out) lines of" \
        "$(wc -l <"$name.want"), standard error: $(head -c 200 err)"
      failed=1
    fi
  }
  expect_whole some env -u TMPDIR ./bstset-shape --format check -
  if [[ $limit != none ]]; then
    # In a subshell: a new shell would look for the working directory by
    # its name, which /tmp now covers.
    in_limit() { (ulimit -v "$limit" && exec "$@"); }
    expect_whole many in_limit env TMPDIR=roomy ./bstset-shape --format check -
  fi
  exit $failed
fi

shape=$1 limit=${2:-30000}

# As root, or else as root of a user namespace of its own.
namespace=(unshare -m)
"${namespace[@]}" true 2>/dev/null || namespace=(unshare -r -m)
if ! "${namespace[@]}" true 2>/dev/null; then
  echo "no private mount namespace can be made here (unshare -m failed): skipped"
  exit 77
fi
work=$(mktemp -d -p "$PWD")
trap 'rm -rf "$work"' EXIT
mkdir "$work/roomy"
cp "$shape" "$work/bstset-shape"
if ! "${namespace[@]}" mount -t tmpfs -o size=64k tmpfs "$work/roomy" 2>/dev/null; then
  echo "no file system can be mounted here (mount -t tmpfs failed): skipped"
  exit 77
fi
# The operand stream stuck at line 2, then many lines of an unknown command:
# each one's warning is held back until the end.
stuck() {
  printf 'ADD 5\nADD x\nADD 1\n'
  yes FOO | head -n "$1"
}
stuck 30000 >"$work/some.cmd"
stuck 500000 >"$work/many.cmd"
for name in some many; do
  "$shape" --format check - <"$work/$name.cmd" >"$work/$name.want"
  [[ $? == 3 ]] || { echo "$name: check did not warn"; exit 1; }
done
"${namespace[@]}" "$0" --inside "$work" "$limit"
