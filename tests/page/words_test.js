#!/usr/bin/env node
// The page's words that need no browser (words.js), in plain node: the
// figures of two runs compared each in its own run's place, and the zoom's
// label to the nearest percent.
// Usage: words_test.js SOURCE-DIR
'use strict';
const assert = require('assert/strict');
const path = require('path');

const [sourceDir] = process.argv.slice(2);
const Words = require(path.resolve(sourceDir, 'src/shape/page/words.js'));

// Run 1 then run 2, each figure as "first → second (change)".
const first = { height: 4, leaves: 5, meanDepth: 3.6 };
const second = { height: 11, leaves: 12, meanDepth: 6.9125 };
assert.deepEqual(Words.differenceRows(first, second), [
  ['height', '4 → 11 (+7)'], ['leaves', '5 → 12 (+7)'], ['mean leaf depth', '3.60 → 6.91 (+3.31)']]);
assert.deepEqual(Words.differenceRows(second, { ...second, meanDepth: null }).map(([, value]) => value),
  ['11 → 11 (±0)', '12 → 12 (±0)', '—']);
assert.deepEqual(Words.differenceRows({ height: 9, leaves: 30, meanDepth: 2 }, first)[1], ['leaves', '30 → 5 (−25)']);

for (const [zoom, label] of [[1, 'fit'], [1.5, '150%'], [1.5 ** 3, '338%'], [1 / 1.5, '67%'], [32, '3200%']]) {
  assert.equal(Words.zoomLabel(zoom), label, `zoom ${zoom}`);
}
console.log('words: compared figures in their runs\' places; zoom labels rounded');
