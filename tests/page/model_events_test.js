#!/usr/bin/env node
// The run log against the program that records it.
//   roundtrip: applying each file's events one line at a time gives, at every
//              line N, the tree that `bstset-shape --format tree --after N`
//              prints; undoing them one at a time gives the same trees back
//              and ends with the empty tree; long jumps land on them too.
//   decode:    the page data decoded by model.js holds the same records as
//              `--format events`, line for line.
// Files: the tour, the golden and shape command files, and generated ones
// (mixed commands of every form, a deep chain that is then taken apart).
// Usage: model_events_test.js roundtrip|decode BSTSET-SHAPE DATA-WRITER SOURCE-DIR
//        GENERATED-DIR (where the build writes page_data_table.js)
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { seeded } = require('./random.js');

const [mode, shapeProgram, dataWriter, sourceDir, generatedDir] = process.argv.slice(2);
globalThis.pageDataTable = require(path.resolve(generatedDir, 'page_data_table.js'));
const BstsetRun = require(path.resolve(sourceDir, 'src/shape/page/model.js'));

const run = (program, args) =>
  execFileSync(program, args, { maxBuffer: 1 << 30, encoding: 'utf8' });

// ---- the files ----------------------------------------------------------------

function commandFiles() {
  const files = [path.join(sourceDir, 'examples/tour.txt')];
  for (const dir of ['tests/golden', 'tests/shape/golden']) {
    const full = path.join(sourceDir, dir);
    for (const name of fs.readdirSync(full).sort()) {
      if (name.endsWith('.cmd')) files.push(path.join(full, name));
    }
  }
  return files.concat(generatedFiles());
}

// Lines of every form the reading tells apart, as bytes.
function mixedFile(seed, lines) {
  const pick = seeded(seed);
  const forms = ['ADD ', 'DEL ', 'ADD ', 'DEL ', 'ADD ', 'XYZ ', 'ADD', 'DEL',
    'AD', '', 'ADD\t', 'DEL+', 'ADD -'];
  const parts = [];
  for (let i = 0; i < lines; i++) {
    let line = forms[pick(forms.length)];
    const numbers = pick(5) === 0 ? 2 : 1;
    for (let k = 0; k < numbers && pick(6) !== 0; k++) {
      line += `${pick(30) - 5} `.trimEnd() + (pick(3) === 0 ? ' ' : '');
    }
    if (pick(60) === 0) line += ['99999999999', '-', '.5', 'x'][pick(4)];
    if (pick(10) === 0) line += '\r';
    if (pick(40) === 0) line += '\u00e9\u20ac\u{1f600}';
    parts.push(Buffer.from(line, 'utf8'));
    if (pick(50) === 0) parts.push(Buffer.from([0xff, 0xc3]));
    if (pick(60) === 0) parts.push(Buffer.from(' 7'.repeat(50)));
    parts.push(Buffer.from('\n'));
  }
  return Buffer.concat(parts);
}

// A chain 150 deep built upwards, then values taken out from both ends and
// the middle, then built again downwards and emptied.
function chainFile() {
  const lines = [];
  for (let v = 0; v < 150; v++) lines.push(`ADD ${v}`);
  for (let v = 0; v < 150; v += 7) lines.push(`DEL ${v}`);
  for (let v = 149; v > 0; v -= 5) lines.push(`DEL ${v}`, `ADD ${v}`, `DEL ${v}`);
  for (let v = 300; v > 250; v--) lines.push(`ADD ${v}`, `ADD ${v}`);
  for (let v = 0; v <= 300; v++) lines.push(`DEL ${v}`, `DEL ${v}`);
  return Buffer.from(lines.join('\n') + '\n');
}

function generatedFiles() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'model-events-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const files = [];
  const write = (name, bytes) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    files.push(file);
  };
  for (let seed = 1; seed <= 6; seed++) write(`mixed${seed}.cmd`, mixedFile(seed, 80));
  write('chain.cmd', chainFile());
  // Past the first thousands of lines, where the decoder's columns grow.
  write('long.cmd', Buffer.concat([Buffer.from('\n'.repeat(2100)), mixedFile(99, 1500)]));
  return files;
}

// ---- the tree as --format tree prints it ---------------------------------------

function treeText(root) {
  const out = [];
  const todo = root ? [[root, 1]] : [];
  while (todo.length) {
    const [node, depth] = todo.pop();
    const indent = '  '.repeat(Math.min(depth, 32) - 1);
    let text = `${indent}${depth} ${node.kind} ${node.value}`;
    if (node.kind === 'leaf' && node.count !== 1) text += ` \u00d7${node.count}`;
    out.push(text + '\n');
    if (node.kind === 'inner') todo.push([node.right, depth + 1], [node.left, depth + 1]);
  }
  return out.join('');
}

// The count notation may be " x2" or " ×2".
const shapeTree = (file, n) =>
  run(shapeProgram, ['--format', 'tree', '--after', String(n), file])
    .replace(/ x(\d+)$/gm, ' \u00d7$1');

// The leaves and levels under a node, counted here.
function figures(top) {
  let leaves = 0;
  let height = 0;
  const todo = [[top, 1]];
  while (todo.length) {
    const [node, depth] = todo.pop();
    if (node.kind === 'leaf') {
      leaves++;
      height = Math.max(height, depth);
    } else {
      todo.push([node.left, depth + 1], [node.right, depth + 1]);
    }
  }
  return { leaves, height };
}

