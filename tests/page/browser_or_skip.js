// For a page test: browser.js, with the browser the test asks for on PATH,
// or the test ends as skipped (status 77) when puppeteer-core or the
// browser is missing, except in CI, where that is a failure.
'use strict';

function skip(why) {
  if (process.env.CI) {
    console.error(`cannot run the page tests: ${why}`);
    process.exit(1);
  }
  console.log(`skipped: ${why}`);
  process.exit(77);
}

function browserOrSkip({ firefox = false } = {}) {
  let kit;
  try {
    kit = require('./browser.js');
  } catch {
    skip('puppeteer-core is not installed (npm ci in tests/page)');
  }
  if (firefox ? !kit.firefoxPath() : !kit.chromiumPath()) skip(`no ${firefox ? 'firefox' : 'chromium'} on PATH`);
  return kit;
}

module.exports = { browserOrSkip };
