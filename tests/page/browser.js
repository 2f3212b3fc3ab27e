// Starts Debian's Chromium (the one on PATH), or Firefox, headless through
// puppeteer-core, with nothing that would reach the network on its own, and
// opens pages of bstset-shape --format html from disk.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

function commandPath(names) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this name
    }
  }
  return null;
}

function chromiumPath() {
  return commandPath(['chromium', 'chromium-browser']);
}

function firefoxPath() {
  return commandPath(['firefox-esr', 'firefox']);
}

// Firefox, driven over WebDriver BiDi, when `firefox` is true.
async function launch({ firefox = false } = {}) {
  if (firefox) return launchFirefox();
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('no chromium on PATH');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bstset-page-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, args, headless: true, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

async function launchFirefox() {
  const executablePath = firefoxPath();
  if (!executablePath) throw new Error('no firefox on PATH');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bstset-page-'));
  const browser = await puppeteer.launch({
    browser: 'firefox', executablePath, headless: true, userDataDir: profile,
    // Nothing that would reach the network on its own.
    extraPrefsFirefox: {
      'app.update.enabled': false, 'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false, 'network.captive-portal-service.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.enabled': false,
    },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens `file` (a page on disk) and records every request and every console
// error or uncaught exception it causes. `preload`, a function, runs in the
// page before any of its own scripts.
async function openPage(browser, file, { hash = '', width = 1400, height = 900, preload = null } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  if (preload) await page.evaluateOnNewDocument(preload);
  const seen = { requests: [], errors: [] };
  page.on('request', (request) => seen.requests.push(request.url()));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') seen.errors.push(message.text());
  });
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  const url = `file://${path.resolve(file)}${hash}`;
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  await page.waitForSelector('#drawing svg[data-line]', { timeout: 120000 });
  return { page, seen, url };
}

// Waits until the drawing shows line n.
async function drawnLine(page, n, timeout = 30000) {
  await page.waitForSelector(`#drawing svg[data-line="${n}"]`, { timeout });
}

// Runs the tests `cases` ([{name, body(browser)}]) in one browser, those
// whose names hold `only` if it is given, and exits 1 if one failed.
function runCases(cases, { firefox = false, only = process.env.PAGE_TEST_ONLY } = {}) {
  (async () => {
    const browser = await launch({ firefox });
    let failed = 0;
    try {
      for (const { name, body } of cases) {
        if (only && !name.includes(only)) continue;
        try {
          await body(browser);
          console.log(`ok   ${name}`);
        } catch (error) {
          failed++;
          console.log(`FAIL ${name}\n${error.stack || error}`);
        }
      }
    } finally {
      await browser.close();
    }
    process.exit(failed ? 1 : 0);
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

// The WCAG 2 A and AA rules axe-core finds broken in the page, as
// 'rule: elements'; null when axe-core is not installed (in CI, a failure).
async function auditViolations(page) {
  let axe;
  try {
    axe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  } catch {
    if (process.env.CI) throw new Error('axe-core is not installed (npm ci in tests/page)');
    console.log('skipped the audit: axe-core is not installed (npm ci in tests/page)');
    return null;
  }
  // Evaluated through the debugger, as the page's policy admits no inline script.
  await page.evaluate(axe);
  return page.evaluate(async () => {
    const found = await globalThis.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] },
    });
    return found.violations.map((violation) => `${violation.id}: ${violation.nodes.slice(0, 3)
      .map((node) => node.target.join(' ')).join(', ')}`);
  });
}

module.exports = { chromiumPath, firefoxPath, launch, openPage, drawnLine, runCases, auditViolations };
