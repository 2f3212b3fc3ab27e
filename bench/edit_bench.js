// Times the page's editor: a keystroke at the end of the editor's text (a
// digit added to the last line's operand, then taken away again) until the
// tree of the replayed text is drawn, and the longest stretch meanwhile in
// which the page's own thread answered nothing (measured by a timer that
// asks every 10 ms). Called by bench/edit_bench.sh with the pages.
'use strict';
const path = require('path');
const { launch, openPage } = require(path.join(__dirname, '../tests/page/browser.js'));

const REPEATS = 5;

async function edit(page, text) {
  return page.evaluate(async (typed) => {
    const editor = document.querySelector('[data-role="editor"]');
    const shown = globalThis.bstsetPage;
    const before = shown.editor.replays;
    let longest = 0;
    let last = performance.now();
    const ticker = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
    }, 10);
    const start = performance.now();
    editor.focus();
    editor.setSelectionRange(editor.value.length - 1, editor.value.length - 1);
    if (typed) document.execCommand('insertText', false, typed);
    else document.execCommand('delete', false);
    await new Promise((resolve) => {
      const wait = () => (shown.editor.replays > before && shown.editor.idle && shown.drawnAll
        ? requestAnimationFrame(() => requestAnimationFrame(resolve)) : setTimeout(wait, 2));
      wait();
    });
    clearInterval(ticker);
    return { took: performance.now() - start, longest };
  }, text);
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const browser = await launch();
  try {
    for (const file of process.argv.slice(2)) {
      const { page } = await openPage(browser, file, { width: 1366, height: 768 });
      // A long file goes into the editor when it is first focused.
      const loading = Date.now();
      await page.click('#edit-toggle');
      await page.focus('[data-role="editor"]');
      await page.waitForFunction(() => globalThis.bstsetPage.editor.idle, { timeout: 300000 });
      console.log(`${path.basename(file)}: into the editor and replayed in ${Date.now() - loading} ms`);
      const times = [];
      const stalls = [];
      for (let i = 0; i < REPEATS; i++) {
        for (const text of ['7', '']) {
          const { took, longest } = await edit(page, text);
          times.push(took);
          stalls.push(longest);
        }
      }
      const lines = await page.evaluate(() => globalThis.bstsetPage.lastLine);
      console.log(`${path.basename(file)}: ${lines} lines; keystroke to redrawn tree: median ${median(times).toFixed(0)} ms, ` +
        `worst ${Math.max(...times).toFixed(0)} ms; page thread busy at most ${Math.max(...stalls).toFixed(0)} ms at a time ` +
        '(the pause the editor waits for after a key included)');
      await page.close();
    }
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
