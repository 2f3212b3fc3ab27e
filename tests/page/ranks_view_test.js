#!/usr/bin/env node
// The depth-by-rank view's pure part (ranks_view.js) in plain node: the
// values and depths it reads off the page's run are --format ranks' at
// every line of a few files, a chain 3,000 deep among them; the replay
// module's expected depths, as the page's worker answers them, are its
// expected_depth column; its figures, scales and columns hold for a table
// of sizes and screens.
//   node ranks_view_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR GENERATED-DIR [SHAPE.WASM]
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, sourceDir, workDir, generatedDir, wasmFile] = process.argv.slice(2);
fs.mkdirSync(workDir, { recursive: true });
globalThis.pageDataTable = require(path.resolve(generatedDir, 'page_data_table.js'));
const pageDir = path.resolve(sourceDir, 'src/shape/page');
const BstsetRun = require(path.join(pageDir, 'model.js'));
const Ranks = require(path.join(pageDir, 'ranks_view.js'));

const shapeOut = (args) => execFileSync(shape, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
// --format ranks' rows after line n: [rank, value, depth, expected_depth].
const ranksAfter = (file, n) =>
  shapeOut(['--format', 'ranks', '--after', String(n), file]).trimEnd().split('\n').slice(1).map((row) => row.split('\t'));

function write(name, text) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, text);
  return file;
}
const runOf = (file) =>
  BstsetRun.fromText(/<pre id="run-data" hidden>([^<]*)<\/pre>/.exec(shapeOut(['--format', 'html', file]))[1]);

// ---- the values and depths by rank ---------------------------------------------

const random = seeded(27);
const churn = Array.from({ length: 400 }, () => `${random() < 0.6 ? 'ADD' : 'DEL'} ${random(60)}`);
const files = [
  [path.join(sourceDir, 'examples/tour.txt'), null],
  [write('ranks-churn.txt', `${churn.join('\n')}\n`), null],
  [write('ranks-shuffled.txt', shapeOut(['--make', 'shuffled', '--seed', '3', '300'])), [0, 1, 2, 150, 300]],
  // Deeper than any recursion of the page's would go.
  [write('ranks-chain.txt', shapeOut(['--make', 'descending', '3000'])), [3000]],
];
for (const [file, lines] of files) {
  const run = runOf(file);
  for (const n of lines || Array.from({ length: run.lineCount + 1 }, (_, i) => i)) {
    const { values, depths } = Ranks.pointsOf(run.seek(n));
    const rows = ranksAfter(file, n);
    const where = `${path.basename(file)} after line ${n}`;
    assert.deepEqual(Array.from(values), rows.map((row) => Number(row[1])), `values of ${where}`);
    assert.deepEqual(Array.from(depths), rows.map((row) => Number(row[2])), `depths of ${where}`);
  }
}
console.log('values and depths by rank: those of --format ranks at every line of the tour and a churn, and a chain 3,000 deep');

// ---- the random order's depths from the module ------------------------------------

async function moduleDepths() {
  const heard = [];
  globalThis.postMessage = (message) => heard.push(message);
  globalThis.onmessage = null; // the worker's script sets it
  vm.runInThisContext(fs.readFileSync(path.join(pageDir, 'worker.js'), 'utf8'));
  await globalThis.onmessage({ data: { wasm: zlib.gzipSync(fs.readFileSync(wasmFile)) } });
  assert.deepEqual(heard.pop(), { ready: true });
  for (const count of [1, 2, 3, 4, 5, 6, 7, 8, 9, 1000]) {
    await globalThis.onmessage({ data: { ranks: true, leaves: count } });
    const answer = heard.pop();
    assert.equal(answer.leaves, count);
    assert.ok(answer.ranks instanceof Float64Array);
    const file = write('ranks-ascending.txt', shapeOut(['--make', 'ascending', String(count)]));
    const wanted = ranksAfter(file, count).map((row) => row[3]);
    assert.deepEqual(Array.from(answer.ranks, (depth) => depth.toFixed(4)), wanted, `${count} values`);
  }
  await globalThis.onmessage({ data: { ranks: true, leaves: 0 } });
  assert.equal(heard.pop().ranks.length, 0);
}

// ---- figures, scales and columns -------------------------------------------------

