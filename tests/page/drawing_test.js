// The page of bstset-shape --format html draws the tree as --format svg
// does, in headless Chromium: after every line of a few small files, each
// node the page draws stands where the SVG of that line (--after N) has it,
// up to one scale and one offset per axis (the page fits its drawing to its
// panel, the SVG to its columns), with the same kind, depth, value and
// count; where both draw a node as a pill of the same font, with the same
// size, colours, stroke and text; and the edges, the depth grid and the
// axis in the same colours and sizes.
//   node drawing_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
// Exits 77 (skipped) when no browser or no puppeteer-core is there, unless
// CI is set.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { openPage, drawnLine, runCases } = require('./browser_or_skip.js').browserOrSkip();
fs.mkdirSync(workDir, { recursive: true });

const run = (args) => execFileSync(shape, args, { encoding: 'utf8', maxBuffer: 1 << 30 });

// Small files, each drawn whole at every line: the tour, removals that
// rewrite keys on the way up, and a chain deep down one side with values
// held many times.
const files = {
  'tour.txt': fs.readFileSync(path.join(sourceDir, 'examples/tour.txt'), 'utf8'),
  'rewrites.cmd': ['ADD 50', 'ADD 20', 'ADD 80', 'ADD 30', 'ADD 25', 'ADD 90', 'ADD 60', 'ADD 70',
    'DEL 20', 'DEL 25', 'ADD 65', 'DEL 60', 'DEL 50', 'DEL 65', 'ADD 20', 'DEL 80'].join('\n') + '\n',
  'chain.cmd': [...Array.from({ length: 16 }, (_, i) => `ADD ${i * 3}`), 'ADD 45', 'ADD 45', 'ADD 42',
    'ADD 0', 'ADD 0', 'ADD 0', 'ADD 123456789', 'DEL 45', 'DEL 21', 'ADD 22', 'DEL 0'].join('\n') + '\n',
};

// What the file claims to show, from its events: its removals rewrite keys,
// its chain is deep, its values are held many times.
function eventsOf(file) {
  return run(['--format', 'events', file]).split('\n').filter(Boolean).map((line) => JSON.parse(line));
}
const claims = {
  'rewrites.cmd': (events) => events.filter((e) => e.change && e.change.rewritten).length >= 2,
  'chain.cmd': (events) => events.some((e) => e.depth >= 17) && events.some((e) => e.count >= 3),
};

// Every node of an SVG element, by its kind and value: its depth and
// count, its centre, the shape it is drawn as (pill or mark) and its texts.
// Runs in the browser, on the page's drawing and on a parsed SVG alike.
function nodesOf(svg) {
  const number = (element, name) => Number(element.getAttribute(name));
  const paint = (element) => ({
    fill: element.getAttribute('fill'), stroke: element.getAttribute('stroke'),
    strokeWidth: number(element, 'stroke-width'),
  });
  const nodes = {};
  for (const group of svg.querySelectorAll('g[data-kind]')) {
    // The node's own shape: not the route's halo (translucent) nor a
    // mark's outline (unfilled).
    const body = [...group.children].find((child) => ['rect', 'circle'].includes(child.tagName) &&
      !child.hasAttribute('opacity') && child.getAttribute('fill') !== 'none');
    const node = { depth: number(group, 'data-depth'), count: group.dataset.count || null };
    if (body.tagName === 'rect') {
      const [x, y, width, height] = ['x', 'y', 'width', 'height'].map((name) => number(body, name));
      Object.assign(node, { shape: 'pill', x: x + width / 2, y: y + height / 2, width, height,
        rx: number(body, 'rx'), ...paint(body) });
    } else {
      Object.assign(node, { shape: 'mark', x: number(body, 'cx'), y: number(body, 'cy'), ...paint(body) });
    }
    node.texts = [...group.querySelectorAll('text')].map((text) => ({
      words: text.textContent, size: number(text, 'font-size'), dy: number(text, 'dy'),
      fill: text.getAttribute('fill'), weight: text.getAttribute('font-weight'),
    }));
    nodes[`${group.dataset.kind} ${group.dataset.value}`] = node;
  }
  // The edges: the one path drawn in the edges' colour and width, not the
  // route's wide band; the depth grid, the first path after the axis.
  const edges = [...svg.querySelectorAll('path')].find((p) => p.getAttribute('d').includes('L') &&
    !p.hasAttribute('opacity') && !p.closest('g[data-kind]'));
  // The depth axis: its first number and the grid line it labels, in the
  // drawing's units before any scale.
  const axis = svg.querySelector('g[text-anchor="end"]');
  const grid = [...svg.querySelectorAll('path')].find((p) => p.getAttribute('d').includes('H'));
  const label = axis && axis.querySelector('text');
  const [gridX, gridY] = grid ? /^M([\d.]+) ([\d.]+)/.exec(grid.getAttribute('d')).slice(1).map(Number) : [];
  const tenths = (value) => Math.round(value * 10) / 10;
  return {
    nodes,
    edges: edges ? paint(edges) : null,
    axis: label ? {
      size: number(axis, 'font-size'), fill: axis.getAttribute('fill'), x: number(label, 'x'), gridX,
      baseline: tenths(number(label, 'y') + number(label, 'dy') - gridY),
    } : null,
    grid: grid ? grid.getAttribute('stroke') : null,
  };
}

const near = (a, b, slack = 0.051) => Math.abs(a - b) <= slack;

