#!/usr/bin/env node
// The page's model decoding page data as it comes (BstsetRun.Decoder), in
// plain node, against the whole data decoded at once: a prefix of records
// fed in pieces, then a run of it and a rest, must be in every way the run
// of fromText on all of it, wherever the data is cut and whatever rest
// follows: that of the same file, or of another file that shares the
// first lines (as after an edit).
//   node decoder_test.js DATA-WRITER SOURCE-DIR WORK-DIR GENERATED-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const test = require('node:test');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [dataWriter, sourceDir, workDir, generatedDir] = process.argv.slice(2);
fs.mkdirSync(workDir, { recursive: true });
const table = require(path.resolve(generatedDir, 'page_data_table.js'));
globalThis.pageDataTable = table;
const BstsetRun = require(path.resolve(sourceDir, 'src/shape/page/model.js'));

function pageDataOf(name, text) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, text, 'latin1');
  return execFileSync(dataWriter, [file], { encoding: 'latin1', maxBuffer: 1 << 30 });
}

// ---- where each record ends, read apart from the model ---------------------

// ends[n]: the offset just past line n's record (ends[0]: past the magic).
// Only the lengths of things are read: a tag, its text, its kind's fields
// and what its bits add.
function recordEnds(data) {
  let at = table.magic.length;
  const number = () => {
    let value = 0;
    for (let scale = 1; ; scale *= 45) {
      const digit = DIGITS.indexOf(data[at++]);
      assert.ok(digit >= 0, `a digit at ${at - 1}`);
      if (digit < 45) return value + digit * scale;
      value += (digit - 45) * scale;
    }
  };
  const skipText = () => {
    const length = number();
    at += length;
  };
  const ends = [at];
  while (at < data.length) {
    const tag = number();
    const form = (tag >> table.tag.textFormShift) & table.tag.textFormMask;
    if (form === table.textForm.written || form === table.textForm.writtenCut) skipText();
    const flags = (tag >> table.tag.flagsShift) & table.tag.flagsMask;
    for (const [, coding, flag] of table.records[tag & table.tag.kindMask]) {
      if (flag !== 0 && (flags & flag) === 0) continue;
      if (coding === table.coding.text) skipText();
      else number();
    }
    if (tag & table.tag.fromLine) number();
    if (tag & table.tag.joined) for (let k = number() + 1; k > 0; k--) number();
    if (tag & table.tag.stuck) number();
    if (tag & table.tag.stuckEarlier) number();
    ends.push(at);
  }
  assert.equal(at, data.length, 'the last record ends with the data');
  return ends;
}
const DIGITS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi' +
  'jklmnopqrstuvwxyz!"#$%\'()*+,-./:;=?@[]^_`{|}~';

// ---- comparing two runs -------------------------------------------------------

// The tree as it stands, walked with a stack: each node with its depth and
// subtree figures, and the lookups that must find it. Each node's parent is
// checked on the way down, so that walking up from it ends at the root.
function treeOf(run) {
  const nodes = [];
  assert.equal(run.root && run.root.parent, null, 'the root has no parent');
  const todo = run.root ? [[run.root, 1]] : [];
  while (todo.length) {
    const [node, depth] = todo.pop();
    assert.ok(nodes.length < 2 * run.counts.leaves, `${nodes.length + 1} nodes over ${run.counts.leaves} leaves`);
    const found = node.kind === 'leaf' ? run.leafOf(node.value) : run.innerOf(node.value);
    assert.equal(found, node, `lookup of ${node.kind} ${node.value}`);
    nodes.push([node.kind, node.value, node.count, depth, run.depthOf(node), run.subtreeOf(node)]);
    if (node.kind === 'leaf') continue;
    for (const child of [node.right, node.left]) {
      assert.equal(child.parent, node, `the parent of ${child.kind} ${child.value}`);
      todo.push([child, depth + 1]);
    }
  }
  return nodes;
}

const KINDS = ['split', 'count', 'removal', 'rewrite', 'rejected', 'stuck'];

