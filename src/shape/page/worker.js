// The page's worker: runs bstset-shape's replay, compiled to WebAssembly
// (src/shape/wasm.cpp), on the text the editor holds, away from the page's
// own thread, so that the page answers keys while a long file replays.
// It runs after the page data's table, base64.js and model.js (the page
// makes it of the four), and also decodes the page data it gets, and goes to
// the line the page will show: the page receives a run ready to draw.
// Messages in: { wasm, memoryCap } once, the module (compiled, or gzipped)
// and, from a test only, the bytes of memory past which the module runs
// out; { run, id, bytes, slot, line, upTo }, a text to replay (with upTo,
// only its lines up to that one, from the checkpoint below, answered with
// `early`, or with `skipped` when a newer text waits); { settle, bytes,
// upTo }, the caret resting at line upTo, unanswered; { printed, line, slot }, bstset's lines
// for one line of the last text; { pageText, data, beside, slot }, the
// bytes of the command file a page was made of, from its run's data;
// { ranks, leaves }, the depth a random order gives each rank of that many
// values, answered as { ranks: Float64Array, leaves }; { saved, id, slot },
// the page data of the slot's last text. Each answer carries the id of the
// text it is about. Each slot (0 for the page's run, 1 for the one compared
// with it, 2 and 3 for the runs after it) has a module of its own, which
// keeps its last replay. A replay that fails drops its module, which may
// have stopped anywhere: the slot's next text replays in a fresh one.
'use strict';

let compiled = null;
let memoryCap = 0;
const shapes = [];
const replayed = [];
const replayedData = []; // the page data of each slot's last replay

// The few calls of WASI that the C++ library makes: nothing is read or
// written outside the module's memory.
function wasiImports(memory) {
  const view = () => new DataView(memory().buffer);
  const badFile = 8;
  return {
    fd_write(fd, iovs, count, written) {
      let total = 0;
      for (let i = 0; i < count; i++) total += view().getUint32(iovs + 8 * i + 4, true);
      view().setUint32(written, total, true);
      return 0;
    },
    fd_close: () => 0,
    fd_seek: () => badFile,
    fd_fdstat_get: () => badFile,
    environ_sizes_get(count, size) {
      view().setUint32(count, 0, true);
      view().setUint32(size, 0, true);
      return 0;
    },
    environ_get: () => 0,
    proc_exit(status) { throw new Error(`the replay ended with status ${status}`); },
  };
}

// Every other call of WASI the module imports answers that it is not there.
function importsOf(module, memory) {
  const wasi = wasiImports(memory);
  const notThere = 52;
  for (const { module: from, name } of WebAssembly.Module.imports(module)) {
    if (from === 'wasi_snapshot_preview1' && !wasi[name]) wasi[name] = () => notThere;
  }
  return { wasi_snapshot_preview1: wasi };
}

async function start(gzipped) {
  const unpacked = new Blob([gzipped]).stream().pipeThrough(new DecompressionStream('gzip'));
  return WebAssembly.compile(await new Response(unpacked).arrayBuffer());
}

function newShape() {
  let instance = null;
  const memory = () => instance.exports.memory;
  instance = new WebAssembly.Instance(compiled, importsOf(compiled, memory));
  instance.exports._initialize();
  if (memoryCap > 0) instance.exports.shape_memory_cap(memoryCap);
  return instance.exports;
}

function shapeOf(slot) {
  if (!shapes[slot]) shapes[slot] = newShape();
  return shapes[slot];
}

const decoder = new TextDecoder();
function part(shape, which) {
  const at = shape.shape_result(which);
  const size = shape.shape_result_size(which);
  return decoder.decode(new Uint8Array(shape.memory.buffer, at, size));
}

const parts = { pageData: 0, warnings: 1, listing: 2, printed: 3 };

// The typed arrays' buffers, each once, for postMessage to move.
function buffersOf(pieces) {
  const buffers = new Set();
  for (const group of Object.values(pieces)) {
    for (const value of Object.values(group)) {
      if (ArrayBuffer.isView(value)) buffers.add(value.buffer);
    }
  }
  return [...buffers];
}

// Lines of a long text replayed at once, after each of which the page is
// told how far the replay got.
const linesAStretch = 100000;

