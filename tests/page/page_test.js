// The page of bstset-shape --format html, tested in headless Chromium by what
// it draws: the data attributes of the drawn nodes, against what
// bstset-shape itself says of the tree after each line.
//   node page_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR [SVG-DIR]
// The drawing the page saves as SVG is left in SVG-DIR (default WORK-DIR),
// where CI checks that it parses and renders on its own.
// Exits 77 (skipped) when no browser or no puppeteer-core is there, unless
// CI is set, where a missing browser is a failure. With
// PAGE_TEST_BROWSER=firefox the same tests run in Firefox (firefox-esr).
// PAGE_TEST_ONLY=WORDS runs only the tests whose names hold WORDS.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, sourceDir, workDir, svgDir = workDir] = process.argv.slice(2);
const inFirefox = process.env.PAGE_TEST_BROWSER === 'firefox';
const { openPage, drawnLine, runCases } = require('./browser_or_skip.js').browserOrSkip({ firefox: inFirefox });

fs.mkdirSync(workDir, { recursive: true });
const source = (name) => path.join(sourceDir, name);
const shapeOut = (...args) => execFileSync(shape, args, { encoding: 'utf8', maxBuffer: 1 << 30 });

// Writes the page of a command file and returns its path.
function pageOf(commandFile, name = path.basename(commandFile), options = []) {
  const page = path.join(workDir, `${name}.html`);
  fs.writeFileSync(page, execFileSync(shape, [...options, '--format', 'html', commandFile], { maxBuffer: 1 << 30 }));
  return page;
}

function writeCommands(name, lines) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// The tree after n lines as --format tree prints it, one
// "depth kind value [xcount]" a line in pre-order.
function treeAfter(commandFile, n) {
  return shapeOut('--format', 'tree', '--after', String(n), commandFile)
    .split('\n').filter((line) => line.trim()).map((line) => {
      const match = /^\s*(\d+) (inner|leaf) (-?\d+)(?: [x×](\d+))?$/.exec(line);
      assert.ok(match, `unexpected tree line: ${line}`);
      return `${match[1]} ${match[2]} ${match[3]}${match[4] ? ` x${match[4]}` : ''}`;
    });
}

function figuresAfter(commandFile, n) {
  return JSON.parse(shapeOut('--format', 'json', '--after', String(n), commandFile));
}

// What the page draws now: every element with data-kind, in document order.
function drawnNodes(page) {
  return page.$$eval('#drawing svg [data-kind]', (nodes) => nodes.map((node) => {
    const data = { ...node.dataset };
    return {
      kind: data.kind, depth: Number(data.depth), value: data.value === undefined ? null : Number(data.value),
      count: data.count === undefined ? null : Number(data.count),
      leaves: data.leaves === undefined ? null : Number(data.leaves),
      height: data.height === undefined ? null : Number(data.height),
      change: data.change || null, old: data.old === undefined ? null : Number(data.old),
      route: data.route !== undefined,
    };
  }));
}

const asTreeLine = (node) =>
  `${node.depth} ${node.kind} ${node.value}${node.kind === 'leaf' && node.count !== 1 ? ` x${node.count}` : ''}`;

async function figuresShown(page) {
  return page.$$eval('#figures div', (entries) => Object.fromEntries(entries.map((entry) =>
    [entry.querySelector('dt').textContent, entry.querySelector('dd').textContent])));
}
const number = (text) => Number(text.replace(/,/g, ''));

async function press(page, key, n) {
  await page.keyboard.press(key);
  await drawnLine(page, n);
}

async function hashIs(page, wanted) {
  await page.waitForFunction((hash) => location.hash === hash, { timeout: 5000 }, wanted);
}

// What of the drawing lies outside the drawing's visible box, and which
// labels of the drawing overlap (by more than a pixel each way).
function viewProblems(page) {
  return page.evaluate(() => {
    const view = document.getElementById('drawing').getBoundingClientRect();
    const name = (node) => `${node.dataset.kind} ${node.dataset.value} @${node.dataset.depth}`;
    const outside = [...document.querySelectorAll(
      '#drawing [data-kind][data-depth="1"], #drawing [data-route], #drawing [data-change]')]
      .filter((node) => {
        const box = node.getBoundingClientRect();
        return box.left < view.left || box.right > view.right || box.top < view.top || box.bottom > view.bottom;
      }).map(name);
    const labels = [...document.querySelectorAll('#drawing [data-kind] > text')].map((label) =>
      ({ box: label.getBoundingClientRect(), words: `${name(label.parentNode)}: ${label.textContent}` }));
    const overlapping = [];
    labels.forEach((a, i) => labels.slice(i + 1).forEach((b) => {
      if (a.box.left < b.box.right - 1 && b.box.left < a.box.right - 1 &&
          a.box.top < b.box.bottom - 1 && b.box.top < a.box.bottom - 1) {
        overlapping.push(`${a.words} / ${b.words}`);
      }
    }));
    return { outside, overlapping, labels: labels.length };
  });
}

// Every leaf of the tree is drawn or counted in exactly one left-out element.
function leafAccount(nodes) {
  return nodes.reduce((sum, node) => sum + (node.kind === 'leaf' ? 1 : node.kind === 'subtree' ? node.leaves : 0), 0);
}

// What the button `id` would download: its file name, type, bytes and text.
async function savedFile(page, id) {
  const saved = await page.evaluate(async (button) => {
    let blob = null;
    let name = null;
    const create = URL.createObjectURL;
    const follow = HTMLAnchorElement.prototype.click;
    URL.createObjectURL = (made) => { blob = made; return create.call(URL, made); };
    HTMLAnchorElement.prototype.click = function () { name = this.download; }; // no download here
    document.getElementById(button).click();
    URL.createObjectURL = create;
    HTMLAnchorElement.prototype.click = follow;
    return { name, type: blob.type, bytes: [...new Uint8Array(await blob.arrayBuffer())] };
  }, id);
  const bytes = Buffer.from(saved.bytes);
  return { name: saved.name, type: saved.type, bytes, text: bytes.toString('utf8') };
}

const cases = [];
const test = (name, body) => cases.push({ name, body });

