// What a checkpoint of the page's replay costs, on W1 (bench/w1.sh): the
// module's replay paused after line C (its printed lines not kept, its page
// data taken at the pause, or every 100,000 lines), the size of its memory,
// the time to copy that memory into a warm instance (one that replayed the
// text before), and the time for the copy to go on for one line and finish,
// beside a replay of the same C + 1 lines from line 0.
//   node bench/session_bench.js SHAPE.WASM [W1-FILE] [C...]
// (without W1-FILE, bench/w1.sh writes it; C: 500000 and 999000)
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { instanceOf, putText: put, copyMemory } = require(path.join(__dirname, '../tests/page/wasm_module.js'));

const [wasmFile, w1File, ...pauses] = process.argv.slice(2);
const REPEATS = Number(process.env.SESSION_BENCH_REPEATS) || 5;
const TAKE_EVERY = 100000;
const compiled = new WebAssembly.Module(fs.readFileSync(wasmFile));
const text = w1File
  ? fs.readFileSync(w1File)
  : execFileSync('sh', [path.join(__dirname, 'w1.sh')], { maxBuffer: 1 << 30 });

const instance = () => instanceOf(compiled);

// Where the line after the first `lines` lines starts.
function offsetAfter(bytes, lines) {
  let at = 0;
  for (let line = 0; line < lines; line++) at = bytes.indexOf(0x0a, at) + 1;
  return at;
}

function timed(work) {
  const start = process.hrtime.bigint();
  work();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);

// An instance paused after `lines` lines, its page data taken at the end,
// or after every `takeEvery` lines too.
function pausedAt(lines, takeEvery = lines) {
  const paused = instance();
  paused.shape_session_start(0);
  put(paused, text);
  for (let done = 0; done < lines;) {
    done = paused.shape_session_run(text.length, offsetAfter(text, done), Math.min(done + takeEvery, lines));
    paused.shape_session_take_data();
  }
  return paused;
}

function measure(lines) {
  const paused = pausedAt(lines);
  const bytes = paused.memory.buffer.byteLength;
  const takingBytes = pausedAt(lines, TAKE_EVERY).memory.buffer.byteLength;
  const from = offsetAfter(text, lines);
  // Warm: instances that have replayed the same text once already.
  const warm = [];
  for (let i = 0; i < REPEATS; i++) {
    const module = instance();
    put(module, text);
    module.shape_run_lines(text.length, lines + 1);
    warm.push(module);
  }
  const copies = [];
  const goesOn = [];
  const fresh = [];
  for (const module of warm) {
    copies.push(timed(() => copyMemory(paused, module)));
    goesOn.push(timed(() => {
      module.shape_session_run(text.length, from, lines + 1);
      module.shape_session_finish(0);
    }));
    fresh.push(timed(() => module.shape_run_lines(text.length, lines + 1)));
  }
  const ms = (values) => `${median(values).toFixed(1)} ms`;
  console.log(`paused at line ${lines}: memory ${bytes} bytes (${mib(bytes)} MiB; ` +
    `${mib(takingBytes)} MiB with the data taken every ${TAKE_EVERY} lines); ` +
    `copy ${ms(copies)}; one line more and finish ${ms(goesOn)}; ` +
    `replay of ${lines + 1} lines from line 0 ${ms(fresh)} ` +
    `(${(median(fresh) / (median(copies) + median(goesOn))).toFixed(0)}x the copy and the line)`);
}

for (const lines of pauses.length > 0 ? pauses.map(Number) : [500000, 999000]) measure(lines);
