#!/usr/bin/env bash
# Runs the whole test suite of a build with ctest, and ends by listing every
# test that was skipped with the reason it gave (the last line it wrote),
# which ctest itself shows only with -V.
# Usage: tests/run_suite.sh BUILD_DIR [CTEST_ARGUMENTS...]
# Exits with ctest's status.
set -u
build=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT

ctest --test-dir "$build" --output-on-failure "$@" | tee "$out"
status=${PIPESTATUS[0]}

# ctest's own list: "  NN - NAME (Skipped)".
mapfile -t skipped < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$out")
log=$build/Testing/Temporary/LastTest.log
# The last line a test wrote, from ctest's log of the run.
reason() {
  awk -v name="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { inside = (substr($0, index($0, ": ") + 2) == name) }
    inside && /^Output:$/ { reading = 1; getline; next }
    inside && reading && /^<end of output>$/ { reading = 0; inside = 0 }
    inside && reading && NF { last = $0 }
    END { print last }' "$log"
}
echo
if ((${#skipped[@]} == 0)); then
  echo "No test was skipped."
else
  echo "Skipped tests, and why:"
  for name in "${skipped[@]}"; do
    why=$(reason "$name")
    printf '  %s: %s\n' "$name" "${why:-it gave no reason}"
  done
fi
exit "$status"
