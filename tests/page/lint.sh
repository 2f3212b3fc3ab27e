#!/usr/bin/env sh
# ESLint over the page's scripts and their tests, from the project's root.
# Skipped (77) when `npm ci` has not been run in tests/page, except in CI.
cd "$(dirname "$0")/../.." || exit 1
eslint=tests/page/node_modules/eslint/bin/eslint.js
missing=
if ! command -v node >/dev/null; then
  missing="node is missing"
elif [ ! -f "$eslint" ]; then
  missing="eslint is missing (npm ci in tests/page)"
fi
if [ -n "$missing" ]; then
  echo "$missing"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
exec node "$eslint" -c tests/page/eslint.config.js --max-warnings 0 \
  src/shape/page tests/page/*.js bench/page_bench.js bench/model_seek.js docs/page-pictures.js \
  docs/editor-pictures.js bench/edit_bench.js bench/session_bench.js bench/decoder_bench.js
