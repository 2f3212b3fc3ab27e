#!/usr/bin/env node
// Times the tree at an edited line of W1 (bench/w1.sh, 1,000,000 random
// commands) as the page's worker gets it, two ways: the whole page data
// decoded and seeked to line L, against a Decoder fed lines 1..L-1 once and
// run with the records of lines L and L+1 (what a replay resumed before L
// and stopped after the caret gives), seeked to L; both then find every
// node's figures. For L = 500,000 and 999,999.
// Usage: node bench/decoder_bench.js BSTSET-SHAPE BUILD-DIR WORK-DIR [MODE L]
//   WORK-DIR keeps W1 and its page data between calls. Without MODE, prints
//   the median of 15 runs of each way at each L. With MODE (whole, decoder
//   or setup), does the setup both share (reading the data, feeding the
//   decoder) and then that way 10 times at line L (setup: none): a process
//   to time.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, buildDir, workDir, mode, modeLine] = process.argv.slice(2);
globalThis.pageDataTable = require(path.resolve(buildDir, 'generated/page_data_table.js'));
const BstsetRun = require(path.join(__dirname, '..', 'src/shape/page/model.js'));
const LINES = [500000, 999999];

// The page data of the first `lines` lines of W1, as --format html embeds it.
function pageData(w1, lines) {
  const file = path.join(workDir, `w1-${lines}.txt`);
  fs.writeFileSync(file, w1.slice(0, lines).join(''));
  const html = execFileSync(shape, ['--format', 'html', file], { encoding: 'utf8', maxBuffer: 1 << 30 });
  fs.unlinkSync(file);
  return /<pre id="run-data" hidden>([^<]*)<\/pre>/.exec(html)[1];
}

// W1's page data, and where the records of lines 1..L-1 end and those of
// L and L+1, for each L: the data of W1's first lines is a prefix of it.
function prepared() {
  const saved = path.join(workDir, 'w1-data.json');
  if (fs.existsSync(saved)) return JSON.parse(fs.readFileSync(saved, 'utf8'));
  fs.mkdirSync(workDir, { recursive: true });
  const w1 = execFileSync(path.join(__dirname, 'w1.sh'), { encoding: 'utf8', maxBuffer: 1 << 30 })
    .split(/(?<=\n)/);
  const data = pageData(w1, w1.length);
  const cuts = {};
  for (const line of LINES) {
    const [fed, through] = [line - 1, Math.min(line + 1, w1.length)].map((n) => pageData(w1, n));
    if (!data.startsWith(fed) || !data.startsWith(through)) throw new Error(`W1's first lines are not a prefix at ${line}`);
    cuts[line] = [fed.length, through.length];
  }
  fs.writeFileSync(saved, JSON.stringify({ data, cuts }));
  return { data, cuts };
}

const { data, cuts } = prepared();
// Each way at line L, after a setup both share: the lines before L fed
// once to a decoder, as a checkpoint would have them.
function setUp(line) {
  const decoder = new BstsetRun.Decoder().feed(data.slice(0, cuts[line][0]));
  const rest = data.slice(cuts[line][0], cuts[line][1]);
  return {
    // The page data the module gives, decoded whole.
    whole() {
      const run = BstsetRun.fromText(data);
      run.seek(line);
      run.knowFigures();
      return run;
    },
    // Each edit runs the lines fed with its own rest.
    decoder() {
      const run = decoder.runWith(rest, line);
      run.knowFigures();
      return run;
    },
    setup() {},
  };
}

function millisecondsOf(action) {
  const start = process.hrtime.bigint();
  action();
  return Number(process.hrtime.bigint() - start) / 1e6;
}

if (mode) {
  const way = setUp(Number(modeLine))[mode];
  for (let i = 0; i < 10; i++) way();
} else {
  for (const line of LINES) {
    const ways = setUp(line);
    const shown = ['whole', 'decoder'].map((name) => {
      const times = Array.from({ length: 15 }, () => millisecondsOf(ways[name])).sort((a, b) => a - b);
      return `${name} ${times[7].toFixed(1)} ms`;
    });
    console.log(`line ${line}: ${shown.join(', ')} (medians of 15)`);
  }
}
