#!/usr/bin/env node
// The page with several runs, in headless Chromium, tested by what it draws:
// four orders of the same values side by side at a projector's and a large
// screen's size, every run's tree kept to the layout's rules; the plot they
// share drawn from each run's trace; on short and narrow screens every tree
// still of a readable size, the page no wider than the screen; two runs in
// the presenter view the same size; and ＋, ✕ and the address.
//   node runs_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
// Exits 77 (skipped) when no browser or no puppeteer-core is there, unless
// CI is set. PAGE_TEST_ONLY=WORDS runs only the tests whose names hold WORDS.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, , workDir] = process.argv.slice(2);
const { runCases, auditViolations } = require('./browser_or_skip.js').browserOrSkip();
const { layoutProblems } = require('./layout_problems.js');
fs.mkdirSync(workDir, { recursive: true });

const run = (...args) => execFileSync(shape, args, { encoding: 'utf8', maxBuffer: 1 << 30 });
function pageOf(name, ...texts) {
  const files = texts.map((text, i) => {
    const file = path.join(workDir, texts.length > 1 ? `${i + 1}-${name}` : name);
    fs.writeFileSync(file, text);
    return file;
  });
  const page = path.join(workDir, `${name}.html`);
  fs.writeFileSync(page, run('--format', 'html', ...files));
  return { page, file: files[0] };
}
const upTo = (n) => run('--make', 'ascending', String(n));
// The page's own run and three orders of its values, as a link names them.
const fourOrders = '&order=descending&order3=shuffled&seed3=3&order4=medians';

async function open(browser, file, { width, height, scale = 1, hash = '', runs = 1 }) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(`file://${path.resolve(file)}${hash}`, { waitUntil: 'load' });
  await page.waitForFunction((n) => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length === n,
    { timeout: 20000 }, runs);
  await settled(page);
  return { page, errors };
}

// Drawn, and a relayout that a change of size or of runs asks for (after
// 100 ms) done.
async function settled(page) {
  await new Promise((resolve) => setTimeout(resolve, 150));
  await page.waitForFunction(() => globalThis.bstsetPage.runs.every((view) => !view.onScreen || view.drawnAll), { timeout: 10000 });
}

// What each run shown draws, against the layout's rules: its panel's size
// and the rows it has room for at the least scale; the root, the route and
// the marks outside the panel's view; leaves folded where the tree is small
// enough to draw whole; dots with room for their values; and for the page,
// text boxes that cross and its width.
async function runsDrawn(page) {
  const { crossing } = await layoutProblems(page);
  const shown = await page.evaluate(() => {
    const { margin, screenCut, pillWidth } = globalThis.BstsetLayout;
    const cut = margin.top - screenCut.top + margin.bottom - screenCut.bottom;
    const inside = (rect, box) => rect.left >= box.left - 0.5 && rect.right <= box.right + 0.5 &&
      rect.top >= box.top - 0.5 && rect.bottom <= box.bottom + 0.5;
    const windowBox = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    const runs = globalThis.bstsetPage.runs.filter((view) => view.onScreen).map((view) => {
      const drawing = view.drawing;
      const box = drawing.getBoundingClientRect();
      const svg = drawing.querySelector('svg');
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
      const outside = [...svg.querySelectorAll('[data-kind][data-depth="1"], [data-route], [data-change]')]
        .filter((node) => !inside(node.getBoundingClientRect(), box))
        .map((node) => `${node.dataset.kind} ${node.dataset.value} @${node.dataset.depth}`);
      // A dot's room on its row: to its neighbours, or twice the way to the
      // drawing's edges.
      const nodes = [...svg.querySelectorAll('g[data-kind="leaf"], g[data-kind="inner"]')].map((node) => {
        const mark = node.querySelector(':scope > circle') || node.querySelector(':scope > text');
        const x = Number(mark.getAttribute(mark.tagName === 'circle' ? 'cx' : 'x'));
        const y = Number(mark.getAttribute(mark.tagName === 'circle' ? 'cy' : 'y'));
        return { x, y: Math.round(y), dot: node.hasAttribute('data-dot'), value: node.dataset.value };
      });
      const width = svg.viewBox.baseVal.width;
      const roomy = nodes.filter((node) => node.dot).filter((node) => {
        const row = nodes.filter((other) => other !== node && other.y === node.y).map((other) => Math.abs(other.x - node.x));
        const room = Math.min(...row, 2 * (node.x - margin.left + 4), 2 * (width - node.x));
        return pillWidth(node.value) + 6 <= room;
      }).map((node) => node.value);
      const leaves = view.run.counts.leaves;
      return {
        panel: [drawing.clientWidth, drawing.clientHeight],
        rows: ((drawing.clientHeight - 4) / 1.2 - cut) / 28,
        inWindow: inside(box, windowBox),
        outside, roomy, scale,
        small: leaves <= 64 && view.frame.height <= 24, whole: Boolean(view.frame.whole),
      };
    });
    return { runs, wide: document.documentElement.scrollWidth <= innerWidth };
  });
  return { ...shown, crossing };
}

