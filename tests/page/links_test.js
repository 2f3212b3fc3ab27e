// The page's links and its editor's long texts, in headless Chromium: a
// link carries the whole moment to another page, Link never writes less
// than the whole text, and the editor's window keeps undo, pastes, the
// command box and the page's steps straight. Texts are made in the page
// where they can be, so that no big file is written.
//   node links_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { openPage, drawnLine, runCases } = require('./browser_or_skip.js').browserOrSkip();
const Address = require(path.resolve(sourceDir, 'src/shape/page/address.js'));

fs.mkdirSync(workDir, { recursive: true });
const source = (name) => path.join(sourceDir, name);

function pageOf(name, ...files) {
  const page = path.join(workDir, `${name}.html`);
  fs.writeFileSync(page, execFileSync(shape, ['--format', 'html', ...files], { maxBuffer: 1 << 30 }));
  return page;
}
const blankPage = () => pageOf('links-blank', '/dev/null');
const tourPage = () => pageOf('links-tour', source('examples/tour.txt'));

const cases = [];
const test = (name, body) => cases.push({ name, body });

// Every edit replayed and drawn; the line shown.
async function settled(page) {
  await page.waitForFunction(() => {
    const shown = globalThis.bstsetPage;
    return shown.editor.idle && shown.drawnAll && !document.querySelector('#edit-state').textContent.startsWith('pasting') &&
      document.querySelector(`#drawing svg[data-line="${shown.position}"]`) !== null;
  }, { timeout: 60000 });
  return page.evaluate(() => globalThis.bstsetPage.position);
}

const editorText = (page) => page.evaluate(() => new TextDecoder().decode(globalThis.bstsetPage.editor.bytes()));
const setText = (page, text, line = Infinity) => page.evaluate((t, n) =>
  globalThis.bstsetPage.editor.setText(new TextEncoder().encode(t), n === null ? Infinity : n), text, line);
