// The module's replay in steps (its session) against its replay in one go
// (shape_run), on random texts:
//  - a session run in pieces, the page data taken between them, each take
//    whole records: the lines done but the last one;
//  - a session paused at a random line C, its memory copied into a second
//    instance, which goes on over an edited text (the same lines up to C)
//    and finishes with the edited text's answers; the first instance, going
//    on over its own text afterwards, still finishes with that text's.
//   node session_test.js SHAPE.WASM [SEED] [TEXTS]
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const { seeded } = require('./random.js');
const { instanceOf, putText: put, resultPart: part, copyMemory } = require('./wasm_module.js');

const [wasmFile, firstSeed = '1', texts = '250'] = process.argv.slice(2);
const compiled = new WebAssembly.Module(fs.readFileSync(wasmFile));
const parts = { pageData: 0, warnings: 1, listing: 2, printed: 3 };
const magic = 'bstset-run 1 ';

const instance = () => instanceOf(compiled);

// Where each line starts, and behind the last one: offsets[k] is where the
// line after the first k lines starts.
function lineOffsets(bytes) {
  const offsets = [0];
  bytes.forEach((byte, i) => byte === 0x0a && offsets.push(i + 1));
  if (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a) offsets.push(bytes.length);
  return offsets;
}

// The parts once a replay of `lines` lines has finished, bstset's printed
// lines one string a line.
function finished(module, lines) {
  const said = { pageData: part(module, parts.pageData), warnings: part(module, parts.warnings),
    listing: part(module, parts.listing), printed: [] };
  for (let line = 1; line <= lines; line++) {
    module.shape_printed(line);
    said.printed.push(part(module, parts.printed));
  }
  return said;
}

// The replay of the whole text, or of its first `lines` lines, in one go.
const reference = instance();
function whole(bytes, lines) {
  put(reference, bytes);
  if (lines === undefined) reference.shape_run(bytes.length);
  else reference.shape_run_lines(bytes.length, lines);
  return finished(reference, lineOffsets(bytes).length - 1);
}

// A session's answers against the replay of the whole text. `taken` is the
// page data taken before the finish; without its printed lines kept the
// session prints nothing.
function assertSameRun(said, taken, bytes, keptPrinted, withListing, what) {
  const expected = whole(bytes);
  assert.equal(taken + said.pageData, expected.pageData, `${what}: page data`);
  assert.equal(said.warnings, expected.warnings, `${what}: warnings`);
  assert.equal(said.listing, withListing ? expected.listing : '', `${what}: listing`);
  const printed = keptPrinted ? expected.printed : expected.printed.map(() => '');
  assert.deepEqual(said.printed, printed, `${what}: printed lines`);
}

// ---- random texts ---------------------------------------------------------------

// Lines of every kind the replay tells apart: plain commands, numbers left
// for later lines and taken by bare commands, digits joined to those left,
// other commands, signs, numbers out of range, short lines, carriage
// returns, bytes that are not UTF-8 (where they leave the
// operand stream as it was), and lines longer than a line's head, a piece
// and the reader's buffer.
function randomLine(random, value) {
  const kinds = [
    () => `ADD ${value()}`, () => `DEL ${value()}`, () => `ADD ${value()}`, () => `DEL ${value()}`,
    () => `ADD ${value()} ${value()}`, () => 'ADD', () => 'DEL', () => `DEL${random(100)}`,
    () => `FOO ${value()}`, () => `ADD ${value()}\r`, () => ['', 'A', 'AD', 'DE\r'][random(4)],
    () => ['ADD -', 'DEL +', 'ADD 99999999999', 'DEL \t'][random(4)],
    () => `AD\xe9 ${value()}`, () => ['\xff', 'D\xe9'][random(2)], () => `DEL ${value()} ${random(10)}`,
    () => `ADD${random(100)}`,
  ];
  const long = [
    () => `ADD ${' '.repeat(100 + random(200))}${value()}`,
    () => `DEL ${'0'.repeat(4000 + random(14000))}${value()}`,
    () => `ADD ${value()}${' '.repeat(random(20000))}`,
  ];
  if (random(50) === 0) return long[random(long.length)]();
  return kinds[random(kinds.length)]();
}

// A line after which no operand text is ever read again.
const stuckLine = (random) => ['ADD 2.5', 'DEL x', 'ADD 7;', 'ADD \xe9', 'DEL 3 \xff', '  ADD 4'][random(6)];

function randomLines(random, count, value) {
  const lines = [];
  for (let i = 0; i < count; i++) lines.push(randomLine(random, value));
  if (count > 0 && random(3) === 0) lines[random(count)] = stuckLine(random);
  return lines;
}

function randomText(random) {
  const range = [4, 40, 1000, 2 ** 31][random(4)];
  const value = () => String(random(range) - (range > 1000 ? range / 2 : 0));
  const lines = randomLines(random, random(120), value);
  return { lines, finalLineFeed: random(4) !== 0, value };
}

