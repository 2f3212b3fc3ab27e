// The page of bstset-shape --format html on every screen it is made for, in
// headless Chromium, tested by what it draws: a phone upright and sideways,
// a projector at 100, 150 and 200 % browser zoom, a laptop, a large and a
// 4K screen; the presenter view, zoom, touch and the keys that drive them.
//   node screens_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
// Exits 77 (skipped) when no browser or no puppeteer-core is there, unless
// CI is set. PAGE_TEST_ONLY=WORDS runs only the tests whose names hold WORDS.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { drawnLine, runCases, auditViolations } = require('./browser_or_skip.js').browserOrSkip();
const { layoutProblems } = require('./layout_problems.js');

fs.mkdirSync(workDir, { recursive: true });

function pageOf(name, lines) {
  const commands = path.join(workDir, name);
  fs.writeFileSync(commands, lines.join('\n') + '\n');
  const page = path.join(workDir, `${name}.html`);
  fs.writeFileSync(page, execFileSync(shape, ['--format', 'html', commands], { maxBuffer: 1 << 30 }));
  return page;
}
const tourPage = () => pageOf('tour.txt', fs.readFileSync(path.join(sourceDir, 'examples/tour.txt'), 'utf8')
  .trimEnd().split('\n'));
// A tree of about 3,000 leaves and height 26: its route runs far below the
// levels drawn whole.
function bigLines() {
  const random = seeded(99);
  const lines = [];
  for (let i = 0; i < 4000; i++) lines.push(`${random() < 0.8 ? 'ADD' : 'DEL'} ${Math.floor(random() * 1e5)}`);
  return lines;
}

// Opens a page at a screen of `width` x `height` device-independent pixels,
// `scale` device pixels each (a browser zoom of 150 % on a 1280 x 720
// screen is 853 x 480 at 1.5).
async function open(browser, file, { width, height, scale = 1, hash = '', touch = false }) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: false });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.goto(`file://${path.resolve(file)}${hash}`, { waitUntil: 'load' });
  await page.waitForSelector('#drawing svg[data-line]');
  await drawn(page);
  return { page, errors };
}

// Waits until the page has drawn what it was last asked for.
async function drawn(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.waitForFunction(() => globalThis.bstsetPage.drawnAll, { timeout: 10000 });
}

// Waits until the page has drawn what it was last asked for and a resize
// it answers (after 100 ms) is done.
async function settled(page) {
  await new Promise((resolve) => setTimeout(resolve, 250));
  await page.waitForFunction(() => globalThis.bstsetPage.drawnAll, { timeout: 10000 });
}

const screens = [
  { name: 'phone upright', width: 390, height: 844, narrow: true },
  { name: 'phone sideways', width: 844, height: 390, narrow: true },
  { name: 'projector', width: 1280, height: 720 },
  { name: 'projector at 150 %', width: 853, height: 480, scale: 1.5, narrow: true },
  { name: 'projector at 200 %', width: 640, height: 360, scale: 2, narrow: true },
  { name: 'laptop', width: 1366, height: 768 },
  { name: 'large screen', width: 1920, height: 1080 },
  { name: '4K screen', width: 3840, height: 2160 },
];

const cases = [];
const test = (name, body) => cases.push({ name, body });