// Replays `bytes` in `shape`, a stretch of lines at a time, telling the
// page of each stretch done (as { progress, lines, id, slot }); returns
// the page data.
function replayInStretches(shape, bytes, id, slot) {
  handOver(shape, bytes);
  shape.shape_session_start(1);
  const total = linesOf(bytes);
  const data = [];
  let at = 0;
  let lines = 0;
  for (;;) {
    const { end, reached } = linesEnded(bytes, at, lines, lines + linesAStretch);
    if (reached < lines + linesAStretch) break;
    shape.shape_session_run(bytes.length, at, reached);
    shape.shape_session_take_data();
    data.push(part(shape, parts.pageData));
    postMessage({ id, slot, progress: reached, lines: total });
    at = end;
    lines = reached;
  }
  shape.shape_session_run(bytes.length, at, Infinity);
  shape.shape_session_finish(1);
  data.push(part(shape, parts.pageData));
  return data.join('');
}

// A line of null: the page keeps the run it has, and wants only the
// warnings and printed lines.
function replay({ id, bytes, slot = 0, line = null }) {
  const started = performance.now();
  const shape = shapeOf(slot);
  replayed[slot] = id;
  const data = replayInStretches(shape, bytes, id, slot);
  replayedData[slot] = data;
  let pieces = null;
  if (line !== null) {
    const run = globalThis.BstsetRun.fromText(data);
    run.seek(line);
    run.knowFigures();
    pieces = globalThis.BstsetRun.piecesOf(run);
  }
  postMessage({
    id, slot, ran: true, run: pieces, warnings: part(shape, parts.warnings),
    listing: part(shape, parts.listing), took: performance.now() - started,
  }, pieces ? buffersOf(pieces) : []);
}

// ---- the run up to the caret, from a checkpoint ------------------------------

// The worker that replays a text up to the caret's line keeps a checkpoint:
// a module whose replay is paused after line `lines` of a text (`bytes`,
// of which the first `offset` bytes are those lines), and the page data of
// those lines, but for the last, decoded. The text before an edit is
// unchanged, so an edit after the checkpoint's lines continues the replay
// from there: the module's memory is copied into a second module, which
// replays only the lines from the checkpoint to the caret's, and the
// decoder adds only their records. The checkpoint itself moves forward
// along the text to the line before the caret's, and is replayed again
// from line 0 only when the text changed before it.
const checkpoint = { shape: null, bytes: null, lines: 0, offset: 0, decoder: null };
let copyShape = null;
// Lines a move of the checkpoint replays at once, between looks for a
// newer question.
const linesAtOnce = 50000;
const lineFeedByte = 0x0a;

// Whether `a` and `b` hold the same first `n` bytes: four at a time where
// both start on a word, as the texts a message brings do.
function samePrefix(a, b, n) {
  if (!a || a.length < n || b.length < n) return false;
  const words = a.byteOffset % 4 === 0 && b.byteOffset % 4 === 0 ? n >> 2 : 0;
  const x = new Uint32Array(a.buffer, a.byteOffset, words);
  const y = new Uint32Array(b.buffer, b.byteOffset, words);
  for (let i = 0; i < words; i++) if (x[i] !== y[i]) return false;
  for (let i = words * 4; i < n; i++) if (a[i] !== b[i]) return false;
  return true;
}

// From `at`, where line `line` + 1 starts, to where line `upTo` + 1 starts,
// or to the last line feed of a text that ends first: that offset and line.
function linesEnded(bytes, at, line, upTo) {
  let end = at;
  let reached = line;
  for (let i = at; reached < upTo; i++) {
    i = bytes.indexOf(lineFeedByte, i);
    if (i < 0) break;
    reached++;
    end = i + 1;
  }
  return { end, reached };
}

function restartCheckpoint() {
  if (!checkpoint.shape) checkpoint.shape = newShape();
  checkpoint.shape.shape_session_start(0);
  Object.assign(checkpoint, { bytes: null, lines: 0, offset: 0, decoder: new globalThis.BstsetRun.Decoder() });
}

// Into `shape`'s buffer, for its session to replay.
function handOver(shape, bytes) {
  const at = shape.shape_buffer(bytes.length);
  new Uint8Array(shape.memory.buffer, at, bytes.length).set(bytes);
}

// Moves the checkpoint forward along `bytes` by at most `most` lines,
// toward the line `target`, never past the text's last line feed.
function stepCheckpoint(bytes, target, most) {
  const { shape, offset, lines } = checkpoint;
  const { end, reached } = linesEnded(bytes, offset, lines, Math.min(target, lines + most));
  checkpoint.bytes = bytes;
  if (reached === lines) return;
  handOver(shape, bytes.subarray(offset, end));
  shape.shape_session_run(end - offset, 0, reached);
  shape.shape_session_take_data();
  checkpoint.decoder.feed(part(shape, parts.pageData));
  checkpoint.lines = reached;
  checkpoint.offset = end;
}

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

