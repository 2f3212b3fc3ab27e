// Predict mode of the page of bstset-shape --format html, in headless
// Chromium: at every line of the tour and of tests/page/predict.cmd (a
// shared operand, one joined across lines, a bare DEL with nothing left, a
// short line, key rewrites, a stuck stream) a step forward asks the
// question of the line's kind before the line is drawn, and a right and a
// wrong answer are graded as --format events says; the score counts them.
// The keyboard alone answers (arrows, Enter, Escape), in the presenter view
// too, and so does a tap beside a leaf; a link opens a text in predict
// mode at its line.
//   node predict_page_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
// Exits 77 (skipped) when no browser or no puppeteer-core is there, unless
// CI is set.
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const [shape, sourceDir, workDir] = process.argv.slice(2);
const { openPage, drawnLine, runCases, auditViolations } = require('./browser_or_skip.js').browserOrSkip();
const { layoutProblems } = require('./layout_problems.js');
fs.mkdirSync(workDir, { recursive: true });

const files = { tour: path.join(sourceDir, 'examples/tour.txt'), mixed: path.join(sourceDir, 'tests/page/predict.cmd') };
function pageOf(name) {
  const page = path.join(workDir, `predict-${name}.html`);
  fs.writeFileSync(page, execFileSync(shape, ['--format', 'html', files[name]]));
  return page;
}
const eventsOf = (name) => execFileSync(shape, ['--format', 'events', files[name]]).toString('utf8')
  .split('\n').filter(Boolean).map((line) => JSON.parse(line));

// The question a line's event asks, and the answer it makes right.
function kindOf(event) {
  if (event.from_line || event.from_lines || event.reason === 'no number') return 'value';
  if (event.fate !== 'applied' || event.stuck !== undefined) return 'fate';
  if (event.change && event.change.type === 'lift') return 'rewrite';
  return 'where';
}
function rightAnswer(event) {
  switch (kindOf(event)) {
    case 'value':
      return event.reason === 'no number' ? 'none' : String(event.operand);
    case 'fate':
      return event.fate === 'short' ? 'nothing' : event.fate;
    case 'rewrite':
      return event.change.rewritten ? `key ${event.change.rewritten.from} to ${event.change.rewritten.to}` : 'no key';
    default:
      if (event.change && event.change.type === 'root') return 'root';
      if (event.command === 'DEL' && event.depth_before < 0) return 'not held';
      return `leaf ${event.reached}`;
  }
}

// A question asked, and the tree laid out again for the room it leaves.
async function asked(page) {
  await page.waitForSelector('[data-role="question"][data-question]', { timeout: 5000 });
  await page.waitForFunction(() => globalThis.bstsetPage.drawnAll, { timeout: 5000 });
}
const verdict = async (page) => {
  await page.waitForSelector('#predict-verdict[data-verdict]', { timeout: 5000 });
  return page.$eval('#predict-verdict', (p) => [p.dataset.verdict, p.textContent]);
};
// The answers the page offers: its buttons and, for a 'where' question,
// the leaves drawn.
const offered = (page) => page.evaluate(() => [
  ...[...document.querySelectorAll('[data-role="answer"]')].map((b) => b.dataset.answer),
  ...[...document.querySelectorAll('#drawing [data-kind="leaf"][role="button"]')].map((l) => `leaf ${l.dataset.value}`)]);
