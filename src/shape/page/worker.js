// The page's worker: runs bstset-shape's replay, compiled to WebAssembly
// (src/shape/wasm.cpp), on the text the editor holds, away from the page's
// own thread, so that the page answers keys while a long file replays.
// Messages in: { wasm } once, the module gzipped; { run, id, bytes, slot },
// a text to replay; { printed, line, slot }, bstset's lines for one line of
// the last text. Each answer carries the id of the text it is about. Each
// slot (0 for the page's run, 1 for the one compared with it) has a module
// of its own, which keeps its last replay.
'use strict';

let compiled = null;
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

function replay({ id, bytes, slot = 0 }) {
  const started = performance.now();
  const shape = shapeOf(slot);
  replayed[slot] = id;
  const at = shape.shape_buffer(bytes.length);
  new Uint8Array(shape.memory.buffer, at, bytes.length).set(bytes);
  shape.shape_run(bytes.length);
  postMessage({
    id, slot, ran: true, pageData: part(shape, parts.pageData), warnings: part(shape, parts.warnings),
    listing: part(shape, parts.listing), took: performance.now() - started,
  });
}

function printed({ line, slot = 0 }) {
  const shape = shapeOf(slot);
  shape.shape_printed(line);
  postMessage({ id: replayed[slot], slot, printed: part(shape, parts.printed), line });
}

function answer(message) {
  try {
    if (message.run) replay(message);
    else if (message.printed) printed(message);
  } catch (error) {
    postMessage({ id: message.id, failed: String(error) });
  }
}

onmessage = async ({ data }) => {
  if (data.wasm) {
    try {
      compiled = await start(data.wasm);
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
