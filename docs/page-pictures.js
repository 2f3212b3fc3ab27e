// Screenshots of pages of bstset-shape --format html in headless Chromium,
// called by docs/page-pictures.sh with groups of PAGE FRAGMENT PNG WIDTH
// HEIGHT. A FRAGMENT may end in +KEYS: the keys pressed once the page is
// drawn (+p: the presenter view; +d: the depth-by-rank view, once the
// random order's depths are in; → ← and ⏎ the arrows and Enter; ✎ clicks
// ✎ Edit and waits for the editor).
'use strict';
const path = require('path');
const { launch, openPage, drawnLine } = require(path.join(__dirname, '../tests/page/browser.js'));

const namedKeys = { '→': 'ArrowRight', '←': 'ArrowLeft', '⏎': 'Enter' };

(async () => {
  const browser = await launch();
  try {
    const args = process.argv.slice(2);
    for (let i = 0; i + 4 < args.length; i += 5) {
      const [page, fragment, png, width, height] = args.slice(i, i + 5);
      const [hash, keys = ''] = fragment.split('+');
      const opened = await openPage(browser, page, { hash, width: Number(width), height: Number(height) });
      const named = /(?:#|&)line=(\d+)/.exec(hash);
      const line = named ? Number(named[1]) : await opened.page.evaluate(() => globalThis.bstsetPage.run.lineCount);
      await drawnLine(opened.page, line);
      // The orders a link names beside the page's run are replayed first.
      const runs = 1 + (hash.match(/(^|[#&])order\d?=/g) || []).length;
      await opened.page.waitForFunction((n) => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length >= n &&
        globalThis.bstsetPage.runs.every((view) => !view.onScreen || view.drawnAll), { timeout: 30000 }, runs);
      for (const key of keys) {
        if (key !== '✎') {
          await opened.page.keyboard.press(namedKeys[key] || key);
          continue;
        }
        await opened.page.click('#edit-toggle');
        await opened.page.waitForFunction(() => globalThis.bstsetPage.editor && globalThis.bstsetPage.editor.idle);
      }
      await opened.page.waitForFunction(() => !globalThis.bstsetPage.ranks.shown || globalThis.bstsetPage.ranks.expectedReady);
      // A change of view is drawn after the 100 ms a resize waits.
      if (keys || runs > 1) await new Promise((resolve) => setTimeout(resolve, 400));
      if (opened.seen.errors.length) throw new Error(`${page}: ${opened.seen.errors.join('; ')}`);
      await opened.page.screenshot({ path: png });
      await opened.page.close();
      console.log(`${png}: line ${line} of ${path.basename(page)}`);
    }
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
