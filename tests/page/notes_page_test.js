// The notes on the lines, in headless Chromium: the same notes show on the
// same lines whether they come from a notes file, from the address or from
// the page's own editing; PageDown in the presenter view goes from note to
// note.
//   node notes_page_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { openPage, drawnLine, runCases } = require('./browser_or_skip.js').browserOrSkip();
const Notes = require(path.resolve(sourceDir, 'src/shape/page/notes.js'));
const Address = require(path.resolve(sourceDir, 'src/shape/page/address.js'));

fs.mkdirSync(workDir, { recursive: true });
const tour = path.join(sourceDir, 'examples/tour.txt');
const tourLines = 11;
// Markup and a script's end in a note are text, never the page's.
const notes = new Map([[3, 'the root splits: 30 keys the inner node'], [7, 'DEL 20 & <b>not bold</b> rewrites a key'],
  [10, '</script><script>window.injected = 1</script> stays text, été']]);
const notesFile = path.join(workDir, 'tour.notes');
fs.writeFileSync(notesFile, Notes.write(notes));

// A page of `files`, with the notes file when `withNotes`.
function pageOf(name, files, withNotes) {
  const page = path.join(workDir, `${name}.html`);
  const options = withNotes ? ['--notes', notesFile] : [];
  fs.writeFileSync(page, execFileSync(shape, ['--format', 'html', ...options, ...files], { maxBuffer: 1 << 30 }));
  return page;
}

const go = async (page, n) => {
  await page.evaluate((line) => globalThis.bstsetPage.go(line), n);
  await drawnLine(page, n);
};

// The note each line shows, by line, stepping through them all.
async function notesShown(page) {
  const shown = new Map();
  for (let n = 0; n <= tourLines; n++) {
    await go(page, n);
    const note = await page.$eval('[data-role="note"]', (box) => ({ hidden: box.hidden, text: box.textContent,
      markup: box.children.length }));
    assert.equal(note.markup, 0, `line ${n}: the note is text`);
    if (!note.hidden) shown.set(n, note.text);
  }
  return shown;
}

async function notedRows(page) {
  return page.$$eval('#lines-window .line.noted', (rows) => rows.map((row) => Number(row.dataset.line)));
}

const cases = [];
const test = (name, body) => cases.push({ name, body });

test('the same notes show on the same lines from the file, the address and the editing', async (browser) => {
  const fromFile = await openPage(browser, pageOf('noted', [tour], true));
  const plain = pageOf('plain', [tour], false);
  const hash = Address.write({ line: 2, notes, rest: [] });
  const fromAddress = await openPage(browser, plain, { hash });
  const edited = await openPage(browser, plain);
  await edited.page.click('#edit-toggle');
  for (const [n, text] of notes) {
    await go(edited.page, n);
    await edited.page.type('[data-role="note-edit"]', text);
    await edited.page.keyboard.press('Enter');
  }
  // A note changed and one removed again.
  await go(edited.page, 5);
  await edited.page.type('[data-role="note-edit"]', 'a passing note');
  await edited.page.keyboard.press('Enter');
  await edited.page.click('[data-role="note-edit"]', { clickCount: 3 });
  await edited.page.keyboard.press('Backspace');
  await edited.page.keyboard.press('Enter');
  for (const [how, { page, seen }] of Object.entries({ fromFile, fromAddress, edited })) {
    assert.deepEqual([...await notesShown(page)], [...notes], how);
    assert.deepEqual(await notedRows(page), [...notes.keys()], `${how}: the list marks the noted lines`);
    assert.equal(await page.evaluate(() => window.injected), undefined, how);
    assert.deepEqual(seen.errors, [], how);
  }
  // The edited notes are in the address, which opens them again.
  const kept = await edited.page.evaluate(() => location.hash);
  assert.deepEqual([...Address.read(kept).notes], [...notes]);
  const again = await openPage(browser, plain, { hash: kept });
  assert.deepEqual([...await notesShown(again.page)], [...notes]);
  for (const opened of [fromFile, fromAddress, edited, again]) await opened.page.close();
});

test('PageDown in the presenter view goes from note to note, N line by line', async (browser) => {
  const { page } = await openPage(browser, pageOf('noted', [tour], true));
  await go(page, 0);
  await page.keyboard.press('PageDown');
  await drawnLine(page, 1); // line by line outside the presenter view
  await page.keyboard.press('p');
  const at = () => page.evaluate(() => globalThis.bstsetPage.wanted);
  const steps = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('PageDown');
    steps.push(await at());
  }
  assert.deepEqual(steps, [3, 7, 10, 10]);
  assert.match(await page.$eval('.note-steps', (box) => box.textContent), /no note after line 10/);
  await page.keyboard.press('PageUp');
  assert.equal(await at(), 7);
  await drawnLine(page, 7);
  assert.equal(await page.$eval('[data-role="note"]', (box) => box.textContent), notes.get(7));
  await page.keyboard.press('n');
  await page.keyboard.press('PageDown');
  assert.equal(await at(), 8);
  await page.keyboard.press('n');
  await page.keyboard.press('PageDown');
  assert.equal(await at(), 10);
  await page.close();
});

runCases(cases);
