#!/usr/bin/env node
// Times the page's model on page data files: decoding, the jump from line 0
// to the last line, the way back (undoing every line, and starting over),
// half the run undone, and single steps at the end.
// Usage: node bench/model_seek.js BUILD-DIR DATA-FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const [buildDir, ...dataFiles] = process.argv.slice(2);
globalThis.pageDataTable = require(path.resolve(buildDir, 'generated/page_data_table.js'));
const BstsetRun = require(path.join(__dirname, '..', 'src/shape/page/model.js'));

function timed(action) {
  const start = process.hrtime.bigint();
  action();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

for (const file of dataFiles) {
  const text = fs.readFileSync(file, 'utf8');
  let run;
  const figures = { decode: timed(() => { run = BstsetRun.fromText(text); }) };
  const last = run.lineCount;
  figures['seek(last) from 0'] = timed(() => run.seek(last));
  figures['undo every line'] = timed(() => {
    while (run.position > 0) run.backward(run.position);
  });
  run.seek(last);
  figures['seek(0) from last'] = timed(() => run.seek(0));
  run.seek(last);
  figures['seek(last/2) from last'] = timed(() => run.seek(last >> 1));
  run.seek(last);
  figures['1000 steps back'] = timed(() => {
    for (let i = 1; i <= 1000 && i <= last; i++) run.seek(last - i);
  });
  const shown = Object.entries(figures).map(([name, ms]) => `${name} ${ms.toFixed(0)} ms`);
  const bytes = Buffer.byteLength(text);
  console.log(`${path.basename(file)}: ${last} lines, ${(bytes / Math.max(last, 1)).toFixed(2)}` +
    ` bytes/line\n  ${shown.join(', ')}`);
}