const bytesOf = (text) =>
  Buffer.from(text.lines.join('\n') + (text.finalLineFeed && text.lines.length > 0 ? '\n' : ''), 'latin1');

// The text edited at or after line `from` + 1 only: lines inserted,
// deleted, changed or appended, and the final line feed taken or given.
function edited(random, text, from) {
  const lines = text.lines.slice();
  const edits = 1 + random(4);
  for (let i = 0; i < edits; i++) {
    const at = from + random(lines.length - from + 1);
    const kind = random(4);
    if (kind === 0) lines.splice(at, 0, ...randomLines(random, 1 + random(5), text.value));
    else if (kind === 1) lines.splice(at, 1 + random(3));
    else if (kind === 2 && at < lines.length) lines[at] = randomLine(random, text.value);
    else lines.push(...randomLines(random, 1 + random(3), text.value));
  }
  const finalLineFeed = random(3) === 0 ? !text.finalLineFeed : text.finalLineFeed;
  return { lines, finalLineFeed, value: text.value };
}

// ---- sessions ---------------------------------------------------------------------

function start(module, bytes, keepPrinted) {
  module.shape_session_start(keepPrinted ? 1 : 0);
  put(module, bytes);
}

// Runs the session over `bytes` from `done` lines to `lines`, checking the
// lines it says it did.
function runTo(module, bytes, done, lines) {
  const offsets = lineOffsets(bytes);
  const got = module.shape_session_run(bytes.length, offsets[Math.min(done, offsets.length - 1)], lines);
  assert.equal(got, Math.min(lines, offsets.length - 1), `lines done of ${lines} asked`);
  return got;
}

// Takes the page data so far, which must be the records of every line done
// but the last, whose record is still open.
function take(module, bytes, done, taken) {
  module.shape_session_take_data();
  const all = taken + part(module, parts.pageData);
  assert.ok(all.startsWith(magic), 'the first take starts with the magic');
  assert.equal(all, whole(bytes, Math.max(done - 1, 0)).pageData, `takes after ${done} lines`);
  return all;
}

// The whole text in random pieces, the page data now and then taken.
function inPieces(random, bytes, what) {
  const module = instance();
  const keepPrinted = random(4) !== 0;
  const withListing = random(4) !== 0;
  const lines = lineOffsets(bytes).length - 1;
  start(module, bytes, keepPrinted);
  let done = 0;
  let taken = '';
  while (done < lines || random(3) === 0) {
    done = runTo(module, bytes, done, done + random(lines - done + 3));
    if (random(2) === 0) taken = take(module, bytes, done, taken);
  }
  // The text has ended: the session only finishes.
  assert.equal(module.shape_session_run(bytes.length, bytes.length, 1e30), lines, 'after the end');
  module.shape_session_finish(withListing ? 1 : 0);
  assertSameRun(finished(module, lines), taken, bytes, keepPrinted, withListing, what);
  module.shape_session_finish(1);
  assert.equal(module.shape_result_size(parts.pageData), 0, `${what}: a second finish has nothing`);
}

// Replays up to line C, copies the paused session into a second instance,
// which goes on over an edited text; then the first goes on over its own.
function checkpoint(random, text, what) {
  const bytes = bytesOf(text);
  const lines = lineOffsets(bytes).length - 1;
  const paused = Math.min(random(lines + 2), lines);
  const keepPrinted = random(4) !== 0;
  const first = instance();
  start(first, bytes, keepPrinted);
  let done = runTo(first, bytes, 0, random(paused + 1));
  done = runTo(first, bytes, done, paused);
  const taken = random(4) !== 0 ? take(first, bytes, done, '') : '';

  const copy = instance();
  copyMemory(first, copy);

  const other = edited(random, text, paused);
  const otherBytes = bytesOf(other);
  const otherLines = lineOffsets(otherBytes).length - 1;
  put(copy, otherBytes);
  let copied = taken;
  done = runTo(copy, otherBytes, paused, paused + random(otherLines - paused + 1));
  if (random(2) === 0) copied = take(copy, otherBytes, done, copied);
  runTo(copy, otherBytes, done, 1e30);
  copy.shape_session_finish(1);
  assertSameRun(finished(copy, otherLines), copied, otherBytes, keepPrinted, true, `${what}, edited after ${paused}`);

  // A replay in one go in the same instance leaves its paused session be.
  if (random(3) === 0) {
    put(first, otherBytes);
    first.shape_run(otherBytes.length);
  }
  put(first, bytes);
  runTo(first, bytes, paused, 1e30);
  first.shape_session_finish(1);
  assertSameRun(finished(first, lines), taken, bytes, keepPrinted, true, `${what}, itself after the copy`);
}

for (let seed = Number(firstSeed); seed < Number(firstSeed) + Number(texts); seed++) {
  const random = seeded(seed);
  const text = randomText(random);
  inPieces(random, bytesOf(text), `seed ${seed}`);
  checkpoint(random, text, `seed ${seed}`);
}
console.log(`${texts} texts replayed in pieces and from a copy of a paused session`);