// Every parent link matches, the lookups find every node, and the depths
// and subtree figures the model gives are those of the tree.
function checkLinks(model) {
  let leaves = 0;
  let inners = 0;
  const todo = model.root ? [[model.root, 1]] : [];
  assert.strictEqual(model.root ? model.root.parent : null, null);
  while (todo.length) {
    const [node, depth] = todo.pop();
    assert.strictEqual(model.depthOf(node), depth);
    assert.deepStrictEqual(model.subtreeOf(node), figures(node));
    if (node.kind === 'leaf') {
      leaves++;
      assert.strictEqual(model.leafOf(node.value), node);
      continue;
    }
    inners++;
    assert.strictEqual(model.innerOf(node.value), node);
    for (const child of [node.left, node.right]) {
      assert.strictEqual(child.parent, node);
      todo.push([child, depth + 1]);
    }
  }
  assert.strictEqual(inners, Math.max(0, leaves - 1));
  assert.strictEqual(model.counts.leaves, leaves);
}

function loadRun(file) {
  return BstsetRun.fromText(run(dataWriter, [file]));
}

// Every line of a small file; of a long one, every line near its start and
// end and a few between (the steps between them are still taken one by one).
function linesToCheck(count) {
  const every = [];
  for (let n = 0; n <= count; n++) {
    if (count <= 1000 || n < 100 || n > count - 100 || n % 97 === 0) every.push(n);
  }
  return every;
}

function roundtrip(file) {
  const model = loadRun(file);
  const trees = new Map();
  for (const n of linesToCheck(model.lineCount)) {
    trees.set(n, shapeTree(file, n));
    while (model.position < n) model.seek(model.position + 1);
    assert.strictEqual(model.position, n);
    checkLinks(model);
    assert.strictEqual(treeText(model.root), trees.get(n), `forward to line ${n}`);
    assert.strictEqual(model.leavesAfter[n], model.counts.leaves, `leaves after line ${n}`);
  }
  for (const n of [...trees.keys()].reverse()) {
    while (model.position > n) model.seek(model.position - 1);
    checkLinks(model);
    assert.strictEqual(treeText(model.root), trees.get(n), `back to line ${n}`);
  }
  assert.strictEqual(model.root, null);
  assert.deepStrictEqual(model.counts, { lines: 0, applied: 0, rejected: 0, leaves: 0 });
  // Long jumps both ways, undoing far and starting over.
  const pick = seeded(model.lineCount + 7);
  const checked = [...trees.keys()];
  for (let jump = 0; jump < 20; jump++) {
    const n = checked[pick(checked.length)];
    model.seek(n);
    assert.strictEqual(treeText(model.root), trees.get(n), `jump to line ${n}`);
  }
  // Posted as a worker posts it, with every node's figures found at once:
  // the same tree, the same figures, and after a move the walked ones.
  const n = model.position;
  const posted = BstsetRun.fromPieces(structuredClone(BstsetRun.piecesOf(model)));
  posted.knowFigures();
  assert.strictEqual(treeText(posted.root), trees.get(n), `posted at line ${n}`);
  checkLinks(posted);
  const other = checked[pick(checked.length)];
  posted.seek(other);
  assert.strictEqual(treeText(posted.root), trees.get(other), `posted, then to line ${other}`);
  checkLinks(posted);
}

// ---- the records ------------------------------------------------------------------

const camel = {
  line: 'number', from_line: 'fromLine', from_lines: 'fromLines', depth_before: 'depthBefore',
  stuck_from_line: 'stuckFromLine',
};

// The model gives a byte that is not UTF-8 as U+DC00 plus its value; the
// events give it as the code point of its value.
const asEvents = (record) => JSON.parse(JSON.stringify(record, (name, value) => (typeof value === 'string'
  ? value.replace(/[\udc80-\udcff]/g, (c) => String.fromCharCode(c.charCodeAt(0) - 0xdc00)) : value)));

function fromJson(record) {
  const renamed = {};
  for (const [name, value] of Object.entries(record)) renamed[camel[name] || name] = value;
  return renamed;
}

function decode(file) {
  const data = run(dataWriter, [file]);
  // It stands in a <script> element as it is: printable ASCII without '<'.
  assert.match(data, /^[ -;=-~]*$/, 'the page data is printable ASCII without <');
  const model = BstsetRun.fromText(data);
  const lines = run(shapeProgram, ['--format', 'events', file]).split('\n');
  assert.strictEqual(lines.pop(), '', 'the last record ends its line');
  assert.strictEqual(model.lineCount, lines.length);
  let applied = 0;
  let rejected = 0;
  for (let n = 1; n <= model.lineCount; n++) {
    const want = fromJson(JSON.parse(lines[n - 1]));
    assert.deepStrictEqual(asEvents(model.line(n)), want, `line ${n}`);
    if (want.fate === 'applied') applied++;
    if (want.fate === 'rejected') rejected++;
    const depth = want.fate === 'applied' ? want.depth : 0;
    assert.strictEqual(model.depthAfter[n], depth, `depth after line ${n}`);
    model.seek(n);
    assert.deepStrictEqual(model.counts,
      { lines: n, applied, rejected, leaves: model.counts.leaves });
  }
  assert.strictEqual(model.depthAfter[0], 0);
  assert.strictEqual(model.line(0), undefined);
  assert.strictEqual(model.line(model.lineCount + 1), undefined);
}

const modes = { roundtrip, decode };
if (!modes[mode]) {
  console.error('usage: model_events_test.js roundtrip|decode BSTSET-SHAPE DATA-WRITER SOURCE-DIR');
  process.exit(2);
}
let failed = 0;
for (const file of commandFiles()) {
  try {
    modes[mode](file);
  } catch (error) {
    failed++;
    console.error(`${path.basename(file)}: ${error.message}`);
  }
}
console.log(failed ? `${failed} file(s) failed` : `${mode}: every file agrees`);
process.exit(failed ? 1 : 0);