// Everything a page reads of a run that does not depend on its position.
function sameLines(actual, expected, where) {
  assert.equal(actual.lineCount, expected.lineCount, `${where}: lines`);
  // Each value found once, by the same id: the fed lines' and then the rest's.
  assert.deepEqual(actual.values, expected.values, `${where}: the values found`);
  for (let n = 0; n <= expected.lineCount + 1; n++) {
    assert.deepEqual(actual.line(n), expected.line(n), `${where}: line ${n}`);
  }
  assert.deepEqual(actual.depthAfter, expected.depthAfter, `${where}: depthAfter`);
  assert.deepEqual(actual.leavesAfter, expected.leavesAfter, `${where}: leavesAfter`);
  assert.equal(actual.stuckLine, expected.stuckLine, `${where}: stuckLine`);
  assert.equal(actual.stuckFromLine, expected.stuckFromLine, `${where}: stuckFromLine`);
  const middle = expected.lineCount >> 1;
  for (const kind of KINDS) {
    for (const [from, step] of [[0, 1], [middle, 1], [middle, -1], [expected.lineCount + 1, -1]]) {
      assert.equal(actual.nearestOfKind(kind, from, step), expected.nearestOfKind(kind, from, step),
        `${where}: nearest ${kind} from ${from} by ${step}`);
    }
  }
}

// The tree and counts at the position, walked, and again with every
// node's figures found at once.
function sameTree(actual, expected, where) {
  assert.equal(actual.position, expected.position, `${where}: position`);
  assert.deepEqual(actual.counts, expected.counts, `${where}: counts`);
  assert.deepEqual(treeOf(actual), treeOf(expected), `${where}: tree`);
  actual.knowFigures();
  expected.knowFigures();
  assert.deepEqual(treeOf(actual), treeOf(expected), `${where}: tree with its figures known`);
}

// A run from the decoder against fromText on the same data, both at
// `line`: alike there, back at line 0, forward again, after a few jumps,
// and posted as a worker posts it. Its lines are compared only where
// `lines` says so (they do not depend on where it was seeked to).
function sameRun(actual, whole, line, where, lines = true) {
  const expected = BstsetRun.fromText(whole).seek(line);
  assert.equal(actual.data, whole, `${where}: the data it reads texts from`);
  if (lines) sameLines(actual, expected, where);
  sameTree(actual, expected, `${where} at ${line}`);
  for (const n of [0, line, expected.lineCount, line >> 1, line + 1]) {
    actual.seek(n);
    expected.seek(n);
    sameTree(actual, expected, `${where} moved to ${n}`);
  }
  const names = (pieces) => Object.fromEntries(Object.entries(pieces).map(([part, members]) =>
    [part, Object.keys(members).sort()]));
  assert.deepEqual(names(BstsetRun.piecesOf(actual)), names(BstsetRun.piecesOf(expected)),
    `${where}: what a worker posts`);
  const posted = BstsetRun.fromPieces(structuredClone(BstsetRun.piecesOf(actual)));
  if (lines) sameLines(posted, expected, `${where}, posted`);
  sameTree(posted, expected, `${where}, posted`);
}

// ---- the files ----------------------------------------------------------------

const read = (name) => fs.readFileSync(path.join(sourceDir, name), 'latin1');
// Random lines of every kind, some of them long, and, for some seeds, a
// stream that gets stuck part-way.
function randomFile(seed, lines) {
  const random = seeded(seed);
  const values = 5 + random(60);
  const stuckAt = random() < 0.4 ? random(lines) : -1;
  const made = [];
  for (let i = 0; i < lines; i++) {
    const r = random();
    const v = random(values) - 3;
    if (i === stuckAt) made.push(random() < 0.5 ? `ADD ${v}.5` : ' ADD 1');
    else if (r < 0.45) made.push(`ADD ${v}`);
    else if (r < 0.75) made.push(`DEL ${v}`);
    else if (r < 0.8) made.push(`ADD ${v} ${random(values)}`); // leaves a number for the next line
    else if (r < 0.84) made.push(random() < 0.5 ? 'DEL' : 'ADD');
    else if (r < 0.87) made.push(`DEL${random(10)}`); // may join digits left on the line before
    else if (r < 0.9) made.push(['', 'AD', 'x', 'AD\r'][random(4)]);
    else if (r < 0.93) made.push(`FOO ${v}`);
    else if (r < 0.95) made.push(`ADD 99999999999 ${'9'.repeat(random(3))}`);
    else if (r < 0.97) made.push(`ADD ${v} ${'#'.repeat(200 + random(300))}\xe9\xff`);
    else made.push(`DEL ${v}\r`);
  }
  return `${made.join('\n')}\n`;
}

