#!/usr/bin/env node
// The figures the page's plot of several runs draws (run_figures.js), in
// plain node, against bstset-shape's own: the height and the leaves after
// every line equal --format trace's, the mean leaf depth the total leaf
// depth of --format json after a line, and the expected random-order
// height the page reads equals json's random_height.
//   node figures_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR GENERATED-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, sourceDir, workDir, generatedDir] = process.argv.slice(2);
fs.mkdirSync(workDir, { recursive: true });
globalThis.pageDataTable = require(path.resolve(generatedDir, 'page_data_table.js'));
const BstsetRun = require(path.resolve(sourceDir, 'src/shape/page/model.js'));
const { figuresOf, expectedHeights } = require(path.resolve(sourceDir, 'src/shape/page/run_figures.js'));

const run = (...args) => execFileSync(shape, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
function fileOf(name, text) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, text);
  return file;
}
const pageOf = (file) => run('--format', 'html', file);
const runOf = (html) => BstsetRun.fromText(/<pre id="run-data" hidden>([^<]*)<\/pre>/.exec(html)[1]);

// The trace's height and leaves by line; lines without a row (short ones)
// keep the figures of the line before.
function traced(file, lines) {
  const rows = run('--format', 'trace', file).trimEnd().split('\n').slice(1).map((row) => row.split('\t'));
  const height = new Array(lines + 1).fill(0);
  const leaves = new Array(lines + 1).fill(0);
  for (const row of rows) {
    const n = Number(row[0]);
    height[n] = Number(row[7]);
    leaves[n] = Number(row[8]);
  }
  for (let n = 1; n <= lines; n++) {
    if (!rows.some((row) => Number(row[0]) === n)) [height[n], leaves[n]] = [height[n - 1], leaves[n - 1]];
  }
  return { height, leaves };
}

const random = seeded(27);
const churned = Array.from({ length: 3000 }, () => `${random() < 0.6 ? 'ADD' : 'DEL'} ${random(400)}`);
const files = [
  ['tour.txt', fs.readFileSync(path.join(sourceDir, 'examples/tour.txt'), 'utf8')],
  ['ascending-31.txt', run('--make', 'ascending', '31')],
  ['zigzag-40.txt', run('--make', 'zigzag', '40')],
  ['churn-200.txt', run('--make', 'churn', '--seed', '5', '--pairs', '300', '200')],
  // Removals of every kind, short lines and a stuck stream at the end.
  ['mixed.txt', `${churned.join('\n')}\nAD\nDEL 3\nADD 1.5\nADD 2\n`],
];

test('the height and leaves after every line are the trace\'s, the mean the total depth\'s', () => {
  for (const [name, text] of files) {
    const file = fileOf(name, text);
    const page = runOf(pageOf(file));
    page.seek(3);
    const figures = figuresOf(page);
    assert.equal(page.position, 3, `${name}: the run is left where it was`);
    assert.equal(figures.known, page.lineCount, name);
    const trace = traced(file, page.lineCount);
    assert.deepEqual(Array.from(figures.height), trace.height, `${name}: height`);
    assert.deepEqual(Array.from(figures.leaves), trace.leaves, `${name}: leaves`);
    for (const n of [1, Math.floor(page.lineCount / 3), Math.floor(page.lineCount / 2), page.lineCount]) {
      const json = JSON.parse(run('--after', String(n), '--format', 'json', file));
      const total = figures.meanDepth[n] * figures.leaves[n];
      assert.ok(Math.abs(total - json.total_leaf_depth) < 1e-6, `${name} line ${n}: ${total} ≠ ${json.total_leaf_depth}`);
    }
  }
});

test('past its budget of visits the figures stop, and say where', () => {
  // Removing a chain from its top lifts the whole rest of it each time.
  const lines = [...Array.from({ length: 200 }, (_, i) => `ADD ${i}`), ...Array.from({ length: 200 }, (_, i) => `DEL ${i}`)];
  const page = runOf(pageOf(fileOf('chain-removed.txt', `${lines.join('\n')}\n`)));
  const whole = figuresOf(page);
  assert.equal(whole.known, 400);
  assert.equal(whole.height[400], 0);
  const cut = figuresOf(page, 5000);
  assert.ok(cut.known > 200 && cut.known < 400, `known to ${cut.known}`);
  assert.deepEqual(Array.from(cut.height.subarray(0, cut.known + 1)), Array.from(whole.height.subarray(0, cut.known + 1)));
});

test('the expected heights the page reads are bstset-shape\'s', () => {
  const table = /<pre id="random-heights" hidden>([^<]*)<\/pre>/.exec(pageOf(path.join(sourceDir, 'examples/tour.txt')))[1];
  const height = expectedHeights(table);
  assert.equal(height(0), 0);
  // Exact up to 1,024 leaves; past them between the sizes of the table,
  // within what the curve's width shows.
  for (const n of [1, 2, 5, 31, 1000, 1024, 1500, 5000, 123457]) {
    const json = JSON.parse(run('--format', 'json', fileOf(`n${n}.txt`, run('--make', 'ascending', String(n)))));
    const within = n <= 1024 ? 1e-4 : 2e-3;
    assert.ok(Math.abs(height(n) - json.random_height) < within, `${n} leaves: ${height(n)} ≠ ${json.random_height}`);
  }
});