// Puts the checkpoint after line `target` of `bytes` (or the text's last
// whole line before it), a stretch at a time; false when a newer question
// came meanwhile, and the checkpoint stays where it got.
async function moveCheckpoint(bytes, target) {
  if (!checkpoint.shape || checkpoint.lines > target ||
      !samePrefix(checkpoint.bytes, bytes, checkpoint.offset)) {
    restartCheckpoint();
  }
  for (;;) {
    const before = checkpoint.lines;
    stepCheckpoint(bytes, target, linesAtOnce);
    if (checkpoint.lines === before || checkpoint.lines >= target) return true;
    await nextTurn();
    if (queue.length > 0) return false;
  }
}

// A copy of the checkpoint's module, in the one module kept warm for it.
function copyOfCheckpoint() {
  const from = checkpoint.shape.memory;
  if (!copyShape) copyShape = newShape();
  const to = copyShape.memory;
  const missing = from.buffer.byteLength - to.buffer.byteLength;
  if (missing > 0) to.grow(missing / 65536);
  new Uint8Array(to.buffer).set(new Uint8Array(from.buffer));
  return copyShape;
}

// The run up to line `upTo` of `bytes`, at line `line`: from the checkpoint,
// moved to the line before first.
async function earlyReplay({ id, bytes, line, upTo }) {
  const started = performance.now();
  if (queue.some((message) => message.run) || !(await moveCheckpoint(bytes, upTo - 1))) {
    postMessage({ id, early: true, skipped: true });
    return;
  }
  const copy = copyOfCheckpoint();
  const { offset, lines } = checkpoint;
  const { end, reached } = linesEnded(bytes, offset, lines, upTo);
  const rest = bytes.subarray(offset, reached === upTo ? end : bytes.length);
  handOver(copy, rest);
  copy.shape_session_run(rest.length, 0, upTo);
  copy.shape_session_finish(0);
  const run = checkpoint.decoder.runWith(part(copy, parts.pageData), Math.min(line, upTo));
  run.knowFigures();
  const pieces = globalThis.BstsetRun.piecesOf(run);
  postMessage({
    id, slot: 0, ran: true, early: true, run: pieces, warnings: part(copy, parts.warnings),
    listing: null, took: performance.now() - started, from: lines,
  }, buffersOf(pieces));
}

// The caret rests at line `upTo`: the checkpoint goes to the line before,
// so that the next edit there replays only its own line.
async function settle({ bytes, upTo }) {
  await moveCheckpoint(bytes, upTo - 1);
}

// Bytes written one piece after another into a growing buffer.
class ByteWriter {
  constructor() {
    this.bytes = new Uint8Array(1 << 16);
    this.length = 0;
  }

  room(size) {
    if (this.length + size <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + size));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }

  add(bytes) {
    this.room(bytes.length);
    this.bytes.set(bytes, this.length);
    this.length += bytes.length;
  }

  // A text of ASCII characters, one byte each.
  addAscii(text) {
    this.room(text.length);
    for (let i = 0; i < text.length; i++) this.bytes[this.length++] = text.charCodeAt(i);
  }

  get written() { return this.bytes.slice(0, this.length); }
}

// The command file of a page's run (with --after, its first lines), from
// the run's lines and what bstset-shape wrote beside them: whether the text
// ends with a line feed, and each line the run's data do not hold exactly
// (a long one, one with bytes that are not ASCII); the others are ASCII.
function pageText({ data, beside, slot }) {
  const run = globalThis.BstsetRun.fromText(data);
  const [end, ...held] = beside.split('\n');
  const exact = new Map();
  for (const entry of held) {
    const space = entry.indexOf(' ');
    if (space > 0) exact.set(Number(entry.slice(0, space)), globalThis.BstsetBase64.bytes(entry.slice(space + 1)));
  }
  const out = new ByteWriter();
  const lineFeed = Uint8Array.of(0x0a);
  for (let n = 1; n <= run.lineCount; n++) {
    if (n > 1) out.add(lineFeed);
    if (exact.has(n)) out.add(exact.get(n));
    else out.addAscii(run.line(n).text);
  }
  if (end === '1' && run.lineCount > 0) out.add(lineFeed);
  const bytes = out.written;
  postMessage({ pageText: bytes, slot }, [bytes.buffer]);
}

