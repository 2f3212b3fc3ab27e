// The notes on the lines and Save page, in headless Chromium: the same notes
// show on the same lines whether they come from a notes file, from the
// address or from the page's own editing; PageDown in the presenter view
// goes from note to note; and a saved page, opened from disk with the
// network blocked, shows what the page it was saved from showed.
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

// Everything a page asks for, and the page with every request but its own
// file refused.
async function openOffline(browser, file) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const url = `file://${path.resolve(file)}`;
  const seen = { requests: [], errors: [] };
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    seen.requests.push(request.url());
    if (request.url() === url) request.continue();
    else request.abort();
  });
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') seen.errors.push(message.text());
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#drawing svg[data-line]');
  return { page, seen, url, context };
}

const preOf = (html, id) => new RegExp(`<pre id="${id}" hidden>([^<]*)</pre>`).exec(html)[1];

// In predict mode PageDown asks the next line's question, then reveals
// it, line by line: a note further on is no reason to skip the questions
// before it.
test('PageDown in the presenter view in predict mode asks each line', async (browser) => {
  const { page } = await openPage(browser, pageOf('noted', [tour], true), { hash: '#predict&line=1&present=1' });
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('PageDown');
    await page.waitForFunction(() => !globalThis.bstsetPage.walking, { timeout: 5000 });
    seen.push(await page.evaluate(() => [globalThis.bstsetPage.wanted,
      document.querySelector('[data-role="question"]').dataset.question || '']));
  }
  assert.deepEqual(seen.map(([line]) => line), [1, 2, 2, 3]);
  assert.ok(seen.every(([, question]) => question === 'where'), JSON.stringify(seen));
  await page.close();
});

// What Save page hands the download: its name, type and text.
function savePage(page) {
  return page.evaluate(() => new Promise((resolve) => {
    globalThis.BstsetDownload.offer = (name, parts, type) => resolve({ name, type, text: parts.join('') });
    document.querySelector('[data-role="save-page"]').click();
  }));
}

// The saved page holds the data, texts and notes that bstset-shape writes
// of the same texts and notes, so that it opens as fast, and is as large
// but for the line to open at.
function sameData(saved, made) {
  for (const id of ['run-data', 'command-file', 'run-data-2', 'command-file-2', 'notes-data']) {
    assert.equal(preOf(saved, id), preOf(made, id), id);
  }
  assert.ok(Math.abs(saved.length - made.length) < 200, `${saved.length} bytes saved, ${made.length} made`);
}

test('a page saved as it came holds what bstset-shape wrote', async (browser) => {
  const file = pageOf('noted', [tour], true);
  const { page } = await openPage(browser, file);
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle);
  sameData((await savePage(page)).text, fs.readFileSync(file, 'utf8'));
  await page.close();
});

test('a saved page opens offline with the same texts, notes, runs, line and view', async (browser) => {
  const second = path.join(workDir, 'second.cmd');
  fs.writeFileSync(second, 'ADD 5\nADD 1\nADD 9\n');
  const { page } = await openPage(browser, pageOf('two', [tour, second], true));
  await page.click('#edit-toggle');
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle);
  // The first run's text edited: a line appended, one with bytes past ASCII.
  const editedText = `${fs.readFileSync(tour, 'utf8')}ADD 7\nDEL 99 ${'é'.repeat(50)}\n`;
  await page.evaluate((text) => globalThis.bstsetPage.editor.setText(new TextEncoder().encode(text), 12), editedText);
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle && globalThis.bstsetPage.lastLine === 13);
  await go(page, 12);
  await page.type('[data-role="note-edit"]', 'a note made in the page');
  await page.keyboard.press('Enter');
  await go(page, 7);
  await page.keyboard.press('p');
  const savedNotes = new Map([...notes, [12, 'a note made in the page']]);
  const saved = await savePage(page);
  assert.equal(saved.name, 'tour.html');
  assert.equal(saved.type, 'text/html');
  const file = path.join(workDir, 'saved.html');
  fs.writeFileSync(file, saved.text);
  const editedFile = path.join(workDir, 'tour.txt');
  fs.writeFileSync(editedFile, editedText);
  fs.writeFileSync(notesFile, Notes.write(savedNotes));
  const made = fs.readFileSync(pageOf('made', [editedFile, second], true), 'utf8');
  fs.writeFileSync(notesFile, Notes.write(notes));
  sameData(saved.text, made);

  const opened = await openOffline(browser, file);
  const view = opened.page;
  await view.waitForFunction(() => globalThis.bstsetPage.editor.idle);
  const state = await view.evaluate(() => ({
    line: globalThis.bstsetPage.position,
    presenter: document.body.classList.contains('presenter'),
    text: new TextDecoder().decode(globalThis.bstsetPage.editor.bytes()),
    second: globalThis.bstsetPage.second.shownBeside,
    secondTitle: document.getElementById('title-2').textContent,
    secondLast: globalThis.bstsetPage.second.lastLine,
    title: document.querySelector('h1 .file').textContent,
  }));
  assert.deepEqual(state, {
    line: 7, presenter: true, text: editedText, second: true, secondTitle: second, secondLast: 3, title: tour,
  });
  assert.deepEqual([...await view.evaluate(() => [...globalThis.bstsetPage.notes])], [...savedNotes]);
  assert.equal(await view.$eval('[data-role="note"]', (box) => box.textContent), notes.get(7));
  assert.deepEqual(opened.seen.requests.filter((request) => !request.startsWith('blob:')), [opened.url]);
  assert.deepEqual(opened.seen.errors, []);
  await opened.context.close();
  await page.close();
});

// Runs in other orders of the first run's values, and predict mode, come
// back with the saved page: the run beside as well as the runs after it.
test('a saved page of four orders in predict mode opens with all four', async (browser) => {
  const orders = '&order=shuffled&seed=1&order3=ascending&order4=descending';
  const { page } = await openPage(browser, pageOf('orders', [tour], true), { hash: `#predict&line=5${orders}` });
  const shown = (view) => view.evaluate(() => ({
    titles: [...document.querySelectorAll('.state:not([hidden]) .compare-head strong')].map((head) => head.textContent),
    line: globalThis.bstsetPage.position,
    predicting: document.body.classList.contains('predicting'),
  }));
  await page.waitForFunction(() => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length === 4);
  const before = await shown(page);
  assert.equal(before.titles.length, 3);
  const file = path.join(workDir, 'saved-orders.html');
  fs.writeFileSync(file, (await savePage(page)).text);
  const opened = await openOffline(browser, file);
  await opened.page.waitForFunction(() => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length === 4,
    { timeout: 10000 }).catch(() => {});
  assert.deepEqual(await shown(opened.page), before);
  assert.deepEqual(opened.seen.errors, []);
  await opened.context.close();
  await page.close();
});

runCases(cases);
