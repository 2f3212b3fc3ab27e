#!/usr/bin/env sh
# Writes W1, the benchmarks' random command file, to standard output:
# COUNT lines (default 1,000,000), 70 % ADD n / 30 % DEL n, n uniform in
# [0, 1,000,000), always the same ones.
exec awk -v count="${1:-1000000}" 'BEGIN { srand(2026); for (i = 0; i < count; i++)
  print (rand() < 0.7 ? "ADD " : "DEL ") int(rand() * 1000000) }'