// At each size, for the tour at the line that lifts a leaf and rewrites a
// key and for a big tree at its last line: no two text boxes intersect, the
// sentence, the figures and the drawing are in the window, the root, the
// route and the marks are in the drawing's view, and node labels are at
// least 12 device pixels. On a narrow screen the lines fold behind their
// button, and open without pushing the state out of the window.
test('every screen size', async (browser) => {
  const files = [[tourPage(), '#line=7'], [pageOf('big.cmd', bigLines()), '']];
  for (const screen of screens) {
    for (const [file, hash] of files) {
      const { page, errors } = await open(browser, file, { ...screen, hash });
      const where = `${screen.name}, ${path.basename(file)}`;
      const problems = await layoutProblems(page);
      assert.deepEqual(problems.crossing, [], `text boxes intersect on the ${where}`);
      assert.deepEqual(problems.outsideWindow, [], `outside the window on the ${where}`);
      assert.deepEqual(problems.outsideDrawing, [], `outside the drawing's view on the ${where}`);
      assert.ok(problems.smallestDevice >= 11.99, `labels of ${problems.smallestDevice} device px on the ${where}`);
      const lines = () => page.$eval('#lines-panel', (panel) => panel.getBoundingClientRect().height > 0);
      if (screen.narrow) {
        assert.equal(await lines(), false, `the lines are not folded on the ${where}`);
        await page.click('[aria-controls="lines-panel"]');
        await settled(page);
        assert.equal(await lines(), true, `the lines do not open on the ${where}`);
        const opened = await layoutProblems(page);
        assert.deepEqual(opened.outsideWindow, [], `outside the window, lines open, on the ${where}`);
        assert.deepEqual(opened.crossing, [], `text boxes intersect, lines open, on the ${where}`);
      } else {
        assert.equal(await lines(), true, `no lines on the ${where}`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    }
  }
});

// With the editor shown, at each size: the command box and the editor are
// in the window, the editor shows at least six lines of text of at least
// 12 px, neither covers the drawing, and the state's texts still neither
// cross nor leave the window.
test('the editor at every size', async (browser) => {
  for (const screen of screens.filter((each) => each.scale === undefined && each.width < 3000)) {
    const { page, errors } = await open(browser, tourPage(), { ...screen, hash: '#line=7' });
    await page.click('#edit-toggle');
    await settled(page);
    const where = `the ${screen.name}`;
    const shown = await page.evaluate(() => {
      const rectOf = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
      const editor = document.querySelector('[data-role="editor"]');
      const style = getComputedStyle(editor);
      return {
        editor: rectOf('[data-role="editor"]'), command: rectOf('[data-role="command"]'),
        drawing: rectOf('[data-role="drawing"]'), rows: editor.clientHeight / parseFloat(style.lineHeight),
        size: parseFloat(style.fontSize),
      };
    });
    const inWindow = (rect) => rect.height > 10 && rect.left >= 0 && rect.top >= 0 &&
      rect.right <= screen.width + 0.5 && rect.bottom <= screen.height + 0.5;
    const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 ||
      b.bottom <= a.top + 0.5;
    assert.ok(inWindow(shown.editor) && inWindow(shown.command), `editor or command box outside ${where}`);
    assert.ok(shown.rows >= 6, `${shown.rows.toFixed(1)} rows of the editor on ${where}`);
    assert.ok(shown.size >= 12, `editor text of ${shown.size} px on ${where}`);
    assert.ok(apart(shown.editor, shown.drawing) && apart(shown.command, shown.drawing), `the editor covers the drawing on ${where}`);
    const problems = await layoutProblems(page);
    assert.deepEqual(problems.crossing, [], `text boxes intersect on ${where}`);
    assert.deepEqual(problems.outsideWindow, [], `outside the window on ${where}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// Browser zoom makes every text larger, never smaller: the sentence and the
// node labels in device pixels at 100, 150 and 200 %.
test('browser zoom makes text larger', async (browser) => {
  const file = tourPage();
  let before = null;
  for (const scale of [1, 1.5, 2]) {
    const { page } = await open(browser, file, { width: Math.round(1280 / scale), height: Math.round(720 / scale),
      scale, hash: '#line=7' });
    const sizes = await page.evaluate(() => ({
      sentence: parseFloat(getComputedStyle(document.querySelector('[data-role="sentence"]')).fontSize) *
        devicePixelRatio,
    }));
    sizes.label = (await layoutProblems(page)).smallestDevice;
    if (before) {
      assert.ok(sizes.sentence > before.sentence && sizes.label > before.label,
        `at ${scale * 100} %: ${JSON.stringify(sizes)} after ${JSON.stringify(before)}`);
    }
    before = sizes;
    await page.close();
  }
});

// The size of a drawn node on screen, and of the drawing.
const sizeOf = (page, selector) => page.$eval(selector, (node) => {
  const rect = node.getBoundingClientRect();
  return { width: rect.width, height: rect.height };
});

// Zoom scales the drawing, in steps and with Ctrl and the wheel, and Fit
// returns to the whole tree in view.
test('zoom scales the drawing', async (browser) => {
  const { page, errors } = await open(browser, tourPage(), { width: 1366, height: 768, hash: '#line=7' });
  const node = '#drawing [data-kind="inner"][data-depth="1"]';
  const fitted = await sizeOf(page, node);
  await page.click('[data-role="zoom-in"]');
  await drawn(page);
  const zoomed = await sizeOf(page, node);
  assert.ok(zoomed.width > fitted.width * 1.25, `zoomed in: ${zoomed.width} after ${fitted.width}`);
  const drawing = await page.$('[data-role="drawing"]');
  const box = await drawing.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down('Control');
  await page.mouse.wheel({ deltaY: -100 });
  await page.keyboard.up('Control');
  await drawn(page);
  const wheeled = await sizeOf(page, node);
  assert.ok(wheeled.width > zoomed.width * 1.25, `Ctrl and the wheel: ${wheeled.width} after ${zoomed.width}`);
  const scrolls = await page.$eval('[data-role="drawing"]', (view) =>
    view.scrollWidth > view.clientWidth || view.scrollHeight > view.clientHeight);
  assert.ok(scrolls, 'a zoomed drawing pans');
  // Dragged with the mouse, it pans.
  const scrolled = () => page.$eval('[data-role="drawing"]', (view) => view.scrollLeft + view.scrollTop);
  const before = await scrolled();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 - 60, box.y + box.height / 2 - 60, { steps: 4 });
  await page.mouse.up();
  assert.ok(await scrolled() > before, 'a drag does not pan the drawing');
  await page.click('[data-role="zoom-out"]');
  await drawn(page);
  assert.ok((await sizeOf(page, node)).width < wheeled.width, 'zoomed out');
  await page.click('[data-role="zoom-fit"]');
  await drawn(page);
  // Back to the fitted size, to within the rounding of a different scroll.
  const back = await sizeOf(page, node);
  assert.ok(Math.abs(back.width - fitted.width) < 0.01 && Math.abs(back.height - fitted.height) < 0.01,
    `fit: ${JSON.stringify(back)} after ${JSON.stringify(fitted)}`);
  assert.deepEqual((await layoutProblems(page)).outsideDrawing, []);
  assert.deepEqual(errors, []);
  await page.close();
});

// The presenter view: no lines, text of at least 20 CSS px, the tree's
// drawing takes most of the window; PageDown and PageUp step, P and Escape
// switch it.
test('the presenter view', async (browser) => {
  const { page, errors } = await open(browser, pageOf('big.cmd', bigLines()), { width: 1280, height: 720,
    hash: '#line=3000' });
  await page.keyboard.press('p');
  await settled(page);
  const shown = await page.evaluate(() => {
    const sizes = [...document.querySelectorAll('body *')]
      .filter((node) => node.closest('#drawing') === null && [...node.childNodes]
        .some((child) => child.nodeType === Node.TEXT_NODE && child.data.trim()) && node.getClientRects().length)
      .map((node) => parseFloat(getComputedStyle(node).fontSize));
    const drawing = document.querySelector('[data-role="drawing"]').getBoundingClientRect();
    return {
      pressed: document.querySelector('[data-role="presenter"]').getAttribute('aria-pressed'),
      lines: document.getElementById('lines-panel').getBoundingClientRect().height,
      smallest: Math.min(...sizes), share: (drawing.width * drawing.height) / (innerWidth * innerHeight),
    };
  });
  assert.equal(shown.pressed, 'true');
  assert.equal(shown.lines, 0, 'the lines are shown');
  assert.ok(shown.smallest >= 20, `text of ${shown.smallest} px`);
  assert.ok(shown.share > 0.6, `the drawing takes ${shown.share} of the window`);
  const problems = await layoutProblems(page);
  assert.ok(problems.smallest >= 19.99, `node labels of ${problems.smallest} px`);
  assert.deepEqual(problems.crossing, []);
  assert.deepEqual(problems.outsideDrawing, []);
  await page.keyboard.press('PageDown');
  await drawnLine(page, 3001);
  await page.keyboard.press('PageUp');
  await page.keyboard.press('PageUp');
  await drawnLine(page, 2999);
  await page.keyboard.press('Escape');
  await settled(page);
  assert.ok(await page.$eval('#lines-panel', (panel) => panel.getBoundingClientRect().height > 0));
  assert.deepEqual(errors, []);
  await page.close();
});

// The presenter view on a short screen: the words beside the tree keep
// their column (the Present button stands over the tree's corner), so the
// sentence and the figures are in the window; the depth-by-rank view, in
// the tree's place, starts below the button.
test('the presenter view on a short screen', async (browser) => {
  for (const screen of [screens[1], screens[3]]) {
    const { page, errors } = await open(browser, tourPage(), { ...screen, hash: '#line=7&present=1' });
    for (const view of ['tree', 'ranks']) {
      const problems = await layoutProblems(page);
      const where = `the ${view} on the ${screen.name}`;
      assert.deepEqual(problems.crossing, [], `text boxes intersect: ${where}`);
      assert.deepEqual(problems.outsideWindow.filter((role) => role !== 'drawing' || view === 'tree'), [],
        `outside the window: ${where}`);
      await page.keyboard.press('d');
      await settled(page);
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// Touch on a phone: a tap on a row goes to its line, a swipe across the
// state steps one line on or back.
test('touch', async (browser) => {
  const { page, errors } = await open(browser, tourPage(), { width: 390, height: 844, touch: true, hash: '#line=7' });
  await page.tap('[aria-controls="lines-panel"]');
  await settled(page);
  await page.tap('.line[data-line="3"]');
  await drawnLine(page, 3);
  const sentence = await (await page.$('[data-role="sentence"]')).boundingBox();
  const swipe = async (from, to) => {
    const y = sentence.y + sentence.height / 2;
    const finger = await page.touchscreen.touchStart(from, y);
    await finger.move((from + to) / 2, y);
    await finger.move(to, y);
    await finger.end();
  };
  await swipe(300, 60);
  await drawnLine(page, 4);
  await swipe(60, 300);
  await swipe(60, 300);
  await drawnLine(page, 2);
  assert.deepEqual(errors, []);
  await page.close();
});

// On a phone either way up and on a tablet, with one run or two, the
// editor open or not, every control shown is at least 40 CSS px high.
test('touch targets', async (browser) => {
  const two = path.join(workDir, 'targets-2.html');
  const tour = path.join(sourceDir, 'examples/tour.txt');
  fs.writeFileSync(two, execFileSync(shape, ['--format', 'html', tour, tour]));
  const tourFile = tourPage();
  for (const [width, height, file, edit] of [[390, 844, tourFile, true], [844, 390, two, false],
    [768, 1024, tourFile, false], [768, 1024, two, true]]) {
    const { page, errors } = await open(browser, file, { width, height, touch: true, hash: '#line=7' });
    if (edit) {
      await page.click('#edit-toggle');
      await settled(page);
    }
    const small = await page.evaluate(() => [...document.querySelectorAll('button, input, select')]
      .filter((control) => control.type !== 'file' && control.getClientRects().length &&
        getComputedStyle(control).visibility !== 'hidden')
      .map((control) => [control.id || control.textContent, control.getBoundingClientRect().height])
      .filter(([, tall]) => tall < 40));
    assert.deepEqual(small, [], `${width}x${height}${edit ? ' editing' : ''} ${path.basename(file)}`);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// From the keyboard alone: Tab reaches a left-out subtree and Enter opens
// it; the plot takes the focus and the arrows step.
test('triangles and the plot from the keyboard', async (browser) => {
  const { page, errors } = await open(browser, pageOf('big.cmd', bigLines()), { width: 1366, height: 768,
    hash: '#line=3000' });
  const focused = () => page.evaluate(() => {
    const at = document.activeElement;
    return at.dataset.kind || at.id;
  });
  let seen = '';
  for (let presses = 0; presses < 60 && seen !== 'subtree'; presses++) {
    await page.keyboard.press('Tab');
    seen = await focused();
  }
  assert.equal(seen, 'subtree', 'Tab never reaches a triangle');
  const value = await page.evaluate(() => document.activeElement.dataset.value);
  await page.keyboard.press('Enter');
  await page.waitForSelector(`#drawing [data-kind="inner"][data-value="${value}"][data-opened]`, { timeout: 5000 });
  assert.equal(await page.evaluate(() => document.activeElement.dataset.value), value, 'the focus left the node');
  await page.focus('#plot');
  await page.keyboard.press('ArrowRight');
  await drawnLine(page, 3001);
  assert.equal(await page.$eval('#plot', (plot) => plot.getAttribute('aria-valuenow')), '3001');
  assert.deepEqual(errors, []);
  await page.close();
});

// Faults found when the page was tried: the line box follows the page
// while it has the focus and brings entries out of range to the nearest
// line; the stream stuck on an earlier line's text names it; control
// characters are named; a run whose depths are all one labels its plot's axis once; a
// chain's depth labels stay clear of its nodes; the saved drawing does
// not ask to click a triangle.
test('faults of the trial', async (browser) => {
  const { page, errors } = await open(browser, tourPage(), { width: 1366, height: 768, hash: '#line=7' });
  const box = () => page.$eval('#line-box', (input) => input.value);
  await page.click('#line-box');
  await page.evaluate(() => globalThis.bstsetPage.go(3));
  await drawnLine(page, 3);
  assert.equal(await box(), '3', 'the focused line box is stale');
  for (const [typed, line] of [['999', 11], ['-4', 0]]) {
    await page.$eval('#line-box', (input) => input.select());
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
    await drawnLine(page, line);
    assert.equal(await box(), String(line), `after ${typed}`);
  }
  // The address names the line as soon as it is drawn (a step within 100 ms
  // of the last is written at the end of them).
  await page.click('[data-role="drawing"]');
  for (const [key, line] of [['ArrowRight', 1], ['ArrowRight', 2], ['End', 11]]) {
    await settled(page);
    await page.keyboard.press(key);
    await drawnLine(page, line);
    assert.equal(await page.evaluate(() => location.hash), `#line=${line}`, `the address after ${key}`);
  }
  await page.close();
  const flat = await browser.newPage();
  await flat.evaluateOnNewDocument(() => {
    globalThis.plotTexts = [];
    const fill = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (words, ...rest) {
      globalThis.plotTexts.push(words);
      return fill.call(this, words, ...rest);
    };
  });
  await flat.goto(`file://${path.resolve(pageOf('flat.cmd', ['ADD 5', 'ADD 5', 'DEL 5', 'DEL 9']))}`);
  await drawnLine(flat, 4);
  assert.deepEqual(await flat.evaluate(() => globalThis.plotTexts), ['1']);
  await flat.close();
  const chain = [];
  for (let i = 1; i <= 30; i++) chain.push(`ADD ${i}`);
  for (const screen of [{ width: 1280, height: 720 }, { width: 390, height: 844 }]) {
    const opened = await open(browser, pageOf('chain.cmd', chain), screen);
    const problems = await layoutProblems(opened.page);
    assert.deepEqual(problems.crossing, [], `a chain at ${screen.width} x ${screen.height}`);
    assert.ok(await opened.page.$$eval('#drawing svg > g text', (labels) =>
      labels.some((label) => label.textContent === '1')), 'no depth label 1');
    errors.push(...opened.errors);
    await opened.page.close();
  }
  // The stream stuck on text an earlier line left: the sentence names that
  // line, and its row says it left the text.
  const stuck = await open(browser, pageOf('stuck_later.cmd', ['ADD 1 x', 'ADD 2']), { width: 1366, height: 768,
    hash: '#line=2' });
  assert.match(await stuck.page.$eval('[data-role="sentence"]', (node) => node.textContent),
    /stuck on “x”, left by line 1,/);
  assert.match(await stuck.page.$eval('.line[data-line="1"] .fate', (node) => node.textContent), /leaves “x”/);
  errors.push(...stuck.errors);
  await stuck.page.close();
  // A byte-order mark, a carriage return and NUL are named in their rows, and a
  // byte that is not UTF-8 shows as U+FFFD and its value.
  const controls = path.join(workDir, 'controls.cmd');
  fs.writeFileSync(controls, Buffer.concat([Buffer.from('ADD\ufeff 2\nADD 3\r\nADD 4\0\nADD '),
    Buffer.from([0xff, 0xc3, 0xbf]), Buffer.from('\n')]));
  fs.writeFileSync(`${controls}.html`, execFileSync(shape, ['--format', 'html', controls]));
  const named = await open(browser, `${controls}.html`, { width: 1366, height: 768 });
  assert.deepEqual(await named.page.$$eval('.line .text', (rows) => rows.map((row) =>
    [...row.querySelectorAll('.control')].map((name) => name.textContent).join(' '))), ['', 'BOM', 'CR', 'NUL', '\ufffdFF']);
  // (And the valid ÿ after the byte 0xFF stays a character.)
  assert.equal(await named.page.$eval('.line[data-line="4"] .text', (row) => row.textContent), 'ADD \ufffdFFÿ');
  errors.push(...named.errors);
  await named.page.close();
  const big = await open(browser, pageOf('big.cmd', bigLines()), { width: 1366, height: 768 });
  const saved = await big.page.evaluate(async () => {
    let blob = null;
    const create = URL.createObjectURL;
    URL.createObjectURL = (made) => { blob = made; return create.call(URL, made); };
    HTMLAnchorElement.prototype.click = () => {};
    document.getElementById('save-svg').click();
    URL.createObjectURL = create;
    return blob.text();
  });
  assert.match(saved, /levels and the route/);
  assert.doesNotMatch(saved, /click/);
  errors.push(...big.errors);
  await big.page.close();
  assert.deepEqual(errors, []);
});

// Each row of the drawing holds one depth, the one its label names, also
// when a triangle beside the route above an "N levels hidden" element is
// opened: its levels then stay beside the route's own.
test('an opened triangle keeps the rows\' depths', async (browser) => {
  const { page, errors } = await open(browser, pageOf('big.cmd', bigLines()), { width: 1366, height: 768 });
  const rows = () => page.evaluate(() => {
    const depths = new Map();
    const add = (y, depth) => {
      const row = Math.round(y);
      if (!depths.has(row)) depths.set(row, new Set());
      depths.get(row).add(depth);
    };
    for (const node of document.querySelectorAll('#drawing [data-kind]:not([data-levels])')) {
      const shape = node.querySelector('rect:not([opacity]), circle, path');
      const rect = shape.getBoundingClientRect();
      add(node.dataset.kind === 'subtree' ? rect.top : rect.top + rect.height / 2, node.dataset.depth);
    }
    // The depth labels on the left, at the rows' middles.
    for (const label of document.querySelectorAll('#drawing svg > g[text-anchor="end"] > text')) {
      const rect = label.getBoundingClientRect();
      if (/^\d+$/.test(label.textContent)) add(rect.top + rect.height / 2, label.textContent);
    }
    return [...depths.values()].map((set) => [...set]);
  });
  const stretch = await page.$eval('#drawing [data-levels]', (node) => Number(node.dataset.depth));
  const opened = await page.evaluate((above) => {
    const triangle = [...document.querySelectorAll('#drawing [data-kind="subtree"]:not([data-levels])')]
      .find((node) => Number(node.dataset.depth) < above && Number(node.dataset.height) > 4);
    triangle.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    return triangle.dataset.value;
  }, stretch);
  await page.waitForSelector(`#drawing [data-kind="inner"][data-value="${opened}"][data-opened]`);
  await drawn(page);
  const mixed = (await rows()).filter((depths) => depths.length > 1);
  assert.deepEqual(mixed, [], 'rows that hold more than one depth');
  assert.deepEqual(errors, []);
  await page.close();
});

// A split's old leaf is written with its value beside the new ones, on a
// projector too, however crowded its row.
test('a split\'s old leaf is labelled', async (browser) => {
  for (const screen of [{ width: 1280, height: 720 }, { width: 390, height: 844 }]) {
  const { page, errors } = await open(browser, pageOf('big.cmd', bigLines()), screen);
  const splits = await page.evaluate(() => {
    const { run } = globalThis.bstsetPage;
    const found = [];
    for (let n = run.lineCount; n > 0 && found.length < 40; n--) {
      const change = run.line(n).change;
      if (change && change.type === 'split') found.push([n, change.leaf]);
    }
    return found;
  });
  const unlabelled = [];
  for (const [n, leaf] of splits) {
    await page.evaluate((line) => globalThis.bstsetPage.go(line), n);
    await drawnLine(page, n);
    const labelled = await page.$$eval(`#drawing [data-kind="leaf"][data-value="${leaf}"] text`,
      (labels, value) => labels.some((label) => label.textContent.split(' ')[0] === value), String(leaf));
    if (!labelled) unlabelled.push(`line ${n}: leaf ${leaf}`);
  }
  assert.deepEqual(unlabelled, [], `at ${screen.width} x ${screen.height}`);
  assert.deepEqual(errors, []);
  await page.close();
  }
});

// Where a drawn node's middle stands on screen, sampled every frame for
// `ms` while `act` runs; and whether a ghost of `ghost` stood at each.
async function sampled(page, selector, ghost, ms, act) {
  const samples = page.evaluate((node, ghostName, time) => new Promise((resolve) => {
    const seen = [];
    const end = performance.now() + time;
    const frame = () => {
      const drawn = document.querySelector(node);
      const box = drawn && drawn.getBoundingClientRect();
      seen.push({ x: box ? box.left + box.width / 2 : NaN, y: box ? box.top + box.height / 2 : NaN,
        ghost: document.querySelector(`[data-ghost="${ghostName}"]`) !== null,
        line: Number(document.querySelector('#drawing svg').dataset.line) });
      if (performance.now() < end) requestAnimationFrame(frame);
      else resolve(seen);
    };
    requestAnimationFrame(frame);
  }), selector, ghost, ms);
  await act();
  return samples;
}

// A one-line step moves a node that stays from its old place to its new
// one, through the places between, and the removed leaf's ghost is gone
// when the step ends; with reduced motion the node is only ever at one of
// the two places.
test('motion between states', async (browser) => {
  const { page, errors } = await open(browser, tourPage(), { width: 1366, height: 768, hash: '#line=6' });
  const leaf = '#drawing [data-kind="leaf"][data-value="22"]';
  const at = () => page.$eval(leaf, (node) => {
    const box = node.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await page.click('[data-role="drawing"]');
  for (const reduced of [false, true]) {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: reduced ? 'reduce' : 'no-preference' }]);
    const from = await at();
    // Line 7 removes leaf 20, and leaf 22 rises a level.
    const samples = await sampled(page, leaf, 'leaf 20', 900, () => page.keyboard.press('ArrowRight'));
    const to = await at();
    assert.ok(Math.hypot(to.x - from.x, to.y - from.y) > 20, 'leaf 22 does not move');
    const between = samples.filter((sample) => sample.line === 7).filter((sample) => {
      const t = ((sample.x - from.x) * (to.x - from.x) + (sample.y - from.y) * (to.y - from.y)) /
        ((to.x - from.x) ** 2 + (to.y - from.y) ** 2);
      return t > 0.05 && t < 0.95;
    });
    const last = samples[samples.length - 1];
    assert.ok(Math.abs(last.x - to.x) < 0.5 && Math.abs(last.y - to.y) < 0.5, 'the step does not end at the new place');
    assert.equal(last.ghost, false, 'a ghost is left when the step ends');
    if (reduced) {
      assert.deepEqual(between, [], 'with reduced motion the leaf stood between its places');
      assert.equal(samples.some((sample) => sample.ghost), false, 'a ghost with reduced motion');
    } else {
      assert.ok(between.length >= 3, `${between.length} samples between the old and the new place`);
      assert.ok(samples.some((sample) => sample.ghost), 'no ghost of the removed leaf');
    }
    await page.keyboard.press('ArrowLeft');
    await drawnLine(page, 6);
    await new Promise((resolve) => setTimeout(resolve, 700));
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// Halfway through a step every segment of the edges and of the route's
// band joins the places where its two nodes stand then, not where they
// end; once the step ends, where they end.
test('edges follow the nodes in motion', async (browser) => {
  const { page, errors } = await open(browser, tourPage(), { width: 1366, height: 768, hash: '#line=6' });
  await page.click('[data-role="drawing"]');
  // Line 7 removes leaf 20: leaf 22 rises and the nodes above it move.
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => document.querySelector('#drawing svg').dataset.line === '7' &&
    document.getAnimations().length > 0);
  const joins = () => page.evaluate(() => {
    for (const animation of document.getAnimations()) {
      animation.pause();
      animation.currentTime = 225;
    }
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const svg = document.querySelector('#drawing svg');
      const toDrawing = svg.getScreenCTM().inverse();
      const placeOf = (at) => {
        const body = svg.querySelector(`[data-at="${at}"] > :is(rect, circle):not([opacity]):not([fill="none"])`);
        const box = body.getBoundingClientRect();
        const point = new DOMPoint(box.left + box.width / 2, box.top + box.height / 2).matrixTransform(toDrawing);
        return [point.x, point.y];
      };
      const segments = [];
      for (const path of svg.querySelectorAll('[data-joins]')) {
        const points = (path.getAttribute('d').match(/-?[\d.]+/g) || []).map(Number);
        path.dataset.joins.split(',').filter(Boolean).forEach((join, i) => {
          const [from, to] = join.split(' ');
          segments.push({ drawn: points.slice(4 * i, 4 * i + 4), nodes: [...placeOf(from), ...placeOf(to)] });
        });
      }
      resolve(segments);
    })));
  });
  const halfway = await joins();
  assert.ok(halfway.length >= 6, `${halfway.length} segments`);
  for (const { drawn, nodes } of halfway) {
    assert.ok(drawn.every((v, i) => Math.abs(v - nodes[i]) < 1), `segment ${drawn} between nodes at ${nodes}`);
  }
  await page.evaluate(() => { for (const animation of document.getAnimations()) animation.finish(); });
  const ended = await joins();
  const moved = halfway.filter(({ drawn }, i) => drawn.some((v, j) => Math.abs(v - ended[i].drawn[j]) > 5));
  assert.ok(moved.length >= 2, `${moved.length} segments away from their ends halfway`);
  for (const { drawn, nodes } of ended) assert.ok(drawn.every((v, i) => Math.abs(v - nodes[i]) < 1));
  assert.deepEqual(errors, []);
  await page.close();
});

// At the start of each step of the tour, every node that stays stands
// where it stood before the step, at its own size, however it moves (up,
// down or only sideways), and a key a removal rewrote stands where the old
// key stood; a node the step made starts small. Once the step ends, each
// stands where it is drawn.
test('motion starts each node where it was', async (browser) => {
  const { page, errors } = await open(browser, tourPage(), { width: 1366, height: 768, hash: '#line=0' });
  await page.click('[data-role="drawing"]');
  const places = () => page.evaluate(() => {
    const seen = {};
    for (const node of document.querySelectorAll('#drawing [data-kind]:not([data-ghost])')) {
      const box = node.getBoundingClientRect();
      const body = node.querySelector(':scope > :is(rect, circle):not([opacity]):not([fill="none"])');
      seen[`${node.dataset.kind} ${node.dataset.value}`] = { x: box.left + box.width / 2, y: box.top + box.height / 2,
        size: body.getBoundingClientRect().width, old: node.dataset.old };
    }
    return seen;
  });
  const near = (a, b) => Math.abs(a.x - b.x) < 1.5 && Math.abs(a.y - b.y) < 1.5;
  let sideways = 0;
  for (let n = 1; n <= 11; n++) {
    const before = await places();
    await page.keyboard.press('ArrowRight');
    await drawnLine(page, n);
    await page.evaluate(() => {
      for (const animation of document.getAnimations()) {
        animation.pause();
        animation.currentTime = 0;
      }
    });
    const start = await places();
    await page.evaluate(() => { for (const animation of document.getAnimations()) animation.finish(); });
    const end = await places();
    for (const [name, at] of Object.entries(start)) {
      const kind = name.split(' ')[0];
      const former = (at.old !== undefined && before[`${kind} ${at.old}`]) || before[name];
      if (!former) {
        assert.ok(at.size < end[name].size * 0.5, `line ${n}: ${name}, new, starts at its full size`);
        continue;
      }
      assert.ok(near(at, former), `line ${n}: ${name} starts at ${at.x},${at.y}, not where it was (${former.x},${former.y})`);
      assert.ok(Math.abs(at.size - end[name].size) < 0.5, `line ${n}: ${name} starts scaled`);
      if (Math.abs(former.y - end[name].y) < 0.5 && Math.abs(former.x - end[name].x) > 2) sideways++;
    }
  }
  assert.ok(sideways > 0, 'no node of the tour moves only sideways');
  assert.deepEqual(errors, []);
  await page.close();
});

// A control that can do nothing says so beside it: the levels on a tree
// they leave whole, a jump with no line of its kind that way (until the
// page moves); on a tall tree the levels say nothing.
test('controls that do nothing say so', async (browser) => {
  const notes = (page) => page.evaluate(() => ['levels-note', 'jump-note']
    .map((id) => document.getElementById(id).textContent));
  const { page, errors } = await open(browser, tourPage(), { width: 1366, height: 768, hash: '#line=7' });
  assert.deepEqual(await notes(page), ['the whole tree fits', '']);
  await page.click('[data-role="drawing"]');
  for (const [key, words] of [['u', 'no stuck stream after line 7'], ['R', 'no removal before line 7'],
    ['K', 'no key rewrite before line 7']]) {
    await page.keyboard.press(key);
    await drawn(page);
    assert.deepEqual(await notes(page), ['the whole tree fits', words]);
    assert.equal(await page.evaluate(() => globalThis.bstsetPage.position), 7, `${key} moved`);
  }
  await page.keyboard.press('ArrowRight');
  await drawnLine(page, 8);
  assert.deepEqual(await notes(page), ['the whole tree fits', '']);
  const tall = await open(browser, pageOf('notes-big.cmd', bigLines()), { width: 1366, height: 768 });
  assert.deepEqual(await notes(tall.page), ['', '']);
  assert.deepEqual([...errors, ...tall.errors], []);
  await page.close();
  await tall.page.close();
});

// A page of two runs resized to a screen is laid out as one opened there:
// the same drawing panels, the same rows in each, and nothing wider than
// the window.
test('resizing lays two runs out as opening there', async (browser) => {
  const file = path.join(workDir, 'resized-2.html');
  const one = path.join(workDir, 'resized-a.cmd');
  const two = path.join(workDir, 'resized-b.cmd');
  fs.writeFileSync(one, fs.readFileSync(path.join(sourceDir, 'examples/tour.txt')));
  fs.writeFileSync(two, Array.from({ length: 15 }, (_, i) => `ADD ${i + 1}`).join('\n') + '\n');
  fs.writeFileSync(file, execFileSync(shape, ['--format', 'html', one, two], { maxBuffer: 1 << 30 }));
  const shown = (page) => page.evaluate(() => ({
    wide: document.documentElement.scrollWidth <= window.innerWidth,
    panels: [...document.querySelectorAll('.state:not([hidden]) .drawing')].map((drawing) => [drawing.clientWidth, drawing.clientHeight,
      drawing.querySelector('svg').getAttribute('viewBox')]),
  }));
  for (const [width, height] of [[844, 390], [390, 844]]) {
    const resized = await open(browser, file, { width: 1366, height: 768, hash: '#line=11' });
    await resized.page.setViewport({ width, height });
    await settled(resized.page);
    const opened = await open(browser, file, { width, height, hash: '#line=11' });
    const [after, fresh] = [await shown(resized.page), await shown(opened.page)];
    assert.ok(fresh.wide, `wider than ${width}x${height}`);
    assert.deepEqual(after, fresh, `resized to ${width}x${height}`);
    assert.deepEqual([...resized.errors, ...opened.errors], []);
    await resized.page.close();
    await opened.page.close();
  }
});

// The jumps by kind, by key and by button, land on the lines whose events
// (--format events) have that kind, in order, both ways.
test('jumps by kind', async (browser) => {
  const tour = fs.readFileSync(path.join(sourceDir, 'examples/tour.txt'), 'utf8').trim().split('\n');
  const shifted = tour.map((line) => line.replace(/-?\d+$/, (v) => String(Number(v) + 1000)));
  const lines = [...tour, ...bigLines().slice(0, 300), ...shifted, 'ADD 7 x', 'ADD 8', 'DEL 9'];
  const file = pageOf('kinds.cmd', lines);
  const events = execFileSync(shape, ['--format', 'events', path.join(workDir, 'kinds.cmd')], { encoding: 'utf8' })
    .trim().split('\n').map((text) => JSON.parse(text));
  const kinds = {
    split: (e) => e.change && e.change.type === 'split',
    count: (e) => e.change && e.change.type === 'count',
    removal: (e) => e.change && (e.change.type === 'lift' || e.change.type === 'unroot'),
    rewrite: (e) => e.change && e.change.type === 'lift' && e.change.rewritten !== undefined,
    rejected: (e) => e.fate === 'rejected',
    stuck: (e) => e.stuck !== undefined,
  };
  const keyOf = { split: 's', count: 'c', removal: 'r', rewrite: 'k', rejected: 'x', stuck: 'u' };
  const { page, errors } = await open(browser, file, { width: 1366, height: 768, hash: '#line=0' });
  await page.click('[data-role="drawing"]');
  const position = () => page.evaluate(() => globalThis.bstsetPage.position);
  for (const [kind, is] of Object.entries(kinds)) {
    const wanted = events.filter(is).map((e) => e.line).slice(0, 4);
    assert.ok(wanted.length > 0, `no line of kind ${kind}`);
    await page.evaluate(() => globalThis.bstsetPage.go(0));
    await drawnLine(page, 0);
    for (const line of wanted) {
      await page.keyboard.press(keyOf[kind]);
      await drawnLine(page, line);
    }
    // Back by the button, with the kind chosen in its box, then by Shift and
    // the key.
    if (wanted.length > 1) {
      await page.select('#jump-kind', kind);
      await page.click('[data-role="jump-back"]');
      await drawnLine(page, wanted[wanted.length - 2]);
      await page.click('[data-role="jump-on"]');
      await drawnLine(page, wanted[wanted.length - 1]);
      await page.keyboard.down('Shift');
      await page.keyboard.press(keyOf[kind].toUpperCase());
      await page.keyboard.up('Shift');
      await drawnLine(page, wanted[wanted.length - 2]);
    }
    assert.ok(wanted.includes(await position()));
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// The route of --format tree --after N, from the root to the leaf of
// `value`: [[key, side]] of its inner nodes.
function routeIn(commands, n, value) {
  const nodes = execFileSync(shape, ['--format', 'tree', '--after', String(n), commands], { encoding: 'utf8' })
    .split('\n').filter((line) => line.trim()).map((line) => {
      const [depth, kind, key] = line.trim().split(/\s+/);
      return { depth: Number(depth), kind, key: Number(key) };
    });
  // In pre-order a node's left child follows it; the path to the leaf is
  // the last node of each depth before it, and a node's side is whether its
  // child on the path follows it at once.
  const at = nodes.findIndex((node) => node.kind === 'leaf' && node.key === value);
  const path = [];
  for (let i = at, depth = nodes[at].depth; i >= 0; i--) {
    if (nodes[i].depth === depth - 1) {
      path.unshift({ index: i, key: nodes[i].key });
      depth--;
    }
  }
  return path.map((step, i) => [step.key,
    (path[i + 1] ? path[i + 1].index : at) === step.index + 1 ? 'left' : 'right']);
}

// The walk of each tour line's route: its comparisons are the keys of the
// route in the tree before the line, with the side the route takes, and it
// ends at the leaf the line's event reached, saying what the line did.
test('the route walked', async (browser) => {
  const file = tourPage();
  const commands = path.join(workDir, 'tour.txt');
  const events = execFileSync(shape, ['--format', 'events', commands], { encoding: 'utf8' })
    .trim().split('\n').map((text) => JSON.parse(text));
  const { page, errors } = await open(browser, file, { width: 1280, height: 720, hash: '#line=1' });
  await page.click('[data-role="drawing"]');
  for (const event of events.filter((e) => e.reached !== undefined)) {
    await page.evaluate((n) => globalThis.bstsetPage.go(n), event.line);
    await drawnLine(page, event.line);
    const said = [];
    for (let presses = 0; presses < 20; presses++) {
      await page.click('[data-role="walk"]');
      await drawn(page);
      const shown = await page.$eval('#walk-text', (text) => (text.hidden ? null : text.textContent));
      if (shown === null) break;
      said.push(shown);
      assert.equal(await page.$eval('#drawing svg', (svg) => svg.dataset.walk), String(event.line));
    }
    await drawnLine(page, event.line); // the tree after the line again
    const comparisons = said.slice(0, -1).map((words) => {
      const match = /: (-?\d+) (≥|<) (-?\d+) → (left|right)$/.exec(words);
      assert.ok(match, `line ${event.line}: ${words}`);
      assert.equal(Number(match[1]), event.operand);
      assert.equal(match[2] === '≥', match[4] === 'right', words);
      assert.equal(Number(match[1]) >= Number(match[3]), match[4] === 'right', words);
      return [Number(match[3]), match[4]];
    });
    assert.deepEqual(comparisons, routeIn(commands, event.line - 1, event.reached), `the route of line ${event.line}`);
    assert.match(said[said.length - 1], new RegExp(`^depth ${comparisons.length + 1}, leaf ${event.reached}: `));
    // Where the value was held, the route is as long as the depth before.
    if (event.depth_before > 0) assert.equal(comparisons.length + 1, event.depth_before);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// An audit with axe-core, run in the page: no violation of the WCAG 2 A and
// AA rules, on a laptop, on a phone with the lines open, and in the
// presenter view.
test('an accessibility audit finds nothing', async (browser) => {
  const file = pageOf('big.cmd', bigLines());
  for (const [screen, setUp] of [[{ width: 1366, height: 768 }, null],
    [{ width: 390, height: 844 }, '[aria-controls="lines-panel"]'], [{ width: 1280, height: 720 }, '#presenter']]) {
    const { page, errors } = await open(browser, file, { ...screen, hash: '#line=3000' });
    if (setUp) {
      await page.click(setUp);
      await settled(page);
    }
    const violations = await auditViolations(page);
    await page.close();
    if (violations === null) return;
    assert.deepEqual(violations, [], `at ${screen.width} x ${screen.height}${setUp ? ` after ${setUp}` : ''}`);
    assert.deepEqual(errors, []);
  }
});

runCases(cases);
