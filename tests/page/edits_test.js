// The editor's edits against a replay from nothing, in headless Chromium: a
// random command file goes into the editor, and each random edit (a line
// inserted, lines deleted, a line changed, lines pasted, a few keys typed)
// is made as a user makes it, in the editor. Once the page has replayed and
// drawn it, the run it shows is compared, line by line, with the run of a
// fresh worker that replays the whole edited text: every line's event
// (status, operand, depths, count, change), the leaves after it, the tree
// at the line shown, check's warnings and the listing. The text is made in
// node and handed to the page; nothing big is written to disk.
//   node edits_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
// EDITS_TEST_LINES sets the file's length (default 25,000, past the
// editor's window of 20,000 lines; 100,000 for the full size),
// EDITS_TEST_EDITS the number of edits (default 16) and EDITS_TEST_SEED
// the seed, which a failure names.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, , workDir] = process.argv.slice(2);
const { openPage, runCases } = require('./browser_or_skip.js').browserOrSkip();

const LINES = Number(process.env.EDITS_TEST_LINES) || 25000;
const EDITS = Number(process.env.EDITS_TEST_EDITS) || 16;
const SEED = Number(process.env.EDITS_TEST_SEED) || 28;

fs.mkdirSync(workDir, { recursive: true });
const cases = [];
const test = (name, body) => cases.push({ name, body });

// A line of a command file: mostly ADD and DEL of values that repeat, so
// that counts grow and removals find their leaves; now and then a line
// whose operand comes from a later line, a line of two numbers, a line
// that is not a command, a short one, and one that is not a number.
function randomLine(random) {
  const value = random(2000) - 300;
  const pick = random(100);
  if (pick < 60) return `ADD ${value}`;
  if (pick < 88) return `DEL ${value}`;
  const odd = ['ADD', `ADD ${value} ${random(50)}`, 'DEL', 'MUL 3', 'AD', '', 'ADD x', `DEL  ${value}  `, 'ADD -'];
  return odd[random(odd.length)];
}

const randomLines = (random, count) => Array.from({ length: count }, () => randomLine(random));

// An edit: what it does, at which line (from 1) of a text of `lines` lines.
function randomEdit(random, lines) {
  const kinds = ['insert', 'insert', 'delete', 'change', 'change', 'paste', 'type'];
  const kind = kinds[random(kinds.length)];
  const line = 1 + random(lines);
  switch (kind) {
    case 'delete': return { kind, line, count: 1 + random(3) };
    case 'paste': return { kind, line, text: `${randomLines(random, 2 + random(30)).join('\n')}\n` };
    case 'type': return { kind, line, text: `ADD ${random(2000) - 300}`, delay: [0, 60, 200][random(3)] };
    default: return { kind, line, text: randomLine(random) };
  }
}

// Brings line `line` into the editor's window (moved as the page steps
// there while the editor is not focused), puts the caret or selection
// there, and makes the edit as the editor's own input does.
async function makeEdit(page, edit) {
  await page.evaluate((line) => {
    document.activeElement.blur();
    globalThis.bstsetPage.go(line);
  }, edit.line);
  await page.waitForFunction((line) => {
    const { editor } = globalThis.bstsetPage;
    const rows = document.querySelector('#editor').value.split('\n').length;
    return !editor.windowed || (editor.firstLine <= line && line < editor.firstLine + rows - 1);
  }, { timeout: 30000 }, edit.line);
  await page.evaluate(({ kind, line, count = 0, text = '' }) => {
    const box = document.querySelector('#editor');
    const row = line - globalThis.bstsetPage.editor.firstLine;
    const rowStart = (r) => {
      let at = 0;
      for (let i = 0; i < r && at !== -1; i++) at = box.value.indexOf('\n', at) + 1 || -1;
      return at === -1 ? box.value.length : at;
    };
    const start = rowStart(row);
    const lineEnd = box.value.indexOf('\n', start) === -1 ? box.value.length : box.value.indexOf('\n', start);
    // The selection first: focused, the editor scrolls to where its caret
    // was, and its window follows.
    const [from, to] = kind === 'delete' ? [start, rowStart(row + count)]
      : kind === 'change' ? [start, lineEnd] : kind === 'type' ? [lineEnd, lineEnd] : [start, start];
    box.setSelectionRange(from, to);
    box.focus();
    if (kind === 'delete') document.execCommand('delete', false);
    else if (kind === 'change' || kind === 'paste') document.execCommand('insertText', false, text);
    else if (kind === 'insert') document.execCommand('insertText', false, `${text}\n`);
  }, edit);
  if (edit.kind === 'type') await page.keyboard.type(`\n${edit.text}`, { delay: edit.delay });
}

