#!/usr/bin/env node
// The page's worker in node, as the page makes it (the page data's table,
// base64.js, model.js and worker.js in one script), with the module's memory
// capped: a text too large for the memory fails with the page's words for
// it, a text the words say fits replays, and the next text after a failure
// replays right in a fresh module.
// Usage: worker_test.js SHAPE.WASM BSTSET SOURCE-DIR GENERATED-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const [wasmFile, bstset, sourceDir, generatedDir] = process.argv.slice(2);
const cap = 32 << 20;
// worker.js's figure of the memory a line of short commands needs.
const bytesPerLine = 124;

const heard = [];
globalThis.postMessage = (message) => heard.push(message);
const sources = [path.join(generatedDir, 'page_data_table.js')]
  .concat(['base64.js', 'model.js', 'worker.js'].map((name) => path.join(sourceDir, 'src/shape/page', name)));
vm.runInThisContext(sources.map((file) => fs.readFileSync(file, 'utf8')).join('\n'));

// The worker's answer to one message.
// A long text's replay tells how far it got first: each time further, never
// past the text's lines.
async function answer(data) {
  heard.length = 0;
  await globalThis.onmessage({ data });
  const progress = heard.filter((message) => message.progress !== undefined);
  progress.forEach((told, i) => {
    assert.ok(told.id === data.id && told.progress > (i > 0 ? progress[i - 1].progress : 0) &&
      told.progress < told.lines, JSON.stringify(told));
  });
  const answers = heard.filter((message) => message.progress === undefined);
  assert.equal(answers.length, 1, `one answer to ${Object.keys(data)}`);
  return answers[0];
}

const lines = (count, line) => Buffer.from(`${line}\n`.repeat(count));

async function main() {
  const gzipped = zlib.gzipSync(fs.readFileSync(wasmFile));
  assert.deepEqual(await answer({ wasm: gzipped, memoryCap: cap }), { ready: true });

  const tooMany = Math.ceil((2 * cap) / bytesPerLine);
  const failed = await answer({ run: true, id: 1, bytes: lines(tooMany, 'ADD 1'), line: null });
  assert.equal(failed.id, 1);
  assert.match(failed.failed, new RegExp(`^the text is too large to replay in the page: memory ran out ` +
    `(at line [\\d,]+ of|before the first of its) ${tooMany.toLocaleString('en-US')}`), failed.failed);
  const most = Number(/up to about ([\d,]+) lines/.exec(failed.failed)[1].replace(/,/g, ''));
  assert.ok(most > 0.8 * cap / bytesPerLine && most < tooMany, failed.failed);

  // Nine tenths of what the page promises replays under the same cap.
  const fits = await answer({ run: true, id: 2, bytes: lines(Math.floor(0.9 * most), 'ADD 1'), line: null });
  assert.equal(fits.ran, true, fits.failed);

  // After a failure, a small text replays in a fresh module, as bstset does.
  await answer({ run: true, id: 3, bytes: lines(tooMany, 'DEL 2'), line: null });
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'worker-')), 'small.cmd');
  fs.writeFileSync(file, 'ADD 5\nADD 3\nDEL 5\nADD 9\n');
  const small = await answer({ run: true, id: 4, bytes: fs.readFileSync(file), line: 4 });
  assert.equal(small.ran, true, small.failed);
  let printed = '';
  for (let n = 1; n <= 4; n++) printed += (await answer({ printed: true, line: n })).printed;
  assert.equal(printed + small.listing, execFileSync(bstset, [file], { encoding: 'latin1' }));
  assert.equal(globalThis.BstsetRun.fromPieces(small.run).line(4).text, 'ADD 9');
  fs.rmSync(path.dirname(file), { recursive: true });
  console.log(`a text of ${tooMany} lines too large for ${cap >> 20} MiB; the page's words hold; the next text replays`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
