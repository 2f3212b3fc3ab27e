// Opens pages of bstset-shape --format html in headless Chromium and times
// what a reader waits for: the page opening with its tree drawn, and jumps
// drawn and painted. Called by bench/page_bench.sh with pairs of
// COMMAND-FILE PAGE.
'use strict';
const fs = require('fs');
const path = require('path');
const { launch } = require(path.join(__dirname, '../tests/page/browser.js'));
const { seeded } = require(path.join(__dirname, '../tests/page/random.js'));

const REPEATS = 5;

// Runs `jump` in the page and waits until its drawing is painted.
async function timeJump(page, jump, argument) {
  return page.evaluate(async (source, value) => {
    const act = new Function('value', source);
    const start = performance.now();
    act(value);
    // The page draws in its next frame; two frames on it has been painted.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return performance.now() - start;
  }, jump, argument);
}

const key = (name) => `document.dispatchEvent(new KeyboardEvent('keydown', { key: '${name}', bubbles: true }))`;
const jumps = [
  ['step forward', key('ArrowRight'), (lines) => Math.floor(lines / 2)],
  ['step back', key('ArrowLeft'), (lines) => lines],
  ['Home', key('Home'), (lines) => lines],
  ['End', key('End'), () => 0],
  ['any line', 'globalThis.bstsetPage.go(value)', null],
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

async function bench(browser, commands, file) {
  const lines = fs.readFileSync(commands, 'utf8').split('\n').filter((line, i, all) => i < all.length - 1 || line).length;
  const bytes = fs.statSync(file).size;
  console.log(`\n${path.basename(commands)}: ${lines.toLocaleString('en-US')} lines, page ${bytes.toLocaleString('en-US')} bytes, ` +
    `${(bytes / lines).toFixed(1)} bytes per command`);
  const opens = [];
  let page;
  for (let i = 0; i < REPEATS; i++) {
    if (page) await page.close();
    page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    await page.goto(`file://${path.resolve(file)}`, { waitUntil: 'load', timeout: 120000 });
    await page.waitForSelector('#drawing svg[data-line]', { timeout: 120000 });
    // From the start of the navigation to the first drawing's end.
    opens.push(await page.evaluate(() => globalThis.bstsetPage.firstDrawn));
  }
  console.log(`  open, tree drawn: median ${ms(median(opens))}, slowest ${ms(Math.max(...opens))}`);
  const random = seeded(7);
  for (const [name, jump, from] of jumps) {
    const times = [];
    for (let i = 0; i < REPEATS; i++) {
      const start = from ? from(lines) : Math.floor(random() * (lines + 1));
      await page.evaluate((n) => globalThis.bstsetPage.go(n), from ? start : Math.floor(random() * (lines + 1)));
      await page.waitForFunction(() => globalThis.bstsetPage.drawnAll, { timeout: 60000 });
      times.push(await timeJump(page, jump, start));
    }
    console.log(`  ${name}: median ${ms(median(times))}, slowest ${ms(Math.max(...times))}`);
  }
  await page.close();
}

(async () => {
  const browser = await launch();
  try {
    const pairs = process.argv.slice(2);
    for (let i = 0; i + 1 < pairs.length; i += 2) await bench(browser, pairs[i], pairs[i + 1]);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