// A slot whose last replay failed has no module, and so no data (null).
function savedData({ id, slot }) {
  postMessage({ id, slot, saved: shapes[slot] ? replayedData[slot] : null });
}

function printed({ line, slot = 0 }) {
  const shape = shapeOf(slot);
  shape.shape_printed(line);
  postMessage({ id: replayed[slot], slot, printed: part(shape, parts.printed), line });
}

// The expected depths by rank come from the module's theory, as
// --format ranks writes them; they need no replay.
function depthsByRank({ leaves }) {
  const shape = shapeOf(0);
  const at = shape.shape_depths_by_rank(leaves);
  const depths = new Float64Array(shape.memory.buffer, at, leaves).slice();
  postMessage({ ranks: depths, leaves }, [depths.buffer]);
}

// The module needs about this many bytes of memory a line of short
// commands (ADD 1 over and over); lines of many distinct values need more.
const bytesPerLine = 124;

const grouped = (n) => n.toLocaleString('en-US');

function linesOf(bytes) {
  let lines = 0;
  for (let i = bytes.indexOf(lineFeedByte); i >= 0; i = bytes.indexOf(lineFeedByte, i + 1)) lines++;
  return lines + (bytes.length > 0 && bytes[bytes.length - 1] !== lineFeedByte ? 1 : 0);
}

// What the page says of a text whose replay ran out of memory at `line`
// (0: before its first), with `memory` bytes taken.
function tooLarge(bytes, memory, line) {
  const lines = grouped(linesOf(bytes));
  const where = line > 0 ? `at line ${grouped(line)} of ${lines}` : `before the first of its ${lines} lines`;
  const most = Number((memory / bytesPerLine).toPrecision(2));
  return `the text is too large to replay in the page: memory ran out ${where}, with ` +
    `${grouped(Math.floor(memory / 2 ** 20))} MiB taken. The page replays texts of up to about ` +
    `${grouped(most)} lines of short commands, fewer with many distinct values; bstset-shape ` +
    'itself takes any.';
}

// Why the answer to `message` failed; a module it was using is dropped.
function failureOf(message, error) {
  if (!message.run && !message.printed) return String(error);
  const slot = message.slot || 0;
  const shape = shapes[slot];
  shapes[slot] = null;
  const line = shape ? shape.shape_out_of_memory() : -1;
  if (line < 0 || !message.bytes) return String(error);
  // Under a test's cap the module has grown a little past it.
  const memory = shape.memory.buffer.byteLength;
  return tooLarge(message.bytes, memoryCap > 0 ? Math.min(memory, memoryCap) : memory, line);
}

function answer(message) {
  if (message.run && message.upTo > 0) return earlyReplay(message);
  if (message.settle) return settle(message);
  if (message.run) replay(message);
  else if (message.printed) printed(message);
  else if (message.pageText) pageText(message);
  else if (message.ranks) depthsByRank(message);
  else if (message.saved) savedData(message);
  return null;
}

// The worker that replays up to the caret loses its checkpoint with the
// module that failed.
function dropCheckpoint() {
  Object.assign(checkpoint, { shape: null, bytes: null, lines: 0, offset: 0, decoder: null });
  copyShape = null;
}

// Questions are answered one at a time, in order; a move of the checkpoint
// looks between its stretches whether a newer one waits.
const queue = [];
let answering = false;
async function answerAll() {
  if (answering || !compiled) return;
  answering = true;
  while (queue.length > 0) {
    const message = queue.shift();
    try {
      await answer(message);
    } catch (error) {
      const early = message.upTo > 0 || message.settle;
      const failed = early ? earlyFailure(message, error) : failureOf(message, error);
      if (early) dropCheckpoint();
      postMessage({ id: message.id, failed });
    }
  }
  answering = false;
}

// Why a replay up to the caret failed: memory that ran out in the
// checkpoint's module or its copy, or another fault.
function earlyFailure(message, error) {
  for (const shape of [copyShape, checkpoint.shape]) {
    const line = shape ? shape.shape_out_of_memory() : -1;
    if (line >= 0) return tooLarge(message.bytes, shape.memory.buffer.byteLength, line);
  }
  return String(error);
}

onmessage = async ({ data }) => {
  if (data.wasm) {
    memoryCap = data.memoryCap || 0;
    try {
      compiled = data.wasm instanceof WebAssembly.Module ? data.wasm : await start(data.wasm);
      postMessage({ ready: true });
    } catch (error) {
      postMessage({ failed: String(error) });
    }
  } else {
    queue.push(data);
  }
  await answerAll();
};
