// Steps a page of bstset-shape --format html forward from its middle line
// in headless Chromium, with the depth-by-rank view shown or not, and
// prints the median time from a step to its drawing painted (with the view,
// once the random order's depths of that line are drawn too).
//   node bench/ranks_bench.js PAGE STEPS on|off
'use strict';
const path = require('path');
const { launch, openPage } = require(path.join(__dirname, '../tests/page/browser.js'));

const [file, steps = '20', mode = 'on'] = process.argv.slice(2);

async function stepped(page, shown) {
  return page.evaluate(async (withRanks) => {
    const shownPage = globalThis.bstsetPage;
    const start = performance.now();
    const n = shownPage.wanted + 1;
    shownPage.go(n);
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    for (;;) {
      await frame();
      const ranksIn = !withRanks || (shownPage.ranks.expectedReady &&
        document.querySelector(`#ranks-view svg[data-line="${n}"] [data-role="ranks-expected"]`));
      if (shownPage.drawnAll && ranksIn) break;
    }
    await frame();
    return performance.now() - start;
  }, shown);
}

(async () => {
  const browser = await launch();
  try {
    const { page } = await openPage(browser, file, { width: 1280, height: 800 });
    const lines = await page.evaluate(() => globalThis.bstsetPage.lastLine);
    await page.evaluate((n) => globalThis.bstsetPage.go(n), Math.floor(lines / 2));
    await page.waitForFunction(() => globalThis.bstsetPage.drawnAll);
    const on = mode === 'on';
    if (on) {
      await page.keyboard.press('d');
      await page.waitForFunction(() => globalThis.bstsetPage.ranks.expectedReady, { timeout: 60000 });
    }
    const times = [];
    for (let i = 0; i < Number(steps); i++) times.push(await stepped(page, on));
    times.sort((a, b) => a - b);
    console.log(`${path.basename(file)}, view ${mode}: a step drawn in ${times[Math.floor(times.length / 2)].toFixed(1)} ms (median of ${steps})`);
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
