#!/usr/bin/env node
// Measures, in headless Chromium, the drawing panels the page gives each
// run at every screen and mode of layout_test.js, and prints its table of
// them, to paste there once the page's style has changed:
//   node tests/page/panel_sizes.js build/bstset-shape . /tmp/panels
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch } = require('./browser.js');

const [shape, sourceDir, workDir] = process.argv.slice(2);
fs.mkdirSync(workDir, { recursive: true });
const tour = path.join(sourceDir, 'examples/tour.txt');
function pageOf(name, ...files) {
  const page = path.join(workDir, name);
  fs.writeFileSync(page, execFileSync(shape, ['--format', 'html', ...files], { maxBuffer: 1 << 30 }));
  return page;
}
const one = pageOf('one.html', tour);
const two = pageOf('two.html', tour, tour);
// The screens: [width, height, device px a CSS px].
const screens = [[390, 844, 1], [844, 390, 1], [768, 1024, 1], [1024, 600, 1], [1280, 600, 1], [1280, 720, 1],
  [853, 480, 1.5], [640, 360, 2], [1366, 768, 1], [911, 512, 1.5], [1400, 900, 1], [1920, 1080, 1],
  [960, 540, 2], [3840, 2160, 1]];
// Each mode: the page, the runs it shows, what is pressed once it is open.
const modes = {
  one: [one, '#line=7', 1, ''], presenter: [one, '#line=7', 1, 'p'], editor: [one, '#line=7', 1, 'edit'],
  compare: [two, '#line=7', 2, ''], presenter2: [two, '#line=7', 2, 'p'],
  compare4: [one, '#line=7&order=descending&order3=medians&order4=zigzag', 4, ''],
};

(async () => {
  const browser = await launch();
  try {
    for (const [width, height, scale] of screens) {
      const row = [`screen: [${width}, ${height}, ${scale}]`];
      for (const [mode, [file, hash, runs, press]] of Object.entries(modes)) {
        const page = await browser.newPage();
        await page.setViewport({ width, height, deviceScaleFactor: scale });
        await page.goto(`file://${path.resolve(file)}${hash}`, { waitUntil: 'load' });
        await page.waitForFunction((n) => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length === n,
          { timeout: 20000 }, runs);
        if (press === 'edit') await page.click('#edit-toggle');
        else if (press) await page.keyboard.press(press);
        await new Promise((resolve) => setTimeout(resolve, 400));
        const panels = await page.evaluate(() => globalThis.bstsetPage.runs.filter((view) => view.onScreen)
          .map((view) => `[${view.drawing.clientWidth}, ${view.drawing.clientHeight}]`));
        row.push(`${mode}: ${panels.length > 1 ? `[${panels.join(', ')}]` : panels[0]}`);
        await page.close();
      }
      console.log(`  { ${row.join(', ')} },`);
    }
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
