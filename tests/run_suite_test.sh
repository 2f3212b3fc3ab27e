#!/usr/bin/env bash
# tests/run_suite.sh on a small project of its own: the skipped tests are
# listed last, each with the last line it wrote, and the status is ctest's.
# Usage: run_suite_test.sh RUN_SUITE
set -u
suite=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(suite NONE)
enable_testing()
add_test(NAME tool.skipped COMMAND sh -c "echo looking; echo 'rsvg-convert is missing'; exit 77")
add_test(NAME quiet.skipped COMMAND sh -c "exit 77")
add_test(NAME runs COMMAND sh -c "echo fine")
set_tests_properties(tool.skipped quiet.skipped PROPERTIES SKIP_RETURN_CODE 77)
if(FAIL)
  add_test(NAME fails COMMAND sh -c "exit 1")
endif()
CMAKE
fail() { echo "FAIL: $*"; exit 1; }
cmake -S "$work" -B "$work/build" >/dev/null || fail "configure"
"$suite" "$work/build" -j2 >"$work/out" 2>&1 || fail "status $? for a suite that passed"
expected='Skipped tests, and why:
  tool.skipped: rsvg-convert is missing
  quiet.skipped: it gave no reason'
[[ $(tail -n 3 "$work/out") == "$expected" ]] || fail "listing: $(tail -n 3 "$work/out")"
cmake -S "$work" -B "$work/build" -DFAIL=ON >/dev/null || fail "configure"
"$suite" "$work/build" >"$work/out" 2>&1 && fail "status 0 for a suite that failed"
echo "ok"
