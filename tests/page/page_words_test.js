// The words of the page of bstset-shape --format html, in headless
// Chromium: at every line of a few files, the sentence, the list's row for
// the line and the depth figure say what the line's event
// (--format events) says it did: the values, depths and counts of its
// change, from the right members, and nothing that it did not do.
//   node page_words_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
// Exits 77 (skipped) when no browser or no puppeteer-core is there, unless
// CI is set.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { openPage, drawnLine, runCases } = require('./browser_or_skip.js').browserOrSkip();
fs.mkdirSync(workDir, { recursive: true });

const run = (args) => execFileSync(shape, args, { maxBuffer: 1 << 30 });
const eventsOf = (file) => run(['--format', 'events', file]).toString('utf8')
  .split('\n').filter((line) => line).map((line) => JSON.parse(line));

// A run with every kind of change: counts raised and lowered, lifts of a
// leaf and of an inner node from several depths, keys rewritten, removals
// of values not held, and repeats.
function randomRun() {
  const next = seeded(20);
  const lines = [];
  for (let i = 0; i < 200; i++) lines.push(`${next(10) < 6 ? 'ADD' : 'DEL'} ${next(i < 100 ? 60 : 30)}`);
  const file = path.join(workDir, 'words_random.cmd');
  fs.writeFileSync(file, `${lines.join('\n')}\n`);
  return file;
}

// What must and must not stand in the sentence of line n.
function sentenceWords(n, event) {
  const must = [`Line ${n}: `];
  const mustNot = [];
  const c = event.change;
  if (event.fate === 'short') {
    must.push('skipped');
  } else if (event.fate === 'rejected') {
    must.push('as it was');
    mustNot.push('raised', 'lowered', 'removed', 'split', 'rose');
  } else if (!c) {
    must.push(`${event.command} ${event.operand}`, 'nothing changed');
    must.push(event.reached === undefined ? 'found the set empty' : `reached leaf ${event.reached}`);
  } else {
    must.push(`${event.command} ${event.operand}`);
    if (c.type === 'root') {
      must.push(`made leaf ${c.value} its root`);
    } else if (c.type === 'split') {
      must.push(`reached leaf ${c.leaf} at depth ${c.depth}`, `inner ${c.key} over leaves ${c.left} and ${c.right}`);
    } else if (c.type === 'count') {
      const [said, unsaid] = c.to > c.from ? ['raised', 'lowered'] : ['lowered', 'raised'];
      must.push(`leaf ${c.value} at depth ${c.depth}`, `${said} its count from ${c.from} to ${c.to}`);
      mustNot.push(unsaid);
    } else if (c.type === 'unroot') {
      must.push(`removed the only leaf, ${c.value}`);
    } else {
      must.push(`removed leaf ${c.value} at depth ${c.depth}`, `inner ${c.parent}`,
        c.sibling.kind === 'leaf'
          ? `leaf ${c.sibling.value} rose to depth ${c.depth - 1}`
          : `the subtree under inner ${c.sibling.value} rose one level`);
      if (c.rewritten) {
        must.push(`key at depth ${c.rewritten.depth} changed from ${c.rewritten.from} to ${c.rewritten.to}`);
      } else {
        mustNot.push('changed from');
      }
    }
  }
  if (event.from_lines) must.push(`joined from lines ${listed(event.from_lines)}`);
  else if (event.from_line) must.push(`line ${event.from_line}`);
  if (event.stuck !== undefined) must.push('stuck');
  return { must, mustNot };
}

// "1 and 2", "1, 2 and 3".
const listed = (lines) => `${lines.slice(0, -1).join(', ')} and ${lines[lines.length - 1]}`;