function figures() {
  const depths = Int32Array.of(3, 4, 4, 2, 5);
  const expected = Float64Array.of(3, 3.5, 3.5, 3, 2);
  const seen = Ranks.figuresOf(depths, expected);
  assert.equal(seen.count, 5);
  assert.equal(seen.mean, 18 / 5);
  assert.equal(seen.expectedMean, 15 / 5);
  // The middle value goes with the larger half.
  assert.deepEqual(seen.halves, [{ mean: 3.5, expectedMean: 3.25 }, { mean: 11 / 3, expectedMean: 8.5 / 3 }]);
  assert.equal(seen.deepest, 5);
  assert.equal(seen.deepestRank, 5);
  // The first of equally deep leaves, and no expected figures without them.
  const plain = Ranks.figuresOf(Int32Array.of(2, 7, 7), null);
  assert.equal(plain.deepestRank, 2);
  assert.equal(plain.expectedMean, null);
  assert.equal(plain.halves[1].expectedMean, null);
  const empty = Ranks.figuresOf(new Int32Array(0), new Float64Array(0));
  assert.equal(empty.mean, null);
  assert.equal(Ranks.wordsOf(empty, 0), 'Line 0: the tree is empty.');
  assert.match(Ranks.wordsOf(Ranks.figuresOf(Int32Array.of(1), Float64Array.of(1)), 3),
    /^Line 3: one value by rank, mean depth 1\.00 \(a random order's 1\.00\); deepest 1, at rank 1\.$/);
}

// Every point lands inside the plot's room, in order of rank and of depth;
// the ticks start at 1, climb, stay within range and leave room for their
// labels; a point is 2 to 6 px across its radius.
function scales() {
  const boxes = [[360, 240, 13], [1280, 420, 13], [1920, 900, 20], [200, 150, 12]];
  const sizes = [[1, 1], [2, 2], [5, 4], [200, 15], [1000, 24], [2000, 2000], [100000, 40]];
  for (const [width, height, font] of boxes) {
    for (const [count, deepest] of sizes) {
      const s = Ranks.scalesOf(count, deepest, { width, height }, font);
      const where = `${count} values ${deepest} deep in ${width}×${height} at ${font} px`;
      const xs = [1, count].map(s.x);
      const ys = [1, deepest].map(s.y);
      assert.ok(xs[0] >= s.left && xs[1] <= width - s.right && xs[0] <= xs[1], `ranks across ${where}`);
      assert.ok(ys[0] >= s.top && ys[1] <= height - s.bottom && ys[0] <= ys[1], `depths down ${where}`);
      assert.ok(s.radius >= 2 && s.radius <= 6, `radius ${where}`);
      for (const [ticks, last, at, room] of [
        [s.rankTicks, count, s.x, (t) => String(t.toLocaleString('en-US')).length * 0.64 * font],
        [s.depthTicks, deepest, s.y, () => font]]) {
        assert.equal(ticks[0], 1, `first tick ${where}`);
        for (let i = 1; i < ticks.length; i++) {
          assert.ok(ticks[i] > ticks[i - 1] && ticks[i] <= last, `ticks ${ticks} ${where}`);
          const apart = Math.abs(at(ticks[i]) - at(ticks[i - 1]));
          assert.ok(apart >= (room(ticks[i]) + room(ticks[i - 1])) / 2, `ticks ${ticks} apart ${where}`);
        }
      }
    }
  }
}

// The columns cover every rank once, in order, each with its least and
// most depth and its mean expected depth.
function columns() {
  const next = seeded(5);
  for (const [count, wanted] of [[1, 10], [7, 3], [2001, 400], [5000, 1], [300, 1000]]) {
    const depths = Int32Array.from({ length: count }, () => 1 + next(30));
    const expected = Float64Array.from({ length: count }, () => next(1000) / 10);
    const cut = Ranks.columnsOf(depths, expected, wanted);
    assert.equal(cut.length, Math.min(count, wanted), `${count} in ${wanted}`);
    let rank = 1;
    for (const c of cut) {
      assert.equal(c.from, rank);
      assert.ok(c.to >= c.from);
      const part = Array.from(depths.subarray(c.from - 1, c.to));
      assert.equal(c.least, Math.min(...part));
      assert.equal(c.most, Math.max(...part));
      const mean = expected.subarray(c.from - 1, c.to).reduce((a, b) => a + b, 0) / part.length;
      assert.ok(Math.abs(c.expectedMean - mean) < 1e-9);
      rank = c.to + 1;
    }
    assert.equal(rank, count + 1);
  }
}

(async () => {
  if (wasmFile) {
    await moduleDepths();
    console.log('the module\'s depths by rank: --format ranks\' expected_depth for 0 to 9 values and 1,000');
  } else {
    console.log('no replay module: its depths by rank left untested here');
  }
  figures();
  scales();
  columns();
  console.log('figures, scales and columns: held over a table of sizes and screens');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