// Waits until every edit is replayed and the tree at the caret's line is
// drawn.
async function settled(page) {
  await page.waitForFunction(() => {
    const shown = globalThis.bstsetPage;
    return shown.editor.idle && shown.drawnAll &&
      document.querySelector(`#drawing svg[data-line="${shown.position}"]`) !== null;
  }, { timeout: 60000 });
}

// The first difference between the run the page shows and a fresh replay
// of the editor's whole text, or null; with `early`, between the run up to
// the caret's line that the page showed first and the fresh run's first
// lines.
function differenceFromFresh(page, early) {
  return page.evaluate(async (upToCaret) => {
    const shown = globalThis.bstsetPage;
    const ours = upToCaret ? shown.editor.early.run : shown.run;
    const fresh = await shown.editor.afresh(shown.editor.bytes(), shown.position);
    const theirs = fresh.run;
    if (upToCaret && ours.lineCount !== Math.min(theirs.lineCount, shown.position)) {
      return `the early run has ${ours.lineCount} lines, not up to line ${shown.position}`;
    }
    if (!upToCaret && ours.lineCount !== theirs.lineCount) return `lines: ${ours.lineCount} against ${theirs.lineCount}`;
    for (let n = 1; n <= ours.lineCount; n++) {
      const [a, b] = [JSON.stringify(ours.line(n)), JSON.stringify(theirs.line(n))];
      if (a !== b) return `line ${n}: ${a} against ${b}`;
      if (ours.leavesAfter[n] !== theirs.leavesAfter[n] || ours.depthAfter[n] !== theirs.depthAfter[n]) {
        return `line ${n}: leaves ${ours.leavesAfter[n]}, depth ${ours.depthAfter[n]} against ` +
          `${theirs.leavesAfter[n]}, ${theirs.depthAfter[n]}`;
      }
    }
    if (ours.position !== theirs.position) return `at line ${ours.position} against ${theirs.position}`;
    // The trees at the line shown, in pre-order.
    const walk = (run) => {
      const nodes = [];
      const stack = run.root ? [[run.root, 1]] : [];
      while (stack.length > 0) {
        const [node, depth] = stack.pop();
        nodes.push(`${depth} ${node.kind} ${node.value} ${node.count}`);
        if (node.kind === 'inner') stack.push([node.right, depth + 1], [node.left, depth + 1]);
      }
      return nodes.join('\n');
    };
    if (walk(ours) !== walk(theirs)) return `the tree at line ${ours.position}`;
    if (upToCaret) return null;
    const said = shown.editor.said;
    if (said.warnings !== fresh.warnings) return 'the warnings';
    if (said.listing !== fresh.listing) return 'the listing';
    return null;
  }, early);
}

// The line the caret stands on after an edit, from 1.
function caretAfter({ kind, line, text = '' }) {
  if (kind === 'insert' || kind === 'type') return line + 1;
  if (kind === 'paste') return line + text.split('\n').length - 1;
  return line;
}

// The line the caret stands on, from 1.
const caretLine = (page) => page.evaluate(() => {
  const box = document.querySelector('#editor');
  const rows = box.value.slice(0, box.selectionStart).split('\n').length;
  return globalThis.bstsetPage.editor.firstLine + rows - 1;
});

