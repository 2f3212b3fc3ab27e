#!/usr/bin/env node
// The page's helpers that need no browser, in plain node: base64.js reads
// back every length of bytes as node's own encoder writes them, broken into
// lines and spaced as the page's texts are, and refuses what is not base64.
// Usage: helpers_test.js SOURCE-DIR
'use strict';
const assert = require('assert/strict');
const path = require('path');
const { seeded } = require('./random.js');

const [sourceDir] = process.argv.slice(2);
const BstsetBase64 = require(path.resolve(sourceDir, 'src/shape/page/base64.js'));

const random = seeded(25);
for (let length = 0; length < 200; length++) {
  const bytes = Uint8Array.from({ length }, () => random(256));
  const encoded = Buffer.from(bytes).toString('base64');
  // As `base64 -w 76` writes the module, and with white space anywhere.
  const lines = encoded.replace(/.{76}/g, '$&\n');
  const spaced = encoded.replace(/./g, (c) => (random(8) === 0 ? `${c}${' \t\r\n'[random(4)]}` : c));
  for (const text of [encoded, lines, spaced]) {
    assert.deepEqual(BstsetBase64.bytes(text), bytes, `${length} bytes as ${JSON.stringify(text)}`);
  }
}
for (const bad of ['A', 'AB$C', 'AAAAA', '-_AA']) {
  assert.throws(() => BstsetBase64.bytes(bad), undefined, JSON.stringify(bad));
}
console.log('base64: every length to 199 bytes read back; bad texts refused');