const cases = [];
const test = (name, body) => cases.push({ name, body });

// Four orders of 1..15 and of 1..31 on a projector and a large screen:
// every tree in the window with its root and route in view, no dot that
// has room for its value, no two texts crossing; the chains of 15 whole on
// the large screen, where their panels hold them.
test('four runs side by side', async (browser) => {
  for (const n of [15, 31]) {
    const { page: file } = pageOf(`orders-${n}.txt`, upTo(n));
    for (const [width, height] of [[1280, 720], [1920, 1080]]) {
      const where = `1..${n} at ${width}x${height}`;
      const { page, errors } = await open(browser, file, { width, height, hash: `#line=${n}${fourOrders}`, runs: 4 });
      const shown = await runsDrawn(page);
      assert.ok(shown.wide, `wider than the window: ${where}`);
      assert.deepEqual(shown.crossing, [], `texts cross: ${where}`);
      shown.runs.forEach((drawn, i) => {
        assert.ok(drawn.inWindow, `run ${i + 1} cut by the window: ${where}`);
        assert.ok(drawn.rows >= 5, `run ${i + 1} has room for ${drawn.rows.toFixed(1)} rows: ${where}`);
        assert.deepEqual(drawn.outside, [], `run ${i + 1}'s route outside its view: ${where}`);
        assert.deepEqual(drawn.roomy, [], `run ${i + 1}'s dots with room for their values: ${where}`);
        if (width === 1920 && drawn.small) assert.ok(drawn.whole, `run ${i + 1} folded: ${where}`);
      });
      assert.deepEqual(errors, []);
      await page.close();
    }
  }
});

// The plot the runs share holds each run's height and leaves after every
// line as its trace has them, its mean leaf depth as json's total depth
// gives it, and it is drawn in every run's colour.
test('the shared plot is each run\'s trace', async (browser) => {
  const { page: file, file: text } = pageOf('plot-40.txt', run('--make', 'zigzag', '40'));
  const { page, errors } = await open(browser, file, {
    width: 1366, height: 768, runs: 4, hash: '#order=churn&seed=2&pairs=30&order3=shuffled&seed3=9&order4=medians',
  });
  const curves = await page.evaluate(() => globalThis.bstsetPage.sharedPlot.curves());
  const made = [[], ['--make', 'churn', '--seed', '2', '--pairs', '30'], ['--make', 'shuffled', '--seed', '9'],
    ['--make', 'medians']];
  made.forEach((args, i) => {
    const commands = path.join(workDir, `plot-run-${i + 1}.txt`);
    fs.writeFileSync(commands, args.length ? run(...args, '--from', text) : fs.readFileSync(text));
    const rows = run('--format', 'trace', commands).trimEnd().split('\n').slice(1).map((row) => row.split('\t'));
    const curve = curves[i];
    assert.equal(curve.known, rows.length, `run ${i + 1}'s lines`);
    for (const row of rows) {
      const n = Number(row[0]);
      assert.deepEqual([curve.height[n], curve.leaves[n]], [Number(row[7]), Number(row[8])], `run ${i + 1}, line ${n}`);
    }
    const json = JSON.parse(run('--format', 'json', commands));
    assert.ok(Math.abs(curve.meanDepth[rows.length] - json.mean_leaf_depth) < 1e-9, `run ${i + 1}'s mean`);
    assert.ok(Math.abs(curve.expectedHeight[rows.length] - json.random_height) < 1e-4, `run ${i + 1}'s random height`);
  });
  const colours = await page.evaluate(() => {
    const canvas = document.querySelector('#shared-plot canvas');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return [0, 1, 2, 3].map((i) => {
      const colour = globalThis.BstsetRunsBeside.styleOf(i).colour.match(/\w\w/g).map((hex) => parseInt(hex, 16));
      let seen = 0;
      for (let at = 0; at < data.length; at += 4) {
        if (colour.every((c, k) => Math.abs(data[at + k] - c) < 8)) seen++;
      }
      return seen;
    });
  });
  colours.forEach((seen, i) => assert.ok(seen > 20, `run ${i + 1}'s colour drawn ${seen} times`));
  assert.deepEqual(errors, []);
  await page.close();
});