const lines = (count, line) => Array.from({ length: count }, (_, i) => `${line(i)}\n`).join('');
const shown = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Clicks Link and returns the address it wrote once it holds a text.
async function linkOf(page) {
  const before = await page.evaluate(() => location.hash);
  await page.click('#copy-link');
  await page.waitForFunction((old) => location.hash !== old && /[&#]text=/.test(location.hash) &&
    /the address now holds/.test(document.querySelector('#edit-state').textContent), { timeout: 60000 }, before);
  return page.evaluate(() => location.hash);
}

const unpacked = async (letters) => Buffer.from(await Address.unpack(letters)).toString('latin1');

test('a link carries the line, the text, compare\'s order and seed, and the presenter view', async (browser) => {
  const made = await openPage(browser, tourPage());
  await settled(made.page);
  const text = lines(200, (i) => `ADD ${(i * 37) % 101}`);
  await setText(made.page, text, 150);
  assert.equal(await settled(made.page), 150);
  await made.page.click('#edit-toggle');
  await made.page.select('#compare-order', 'shuffled');
  await made.page.$eval('#compare-seed', (box) => { box.value = '7'; });
  await made.page.click('#compare');
  await made.page.waitForSelector('[data-run="2"] svg[data-line="101"]');
  const linkedHash = await linkOf(made.page);
  // The address follows the presenter view, the text kept.
  await made.page.$eval('#presenter', (button) => button.click());
  await made.page.waitForFunction(() => /&present=1&/.test(location.hash), { timeout: 5000 });
  const hash = await made.page.evaluate(() => location.hash);
  assert.equal(Address.read(hash).text, Address.read(linkedHash).text);
  assert.deepEqual(Address.read(hash).second, { order: 'shuffled', seed: 7 });
  assert.equal(Address.read(hash).presenter, true);
  const title2 = await shown(made.page, '#title-2');
  await made.page.close();
  // Opened on the blank page, of no lines: line 150, not the blank page's
  // last, and an address left as it came.
  for (const onto of [blankPage(), tourPage()]) {
    const { page, seen } = await openPage(browser, onto, { hash });
    await drawnLine(page, 150, 60000);
    await page.waitForSelector('[data-run="2"] svg[data-line="101"]');
    await settled(page);
    assert.equal(await page.evaluate(() => globalThis.bstsetPage.position), 150);
    assert.equal(await editorText(page), text);
    assert.equal(await shown(page, '#title-2'), title2);
    assert.equal(await page.evaluate(() => document.body.classList.contains('presenter')), true);
    assert.equal(await shown(page, 'h1 .file'), source('examples/tour.txt'), 'the linked text\'s name');
    await page.waitForFunction((wanted) => location.hash === wanted, { timeout: 5000 }, hash);
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});

test('a link of an order from before, or of churn\'s pairs, makes the file --make writes', async (browser) => {
  const tour = source('examples/tour.txt');
  const text = await Address.pack(fs.readFileSync(tour));
  const make = (...args) => execFileSync(shape, ['--make', ...args, '--from', tour], { encoding: 'utf8' });
  for (const [hash, made, written] of [
    [`#order=balanced&text=${text}`, make('medians'), 'order=medians'],
    [`#order=churn&seed=3&pairs=4&text=${text}`, make('churn', '--seed', '3', '--pairs', '4'), 'order=churn&seed=3&pairs=4'],
  ]) {
    const { page, seen } = await openPage(browser, blankPage(), { hash });
    await page.waitForSelector('[data-run="2"] svg');
    await settled(page);
    assert.equal(await page.evaluate(() => globalThis.bstsetPage.editor.comparedText), made, hash);
    // The address, kept up to date, names the order as the page has it now.
    await page.waitForFunction((wanted) => location.hash.startsWith(wanted), { timeout: 5000 }, `#line=11&${written}&text=`)
      .catch(async () => assert.fail(await page.evaluate(() => location.hash)));
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});

test('a link of two runs gives each its own text and name', async (browser) => {
  const [tour, surprise] = [source('examples/tour.txt'), source('examples/surprise.txt')];
  const made = await openPage(browser, pageOf('links-two', tour, surprise), { hash: '#line=4' });
  await settled(made.page);
  await made.page.click('#edit-toggle');
  const hash = await linkOf(made.page);
  await made.page.close();
  const { page, seen } = await openPage(browser, blankPage(), { hash });
  await page.waitForSelector('[data-run="2"] svg[data-line="4"]');
  assert.equal(await settled(page), 4);
  assert.equal(await editorText(page), fs.readFileSync(tour, 'latin1'));
  assert.deepEqual([await shown(page, 'h1 .file'), await shown(page, '#title-2')], [tour, surprise]);
  await page.click('#edit-side');
  assert.equal(await editorText(page), fs.readFileSync(surprise, 'latin1'));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a blank page is untitled; a text the address cannot read is said to be so', async (browser) => {
  const blank = await openPage(browser, blankPage());
  assert.equal(await blank.page.title(), 'untitled · bstset-shape');
  assert.equal(await shown(blank.page, 'h1 .file'), 'untitled');
  await blank.page.close();
  for (const letters of ['%ZZ', 'javascript:alert(1)', '', 'AAAAA', '____']) {
    const { page } = await openPage(browser, tourPage(), { hash: `#line=3&text=${letters}` });
    await page.waitForFunction(() => /cannot be read/.test(document.querySelector('#edit-state').textContent),
      { timeout: 10000 }).catch(() => assert.fail(`text=${letters}: no word of it`));
    await settled(page);
    assert.equal(await page.evaluate(() => globalThis.bstsetPage.position), 3, `text=${letters}`);
    assert.equal(await editorText(page), fs.readFileSync(source('examples/tour.txt'), 'latin1'));
    await page.close();
  }
});

test('Link on a long page before its editor has the text waits for all of it', async (browser) => {
  const file = path.join(workDir, 'links-long.cmd');
  const text = lines(200000, (i) => `ADD ${(i * 7919) % 100003}`);
  fs.writeFileSync(file, text);
  const { page, seen } = await openPage(browser, pageOf('links-long', file));
  assert.equal(await page.evaluate(() => globalThis.bstsetPage.editor.replays), 0, 'the editor loaded at once');
  // ✎ Edit gives the editor the keys: typed before its text is in, they
  // wait for it, and the page does not step.
  await page.click('#edit-toggle');
  await page.keyboard.type('DEL 5\n');
  await page.keyboard.press('ArrowLeft');
  const hash = await linkOf(page);
  const typed = text.replace(/[^\n]*\n$/, (last) => `DEL 5\n${last}`);
  assert.equal(await unpacked(Address.read(hash).text), typed);
  assert.equal(await editorText(page), typed);
  assert.equal(await page.evaluate(() => globalThis.bstsetPage.position), 200000);
  // Past what an address holds, the page says so and offers the download.
  await setText(page, lines(400000, (i) => `ADD ${(i * 2654435761) % 4294967291}`));
  await settled(page);
  await page.click('#copy-link');
  await page.waitForSelector('[data-role="download-instead"]', { timeout: 60000 });
  assert.match(await shown(page, '#edit-state'), /too long to share/);
  assert.equal(Address.read(await page.evaluate(() => location.hash)).text, null, 'an old text left in the address');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('Copy copies the address', async (browser) => {
  const { page } = await openPage(browser, tourPage(), {
    preload: () => {
      navigator.clipboard.writeText = async (text) => { globalThis.copied = text; };
    },
  });
  await settled(page);
  await page.click('#edit-toggle');
  await page.click('[data-role="copy-link-address"]');
  await page.waitForFunction(() => globalThis.copied !== undefined, { timeout: 10000 });
  const copied = await page.evaluate(() => globalThis.copied);
  assert.equal(copied, await page.evaluate(() => location.href));
  assert.equal(await unpacked(Address.read(new URL(copied).hash).text), fs.readFileSync(source('examples/tour.txt'), 'latin1'));
  await page.close();
});

// ---- the editor's window --------------------------------------------------------

const windowOf = (page) => page.evaluate(() => ({
  windowed: globalThis.bstsetPage.editor.windowed,
  first: globalThis.bstsetPage.editor.firstLine,
  rows: document.querySelector('[data-role="editor"]').value.split('\n').length - 1,
}));
const ctrl = async (page, key, shift = false) => {
  await page.keyboard.down('Control');
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
};

test('the window: from 20,001 lines, moved to the line just past it, and the command box', async (browser) => {
  const { page } = await openPage(browser, tourPage());
  await settled(page);
  for (const [count, windowed] of [[20000, false], [20001, true]]) {
    await setText(page, lines(count, (i) => `ADD ${i % 50}`));
    await settled(page);
    assert.equal((await windowOf(page)).windowed, windowed, `${count} line feeds`);
  }
  // Stepped to the window's last line it stays; to the line past it, it
  // moves there.
  await page.evaluate(() => globalThis.bstsetPage.go(1));
  await page.waitForFunction(() => globalThis.bstsetPage.editor.firstLine === 1);
  const { first, rows } = await windowOf(page);
  for (const [line, moves] of [[first + rows - 1, false], [first + rows, true]]) {
    await page.evaluate((n) => globalThis.bstsetPage.go(n), line);
    await drawnLine(page, line);
    assert.equal((await windowOf(page)).first !== first, moves, `line ${line} of a window of ${first}..${first + rows - 1}`);
  }
  // The command box goes to the line it appends.
  await page.click('#edit-toggle');
  await page.type('[data-role="command"]', 'ADD 77');
  await page.keyboard.press('Enter');
  assert.equal(await settled(page), 20002);
  assert.match(await editorText(page), /\nADD 0\nADD 77\n$/);
  await page.close();
});

test('undo and redo across the window\'s moves, a paste past the window, and Ctrl+A', async (browser) => {
  const { page, seen } = await openPage(browser, tourPage());
  await settled(page);
  const text = lines(30000, (i) => `ADD ${i % 97}`);
  await setText(page, text, 1);
  await settled(page);
  await page.click('#edit-toggle');
  await page.click('[data-role="editor"]');
  await ctrl(page, 'Home');
  await page.keyboard.type('DEL 3\n');
  await settled(page);
  await ctrl(page, 'End');
  assert.ok((await windowOf(page)).first > 20000, 'the window did not move');
  await ctrl(page, 'z');
  assert.equal(await settled(page), 1);
  assert.equal(await editorText(page), text);
  assert.equal((await windowOf(page)).first, 1);
  await ctrl(page, 'z', true);
  await settled(page);
  assert.equal(await editorText(page), `DEL 3\n${text}`);
  // A paste of more lines than the window goes in whole, and undoes whole.
  const more = lines(50000, (i) => `DEL ${i % 89}`);
  await page.evaluate((pasted) => {
    const transfer = new DataTransfer();
    transfer.setData('text/plain', pasted);
    const editor = document.querySelector('[data-role="editor"]');
    editor.setSelectionRange(0, 0);
    editor.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, more);
  assert.equal(await settled(page), 50001);
  assert.equal(await editorText(page), `${more}DEL 3\n${text}`);
  assert.ok((await windowOf(page)).windowed);
  await ctrl(page, 'z');
  await settled(page);
  assert.equal(await editorText(page), `DEL 3\n${text}`);
  // Ctrl+A in the window selects the whole file, which what is typed then
  // replaces, and an undo gives back.
  await ctrl(page, 'a');
  await page.keyboard.type('ADD 1');
  assert.equal(await settled(page), 1);
  assert.equal(await editorText(page), 'ADD 1');
  await ctrl(page, 'z');
  await ctrl(page, 'z');
  await settled(page);
  assert.equal(await editorText(page), `DEL 3\n${text}`);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a line\'s warnings are all shown', async (browser) => {
  const file = path.join(workDir, 'links-warned.cmd');
  fs.writeFileSync(file, 'ADD 5 - x\nADD 6\nADD 7\n');
  let check = '';
  try {
    execFileSync(shape, ['--format', 'check', file], { encoding: 'utf8' });
  } catch (error) {
    check = error.stdout;
  }
  const third = check.split('\n').filter((said) => said.startsWith(`${file}:3:`))
    .map((said) => said.replace(/^[^:]*:\d+:(\d+): warning: /, 'column $1: '));
  assert.equal(third.length, 2, check);
  const { page } = await openPage(browser, pageOf('links-warned', file));
  await settled(page);
  await page.click('#edit-toggle');
  await page.waitForSelector('#line-warning:not([hidden])');
  assert.equal(await shown(page, '#line-warning'), `⚠ check warns: ${third.join('; ')}`);
  assert.equal(await page.$eval('.line[data-line="3"]', (row) => row.dataset.warning), third.join('\n'));
  await page.close();
});

runCases(cases);