// What the list's row of the line says it did: how it starts, and what
// else it must hold.
function rowWords(event) {
  const also = [];
  if (event.from_lines) also.push(`operand joined from lines ${listed(event.from_lines)}`);
  else if (event.from_line) also.push(`operand from line ${event.from_line}`);
  if (event.fate === 'short') return { starts: 'short line, skipped', also };
  if (event.fate === 'rejected') {
    also.push(event.reason === 'not a number' ? 'stuck' : event.reason);
    return { starts: 'rejected', also };
  }
  if (event.depth > 0) {
    return { starts: `depth ${event.depth}${event.count >= 2 ? ` ×${event.count}` : ''}`, also };
  }
  const gone = event.change && (event.change.type === 'lift' || event.change.type === 'unroot');
  return { starts: gone ? 'removed' : 'not held', also };
}

const depthWords = (depth) => (depth > 0 ? String(depth) : 'not held');

function shownNow(page) {
  return page.evaluate(() => {
    const row = document.querySelector('#lines-window .line.current');
    const figures = Object.fromEntries([...document.querySelectorAll('#figures div')]
      .map((entry) => [entry.querySelector('dt').textContent, entry.querySelector('dd').textContent]));
    return {
      sentence: document.getElementById('sentence').textContent,
      row: row && [...row.children].map((cell) => cell.textContent),
      depths: figures['depth before → after'],
    };
  });
}

function checkLine(n, event, shown) {
  const where = `line ${n} (${JSON.stringify(event)})`;
  const { must, mustNot } = sentenceWords(n, event);
  assert.ok(shown.sentence.startsWith(must[0]), `${where}: sentence "${shown.sentence}"`);
  for (const words of must) assert.ok(shown.sentence.includes(words), `${where}: "${shown.sentence}" lacks "${words}"`);
  for (const words of mustNot) assert.ok(!shown.sentence.includes(words), `${where}: "${shown.sentence}" says "${words}"`);

  assert.ok(shown.row, `${where}: no current row in the list`);
  const [number, text, fate] = shown.row;
  assert.equal(number, String(n), `${where}: row number`);
  // Text without control characters stands as it is (the page shows those
  // as their pictures).
  // eslint-disable-next-line no-control-regex -- control characters are what it looks for
  if (!/[\x00-\x1f]/.test(event.text)) {
    assert.equal(text, event.text + (event.cut ? '…' : ''), `${where}: row text`);
  }
  const { starts, also } = rowWords(event);
  assert.ok(fate.startsWith(starts), `${where}: row says "${fate}", not "${starts}…"`);
  for (const words of also) assert.ok(fate.includes(words), `${where}: row "${fate}" lacks "${words}"`);

  const depths = event.fate === 'applied' ? `${depthWords(event.depth_before)} → ${depthWords(event.depth)}` : '—';
  assert.equal(shown.depths, depths, `${where}: depth before → after`);
}

async function checkFile(browser, file) {
  const events = eventsOf(file);
  const page = path.join(workDir, `words_${path.basename(file)}.html`);
  fs.writeFileSync(page, run(['--format', 'html', file]));
  const opened = await openPage(browser, page, { hash: '#line=0' });
  await drawnLine(opened.page, 0);
  for (let n = 1; n <= events.length; n++) {
    await opened.page.keyboard.press('ArrowRight');
    await drawnLine(opened.page, n);
    checkLine(n, events[n - 1], await shownNow(opened.page));
  }
  assert.deepEqual(opened.seen.errors, []);
  await opened.page.close();
}

const files = ['examples/tour.txt', 'tests/golden/removals.cmd', 'tests/golden/rewrite_deep_key.cmd',
  'tests/golden/counts.cmd', 'tests/shape/golden/stuck.cmd', 'tests/shape/golden/rejections.cmd',
  'tests/shape/golden/carried_other_command.cmd', 'tests/shape/golden/joined.cmd'].map((name) => path.join(sourceDir, name));
runCases([...files, randomRun()].map((file) => ({
  name: `the words of every line of ${path.basename(file)}`,
  body: (browser) => checkFile(browser, file),
})));