// The scale and offset that take the SVG's coordinates (`from`) to the
// page's (`to`), from the two nodes farthest apart, and whether every
// other node then lands within half a pixel; null where all stand at one.
function fitted(from, to) {
  if (!from.length) return null;
  const order = from.map((value, i) => i).sort((i, j) => from[i] - from[j]);
  const [low, high] = [order[0], order[order.length - 1]];
  if (from[high] - from[low] < 1) {
    return to.every((value) => near(value, to[0], 0.5)) ? null : 'the page spreads what the SVG stacks';
  }
  const scale = (to[high] - to[low]) / (from[high] - from[low]);
  const offset = to[low] - scale * from[low];
  if (!(scale > 0)) return `scale ${scale}`;
  const off = from.findIndex((value, i) => !near(scale * value + offset, to[i], 0.5));
  return off < 0 ? null : `node ${off} at ${to[off]}, not ${scale * from[off] + offset}`;
}

// Compares the page's drawing of a line with the SVG's, and returns how
// many pills it compared size for size.
function compareLine(where, svg, page) {
  const keys = Object.keys(svg.nodes).sort();
  assert.deepEqual(Object.keys(page.nodes).sort(), keys, `${where}: the nodes drawn`);
  for (const key of keys) {
    const [s, p] = [svg.nodes[key], page.nodes[key]];
    assert.equal(p.depth, s.depth, `${where}: ${key}'s depth`);
    assert.equal(p.count, s.count, `${where}: ${key}'s count`);
  }
  const x = fitted(keys.map((key) => svg.nodes[key].x), keys.map((key) => page.nodes[key].x));
  assert.equal(x, null, `${where}: across`);
  const y = fitted(keys.map((key) => svg.nodes[key].y), keys.map((key) => page.nodes[key].y));
  assert.equal(y, null, `${where}: down`);
  let compared = 0;
  for (const key of keys) {
    const [s, p] = [svg.nodes[key], page.nodes[key]];
    const what = `${where}: ${key}`;
    // Each side draws as a dot what it has no room to write.
    if (s.shape !== p.shape) continue;
    assert.deepEqual([p.fill, p.stroke, p.strokeWidth], [s.fill, s.stroke, s.strokeWidth], `${what}'s paint`);
    if (s.shape !== 'pill') continue;
    const [sValue, pValue] = [s.texts[0], p.texts[0]];
    assert.equal(pValue.words, key.split(' ')[1], `${what}'s text`);
    assert.equal(pValue.words, sValue.words, `${what}'s text`);
    assert.deepEqual([pValue.fill, pValue.weight], [sValue.fill, sValue.weight], `${what}'s text paint`);
    if (!near(pValue.size, sValue.size)) continue; // the SVG shrank its font to fit
    compared++;
    for (const name of ['width', 'height', 'rx']) assert.ok(near(p[name], s[name]), `${what}'s ${name}: ${p[name]}, not ${s[name]}`);
    assert.ok(near(pValue.dy, sValue.dy), `${what}'s baseline: ${pValue.dy}, not ${sValue.dy}`);
    // A value held more than once: its multiplicity under it, where the
    // page found room for it.
    const [sTimes, pTimes] = [s.texts[1], p.texts.find((text) => text.words.startsWith('×'))];
    assert.equal(Boolean(sTimes), Number(s.count) > 1, `${what}: the SVG's multiplicity`);
    if (sTimes && pTimes) {
      assert.deepEqual([pTimes.words, pTimes.fill, pTimes.weight], [sTimes.words, sTimes.fill, sTimes.weight],
        `${what}'s multiplicity`);
      assert.ok(near(pTimes.size, sTimes.size), `${what}'s multiplicity's font: ${pTimes.size}, not ${sTimes.size}`);
    }
  }
  if (keys.length) {
    assert.deepEqual(page.edges, svg.edges, `${where}: the edges' paint`);
    assert.deepEqual(page.axis, svg.axis, `${where}: the depth axis`);
    assert.equal(page.grid, svg.grid, `${where}: the depth grid`);
  }
  return compared;
}

async function checkFile(browser, name) {
  const file = path.join(workDir, `drawing_${name}`);
  fs.writeFileSync(file, files[name]);
  const events = eventsOf(file);
  if (claims[name]) assert.ok(claims[name](events), `${name} does not show what it is for`);
  const pagePath = path.join(workDir, `drawing_${name}.html`);
  fs.writeFileSync(pagePath, run(['--format', 'html', file]));
  // Tall enough that the deepest chain is drawn whole.
  const { page, seen } = await openPage(browser, pagePath, { hash: '#line=0', width: 1400, height: 1300 });
  // The measure goes in through the browser's own console, which the
  // page's Content-Security-Policy leaves alone.
  await page.evaluate(`window.nodesOf = ${nodesOf}`);
  let pills = 0;
  for (let n = 0; n <= events.length; n++) {
    if (n > 0) await page.keyboard.press('ArrowRight');
    await drawnLine(page, n);
    const where = `${name}, line ${n}`;
    const svgText = run(['--format', 'svg', '--after', String(n), file]);
    const [drawn, drawnBySvg] = await page.evaluate((text) => {
      const parsed = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
      return [window.nodesOf(document.querySelector('#drawing svg')), window.nodesOf(parsed)];
    }, svgText);
    assert.ok(!Object.keys(drawn.nodes).some((key) => key.startsWith('subtree')), `${where}: not drawn whole`);
    pills += compareLine(where, drawnBySvg, drawn);
  }
  assert.ok(pills > events.length, `${name}: only ${pills} pills compared size for size`);
  assert.deepEqual(seen.errors, []);
  await page.close();
}

runCases(Object.keys(files).map((name) => ({
  name: `the page draws every line of ${name} where --format svg does`,
  body: (browser) => checkFile(browser, name),
})));