// On short and narrow screens four runs, and two where they are too many
// side by side, stack or scroll: every tree keeps room for five rows at its
// least scale and a readable width, and the page is no wider than the
// screen.
test('runs on short and narrow screens', async (browser) => {
  const { page: file } = pageOf('small-31.txt', upTo(31));
  const four = [[844, 390], [390, 844], [911, 512, 1.5], [640, 360, 2], [1024, 600], [1280, 600], [768, 1024]];
  const two = [[640, 360, 2], [844, 390], [768, 1024]];
  const sizes = [...four.map((screen) => [screen, fourOrders, 4]), ...two.map((screen) => [screen, '&order=shuffled', 2])];
  for (const [[width, height, scale], orders, runs] of sizes) {
    const where = `${runs} runs at ${width}x${height}`;
    const { page, errors } = await open(browser, file, { width, height, scale, hash: `#line=31${orders}`, runs });
    const shown = await runsDrawn(page);
    assert.ok(shown.wide, `wider than the window: ${where}`);
    shown.runs.forEach((drawn, i) => {
      assert.ok(drawn.rows >= 5, `run ${i + 1} has room for ${drawn.rows.toFixed(1)} rows: ${where}`);
      assert.ok(drawn.panel[0] >= 200, `run ${i + 1} ${drawn.panel[0]} px wide: ${where}`);
    });
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// Two runs in the presenter view: a chain of fifteen drawn whole in both
// at the sizes of a projector and a laptop, their values the same size.
test('two runs in the presenter view', async (browser) => {
  const { page: file } = pageOf('present-15.txt', upTo(15), run('--make', 'descending', '15'));
  for (const [width, height] of [[1366, 768], [1280, 720]]) {
    const { page, errors } = await open(browser, file, { width, height, hash: '#line=15&present=1', runs: 2 });
    const shown = await runsDrawn(page);
    shown.runs.forEach((drawn, i) => assert.ok(drawn.whole, `run ${i + 1} folded at ${width}x${height}`));
    assert.equal(shown.runs[0].scale.toFixed(3), shown.runs[1].scale.toFixed(3), `sizes at ${width}x${height}`);
    assert.ok(shown.wide);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// ＋ adds one more order up to four runs and says when there is no room
// for another; ✕ closes one; the address names the runs shown, and opens
// them again.
test('adding and closing runs', async (browser) => {
  const { page: file } = pageOf('add-8.txt', upTo(8));
  const { page, errors } = await open(browser, file, { width: 1366, height: 768 });
  await page.click('#edit-toggle');
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle);
  for (const [order, runs] of [['descending', 2], ['zigzag', 3], ['medians', 4]]) {
    await page.select('#compare-order', order);
    await page.click('#compare-add');
    await page.waitForFunction((n) => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length === n, {}, runs);
  }
  await page.click('#compare-add');
  assert.match(await page.$eval('#edit-state', (box) => box.textContent), /4 runs at most/);
  await page.click('#close-3');
  await page.click('#copy-link');
  await page.waitForFunction(() => /order3=medians/.test(location.hash));
  const hash = await page.evaluate(() => location.hash);
  assert.match(hash, /order=descending&order3=medians(&|$)/);
  assert.doesNotMatch(hash, /zigzag|order4/);
  const again = await open(browser, file, { width: 1366, height: 768, hash, runs: 3 });
  const titles = await again.page.$$eval('.state:not([hidden]) .compare-head strong', (heads) => heads.map((h) => h.textContent));
  assert.deepEqual(titles, ['the same 8 values, descending', 'the same 8 values, medians first']);
  assert.deepEqual([...errors, ...again.errors], []);
  await page.close();
  await again.page.close();
});

// An accessibility audit of four runs on a laptop finds nothing.
test('an audit of four runs finds nothing', async (browser) => {
  const { page: file } = pageOf('audit-15.txt', upTo(15));
  for (const [width, height] of [[1366, 768]]) {
    const { page, errors } = await open(browser, file, { width, height, hash: `#line=15${fourOrders}`, runs: 4 });
    const violations = await auditViolations(page);
    await page.close();
    if (violations === null) return;
    assert.deepEqual(violations, [], `at ${width} x ${height}`);
    assert.deepEqual(errors, []);
  }
});

runCases(cases);
