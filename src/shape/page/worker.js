// The page's worker: runs bstset-shape's replay, compiled to WebAssembly
// (src/shape/wasm.cpp), on the text the editor holds, away from the page's
// own thread, so that the page answers keys while a long file replays.
// It runs after the page data's table, base64.js and model.js (the page
// makes it of the four), and also decodes the page data it gets, and goes to
// the line the page will show: the page receives a run ready to draw.
// Messages in: { wasm, memoryCap } once, the module (compiled, or gzipped)
// and, from a test only, the bytes of memory past which the module runs
// out; { run, id, bytes, slot, line, upTo }, a text to replay (with upTo,
// only its lines up to that one); { printed, line, slot }, bstset's lines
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
const waiting = [];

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

function shapeOf(slot) {
  if (!shapes[slot]) {
    let instance = null;
    const memory = () => instance.exports.memory;
    instance = new WebAssembly.Instance(compiled, importsOf(compiled, memory));
    instance.exports._initialize();
    if (memoryCap > 0) instance.exports.shape_memory_cap(memoryCap);
    shapes[slot] = instance.exports;
  }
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

// A line of null: the page keeps the run it has, and wants only the
// warnings and printed lines. With `upTo`, only the text's first lines are
// replayed, up to that one: the run the page shows at that line while the
// whole text replays elsewhere. It has no listing, and its module has no
// printed lines to give.
function replay({ id, bytes, slot = 0, line = null, upTo = 0 }) {
  const started = performance.now();
  const shape = shapeOf(slot);
  replayed[slot] = upTo > 0 ? 0 : id;
  const at = shape.shape_buffer(bytes.length);
  new Uint8Array(shape.memory.buffer, at, bytes.length).set(bytes);
  if (upTo > 0) shape.shape_run_lines(bytes.length, upTo);
  else shape.shape_run(bytes.length);
  let pieces = null;
  if (line !== null) {
    const run = globalThis.BstsetRun.fromText(part(shape, parts.pageData));
    run.seek(line);
    run.knowFigures();
    pieces = globalThis.BstsetRun.piecesOf(run);
  }
  postMessage({
    id, slot, ran: true, early: upTo > 0, run: pieces, warnings: part(shape, parts.warnings),
    listing: upTo > 0 ? null : part(shape, parts.listing), took: performance.now() - started,
  }, pieces ? buffersOf(pieces) : []);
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
  postMessage({ id, slot, saved: shapes[slot] ? part(shapes[slot], parts.pageData) : null });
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
  for (let i = 0; i < bytes.length; i++) if (bytes[i] === 0x0a) lines++;
  return lines + (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a ? 1 : 0);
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
  try {
    if (message.run) replay(message);
    else if (message.printed) printed(message);
    else if (message.pageText) pageText(message);
    else if (message.ranks) depthsByRank(message);
    else if (message.saved) savedData(message);
  } catch (error) {
    postMessage({ id: message.id, failed: failureOf(message, error) });
  }
}

onmessage = async ({ data }) => {
  if (data.wasm) {
    memoryCap = data.memoryCap || 0;
    try {
      compiled = data.wasm instanceof WebAssembly.Module ? data.wasm : await start(data.wasm);
      postMessage({ ready: true });
      for (const message of waiting.splice(0)) answer(message);
    } catch (error) {
      postMessage({ failed: String(error) });
    }
  } else if (compiled) {
    answer(data);
  } else {
    waiting.push(data);
  }
};