// Each small file stepped with ArrowRight from line 0 to its end: the drawn
// tree is the tree of --format tree --after N, the figures those of
// --format json, and the address names the line.
for (const file of ['examples/tour.txt', 'tests/golden/removals.cmd', 'tests/golden/rewrite_deep_key.cmd',
  'tests/golden/shapes.cmd', 'tests/golden/counts.cmd', 'tests/golden/root_right_child.cmd',
  'tests/shape/golden/stuck.cmd', 'tests/golden/nul_bytes.cmd', 'tests/golden/non_ascii.cmd',
  'tests/shape/golden/wide_values.cmd']) {
  test(`every line of ${file}`, async (browser) => {
    const commands = source(file);
    const lines = Number(figuresAfter(commands, 1e9).lines);
    const { page, seen } = await openPage(browser, pageOf(commands), { hash: '#line=0' });
    await drawnLine(page, 0);
    for (let n = 0; n <= lines; n++) {
      if (n > 0) await press(page, 'ArrowRight', n);
      const drawn = (await drawnNodes(page)).map(asTreeLine);
      assert.deepEqual(drawn, treeAfter(commands, n), `the tree after line ${n}`);
      const json = figuresAfter(commands, n);
      const shown = await figuresShown(page);
      for (const [figure, name] of [['lines read', 'lines'], ['applied', 'applied'], ['rejected', 'rejected'],
        ['leaves', 'leaves'], ['distinct values', 'distinct'], ['height', 'height']]) {
        assert.equal(number(shown[figure]), json[name], `${figure} after line ${n}`);
      }
    }
    await hashIs(page, `#line=${lines}`);
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}

// The marks of the tour, line by line: exactly these nodes carry a change,
// and the route's other nodes carry data-route.
test('the tour\'s marks', async (browser) => {
  const { page, seen } = await openPage(browser, pageOf(source('examples/tour.txt')), { hash: '#line=2' });
  const expected = {
    2: { marks: ['split inner 30 @1', 'split leaf 30 @2'], route: [] },
    6: { marks: ['count leaf 22 @5'], route: ['inner 30 @1', 'inner 20 @2', 'inner 25 @3', 'inner 22 @4'] },
    7: { marks: ['lifted leaf 22 @4', 'rewritten inner 22 @2 was 20'], route: ['inner 30 @1', 'inner 25 @3'] },
    10: { marks: ['split inner 10 @3', 'split leaf 5 @4'], route: ['inner 30 @1', 'inner 22 @2'] },
    9: { marks: [], route: [] }, // a rejected line marks nothing
  };
  for (const [n, want] of Object.entries(expected)) {
    await page.evaluate((line) => { location.hash = `#line=${line}`; }, n);
    await drawnLine(page, n);
    const nodes = await drawnNodes(page);
    const marks = nodes.filter((node) => node.change).map((node) =>
      `${node.change} ${node.kind} ${node.value} @${node.depth}${node.old !== null ? ` was ${node.old}` : ''}`);
    assert.deepEqual(marks.sort(), want.marks.sort(), `marks of line ${n}`);
    const route = nodes.filter((node) => node.route).map((node) => `${node.kind} ${node.value} @${node.depth}`);
    assert.deepEqual(route.sort(), want.route.sort(), `route of line ${n}`);
    assert.ok(nodes.every((node) => !(node.route && node.change)), 'a node on the route with a mark');
  }
  await page.evaluate(() => { location.hash = '#line=5'; });
  await drawnLine(page, 5);
  assert.equal(await page.$eval('#sentence', (node) => node.textContent),
    'Line 5: ADD 22 reached leaf 20 at depth 4 and split it into inner 22 over leaves 20 and 22.');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// Run in a page before its scripts: once the page sets holdHashchange, each
// hashchange reaches the page's own listeners 300 ms late, as from a browser
// too busy to deliver it sooner.
function holdHashchange() {
  window.addEventListener('hashchange', (event) => {
    if (!globalThis.holdHashchange || !event.isTrusted) return;
    event.stopImmediatePropagation();
    setTimeout(() => window.dispatchEvent(new HashChangeEvent('hashchange')), 300);
  });
}

// The keys, the slider, the line box, the plot and the address.
test('navigation', async (browser) => {
  const commands = source('examples/tour.txt');
  const file = pageOf(commands);
  const opened = await openPage(browser, file);
  const { page, seen } = opened;
  await drawnLine(page, 11); // no fragment: the last line
  await hashIs(page, '#line=11');
  await press(page, 'Home', 0);
  await press(page, 'ArrowLeft', 0); // nothing before line 0
  await press(page, 'ArrowRight', 1);
  await press(page, 'End', 11);
  await press(page, 'ArrowRight', 11); // nothing after the last line
  await press(page, 'ArrowLeft', 10);
  await hashIs(page, '#line=10');
  assert.equal(await page.$eval('.line.current', (row) => row.dataset.line), '10');
  // The line box.
  await page.$eval('#line-box', (box) => { box.value = ''; });
  await page.click('#line-box');
  await page.keyboard.type('4');
  await page.keyboard.press('Enter');
  await drawnLine(page, 4);
  await page.click('#drawing'); // keys work again outside the box
  await press(page, 'ArrowRight', 5);
  // The slider.
  await page.$eval('#slider', (slider) => {
    slider.value = '8';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await drawnLine(page, 8);
  // The plot: its left end is line 0, its right end the last line.
  const plot = await page.$('#plot');
  const box = await plot.boundingBox();
  await page.mouse.click(box.x + box.width - 2, box.y + box.height / 2);
  await drawnLine(page, 11);
  // A row of the list.
  await page.click('.line[data-line="3"]');
  await drawnLine(page, 3);
  // Playing at the fastest speed runs to the end and stops.
  await page.$eval('#speed', (speed) => {
    speed.value = speed.max;
    speed.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.keyboard.press(' ');
  await drawnLine(page, 11);
  assert.equal(await page.$eval('#play', (button) => button.getAttribute('aria-pressed')), 'false');
  // Space starts and stops it.
  await page.$eval('#speed', (speed) => { speed.value = '0'; speed.dispatchEvent(new Event('input')); });
  await press(page, 'Home', 0);
  await page.keyboard.press(' ');
  await drawnLine(page, 1, 5000);
  await page.keyboard.press(' ');
  const stoppedAt = await page.evaluate(() => globalThis.bstsetPage.position);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  assert.equal(await page.evaluate(() => globalThis.bstsetPage.position), stoppedAt);
  // A link to a line opens there; a changed fragment moves the page.
  const linked = await openPage(browser, file, { hash: '#line=6', preload: holdHashchange });
  await drawnLine(linked.page, 6);
  await linked.page.evaluate(() => { location.hash = '#line=2'; });
  await drawnLine(linked.page, 2);
  // A fragment set while the page still owes the address the line it shows,
  // its hashchange delivered only after that write: the page goes there, and
  // does not write its own line over the new fragment.
  await linked.page.keyboard.press('ArrowRight');
  await linked.page.evaluate(async () => {
    globalThis.holdHashchange = true;
    while (!document.querySelector('#drawing svg[data-line="3"]')) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    location.hash = '#line=9';
  });
  await drawnLine(linked.page, 9);
  await hashIs(linked.page, '#line=9');
  assert.deepEqual([...seen.errors, ...linked.seen.errors], []);
  await linked.page.close();
  await page.close();
});

// No request but the file itself, no console error, and the saved SVG is a
// standalone drawing with the same nodes.
test('self-contained page and saved SVG', async (browser) => {
  const { page, seen, url } = await openPage(browser, pageOf(source('examples/tour.txt')), { hash: '#line=7' });
  await drawnLine(page, 7);
  const saved = await savedFile(page, 'save-svg');
  assert.equal(saved.type, 'image/svg+xml');
  fs.mkdirSync(svgDir, { recursive: true });
  fs.writeFileSync(path.join(svgDir, 'page-tour-line7.svg'), saved.text);
  const parsed = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    return {
      error: doc.querySelector('parsererror') !== null, root: doc.documentElement.localName,
      nodes: doc.querySelectorAll('[data-kind]').length, changes: doc.querySelectorAll('[data-change]').length,
      legend: [...doc.querySelectorAll('.legend text')].map((words) => words.textContent),
    };
  }, saved.text);
  // The saved file keeps the drawing's own legend, which the screen hides.
  const legend = parsed.legend;
  delete parsed.legend;
  assert.deepEqual(parsed, { error: false, root: 'svg', nodes: 7, changes: 2 });
  for (const words of ['inner (key)', 'leaf (value, ×count)', 'count changed']) {
    assert.ok(legend.includes(words), `saved legend without '${words}': ${legend.join(', ')}`);
  }
  // Printed, the drawing shows its own legend and the strip below it is gone.
  if (!inFirefox) {
    await page.emulateMediaType('print');
    const shown = await page.evaluate(() =>
      [document.querySelector('#drawing .legend'), document.getElementById('legend')]
        .map((node) => getComputedStyle(node).display !== 'none'));
    assert.deepEqual(shown, [true, false]);
    await page.emulateMediaType(null);
  }
  // Firefox does not report the file itself; nothing else is asked for but
  // the editor's worker, made in the page from its own text (a blob: URL).
  assert.deepEqual(seen.requests.filter((request) =>
    request !== url.replace(/#.*/, '') && !request.startsWith('blob:null/')), []);
  assert.deepEqual(seen.errors, []);
  // A <base> or a form that markup slipped into the page might add can move
  // neither its links nor its data elsewhere.
  const refused = await page.evaluate(() => new Promise((resolve) => {
    const directives = new Set();
    document.addEventListener('securitypolicyviolation', (event) => directives.add(event.effectiveDirective));
    const base = document.createElement('base');
    base.href = 'https://example.invalid/';
    document.head.prepend(base);
    const moved = document.baseURI.startsWith('https:');
    const form = document.createElement('form');
    form.action = 'https://example.invalid/';
    document.body.appendChild(form);
    form.submit();
    setTimeout(() => resolve({ moved, directives: [...directives].sort() }), 200);
  }));
  assert.deepEqual(refused, { moved: false, directives: ['base-uri', 'form-action'] });
  await page.close();
});

// An empty file and a file whose operand stream gets stuck at once.
test('empty and stuck files', async (browser) => {
  const empty = await openPage(browser, pageOf(source('tests/golden/empty.cmd')));
  await drawnLine(empty.page, 0);
  assert.deepEqual(await drawnNodes(empty.page), []);
  await empty.page.keyboard.press('ArrowRight');
  await empty.page.keyboard.press('End');
  await drawnLine(empty.page, 0);
  assert.match(await empty.page.$eval('#sentence', (node) => node.textContent), /empty/);
  const stuckFile = writeCommands('stuck_first.cmd', ['ADD x', 'ADD 5', 'DEL 5', 'AD']);
  const stuck = await openPage(browser, pageOf(stuckFile));
  await drawnLine(stuck.page, 4);
  assert.deepEqual((await drawnNodes(stuck.page)).map(asTreeLine), treeAfter(stuckFile, 4));
  await stuck.page.keyboard.press('Home');
  await press(stuck.page, 'ArrowRight', 1);
  assert.match(await stuck.page.$eval('#sentence', (node) => node.textContent), /stuck/);
  const rows = await stuck.page.$$eval('.line', (all) => all.map((row) => row.textContent));
  assert.equal(rows.length, 5);
  assert.deepEqual([...empty.seen.errors, ...stuck.seen.errors], []);
  await empty.page.close();
  await stuck.page.close();
});

// Large files: at every line looked at, every leaf is drawn or counted in
// exactly one left-out element, drawn nodes stand where the tree has them,
// and the list draws only the rows in view.
test('large files keep the leaf accounting', async (browser) => {
  const random = seeded(12345);
  const w1 = [];
  for (let i = 0; i < 100000; i++) w1.push(`${random() < 0.7 ? 'ADD' : 'DEL'} ${Math.floor(random() * 1e6)}`);
  const chain = [];
  for (let i = 0; i < 3000; i++) chain.push(`ADD ${i}`);
  chain.push('DEL 1500', 'DEL 2990', 'ADD 1500', 'DEL 0', 'ADD -1');
  for (const [name, lines] of [['w1_100k.cmd', w1], ['chain_3k.cmd', chain]]) {
    const commands = writeCommands(name, lines);
    const { page, seen } = await openPage(browser, pageOf(commands));
    // Line 98,065 of the random file splits a leaf on a row too crowded for
    // a label on either side of it.
    const looks = [lines.length, 1, Math.floor(lines.length / 2), lines.length - 3, lines.length - 1, 98065]
      .filter((n) => n <= lines.length);
    for (const n of looks) {
      await page.evaluate((line) => globalThis.bstsetPage.go(line), n);
      await drawnLine(page, n);
      const nodes = await drawnNodes(page);
      const json = figuresAfter(commands, n);
      assert.equal(leafAccount(nodes), json.leaves, `leaves at line ${n} of ${name}`);
      const tree = new Set(treeAfter(commands, n).map((line) => line.replace(/ x\d+$/, '')));
      for (const node of nodes.filter((drawn) => drawn.kind !== 'subtree')) {
        assert.ok(tree.has(`${node.depth} ${node.kind} ${node.value}`), `${asTreeLine(node)} at line ${n}`);
      }
      const deepest = Math.max(0, ...nodes.map((node) => node.depth + (node.kind === 'subtree' ? node.height - 1 : 0)));
      assert.equal(deepest, json.height, `height at line ${n} of ${name}`);
      assert.ok(nodes.length < 1000, `${nodes.length} elements drawn at line ${n}`);
      assert.ok(await page.$$eval('.line:not([hidden])', (rows) => rows.length) < 200);
      // The nodes a split, a count or a rewrite changed are written with
      // their values, in a pill or a label beside it, however crowded their
      // rows (a lifted subtree is marked node by node, not labelled).
      const unwritten = await page.$$eval(
        '#drawing [data-change]:not([data-kind="subtree"]):not([data-change="lifted"])', (marked) => marked
        .filter((node) => ![...node.querySelectorAll('text')]
          .some((label) => label.textContent.split(' ')[0] === node.dataset.value))
        .map((node) => `${node.dataset.kind} ${node.dataset.value}`));
      assert.deepEqual(unwritten, [], `marked nodes without their value at line ${n} of ${name}`);
      if (n === lines.length) {
        // At load the root, the route and the marks are in view, and no
        // label lies on another.
        const problems = await viewProblems(page);
        assert.deepEqual(problems.outside, [], `out of view at line ${n} of ${name}`);
        assert.deepEqual(problems.overlapping, [], `labels overlap at line ${n} of ${name}`);
        assert.ok(problems.labels > 10, `${problems.labels} labels at line ${n} of ${name}`);
        // The legend stands in view below the drawing, however tall the
        // drawing, and names left-out subtrees and every mark; the
        // drawing's own legend (for the saved file) is not shown twice.
        const legend = await page.evaluate(() => {
          const box = document.getElementById('legend').getBoundingClientRect();
          const own = document.querySelector('#drawing .legend');
          return {
            inView: box.height > 0 && box.top >= 0 && box.bottom <= innerHeight && box.right <= innerWidth,
            words: [...document.querySelectorAll('#legend .key')].map((key) =>
              [...key.childNodes].filter((part) => part.nodeType === Node.TEXT_NODE).map((part) => part.data).join('')),
            ownShown: own !== null && getComputedStyle(own).display !== 'none',
          };
        });
        assert.ok(legend.inView, `legend out of view at line ${n} of ${name}`);
        assert.equal(legend.ownShown, false);
        for (const words of ['left-out subtree: leaves · height', 'split: new inner and new leaf', 'count changed',
          'lifted one level', 'key rewritten (old key above)']) {
          assert.ok(legend.words.includes(words), `legend without '${words}': ${legend.words.join(', ')}`);
        }
      }
    }
    // A left-out subtree opens when clicked.
    const before = (await drawnNodes(page)).length;
    await page.evaluate(() => {
      document.querySelector('#drawing [data-kind="subtree"]:not([data-levels])')
        .dispatchEvent(new MouseEvent('click', { bubbles: true }));
    });
    await page.waitForFunction((count) => document.querySelectorAll('#drawing [data-kind]').length > count,
      { timeout: 5000 }, before);
    assert.equal(leafAccount(await drawnNodes(page)), figuresAfter(commands, looks[looks.length - 1]).leaves);
    // Zoomed in, the drawing is laid out wider, scrolls and shows more
    // values; Fit brings it back to the panel's width.
    const layout = () => page.$eval('#drawing', (box) => ({
      wider: box.scrollWidth > box.clientWidth, labels: box.querySelectorAll('[data-kind] > text').length,
    }));
    const fitted = await layout();
    assert.equal(fitted.wider, false, `${name} wider than its panel`);
    await page.keyboard.press('+');
    await page.keyboard.press('+');
    await page.waitForFunction(() => document.getElementById('zoom-shown').textContent === '225%', { timeout: 5000 });
    const zoomed = await layout();
    // (The chain is narrow enough to show every value at fit.)
    if (name === 'w1_100k.cmd') {
      assert.ok(zoomed.wider && zoomed.labels > fitted.labels, `zoomed in on ${name}: ${JSON.stringify(zoomed)}`);
    }
    await page.click('#zoom-fit');
    await page.waitForFunction(() => document.getElementById('zoom-shown').textContent === 'fit', { timeout: 5000 });
    assert.deepEqual(await layout(), fitted);
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});

// A subtree clicked open stays open on its own node while later lines
// remove and make other nodes, and goes when its node does: the mark never
// passes to the node a later line makes where the removed one stood.
test('an opened subtree stays on its node', async (browser) => {
  const base = [];
  for (let i = 0; i < 2000; i++) base.push(`ADD ${(i * 7919) % 10007}`);
  const baseFile = writeCommands('opened_base.cmd', base);
  // The inner nodes after the base with their children, from the pre-order.
  const inner = new Map();
  const open = [];
  for (const line of treeAfter(baseFile, base.length)) {
    const [depth, kind, value] = line.split(' ');
    const node = { depth: Number(depth), kind, value: Number(value), children: [] };
    while (open.length && open[open.length - 1].children.length === 2) open.pop();
    if (open.length) open[open.length - 1].children.push(node);
    if (kind === 'inner') { open.push(node); inner.set(node.value, node); }
  }
  const leafChild = (node) => node.children.find((child) => child.kind === 'leaf');
  const { page: first } = await openPage(browser, pageOf(baseFile), { hash: `#line=${base.length}` });
  await drawnLine(first, base.length);
  const shown = await first.$$eval('#drawing [data-kind="subtree"]:not([data-levels])',
    (nodes) => nodes.map((node) => Number(node.dataset.value)));
  await first.close();
  // X: a triangle with a leaf beside it (DEL of that leaf removes X); P: an
  // inner node deeper down elsewhere, likewise.
  const x = inner.get(shown.find((value) => leafChild(inner.get(value))));
  const p = [...inner.values()].find((node) => node.depth > 9 && leafChild(node) &&
    !shown.includes(node.value) && node.value !== x.value);
  assert.ok(x && p, 'a triangle and a deep node, each over a leaf');
  const lines = [...base, `DEL ${leafChild(p).value}`, 'ADD 20000', `DEL ${leafChild(x).value}`, 'ADD 20001'];
  const commands = writeCommands('opened.cmd', lines);
  const { page, seen } = await openPage(browser, pageOf(commands), { hash: `#line=${base.length}` });
  await drawnLine(page, base.length);
  const openedNow = () => page.$$eval('#drawing [data-opened]', (nodes) => nodes.map((node) => Number(node.dataset.value)));
  await page.$eval(`#drawing [data-kind="subtree"][data-value="${x.value}"]`,
    (node) => node.dispatchEvent(new MouseEvent('click', { bubbles: true })));
  await page.waitForSelector(`#drawing [data-kind="inner"][data-value="${x.value}"][data-opened]`, { timeout: 5000 });
  // P goes, and the split of ADD 20000 makes an inner node in its place.
  await press(page, 'ArrowRight', base.length + 1);
  await press(page, 'ArrowRight', base.length + 2);
  assert.deepEqual(await openedNow(), [x.value], 'after a removal elsewhere');
  await press(page, 'ArrowLeft', base.length + 1);
  assert.deepEqual(await openedNow(), [x.value], 'a line back');
  // X goes; nothing is open, not the inner node ADD 20001 makes.
  await page.evaluate((n) => globalThis.bstsetPage.go(n), lines.length);
  await drawnLine(page, lines.length);
  assert.deepEqual(await openedNow(), [], 'after X\'s removal');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// --levels K: the inner nodes drawn below the top K levels are the route's,
// and the subtrees left out hang from the K-th, as --format svg draws them.
test('--levels sets the levels drawn whole', async (browser) => {
  const lines = [];
  for (let i = 0; i < 2000; i++) lines.push(`ADD ${(i * 7919) % 10007}`);
  const commands = writeCommands('levels.cmd', lines);
  for (const levels of [1, 3, 6]) {
    const { page, seen } = await openPage(browser, pageOf(commands, `levels${levels}.cmd`, ['--levels', String(levels)]));
    await drawnLine(page, lines.length);
    const nodes = await drawnNodes(page);
    const deep = nodes.filter((node) => node.kind === 'inner' && node.depth > levels);
    assert.ok(deep.length > 0, 'the route goes deeper than the top levels');
    assert.ok(deep.every((node) => node.route || node.change), `an inner node off the route below level ${levels}`);
    assert.ok(nodes.some((node) => node.kind === 'subtree' && node.depth === levels + 1 && !node.route),
      `no subtree left out under level ${levels}`);
    assert.equal(leafAccount(nodes), lines.length);
    if (levels === 1) {
      await page.close();
      continue;
    }
    assert.ok(nodes.some((node) => node.kind === 'inner' && node.depth === levels && !node.route));
    // The page's own levels box: fewer levels draw fewer nodes off the route.
    await page.$eval('#levels', (box, fewer) => {
      box.value = String(fewer);
      box.dispatchEvent(new Event('change'));
    }, levels - 1);
    await page.waitForFunction((fewer) => [...document.querySelectorAll('#drawing [data-kind="inner"]')]
      .every((node) => Number(node.dataset.depth) <= fewer || node.dataset.route !== undefined || node.dataset.change),
    { timeout: 5000 }, levels - 1);
    assert.equal(leafAccount(await drawnNodes(page)), lines.length);
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});

// ---- the editor: the replay compiled to WebAssembly, run in the page ----------

// Waits until every edit is replayed and drawn, and bstset's lines for the
// line shown are there; returns that line.
async function settled(page) {
  await page.waitForFunction(() => {
    const shown = globalThis.bstsetPage;
    return shown.editor.idle && shown.drawnAll &&
      document.querySelector('[data-role="output"]').dataset.line === String(shown.position) &&
      document.querySelector(`#drawing svg[data-line="${shown.position}"]`) !== null;
  }, { timeout: 30000 });
  return page.evaluate(() => globalThis.bstsetPage.position);
}

// The lines the list shows, by number.
const listedLines = (page) => page.$$eval('#lines-window .line',
  (rows) => rows.filter((row) => row.getClientRects().length > 0).map((row) => row.dataset.line));

const editorBytes = (page) => page.evaluate(() => [...globalThis.bstsetPage.editor.bytes()]);

// What bstset prints for line n of a command file: its share of bstset's
// output (the echo, depth and count, or "Omitting input line!"), told by
// the events, and after the last line the listing.
function bstsetPrints(commandFile, n) {
  if (n === 0) return '';
  const events = shapeOut('--format', 'events', commandFile).split('\n').filter(Boolean).map(JSON.parse);
  const printed = execFileSync(path.join(path.dirname(shape), 'bstset'), [commandFile],
    { encoding: 'latin1', maxBuffer: 1 << 30 }).split(/(?<=\n)/);
  const linesOf = (event) => {
    if (event.fate === 'short') return 0;
    if (event.command !== 'ADD' && event.command !== 'DEL') return 1;
    return event.fate === 'applied' ? 3 : 2;
  };
  const from = events.slice(0, n - 1).reduce((sum, event) => sum + linesOf(event), 0);
  const to = n === events.length ? printed.length : from + linesOf(events[n - 1]);
  return printed.slice(from, to).join('');
}

// The page's drawing, figures' tree and printed lines at the line shown,
// against the native programs on the editor's bytes.
async function matchesNative(page, name) {
  const n = await settled(page);
  const file = path.join(workDir, name);
  fs.writeFileSync(file, Buffer.from(await editorBytes(page)));
  assert.deepEqual((await drawnNodes(page)).map(asTreeLine), treeAfter(file, n), `${name}: the tree after line ${n}`);
  assert.equal(await page.$eval('[data-role="output"]', (box) => box.textContent), bstsetPrints(file, n),
    `${name}: what bstset prints for line ${n}`);
  return { n, file };
}

const noRequests = (seen, url) =>
  assert.deepEqual(seen.requests.filter((request) =>
    request !== url.replace(/#.*/, '') && !request.startsWith('blob:null/')), []);

test('typing into the editor and the command box', async (browser) => {
  const { page, seen, url } = await openPage(browser, pageOf(source('examples/tour.txt')));
  assert.equal((await matchesNative(page, 'typed-0.cmd')).n, 11);
  await page.click('#edit-toggle');
  // A new text typed over the old one: the page shows the caret's line.
  await page.click('[data-role="editor"]');
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.type('ADD 5\nADD 3\nADD 8\nDEL 5\nADD 9 4\nDEL\nADD 6');
  const typed = await matchesNative(page, 'typed-1.cmd');
  assert.equal(typed.n, 7);
  assert.equal(await page.$eval('#line-total', (total) => total.textContent), 'of 7');
  // The list lost the old text's rows past line 7.
  assert.deepEqual(await listedLines(page), ['0', '1', '2', '3', '4', '5', '6', '7']);
  // Back at line 4 the drawing and the printed lines are those of line 4.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.type(' ');
  assert.equal((await matchesNative(page, 'typed-2.cmd')).n, 4);
  // The command box appends a line and steps to it.
  await page.type('[data-role="command"]', 'ADD 42');
  await page.keyboard.press('Enter');
  const appended = await matchesNative(page, 'typed-3.cmd');
  assert.equal(appended.n, 8);
  assert.match(fs.readFileSync(appended.file, 'latin1'), /ADD 6\nADD 42\n$/);
  // Stepping back shows each line's own printed lines.
  await page.evaluate(() => document.activeElement.blur());
  await press(page, 'ArrowLeft', 7);
  assert.equal((await matchesNative(page, 'typed-4.cmd')).n, 7);
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a long file is edited in a window of its lines', async (browser) => {
  // 30,000 lines over a few values: a long file whose tree is drawn whole.
  const lines = Array.from({ length: 30000 }, (_, i) => `${i % 3 === 2 ? 'DEL' : 'ADD'} ${(i * 7) % 11}`);
  const file = writeCommands('long.cmd', lines);
  const { page, seen, url } = await openPage(browser, pageOf(file));
  await settled(page);
  const held = () => page.evaluate(() => ({
    windowed: globalThis.bstsetPage.editor.windowed, first: globalThis.bstsetPage.editor.firstLine,
    rows: document.querySelector('[data-role="editor"]').value.split('\n').length,
  }));
  const opened = await held();
  assert.ok(opened.windowed && opened.rows < 10000 && opened.first > 20000, JSON.stringify(opened));
  assert.deepEqual(Buffer.from(await editorBytes(page)), fs.readFileSync(file));
  // Typed at the end of the file, the page shows the new last line.
  await page.click('#edit-toggle');
  await page.click('[data-role="editor"]');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await page.keyboard.type('ADD 99');
  const typed = [...lines, 'ADD 99'];
  assert.equal((await matchesNative(page, 'long-1.cmd')).n, 30001);
  assert.equal(fs.readFileSync(path.join(workDir, 'long-1.cmd'), 'latin1'), typed.join('\n'));
  // Scrolled to the window's top, the window moves up and keeps the caret
  // on its line: a line typed there goes in before it.
  await page.$eval('[data-role="editor"]', (editor) => {
    editor.setSelectionRange(0, 0);
    editor.scrollTop = 0;
  });
  await page.waitForFunction((first) => globalThis.bstsetPage.editor.firstLine < first, {}, opened.first);
  await page.keyboard.type('DEL 3\n');
  assert.equal((await matchesNative(page, 'long-2.cmd')).n, opened.first + 1);
  const inserted = [...typed.slice(0, opened.first - 1), 'DEL 3', ...typed.slice(opened.first - 1)];
  assert.equal(fs.readFileSync(path.join(workDir, 'long-2.cmd'), 'latin1'), inserted.join('\n'));
  // The page stepped to its start takes the window there; the file stays.
  await page.evaluate(() => document.activeElement.blur());
  await press(page, 'Home', 0);
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction(() => globalThis.bstsetPage.editor.firstLine === 1);
  assert.equal((await savedFile(page, 'download-file')).bytes.toString('latin1'), inserted.join('\n'));
  // Ctrl+End and Ctrl+Home go to the file's ends; Ctrl+A selects all of it.
  const caret = () => page.evaluate(() => {
    const editor = document.querySelector('[data-role="editor"]');
    const rows = editor.value.split('\n').length;
    return [globalThis.bstsetPage.editor.firstLine, rows, editor.selectionStart, editor.value.length];
  });
  await page.focus('[data-role="editor"]');
  for (const key of ['End', 'Home']) {
    await page.keyboard.down('Control');
    await page.keyboard.press(key);
    await page.keyboard.up('Control');
    const [first, rows, offset, length] = await caret();
    // At the end, the window's last row is the file's last line.
    assert.deepEqual(key === 'End' ? [first + rows - 1, offset] : [first, offset],
      key === 'End' ? [inserted.length, length] : [1, 0], `Ctrl+${key}`);
  }
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.type('ADD 5');
  assert.equal((await matchesNative(page, 'long-3.cmd')).n, 1);
  assert.equal(fs.readFileSync(path.join(workDir, 'long-3.cmd'), 'latin1'), 'ADD 5');
  // A long text pasted in (as a paste ends: the text there, an input
  // event) gets its window once replayed.
  await page.evaluate((text) => {
    const editor = document.querySelector('[data-role="editor"]');
    editor.value = text;
    editor.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste' }));
  }, `${lines.join('\n')}\n`);
  await settled(page);
  assert.ok((await held()).windowed, 'no window for the pasted text');
  assert.deepEqual(Buffer.from(await editorBytes(page)), fs.readFileSync(file));
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('typing while a long text replays stops the stale replays and shows the last text', async (browser) => {
  const { page, seen, url } = await openPage(browser, pageOf(source('examples/tour.txt')));
  await settled(page);
  // 150,000 lines over a few values, made in the page: a replay long
  // enough to be under way when the next key comes.
  await page.evaluate(() => {
    const lines = Array.from({ length: 150000 }, (_, i) => `${i % 3 === 2 ? 'DEL' : 'ADD'} ${(i * 7) % 11}`);
    globalThis.bstsetPage.editor.setText(new TextEncoder().encode(lines.join('\n')), Infinity);
  });
  await settled(page);
  const before = await page.evaluate(() => globalThis.bstsetPage.editor.finished);
  const earlyBefore = await page.evaluate(() => globalThis.bstsetPage.editor.early.shown);
  await page.click('#edit-toggle');
  await page.focus('[data-role="editor"]');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  // Each key comes after the pause that starts a replay, so each finds one
  // under way.
  const typed = '\nADD 42';
  await page.keyboard.type(typed, { delay: 250 });
  // Meanwhile the page says so, and steps.
  const step = await page.evaluate(async () => {
    const shown = globalThis.bstsetPage;
    const state = document.getElementById('edit-state');
    while (!state.textContent.includes('replaying')) await new Promise((resolve) => setTimeout(resolve, 5));
    document.activeElement.blur();
    const from = { idle: shown.editor.idle, wanted: shown.wanted };
    const early = shown.editor.early.shown;
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
    return { ...from, to: shown.wanted, early };
  });
  assert.deepEqual(step, { idle: false, wanted: step.wanted, to: step.wanted - 1, early: step.early },
    'stepped while replaying');
  // Stepped away from the caret's line once the run up to it was shown, the
  // page stays on the line it stepped to; else it goes to the caret's.
  const stayed = step.early > earlyBefore && step.wanted === 150001;
  assert.equal((await matchesNative(page, 'burst.cmd')).n, stayed ? step.to : 150001);
  const { finished, stopped } = await page.evaluate(() => {
    const { editor } = globalThis.bstsetPage;
    return { finished: editor.finished, stopped: editor.stopped };
  });
  assert.ok(stopped > 0 && finished - before < typed.length, JSON.stringify({ finished: finished - before, stopped }));
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a long listing is printed a part at a time, all of it once scrolled through', async (browser) => {
  const file = writeCommands('listed.cmd', Array.from({ length: 5000 }, (_, i) => `ADD ${(i * 7919) % 5003}`));
  const { page, seen, url } = await openPage(browser, pageOf(file));
  await page.click('#edit-toggle');
  const n = await settled(page);
  assert.equal(n, 5000);
  const wanted = bstsetPrints(file, n);
  const printed = () => page.$eval('[data-role="output"]', (box) => box.textContent);
  const first = await printed();
  assert.ok(first.length < wanted.length && wanted.startsWith(first), `${first.length} of ${wanted.length}`);
  for (let scrolled = 0; scrolled < 10 && (await printed()).length < wanted.length; scrolled++) {
    await page.$eval('[data-role="output"]', (box) => { box.scrollTop = box.scrollHeight; });
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.equal(await printed(), wanted);
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a file dropped and downloaded keeps its bytes; #text= gives it back', async (browser) => {
  const { page, seen, url } = await openPage(browser, pageOf(source('examples/tour.txt')));
  await settled(page);
  await page.click('#edit-toggle');
  // Carriage returns, a NUL, bytes that are not UTF-8, UTF-8 and no final
  // line feed.
  const bytes = Buffer.concat([Buffer.from('ADD 1\r\nADD 2 3\nDEL\n\u00e9t\u00e9\nADD 7\0\n', 'utf8'),
    Buffer.from([0x41, 0x44, 0x44, 0x20, 0xff, 0xc3, 0x0a, 0x0d, 0x44, 0x45, 0x4c, 0x20, 0x32]), Buffer.from('\nADD 4')]);
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(list)], 'dropped.cmd'));
    document.querySelector('.drawing').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, [...bytes]);
  await page.waitForFunction(() => document.querySelector('#line-total').textContent === 'of 8');
  const dropped = await matchesNative(page, 'dropped.cmd');
  assert.equal(dropped.n, 8);
  assert.deepEqual(fs.readFileSync(dropped.file), bytes);
  const saved = await savedFile(page, 'download-file');
  assert.deepEqual(saved.bytes, bytes);
  assert.equal(saved.name, 'dropped.cmd', 'a dropped file is saved under its own name');
  // The page and its drawing are named after it.
  assert.equal(await page.$eval('h1 .file', (title) => title.textContent), 'dropped.cmd');
  const drawing = await savedFile(page, 'save-svg');
  assert.equal(drawing.name, 'dropped.cmd-line-8.svg');
  assert.match(drawing.text, /dropped\.cmd after line 8/);
  // A page made of the same bytes (and one of its first lines) starts its
  // editor with them, a line too long for the run's data included.
  const long = Buffer.concat([bytes.subarray(0, 8), Buffer.from(`ADD ${'7'.repeat(300)}\n\t \x01\n`), bytes]);
  const made = path.join(workDir, 'made.cmd');
  fs.writeFileSync(made, long);
  for (const [options, wanted] of [[[], long], [['--after', '3'], long.subarray(0, long.indexOf('\x01\n') + 2)]]) {
    const own = await openPage(browser, pageOf(made, `made${options.length}`, options));
    await settled(own.page);
    assert.deepEqual(Buffer.from(await editorBytes(own.page)), wanted, `the page's own text ${options}`);
    await own.page.close();
  }
  // The link holds the text: the same page opened with it shows it.
  await press(page, 'ArrowLeft', 7);
  await page.click('#copy-link');
  await page.waitForFunction(() => /^#line=7&file=dropped\.cmd&text=[\w-]+$/.test(location.hash));
  const hash = await page.evaluate(() => location.hash);
  const again = await openPage(browser, pageOf(source('examples/tour.txt')), { hash });
  assert.equal((await matchesNative(again.page, 'linked.cmd')).n, 7);
  assert.deepEqual(Buffer.from(await editorBytes(again.page)), bytes);
  for (const opened of [{ seen, url }, again]) {
    noRequests(opened.seen, opened.url);
    assert.deepEqual(opened.seen.errors, []);
  }
  await again.page.close();
  await page.close();
});

test('warnings as you type; command text is never markup', async (browser) => {
  const blank = path.join(workDir, 'blank.html');
  fs.writeFileSync(blank, execFileSync(shape, ['--format', 'html', '/dev/null']));
  const { page, seen, url } = await openPage(browser, blank);
  await settled(page);
  assert.match(await page.$eval('#sentence', (node) => node.textContent), /type a command such as ADD 42/);
  for (const command of ['ADD 1 2', 'DEL']) {
    await page.type('[data-role="command"]', command);
    await page.keyboard.press('Enter');
  }
  const { n, file } = await matchesNative(page, 'warned.cmd');
  assert.equal(n, 2);
  let check = '';
  try {
    execFileSync(shape, ['--format', 'check', file], { encoding: 'utf8' });
  } catch (error) {
    check = error.stdout;
  }
  const warningOf = (line) => check.split('\n').filter((said) => said.startsWith(`${file}:${line}:`))
    .map((said) => said.replace(/^[^:]*:\d+:(\d+): warning: /, 'column $1: ')).join('\n');
  assert.match(warningOf(2), /DEL/);
  const marks = await page.$$eval('.line', (rows) => rows.map((row) => [row.dataset.line, row.dataset.warning || '']));
  assert.deepEqual(marks, [['0', ''], ['1', warningOf(1)], ['2', warningOf(2)]]);
  assert.match(await page.$eval('#line-warning', (box) => box.textContent), /takes 2 from line 1/);
  // What is typed on a blank page is saved under a name of its own, not /dev/null's.
  assert.equal((await savedFile(page, 'download-file')).name, 'commands.txt');
  // A command that holds markup is shown as text, and its handler never runs.
  const injected = 'ADD 3 <img src=x onerror="globalThis.injected=1"><b onclick="globalThis.injected=2">x</b>';
  await page.type('[data-role="command"]', injected);
  await page.keyboard.press('Enter');
  await matchesNative(page, 'injected.cmd');
  await page.evaluate(() => document.querySelector('.line[data-line="3"]').click());
  await drawnLine(page, 3);
  assert.equal(await page.evaluate(() => globalThis.injected), undefined);
  assert.equal(await page.$$eval('body img, .lines b, .state b', (found) => found.length), 0);
  assert.match(await page.$eval('.line[data-line="3"] .text', (text) => text.textContent), /onerror/);
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// The drawing of run 1 or 2, as --format tree lines.
const drawnTree = (page, run) => page.$$eval(`[data-run="${run}"] .drawing svg [data-kind]`, (nodes) =>
  nodes.map((node) => `${node.dataset.depth} ${node.dataset.kind} ${node.dataset.value}` +
    (node.dataset.kind === 'leaf' && node.dataset.count !== '1' ? ` x${node.dataset.count}` : '')));

test('two runs step together; compare draws the same values in other orders', async (browser) => {
  const [tour, surprise] = [source('examples/tour.txt'), source('examples/surprise.txt')];
  const both = path.join(workDir, 'two-runs.html');
  fs.writeFileSync(both, execFileSync(shape, ['--format', 'html', tour, surprise]));
  // Without a line a page of two runs opens at the last line of the longer,
  // whichever of them comes first.
  const shorterFirst = path.join(workDir, 'two-runs-shorter-first.html');
  fs.writeFileSync(shorterFirst, execFileSync(shape, ['--format', 'html', surprise, tour]));
  const atEnd = await openPage(browser, shorterFirst);
  await atEnd.page.waitForSelector('[data-run="1"] svg[data-line="6"]');
  await atEnd.page.waitForSelector('[data-run="2"] svg[data-line="11"]');
  assert.equal(await atEnd.page.$eval('#line-box', (box) => box.value), '11');
  await atEnd.page.close();
  const { page, seen, url } = await openPage(browser, both, { hash: '#line=0' });
  assert.match(await page.$eval('#difference', (box) => box.textContent), /^height0 → 0 \(±0\)leaves0 → 0/);
  for (let n = 0; n <= 11; n++) {
    if (n > 0) await page.keyboard.press('ArrowRight');
    const second = Math.min(n, 6); // the shorter run stays at its last line
    await page.waitForSelector(`[data-run="1"] svg[data-line="${n}"]`);
    await page.waitForSelector(`[data-run="2"] svg[data-line="${second}"]`);
    assert.deepEqual(await drawnTree(page, 1), treeAfter(tour, n), `run 1 after line ${n}`);
    assert.deepEqual(await drawnTree(page, 2), treeAfter(surprise, second), `run 2 after line ${n}`);
    for (const run of [1, 2]) {
      assert.match(await page.$eval(`[data-run="${run}"] .sentence`, (p) => p.textContent), /^Line \d+/);
    }
  }
  // The editor takes the second run's text, and gives the first's back.
  await page.click('#edit-side');
  assert.deepEqual(Buffer.from(await editorBytes(page)), fs.readFileSync(surprise));
  // A link made meanwhile still gives the first run its own text.
  await page.click('#edit-toggle');
  await page.click('#copy-link');
  await page.waitForFunction(() => /&text=[\w-]+$/.test(location.hash));
  const linked = await openPage(browser, both, { hash: await page.evaluate(() => location.hash) });
  await settled(linked.page);
  assert.deepEqual(Buffer.from(await editorBytes(linked.page)), fs.readFileSync(tour), 'the linked first run');
  await linked.page.close();
  await page.click('#edit-side');
  assert.deepEqual(Buffer.from(await editorBytes(page)), fs.readFileSync(tour));
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();

  // The tour's five values in each order: the tree that order builds, and
  // the difference of the figures.
  const opened = await openPage(browser, pageOf(tour));
  await settled(opened.page);
  await opened.page.click('#edit-toggle');
  const heights = {};
  for (const [order, seed] of [['ascending', 0], ['descending', 0], ['shuffled', 7], ['medians', 0]]) {
    await opened.page.select('#compare-order', order);
    await opened.page.$eval('#compare-seed', (box, value) => { box.value = value; }, String(seed));
    await opened.page.$eval('[data-run="2"]', (box) => box.querySelector('svg')?.remove());
    await opened.page.click('#compare');
    await opened.page.waitForSelector('[data-run="2"] svg[data-line="5"]');
    const file = path.join(workDir, `compared-${order}.cmd`);
    fs.writeFileSync(file, await opened.page.evaluate(() => globalThis.bstsetPage.editor.comparedText));
    assert.equal(fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => line.slice(4)).sort().join(),
      ['5', '10', '22', '25', '30'].sort().join(), `${order}: the tour's values`);
    assert.deepEqual(await drawnTree(opened.page, 2), treeAfter(file, 5), `${order}: the tree`);
    const printed = '[data-run="2"] [data-role="output"]';
    await opened.page.waitForFunction((box) => document.querySelector(box).dataset.line === '5', {}, printed);
    assert.equal(await opened.page.$eval(printed, (box) => box.textContent), bstsetPrints(file, 5), `${order}: printed`);
    assert.deepEqual(await drawnTree(opened.page, 1), treeAfter(tour, 11), `${order}: the first run stays`);
    heights[order] = figuresAfter(file, 5).height;
    const difference = await opened.page.$eval('#difference', (box) => box.textContent);
    assert.ok(difference.includes(`height4 → ${heights[order]}`), `${order}: ${difference}`);
    assert.match(difference, /leaves5 → 5 \(±0\)mean leaf depth3\.60 → \d\.\d\d/);
  }
  // Sorted values make a chain; medians first, a tree as low as can be.
  assert.deepEqual([heights.ascending, heights.descending, heights.medians], [5, 5, 4]);
  // A seed out of the shuffle's range is shown as the seed it became, in
  // the box and in the title, so that the order can be made again.
  await opened.page.select('#compare-order', 'shuffled');
  for (const [typed, used] of [['-3', '0'], ['4294967297', '4294967295'], ['7.9', '7']]) {
    await opened.page.$eval('#compare-seed', (box, value) => { box.value = value; }, typed);
    await opened.page.click('#compare');
    await opened.page.waitForFunction((seed) => document.getElementById('title-2').textContent.endsWith(`(seed ${seed})`),
      { timeout: 5000 }, used).catch(async () => assert.fail(await opened.page.$eval('#title-2', (box) => box.textContent)));
    assert.equal(await opened.page.$eval('#compare-seed', (box) => box.value), used, `seed ${typed}`);
  }
  await opened.page.select('#compare-order', 'medians');
  // The second run edited: a command appended to it, both runs step there.
  await opened.page.click('#edit-side');
  const compared = await opened.page.evaluate(() => globalThis.bstsetPage.editor.comparedText);
  assert.equal(Buffer.from(await editorBytes(opened.page)).toString('latin1'), compared);
  await opened.page.type('[data-role="command"]', 'ADD 1');
  await opened.page.keyboard.press('Enter');
  await opened.page.waitForSelector('[data-run="2"] svg[data-line="6"]');
  await opened.page.waitForSelector('[data-run="1"] svg[data-line="6"]');
  const edited = path.join(workDir, 'compared-edited.cmd');
  fs.writeFileSync(edited, Buffer.from(await editorBytes(opened.page)));
  assert.equal(fs.readFileSync(edited, 'latin1'), `${compared}ADD 1\n`);
  assert.deepEqual(await drawnTree(opened.page, 2), treeAfter(edited, 6), 'the second run, edited');
  assert.deepEqual(await drawnTree(opened.page, 1), treeAfter(tour, 6), 'the first run beside it');
  // The second run's title counts the values as the figures do.
  await opened.page.click('#edit-side');
  for (const [count, title] of [[1, 'the same value, medians first'], [1000, 'the same 1,000 values, medians first']]) {
    const text = Array.from({ length: count }, (_, i) => `ADD ${i}\n`).join('');
    await opened.page.evaluate((bytes) => globalThis.bstsetPage.editor.setText(Uint8Array.from(bytes), Infinity),
      [...Buffer.from(text)]);
    await settled(opened.page);
    await opened.page.click('#compare');
    await opened.page.waitForFunction((wanted) => document.getElementById('title-2').textContent === wanted,
      { timeout: 5000 }, title).catch(async () => assert.equal(await opened.page.$eval('#title-2', (box) => box.textContent), title));
  }
  noRequests(opened.seen, opened.url);
  assert.deepEqual(opened.seen.errors, []);
  await opened.page.close();
});

test('compare\'s second run is the file --make writes of the same values', async (browser) => {
  // Values repeated, removed and negative, out of order: compare takes the
  // distinct ones the run leaves, as --make --from does.
  const file = writeCommands('compare-make.cmd', [
    'ADD 40', 'ADD -7', 'ADD 12', 'ADD 40', 'ADD 3', 'DEL 12', 'ADD 2147483647', 'ADD -2147483648', 'ADD 8', 'DEL 3',
    'ADD 25', 'ADD 0', 'DEL 99', 'ADD 16', 'ADD 31',
  ]);
  const { page, seen, url } = await openPage(browser, pageOf(file));
  await settled(page);
  await page.click('#edit-toggle');
  const cases = [
    ['ascending'], ['descending'], ['medians'], ['zigzag'],
    ['shuffled', 0], ['shuffled', 4294967295], ['churn', 1], ['churn', 99, 0], ['churn', 5, 23],
  ];
  for (const [order, seed, pairs] of cases) {
    await page.select('#compare-order', order);
    // A seed left in the box from before changes no order that takes none.
    await page.$eval('#compare-seed', (box, value) => { box.value = value; }, String(seed ?? 77));
    await page.$eval('#compare-pairs', (box, value) => { box.value = value; }, pairs === undefined ? '' : String(pairs));
    await page.$eval('[data-run="2"]', (box) => box.querySelector('svg')?.remove());
    await page.click('#compare');
    const made = shapeOut('--make', order, '--from', file, ...(seed === undefined ? [] : ['--seed', String(seed)]),
      ...(pairs === undefined ? [] : ['--pairs', String(pairs)]));
    const lastLine = made.split('\n').length - 1;
    await page.waitForSelector(`[data-run="2"] svg[data-line="${Math.min(lastLine, 15)}"]`);
    const label = `${order}, seed ${seed}, pairs ${pairs}`;
    assert.equal(await page.evaluate(() => globalThis.bstsetPage.editor.comparedText), made, label);
    if (order === 'churn') {
      const churned = pairs === undefined ? 9 : pairs; // as many as the values
      assert.match(await page.$eval('#title-2', (box) => box.textContent), new RegExp(`^the same 9 values, churn \\(seed ${seed}, ${churned} pairs?\\)$`), label);
    }
  }
  // Run 2 as the editor holds it: the same bytes.
  await page.click('#edit-side');
  assert.equal(Buffer.from(await editorBytes(page)).toString('latin1'),
    shapeOut('--make', 'churn', '--from', file, '--seed', '5', '--pairs', '23'));
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a tree drawn whole says how many of its leaves are dots, and why', async (browser) => {
  const file = path.join(workDir, 'shuffled40.cmd');
  fs.writeFileSync(file, execFileSync(shape, ['--make', 'shuffled', '--seed', '5', '40']));
  for (const width of [700, 1920]) {
    const { page, seen } = await openPage(browser, pageOf(file), { width });
    const shown = await page.$eval('#drawing svg', (svg) => ({
      whole: svg.querySelectorAll('[data-kind="subtree"]').length === 0,
      dots: svg.querySelectorAll('[data-kind="leaf"][data-dot]').length,
      said: svg.querySelector('[data-role="dots"]')?.textContent ?? '',
    }));
    assert.ok(shown.whole, `${width} px: 40 leaves drawn whole`);
    if (shown.dots === 0) assert.equal(shown.said, "", `${width} px: ${JSON.stringify(shown)}`);
    else assert.match(shown.said, new RegExp(`^; ${shown.dots} leaves are dots, the panel too narrow`), `${width} px: ${JSON.stringify(shown)}`);
    if (width === 700) assert.ok(shown.dots > 0, 'a narrow panel has dots');
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});

test('what bstset prints shows without the editor, and hides again', async (browser) => {
  const tour = source('examples/tour.txt');
  const { page, seen, url } = await openPage(browser, pageOf(tour), { hash: '#line=3' });
  const box = '[data-run="1"] [data-role="output"]';
  const boxShown = () => page.$eval(box, (pre) => getComputedStyle(pre).display !== 'none');
  await drawnLine(page, 3);
  assert.equal(await boxShown(), false);
  await page.keyboard.press('o');
  await page.waitForFunction((selector) => document.querySelector(selector).dataset.line === '3', {}, box);
  assert.equal(await boxShown(), true);
  assert.equal(await page.$eval(box, (pre) => pre.textContent), bstsetPrints(tour, 3));
  assert.equal(await page.$eval('#editor', (editor) => editor.offsetParent === null), true, 'the editor stays closed');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((selector) => document.querySelector(selector).dataset.line === '4', {}, box);
  assert.equal(await page.$eval(box, (pre) => pre.textContent), bstsetPrints(tour, 4));
  await page.click('#show-printed');
  assert.equal(await boxShown(), false);
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('the second run shows what bstset prints for its line, and its warnings', async (browser) => {
  const tour = source('examples/tour.txt');
  const warned = writeCommands('warned-2.cmd', ['ADD 1 2', 'DEL', 'ADD 7']);
  const both = path.join(workDir, 'two-printed.html');
  fs.writeFileSync(both, execFileSync(shape, ['--format', 'html', tour, warned]));
  const { page, seen, url } = await openPage(browser, both, { hash: '#line=0' });
  await page.click('#edit-toggle');
  const shown = (run, line) => page.waitForFunction((r, n) => {
    const box = document.querySelector(`[data-run="${r}"] [data-role="output"]`);
    return box.dataset.line === String(n);
  }, {}, run, line).then(() => page.$eval(`[data-run="${run}"]`, (box) => {
    const warning = box.querySelector('.line-warning');
    return { printed: box.querySelector('[data-role="output"]').textContent, warning: warning.hidden ? '' : warning.textContent };
  }));
  for (let n = 0; n <= 4; n++) {
    if (n > 0) await page.keyboard.press('ArrowRight');
    const second = Math.min(n, 3); // the shorter run stays at its last line
    const [one, two] = [await shown(1, n), await shown(2, second)];
    assert.equal(one.printed, bstsetPrints(tour, n), `run 1, line ${n}`);
    assert.equal(two.printed, bstsetPrints(warned, second), `run 2, line ${second}`);
    assert.equal(one.warning, '');
    assert.match(two.warning, second === 1 || second === 2 ? /^⚠ check warns: column \d+: / : /^$/, `run 2, line ${second}`);
    if (second === 2) assert.match(two.warning, /takes 2 from line 1/);
  }
  noRequests(seen, url);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

runCases(cases, { firefox: inFirefox });
