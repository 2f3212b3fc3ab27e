// Lint of the page's scripts (src/shape/page) and of these tests:
//   npx eslint -c tests/page/eslint.config.js src/shape/page tests/page bench docs
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['**/node_modules/**'] },
  js.configs.recommended,
  {
    files: ['**/src/shape/page/*.js'],
    languageOptions: {
      sourceType: 'script',
      // `drawingTable` and `pageDataTable`: the drawing's constants and the
      // page data's records, scripts the build writes.
      globals: { ...globals.browser, module: 'writable', drawingTable: 'readonly', pageDataTable: 'readonly' },
    },
  },
  {
    files: ['**/tests/page/*.js', '**/bench/*.js', '**/docs/*.js'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
  },
];