const files = [
  ['tour.txt', read('examples/tour.txt')],
  ['surprise.txt', read('examples/surprise.txt')],
  // Joined operands, a stuck stream; removals that rewrite keys deep down;
  // rejected lines of every kind and texts that are not UTF-8.
  ['fixture.txt', ['tests/golden/removals.cmd', 'tests/golden/rewrite_deep_key.cmd',
    'tests/golden/out_of_range.cmd', 'tests/golden/non_ascii.cmd', 'tests/golden/short_lines.cmd',
    'tests/golden/other_commands.cmd', 'tests/shape/golden/joined.cmd'].map(read).join('')],
  // Nodes that go and come again: the inner nodes' places are reused.
  ['regrown.txt', ['ADD', 'DEL', 'ADD'].flatMap((command) =>
    Array.from({ length: 60 }, (_, v) => `${command} ${(v * 37) % 60}\n`)).join('')],
  ...[1, 2, 3, 4, 5, 6].map((seed) => [`random-${seed}.txt`, randomFile(seed, 150 + 50 * seed)]),
].map(([name, text]) => ({ name, text, data: pageDataOf(name, text) }));

// The lines to cut after: 0 and the last, and for each kind of record and
// each bit of a tag, the first and last line of it and the lines before
// them, so that both the prefix and the rest end and start with one of each.
function cutsOf(data, ends) {
  const cuts = new Set([0, ends.length - 1]);
  const last = new Map();
  const bits = [table.tag.fromLine, table.tag.stuck, table.tag.stuckEarlier, table.tag.joined,
    table.tag.del];
  const whole = BstsetRun.fromText(data);
  for (let n = 1; n < ends.length; n++) {
    const tag = whole.tags[n];
    const form = (tag >> table.tag.textFormShift) & table.tag.textFormMask;
    for (const sort of [`kind ${tag & table.tag.kindMask}`, `form ${form}`,
      ...bits.filter((bit) => tag & bit).map((bit) => `bit ${bit}`)]) {
      if (!last.has(sort)) cuts.add(n).add(n - 1);
      last.set(sort, n);
    }
  }
  for (const n of last.values()) cuts.add(n).add(n - 1);
  return [...cuts].sort((a, b) => a - b);
}

// The prefix's records in one to three pieces, each ending at a record's end.
function feedInPieces(decoder, data, ends, cut, random) {
  const stops = [];
  for (let k = random(3); k > 0; k--) stops.push(random(cut + 1));
  stops.sort((a, b) => a - b);
  let from = 0;
  for (const stop of [...stops, cut]) {
    decoder.feed(data.slice(from, ends[stop]));
    from = ends[stop];
    assert.equal(decoder.lineCount, stop);
  }
}

// ---- the tests ----------------------------------------------------------------------

test('a prefix fed in pieces and its own rest give the whole run, at any line', () => {
  const random = seeded(28);
  for (const { name, data } of files) {
    const ends = recordEnds(data);
    const lines = ends.length - 1;
    for (const cut of cutsOf(data, ends)) {
      const decoder = new BstsetRun.Decoder();
      feedInPieces(decoder, data, ends, cut, random);
      const rest = data.slice(ends[cut]);
      const seeks = [...new Set([cut, lines, 0, Math.min(lines, cut + 1), random(lines + 1)])];
      for (const [k, line] of seeks.entries()) {
        sameRun(decoder.runWith(rest, line), data, line, `${name} cut after ${cut}`, k === 0);
      }
      assert.equal(decoder.lineCount, cut, `${name}: the decoder is left as it was`);
    }
  }
});

