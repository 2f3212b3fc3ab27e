// Screenshots of the page's editor in headless Chromium: a warning as it
// is typed, and two orders of the same values side by side.
//   node docs/editor-pictures.js BSTSET-SHAPE OUT-DIR [WIDTHxHEIGHT ...]
// Without sizes, the two pictures of docs/ (1600x900); with sizes, both at
// each size, for looking at (phone, laptop, projector).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch, openPage } = require(path.join(__dirname, '../tests/page/browser.js'));

const [shapeArgument, outDir, ...sizes] = process.argv.slice(2);
const shape = path.resolve(shapeArgument);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'bstset-editor-'));
// Run where the files are, so that the pages name them without a folder.
function pageOf(name, text) {
  fs.writeFileSync(path.join(work, name), text);
  const page = path.join(work, name.replace(/\.txt$/, '.html'));
  fs.writeFileSync(page, execFileSync(shape, ['--format', 'html', name], { cwd: work }));
  return page;
}
// The editor shows at every size once asked for (on a narrow screen the
// lines stay folded, and the editor has the lower part to itself).
async function openEditor(page) {
  await page.click('#edit-toggle');
}
const settled = (page) => page.waitForFunction(() => globalThis.bstsetPage.editor.idle &&
  globalThis.bstsetPage.drawnAll, { timeout: 30000 });

async function warning(browser, png, width, height) {
  const { page, seen } = await openPage(browser, pageOf('tour.txt', fs.readFileSync(path.join(__dirname, '../examples/tour.txt'))),
    { width, height });
  await settled(page);
  await openEditor(page);
  for (const command of ['ADD 1 2', 'DEL']) {
    await page.type('[data-role="command"]', command);
    await page.keyboard.press('Enter');
    await settled(page);
  }
  await page.waitForSelector('#line-warning:not([hidden])');
  await page.screenshot({ path: png });
  return { page, seen };
}

async function orders(browser, png, width, height) {
  const values = Array.from({ length: 15 }, (_, i) => `ADD ${(i + 1) * 10}\n`).join('');
  const { page, seen } = await openPage(browser, pageOf('ascending.txt', values), { width, height });
  await settled(page);
  await openEditor(page);
  await page.select('#compare-order', 'medians');
  await page.click('#compare');
  await page.waitForSelector('[data-run="2"] svg[data-line="15"]');
  await page.screenshot({ path: png });
  return { page, seen };
}

(async () => {
  const browser = await launch();
  try {
    const shots = sizes.length ? sizes : ['1600x900'];
    for (const size of shots) {
      const [width, height] = size.split('x').map(Number);
      const suffix = sizes.length ? `-${size}` : '';
      for (const [take, name] of [[warning, 'page-editor-warning'], [orders, 'page-compare-orders']]) {
        const png = path.join(outDir, `${name}${suffix}.png`);
        const { page, seen } = await take(browser, png, width, height);
        if (seen.errors.length) console.error(`${png}: ${seen.errors.join('; ')}`);
        await page.close();
        console.log(png);
      }
    }
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