// A view that comes back lays its tree out again once the resize wait is
// over, so a leaf found just before may be gone by the click: find it again.
async function choose(page, answer) {
  const selector = answer.startsWith('leaf ')
    ? `#drawing [data-kind="leaf"][data-value="${answer.slice(5)}"]` : `[data-role="answer"][data-answer="${answer}"]`;
  for (let tries = 1; ; tries++) {
    try {
      return await page.click(selector);
    } catch (error) {
      if (tries === 10 || !/detached|not clickable/.test(error.message)) throw error;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}
// Ends the walk of the reveal; the page then shows the tree after line n.
async function walked(page, n) {
  await page.click('#forward');
  await page.waitForFunction((line) => globalThis.bstsetPage.drawnAll && !globalThis.bstsetPage.walking && globalThis.bstsetPage.position === line,
    { timeout: 5000 }, n);
}

const cases = [];
const test = (name, body) => cases.push({ name, body });

for (const name of ['tour', 'mixed']) {
  test(`each line of ${name} asks its kind's question and grades as its event says`, async (browser) => {
    const events = eventsOf(name);
    const { page, seen } = await openPage(browser, pageOf(name), { hash: '#predict', width: 1366, height: 768 });
    await drawnLine(page, 0);
    const score = { right: 0, answered: 0 };
    for (const event of events) {
      const n = event.line;
      await page.click('#forward');
      await asked(page);
      const shown = await page.evaluate(() => ({ kind: document.querySelector('[data-role="question"]').dataset.question,
        words: document.querySelector('[data-role="question"]').textContent, drawn: globalThis.bstsetPage.position }));
      assert.equal(shown.kind, kindOf(event), `line ${n}: ${shown.words}`);
      assert.equal(shown.drawn, n - 1, `line ${n} is drawn before it is answered`);
      const right = rightAnswer(event);
      const choices = await offered(page);
      assert.ok(choices.includes(right), `line ${n}: ${right} is not among ${choices}`);
      // A wrong answer at every other line that offers one.
      const wrong = choices.find((answer) => answer !== right);
      const givesWrong = n % 2 === 0 && wrong !== undefined;
      await choose(page, givesWrong ? wrong : right);
      const [said, words] = await verdict(page);
      assert.equal(said, givesWrong ? 'wrong' : 'right', `line ${n}: ${words}`);
      if (givesWrong) assert.match(words, /^Wrong, not .+: .+\.$/, `line ${n}`);
      score.answered++;
      if (!givesWrong) score.right++;
      await walked(page, n);
    }
    assert.match(await page.$eval('[data-role="score"]', (s) => s.textContent),
      new RegExp(`^${score.right} of ${score.answered} right · `));
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}

test('the keyboard alone answers, and reveals without an answer', async (browser) => {
  const { page, seen } = await openPage(browser, pageOf('tour'), { hash: '#line=4', width: 1366, height: 768 });
  await drawnLine(page, 4);
  await page.keyboard.press('q');
  await page.waitForSelector('[data-role="predict"][aria-pressed="true"]');
  await page.keyboard.press('ArrowRight');
  await asked(page);
  const leaves = await page.$$eval('#drawing [data-kind="leaf"][role="button"]', (all) => all.map((l) => l.getAttribute('aria-label')));
  assert.deepEqual(leaves.sort(), ['leaf 10', 'leaf 20', 'leaf 25', 'leaf 30']);
  assert.equal(await page.$eval('[data-role="question"]', (q) => q.getAttribute('aria-live')), 'polite');
  // Tab reaches the depth, which is said; Enter goes on to the leaves, and
  // the arrows go from leaf to leaf, left to right: 10, 20.
  for (let presses = 0; presses < 60; presses++) {
    if (await page.evaluate(() => document.activeElement.id === 'predict-depth')) break;
    await page.keyboard.press('Tab');
  }
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.value), '20');
  // A drawing made anew (a resize, say) keeps the leaf chosen.
  await page.evaluate(() => globalThis.bstsetPage.relaid());
  await page.waitForFunction(() => globalThis.bstsetPage.drawnAll);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.value), '20');
  await page.keyboard.press('Enter');
  assert.deepEqual(await verdict(page), ['right', 'Right: leaf 20. Depth 5: right.']);
  // The presenter's key ends the walk and asks the next line, which
  // Escape reveals unanswered, in the presenter view too.
  await page.keyboard.press('p');
  await page.keyboard.press('PageDown');
  await page.waitForFunction(() => !globalThis.bstsetPage.walking && globalThis.bstsetPage.position === 5);
  await page.keyboard.press('PageDown');
  await asked(page);
  assert.ok(await page.$eval('[data-role="question"]', (q) => q.getClientRects().length > 0), 'the question is hidden');
  await page.keyboard.press('Escape');
  assert.equal((await verdict(page))[0], 'unanswered');
  assert.ok(await page.evaluate(() => document.body.classList.contains('presenter')), 'Escape left the presenter view');
  assert.equal(await page.$eval('[data-role="score"]', (s) => s.textContent),
    '2 of 2 right · run of 2 · where 1/1 · depth 1/1');
  // Reset, beside the controls out of the presenter view, starts the score
  // again.
  await page.keyboard.press('p');
  await page.click('#predict-reset');
  assert.equal(await page.$eval('[data-role="score"]', (s) => s.textContent), 'no answers yet');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a tap beside a leaf answers it, one far from every leaf nothing', async (browser) => {
  const { page, seen } = await openPage(browser, pageOf('tour'), { hash: '#predict&line=4', width: 390, height: 844 });
  await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
  await drawnLine(page, 4);
  await page.tap('#forward');
  await asked(page);
  const near = async (value, dx, dy) => page.$eval(`#drawing [data-kind="leaf"][data-value="${value}"]`, (leaf, x, y) => {
    const box = leaf.getBoundingClientRect();
    return [box.left + box.width / 2 + x, box.bottom + y];
  }, dx, dy);
  const [farX, farY] = await page.$eval('#drawing', (d) => [d.getBoundingClientRect().left + 8, d.getBoundingClientRect().top + 8]);
  await page.touchscreen.tap(farX, farY);
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.equal(await page.$('#predict-verdict[data-verdict]'), null, 'a tap far from the leaves answered');
  const [x, y] = await near(25, 0, 18);
  await page.touchscreen.tap(x, y);
  const [said, words] = await verdict(page);
  assert.equal(said, 'wrong');
  assert.equal(words, 'Wrong, not leaf 25: 22 < 25 → left at inner 25.');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// On a phone with a second run beside, the question under the sentence
// leaves the tree asked about in the window.
test('a question on a phone with two runs leaves the tree in the window', async (browser) => {
  for (const line of [3, 6]) {
    const { page, seen } = await openPage(browser, pageOf('tour'),
      { hash: `#predict&line=${line}&order=shuffled&seed=1`, width: 390, height: 844 });
    await page.waitForFunction(() => globalThis.bstsetPage.runs.filter((view) => view.onScreen).length === 2);
    await page.keyboard.press('ArrowRight');
    await asked(page);
    const problems = await layoutProblems(page);
    assert.deepEqual(problems.outsideWindow, [], `asking line ${line + 1}`);
    assert.deepEqual(problems.outsideDrawing, [], `asking line ${line + 1}`);
    assert.deepEqual(seen.errors, []);
    await page.close();
  }
});

// The depth-by-rank view stands in the tree's place, but a question whose
// answer is a leaf shows the tree while it is open and revealed; with
// predict mode off the view is back.
test('a question shows the tree in place of the depth-by-rank view', async (browser) => {
  const { page, seen } = await openPage(browser, pageOf('tour'), { hash: '#predict&line=4', width: 1366, height: 768 });
  await drawnLine(page, 4);
  await page.keyboard.press('d');
  const shown = () => page.evaluate(() => ['#drawing', '#ranks-view']
    .map((id) => document.querySelector(id).getBoundingClientRect().height > 50));
  assert.deepEqual(await shown(), [false, true]);
  await page.keyboard.press('ArrowRight');
  await asked(page);
  assert.deepEqual(await shown(), [true, false], 'no tree to choose a leaf in');
  await choose(page, 'leaf 20');
  assert.equal((await verdict(page))[0], 'right');
  await walked(page, 5);
  await page.keyboard.press('q');
  assert.deepEqual(await shown(), [false, true]);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// An audit with axe-core of a question open, its leaves named buttons, and
// of a reveal, its answers disabled: no violation of the WCAG 2 A and AA
// rules.
test('an accessibility audit of a question and its reveal finds nothing', async (browser) => {
  const { page, seen } = await openPage(browser, pageOf('mixed'), { hash: '#predict&line=2', width: 1366, height: 768 });
  await drawnLine(page, 2);
  const violations = () => auditViolations(page);
  await page.click('#forward');
  await asked(page);
  const asking = await violations();
  if (asking === null) {
    await page.close();
    return;
  }
  assert.deepEqual(asking, [], 'a leaf asked for');
  await choose(page, 'leaf 3');
  await verdict(page);
  await walked(page, 3);
  await page.click('#forward');
  await asked(page);
  await choose(page, 'none');
  await verdict(page);
  assert.deepEqual(await violations(), [], 'a value revealed');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

// A lecturer's link: a blank page given the text opens it in predict mode
// at the line, and the next step asks the line after it.
test('a predict link opens the text at its line in predict mode', async (browser) => {
  const Address = require(path.resolve(sourceDir, 'src/shape/page/address.js'));
  const text = await Address.pack(fs.readFileSync(files.tour));
  const blank = path.join(workDir, 'predict-blank.html');
  fs.writeFileSync(blank, execFileSync(shape, ['--format', 'html', '/dev/null']));
  const { page, seen } = await openPage(browser, blank, { hash: `#predict&line=6&text=${text}` });
  await drawnLine(page, 6);
  assert.equal(await page.$eval('[data-role="predict"]', (b) => b.getAttribute('aria-pressed')), 'true');
  await page.keyboard.press('ArrowRight');
  await asked(page);
  assert.equal(await page.$eval('[data-role="question"]', (q) => q.dataset.question), 'rewrite');
  assert.ok((await page.evaluate(() => location.hash)).startsWith('#predict&line=6&text='));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

runCases(cases);
