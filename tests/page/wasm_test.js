// The page's replay, compiled to WebAssembly, against the native programs,
// in node's WASI: for the golden files and a few hundred random and deep
// ones, its page data are the bytes that --format html embeds, its warnings
// those of --format check, and its printed lines, line by line, with the
// listing after them, what bstset writes.
//   node wasm_test.js SHAPE.WASM BSTSET-SHAPE BSTSET SOURCE-DIR WORK-DIR [RANDOM-FILES]
// (RANDOM-FILES, 300 by default: fewer where the native programs run slowly)
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');
const { WASI } = require('node:wasi');

const [wasmFile, shape, bstset, sourceDir, workDir, randomFiles = '300'] = process.argv.slice(2);
fs.mkdirSync(workDir, { recursive: true });

const parts = { pageData: 0, warnings: 1, listing: 2, printed: 3 };

function loadModule() {
  const wasi = new WASI({ version: 'preview1', args: [], env: {} });
  const module = new WebAssembly.Module(fs.readFileSync(wasmFile));
  const instance = new WebAssembly.Instance(module, wasi.getImportObject());
  wasi.initialize(instance);
  return instance.exports;
}
const replay = loadModule();

function part(which) {
  const at = replay.shape_result(which);
  return Buffer.from(replay.memory.buffer, at, replay.shape_result_size(which)).toString('latin1');
}

// Everything the module says of `bytes`.
function moduleSays(bytes) {
  const at = replay.shape_buffer(bytes.length);
  new Uint8Array(replay.memory.buffer, at, bytes.length).set(bytes);
  replay.shape_run(bytes.length);
  const said = { pageData: part(parts.pageData), warnings: part(parts.warnings), listing: part(parts.listing) };
  const printed = [];
  const lines = Number(/^bstset-run 1 /.test(said.pageData) ? lineCountOf(bytes) : 0);
  for (let n = 1; n <= lines; n++) {
    replay.shape_printed(n);
    printed.push(part(parts.printed));
  }
  said.printed = printed;
  return said;
}

// Lines as bstset counts them: the last one may lack its line feed.
function lineCountOf(bytes) {
  let lines = 0;
  for (const byte of bytes) if (byte === 0x0a) lines++;
  return lines + (bytes.length > 0 && bytes[bytes.length - 1] !== 0x0a ? 1 : 0);
}

const run = (program, args) => {
  try {
    return execFileSync(program, args, { maxBuffer: 1 << 30, encoding: 'latin1' });
  } catch (error) {
    if (error.status === undefined || error.status > 3) throw error;
    return error.stdout; // check's status 3: it warned
  }
};

function nativeSays(file) {
  const page = run(shape, ['--format', 'html', file]);
  const data = /<pre id="run-data" hidden>([^<]*)<\/pre>/.exec(page);
  assert.ok(data, `${file}: no run data in the page`);
  const prefix = `${file}:`;
  const warnings = run(shape, ['--format', 'check', file]).split('\n')
    .map((line) => (line.startsWith(prefix) ? `:${line.slice(prefix.length)}` : line)).join('\n');
  return { pageData: data[1], warnings, bstset: run(bstset, [file]) };
}

function compare(file) {
  const bytes = fs.readFileSync(file);
  const native = nativeSays(file);
  const said = moduleSays(bytes);
  assert.equal(said.pageData, native.pageData, `${file}: page data differ`);
  assert.equal(said.warnings, native.warnings, `${file}: warnings differ`);
  assert.equal(said.printed.join('') + said.listing, native.bstset, `${file}: printed lines differ`);
}

// ---- random and deep files ----------------------------------------------------

// Lines of every kind the reader knows: plain commands, numbers left for
// later lines, bare commands, signs, out of range, stuck characters, short
// lines, carriage returns, white space, odd bytes and long lines.
function randomLine(random, values) {
  const value = () => String(random(values) - (values >> 1));
  const kinds = [
    () => `ADD ${value()}`, () => `ADD ${value()}`, () => `DEL ${value()}`, () => `DEL ${value()}`,
    () => `ADD ${value()} ${value()}`, () => 'DEL', () => 'ADD', () => `ADD ${value()}\r`,
    () => `DEL +${value()}`, () => 'ADD -', () => 'DEL 99999999999', () => `FOO ${value()}`,
    () => 'A', () => '', () => `  ADD ${value()}`, () => `add ${value()}`, () => `ADD ${value()}.5`,
    () => `ADD \u00e9${value()}`, () => `ADD ${' '.repeat(random(120))}${value()}`,
    () => `DEL ${'0'.repeat(random(5000))}${value()}`, () => 'ADD \t\n',
  ];
  // Stuck characters are rare, so that most files do much before them.
  const kind = random(100) < 3 ? random(kinds.length) : random(12) % 5;
  return kinds[kind]();
}

function randomFile(seed) {
  const random = seeded(seed);
  const lines = [];
  const count = 1 + random(400);
  const values = [8, 64, 1000, 2 ** 31][random(4)];
  for (let i = 0; i < count; i++) lines.push(randomLine(random, values));
  let text = lines.join('\n');
  if (random(2)) text += '\n';
  const bytes = Buffer.from(text, 'utf8');
  // Now and then a byte that is not UTF-8.
  if (random(4) === 0 && bytes.length > 0) bytes[random(bytes.length)] = 0x80 + random(0x80);
  return bytes;
}

// A chain: ascending or descending values, some removed again.
function deepFile(seed) {
  const random = seeded(seed);
  const depth = 500 + random(3000);
  const step = random(2) ? 1 : -1;
  const lines = [];
  for (let i = 0; i < depth; i++) lines.push(`ADD ${step * i}`);
  for (let i = 0; i < depth / 4; i++) lines.push(`DEL ${step * random(depth)}`);
  return Buffer.from(lines.join('\n') + '\n');
}

// ---- the files ----------------------------------------------------------------

const listed = (dir, pattern) => fs.readdirSync(path.join(sourceDir, dir))
  .filter((name) => pattern.test(name)).map((name) => path.join(sourceDir, dir, name));
const files = [...listed('tests/golden', /\.cmd$/), ...listed('tests/shape/golden', /\.cmd$/), ...listed('examples', /\.txt$/)];
for (let seed = 1; seed <= Number(randomFiles); seed++) {
  const file = path.join(workDir, `random-${seed}.cmd`);
  fs.writeFileSync(file, randomFile(seed));
  files.push(file);
}
for (let seed = 1; seed <= 6; seed++) {
  const file = path.join(workDir, `deep-${seed}.cmd`);
  fs.writeFileSync(file, deepFile(seed));
  files.push(file);
}

let failed = 0;
for (const file of files) {
  try {
    compare(file);
  } catch (error) {
    failed++;
    console.error(error.message.split('\n').slice(0, 12).join('\n'));
  }
}
console.log(`${files.length - failed} of ${files.length} files: the module says what the native programs say`);
process.exit(failed === 0 ? 0 : 1);
