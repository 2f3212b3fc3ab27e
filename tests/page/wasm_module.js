// The page's replay module in node, for its tests and benches: an instance
// of it under node's WASI, a text put into its buffer, a part of its result
// read out, and one instance's memory copied into another's.
//   const { instanceOf, putText, resultPart, copyMemory } = require('./wasm_module.js')
'use strict';
const { WASI } = require('node:wasi');

// A new instance of `compiled` (a WebAssembly.Module), its exports.
function instanceOf(compiled) {
  const wasi = new WASI({ version: 'preview1', args: [], env: {} });
  const made = new WebAssembly.Instance(compiled, wasi.getImportObject());
  wasi.initialize(made);
  return made.exports;
}

// `bytes` into the module's buffer.
function putText(module, bytes) {
  const at = module.shape_buffer(bytes.length);
  new Uint8Array(module.memory.buffer, at, bytes.length).set(bytes);
}

// The part `which` of the module's last result, as one byte a character.
function resultPart(module, which) {
  const at = module.shape_result(which);
  return Buffer.from(module.memory.buffer, at, module.shape_result_size(which)).toString('latin1');
}

// The memory of instance `from` copied into instance `into`, grown first
// where it is smaller: a replay paused in `from` goes on in `into`.
function copyMemory(from, into) {
  const pageSize = 65536;
  const wanted = from.memory.buffer.byteLength - into.memory.buffer.byteLength;
  if (wanted > 0) into.memory.grow(Math.ceil(wanted / pageSize));
  new Uint8Array(into.memory.buffer).set(new Uint8Array(from.memory.buffer));
}

module.exports = { instanceOf, putText, resultPart, copyMemory };