test('the same decoder runs with the rests of other files that share its first lines', () => {
  const random = seeded(2028);
  for (const { name, text, data } of files) {
    const lines = text.split('\n');
    const ends = recordEnds(data);
    const cut = 1 + random(lines.length - 1);
    const decoder = new BstsetRun.Decoder();
    feedInPieces(decoder, data, ends, cut - 1, random);
    // Edits at line `cut`: another line, none, a paste of many; the first
    // cut - 1 records are the same bytes in each.
    const edits = [
      [...lines.slice(0, cut - 1), 'DEL 5', 'ADD 5', ...lines.slice(cut)],
      lines.slice(0, cut - 1),
      [...lines.slice(0, cut - 1), ...randomFile(cut, 40).split('\n'), ...lines.slice(cut - 1)],
    ];
    for (const [k, edited] of edits.entries()) {
      const other = pageDataOf(`edited-${k}-${name}`, edited.join('\n'));
      const otherEnds = recordEnds(other);
      assert.equal(other.slice(0, otherEnds[cut - 1]), data.slice(0, ends[cut - 1]), `${name}: shared records`);
      const rest = other.slice(otherEnds[cut - 1]);
      for (const line of [cut, otherEnds.length - 1, random(otherEnds.length)]) {
        sameRun(decoder.runWith(rest, line), other, line, `${name} edited (${k}) at ${cut}`);
      }
    }
    // Still the first file's, after those.
    sameRun(decoder.runWith(data.slice(ends[cut - 1]), cut), data, cut, `${name} again`);
  }
});

test('a decoder fed nothing starts from the rest; data that is not whole is refused', () => {
  const { data } = files[0];
  sameRun(new BstsetRun.Decoder().runWith(data, 4), data, 4, 'nothing fed');
  assert.throws(() => new BstsetRun.Decoder().feed('ADD 1'), /not bstset page data/);
  const ends = recordEnds(data);
  const cutShort = new BstsetRun.Decoder();
  // A record of a long text, cut inside its text.
  const withText = files.find((file) => /#{200}/.test(file.text)).data;
  const textEnds = recordEnds(withText);
  const long = textEnds.findIndex((end, n) => n > 0 && end - textEnds[n - 1] > 60);
  assert.throws(() => cutShort.feed(withText.slice(0, textEnds[long - 1] + 40)), /cut short/);
  assert.throws(() => new BstsetRun.Decoder().feed(withText.slice(0, textEnds[long] - 1)), /cut short/);
  assert.throws(() => cutShort.runWith('', 0), /cut short/, 'a decoder that failed stays failed');
  const decoder = new BstsetRun.Decoder().feed(data.slice(0, ends[3]));
  assert.throws(() => decoder.runWith(data.slice(ends[3], ends[4] - 1), 0), /bad page data/);
  sameRun(decoder.runWith(data.slice(ends[3]), 2), data, 2, 'after a rest that was refused');
});

test('a run is its own: posted with its arrays moved, or the decoder fed more, the other is as it was', () => {
  const { text, data } = files.find((file) => file.name === 'regrown.txt');
  const ends = recordEnds(data);
  const decoder = new BstsetRun.Decoder().feed(data.slice(0, ends[70]));
  // Another file's rest after line 70, then the run posted as a worker does.
  const edited = pageDataOf('regrown-edited.txt', text.split(/(?<=\n)/).slice(0, 70).join('') + randomFile(7, 90));
  const otherRun = decoder.runWith(edited.slice(ends[70]), 100);
  const pieces = BstsetRun.piecesOf(otherRun);
  const buffers = [...new Set(Object.values(pieces).flatMap((part) => Object.values(part))
    .filter((value) => ArrayBuffer.isView(value)).map((value) => value.buffer))];
  const posted = BstsetRun.fromPieces(structuredClone(pieces, { transfer: buffers }));
  sameRun(decoder.runWith(data.slice(ends[70]), 80), data, 80, 'after a run was posted');
  decoder.feed(data.slice(ends[70], ends[150]));
  sameRun(posted.seek(120), edited, 120, 'posted, then the decoder fed more');
  sameRun(decoder.runWith(data.slice(ends[150]), 160), data, 160, 'fed more');
});

test('at the foot of a deep chain, where putting figures right would visit more than all, all are found', () => {
  const text = Array.from({ length: 320 }, (_, v) => `ADD ${v}\n`).join('') + 'DEL 300\nDEL 310\n';
  const data = pageDataOf('chain.txt', text);
  const ends = recordEnds(data);
  const decoder = new BstsetRun.Decoder().feed(data.slice(0, ends[290]));
  for (const line of [322, 280]) sameRun(decoder.runWith(data.slice(ends[290]), line), data, line, `chain at ${line}`);
});
