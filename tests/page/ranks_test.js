// The depth-by-rank view in headless Chromium, read from what it draws:
// at a line of the tour and of a shuffled run of 200 values its points
// are --format ranks' rows after that line (value, depth and the random
// order's expected depth), it follows the slider, the keys and an edit, and
// it gives the tree its place back; past the values it draws one by one, each column
// spans its ranks' depths.
//   node ranks_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { openPage, drawnLine, runCases } = require('./browser_or_skip.js').browserOrSkip();

fs.mkdirSync(workDir, { recursive: true });
const shapeOut = (args) => execFileSync(shape, args, { encoding: 'utf8', maxBuffer: 1 << 30 });

function fileOf(name, text) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, text);
  return file;
}
function pageOf(file) {
  const page = file.replace(/\.txt$/, '.html');
  fs.writeFileSync(page, shapeOut(['--format', 'html', file]));
  return page;
}
// --format ranks after line n, as the view's points hold it.
const ranksAfter = (file, n) => shapeOut(['--format', 'ranks', '--after', String(n), file])
  .trimEnd().split('\n').slice(1).map((row) => {
    const [rank, value, depth, expected] = row.split('\t');
    return { rank, value, depth, expected };
  });

// The view's drawing of line n, once the random order's depths are in.
async function drawnRanks(page, n) {
  await page.waitForFunction((line) => globalThis.bstsetPage.ranks.expectedReady &&
    document.querySelector(`#ranks-view svg[data-line="${line}"] [data-role="ranks-expected"]`) !== null,
  { timeout: 30000 }, n);
  return page.$$eval('#ranks-view circle[data-rank]', (points) => points.map((point) => ({
    rank: point.dataset.rank, value: point.dataset.value, depth: point.dataset.depth,
    expected: Number(point.dataset.expected).toFixed(4),
  })));
}

async function slideTo(page, n) {
  await page.$eval('#slider', (slider, line) => {
    slider.value = String(line);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, n);
}

const cases = [];
const test = (name, body) => cases.push({ name, body });

test('the tour by rank: --format ranks at each line it is shown, by the switch, the slider and the keys',
  async (browser) => {
    const tour = path.join(sourceDir, 'examples/tour.txt');
    const { page, seen } = await openPage(browser, pageOf(fileOf('ranks-tour.txt', fs.readFileSync(tour))),
      { hash: '#line=7', width: 1280, height: 800 });
    await drawnLine(page, 7);
    assert.equal(await page.$eval('#ranks-view', (view) => view.hidden), true);
    await page.click('[data-role="ranks"]');
    assert.deepEqual(await drawnRanks(page, 7), ranksAfter(tour, 7));
    assert.equal(await page.$eval('[data-role="ranks"]', (button) => button.getAttribute('aria-pressed')), 'true');
    assert.equal(await page.$eval('#drawing', (drawing) => drawing.clientWidth), 0, 'the tree gives up its place');
    // Line 10 adds 5, which the view rings.
    await slideTo(page, 10);
    assert.deepEqual(await drawnRanks(page, 10), ranksAfter(tour, 10));
    assert.equal(await page.$eval('[data-role="ranks-current"]', (ring) => ring.parentNode.querySelector(
      `circle[data-rank][cx="${ring.getAttribute('cx')}"]`).dataset.value), '5');
    // Save SVG saves the view as a file of its own.
    const saved = await page.evaluate(() => {
      let file = null;
      globalThis.BstsetDownload.offer = (name, parts, type) => { file = { name, text: parts.join(''), type }; };
      document.getElementById('save-svg').click();
      const svg = new DOMParser().parseFromString(file.text, 'image/svg+xml');
      return { name: file.name, type: file.type, broken: svg.querySelector('parsererror') !== null,
        depths: [...svg.querySelectorAll('circle[data-rank]')].map((point) => point.dataset.depth) };
    });
    assert.deepEqual(saved, { name: 'ranks-tour.txt-line-10-ranks.svg', type: 'image/svg+xml', broken: false,
      depths: ranksAfter(tour, 10).map((row) => row.depth) });
    await page.keyboard.press('Home');
    await page.waitForSelector('#ranks-view svg[data-line="0"], #ranks-view .ranks-plot:empty');
    assert.match(await page.$eval('#ranks-view .ranks-words', (words) => words.textContent), /Line 0: the tree is empty/);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await drawnRanks(page, 1), ranksAfter(tour, 1));
    // D again: the tree is back, drawn to its panel.
    await page.keyboard.press('d');
    await page.waitForFunction(() => document.querySelector('#drawing').clientWidth > 0 &&
      Number(document.querySelector('#drawing svg').getAttribute('width')) > 0);
    assert.equal(await page.$eval('#ranks-view', (view) => view.hidden), true);
    assert.deepEqual(seen.errors, []);
    await page.close();
  });

test('a shuffled run of 200 values by rank, at a line and where the slider goes', async (browser) => {
  const file = fileOf('ranks-shuffled-200.txt', shapeOut(['--make', 'shuffled', '--seed', '5', '200']));
  const { page, seen } = await openPage(browser, pageOf(file), { hash: '#line=120', width: 1280, height: 800 });
  await drawnLine(page, 120);
  await page.keyboard.press('d');
  const at120 = await drawnRanks(page, 120);
  assert.equal(at120.length, 120);
  assert.deepEqual(at120, ranksAfter(file, 120));
  await slideTo(page, 200);
  assert.deepEqual(await drawnRanks(page, 200), ranksAfter(file, 200));
  // An edit replaces the run at the same line: the view draws the new one.
  const edited = fileOf('ranks-shuffled-200-edited.txt', shapeOut(['--make', 'shuffled', '--seed', '6', '200']));
  await page.evaluate((text) => globalThis.bstsetPage.editor.setText(new TextEncoder().encode(text), 200),
    fs.readFileSync(edited, 'utf8'));
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle && globalThis.bstsetPage.drawnAll, { timeout: 30000 });
  assert.deepEqual(await drawnRanks(page, 200), ranksAfter(edited, 200));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('past the values drawn one by one, a column a few ranks spans their depths', async (browser) => {
  const file = fileOf('ranks-shuffled-2500.txt', shapeOut(['--make', 'shuffled', '--seed', '9', '2500']));
  const { page, seen } = await openPage(browser, pageOf(file), { width: 1280, height: 800 });
  await page.keyboard.press('d');
  await drawnRanks(page, 2500);
  const columns = await page.$$eval('#ranks-view line[data-ranks]', (lines) => lines.map((line) =>
    [...line.dataset.ranks.split('-'), line.dataset.least, line.dataset.most].map(Number)));
  const depths = ranksAfter(file, 2500).map((row) => Number(row.depth));
  assert.ok(columns.length > 100, `${columns.length} columns`);
  let next = 1;
  for (const [from, to, least, most] of columns) {
    assert.equal(from, next);
    const part = depths.slice(from - 1, to);
    assert.deepEqual([least, most], [Math.min(...part), Math.max(...part)], `ranks ${from} to ${to}`);
    next = to + 1;
  }
  assert.equal(next, 2501);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

runCases(cases);
