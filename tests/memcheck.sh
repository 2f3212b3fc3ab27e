#!/usr/bin/env bash
# Runs $BSTSET under valgrind's memcheck: any error, or any heap block left
# at exit, makes it exit with status 99 and report on standard error.
exec valgrind --quiet --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all --error-exitcode=99 \
  --suppressions="$(dirname "$0")/valgrind.supp" "$BSTSET" "$@"