test(`random edits of ${LINES.toLocaleString('en-US')} random lines match a replay from nothing (seed ${SEED})`,
  async (browser) => {
    const random = seeded(SEED);
    const blank = path.join(workDir, 'edits-blank.html');
    fs.writeFileSync(blank, execFileSync(shape, ['--format', 'html', '/dev/null']));
    const { page, seen } = await openPage(browser, blank);
    await page.evaluate((text) => globalThis.bstsetPage.editor.setText(new TextEncoder().encode(text), 1),
      `${randomLines(random, LINES).join('\n')}\n`);
    await settled(page);
    let lines = LINES;
    const earlyShown = () => page.evaluate(() => globalThis.bstsetPage.editor.early.shown);
    let early = await earlyShown();
    let earlyChecked = 0;
    for (let i = 0; i < EDITS; i++) {
      const edit = randomEdit(random, lines);
      await makeEdit(page, edit);
      await settled(page);
      const told = `edit ${i + 1} (seed ${SEED}): ${JSON.stringify(edit)}`;
      assert.equal(await differenceFromFresh(page, false), null, told);
      // The run up to the caret, shown before the whole run came, when one
      // was shown for the last text: a burst of keys leaves earlier ones.
      if (await earlyShown() > early && edit.kind !== 'type') {
        assert.equal(await differenceFromFresh(page, true), null, `${told}, the run up to the caret`);
        earlyChecked++;
      }
      early = await earlyShown();
      const shownLine = await page.evaluate(() => globalThis.bstsetPage.position);
      assert.equal(shownLine, await caretLine(page), `${told}: the page shows the caret's line`);
      assert.equal(shownLine, caretAfter(edit), `${told}: the caret's line`);
      lines = await page.evaluate(() => globalThis.bstsetPage.lastLine);
    }
    assert.ok(earlyChecked > EDITS / 4, `only ${earlyChecked} runs up to the caret shown`);
    assert.deepEqual(seen.errors, []);
    await page.close();
  });

// The run up to the caret goes on from a checkpoint: where the caret rests,
// the next edit there replays from the line before; an edit further on
// moves the checkpoint there first; and a change before the checkpoint,
// with the caret left after it, replays from line 0 again.
test('runs up to the caret go on from the checkpoint the caret left, and start again once a line before it changed',
  async (browser) => {
    const random = seeded(SEED + 1);
    const blank = path.join(workDir, 'edits-blank.html');
    const { page, seen } = await openPage(browser, blank);
    await page.evaluate((text) => globalThis.bstsetPage.editor.setText(new TextEncoder().encode(text), 1),
      `${randomLines(random, LINES).join('\n')}\n`);
    await settled(page);
    const rest = Math.round(LINES * 0.6);
    const earlyRun = async (told) => {
      assert.equal(await differenceFromFresh(page, false), null, told);
      assert.equal(await differenceFromFresh(page, true), null, `${told}, the run up to the caret`);
      return page.evaluate(() => globalThis.bstsetPage.editor.early.from);
    };
    // The caret rests on a line, then that line changes.
    await makeEdit(page, { kind: 'type', line: rest, text: '' });
    await page.evaluate(() => {
      const box = document.querySelector('#editor');
      box.setSelectionRange(box.selectionStart - 1, box.selectionStart);
      document.execCommand('delete', false);
    });
    await settled(page);
    await page.evaluate(() => document.querySelector('#editor').dispatchEvent(new Event('keyup')));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await makeEdit(page, { kind: 'change', line: rest, text: 'ADD 77' });
    await settled(page);
    assert.equal(await earlyRun('a change where the caret rested'), rest - 1);
    // A change further on: the checkpoint moves there first.
    await makeEdit(page, { kind: 'change', line: rest + 1500, text: 'DEL 77' });
    await settled(page);
    assert.equal(await earlyRun('a change further on'), rest + 1499);
    // A line before the checkpoint changes, and the caret goes back after it
    // before the text replays.
    await page.evaluate((line) => {
      const box = document.querySelector('#editor');
      const rowStart = (r) => {
        let at = 0;
        for (let i = 0; i < r; i++) at = box.value.indexOf('\n', at) + 1;
        return at;
      };
      const first = globalThis.bstsetPage.editor.firstLine;
      const changed = rowStart(line - 200 - first);
      box.setSelectionRange(changed, box.value.indexOf('\n', changed));
      document.execCommand('insertText', false, 'ADD 1');
      const caret = rowStart(line - first);
      box.setSelectionRange(caret, caret);
    }, rest + 1500);
    await settled(page);
    await earlyRun('a change before the checkpoint, the caret after it');
    assert.deepEqual(seen.errors, []);
    await page.close();
  });

runCases(cases);
