// Times the page's editor: a keystroke at the end of the editor's text (a
// digit added to the last line's operand, then taken away again) until the
// tree of the replayed text is drawn; meanwhile, the longest task of the
// page's own thread (its long tasks, as the browser reports them) and the
// longest stretch in which it answered nothing (a timer that asks every
// 10 ms). Then a line of 10 characters typed after the last, a key every
// 200 ms (a steady typist's pace, slower than the pause the editor waits
// for, so that each key finds a replay under way), from its last key until
// the tree is drawn. Then a digit typed into a line at the start (line 2),
// the middle and the end of the file, and taken out again: from the key
// until the tree at the caret's line is drawn (by a run up to it, where the
// page shows one first, or by the whole run), and until the whole run is
// there and drawn. Called by bench/edit_bench.sh with the pages, each
// named LABEL=FILE; pages of the same file under two labels are set side by
// side. With EDIT_BENCH_ONLY=start, middle or end, each page is only opened,
// put into the editor and edited once there, and the bench ends as soon as
// the tree at the caret's line is drawn: a whole process to time from
// outside.
'use strict';
const path = require('path');
const { launch, openPage } = require(path.join(__dirname, '../tests/page/browser.js'));

const REPEATS = Number(process.env.EDIT_BENCH_REPEATS) || 5; // pairs of edits a page
const LINES_TYPED = Number(process.env.EDIT_BENCH_LINES) || 3; // lines typed a page
const KEY_GAP = 200; // ms between keys as a line is typed
const TYPED = 'ADD 123456';

// An edit at the end of the last line (or, with `stay`, at the caret) until
// the tree of the text replayed is drawn.
async function edit(page, text, stay = false) {
  return page.evaluate(async (typed, caretStays) => {
    const editor = document.querySelector('[data-role="editor"]');
    const shown = globalThis.bstsetPage;
    const before = shown.editor.replays;
    let stalled = 0;
    let last = performance.now();
    const ticker = setInterval(() => {
      const now = performance.now();
      stalled = Math.max(stalled, now - last);
      last = now;
    }, 10);
    let longest = 0;
    const tasks = new PerformanceObserver((list) => {
      for (const task of list.getEntries()) longest = Math.max(longest, task.duration);
    });
    tasks.observe({ entryTypes: ['longtask'] });
    const start = performance.now();
    editor.focus();
    if (!caretStays) editor.setSelectionRange(editor.value.length - 1, editor.value.length - 1);
    const runBefore = shown.run;
    if (typed) document.execCommand('insertText', false, typed);
    else document.execCommand('delete', false);
    const line = shown.editor.firstLine + editor.value.slice(0, editor.selectionStart).split('\n').length - 1;
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const until = (done) => new Promise((resolve) => {
      const wait = () => (done() ? resolve() : setTimeout(wait, 2));
      wait();
    });
    // The tree at the caret's line, from a run up to it or the whole run.
    await until(() => shown.run !== runBefore && shown.drawnAll && shown.position === line);
    await frame();
    const caret = performance.now() - start;
    await until(() => shown.editor.replays > before && shown.editor.idle && shown.drawnAll);
    await frame();
    const took = performance.now() - start;
    clearInterval(ticker);
    for (const task of tasks.takeRecords()) longest = Math.max(longest, task.duration);
    tasks.disconnect();
    return { took, caret, longest, stalled };
  }, text, stay);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A digit typed at the end of line `line` (or taken out again, `typed`
// empty): the time until the tree at the caret's line is drawn from a run
// of the edited text, and until the whole run is there and drawn.
async function editLine(page, line, typed, whole = true) {
  // The window moves to the line the page steps to, and again as its
  // scrolling is heard: asked until it holds the line once all is heard.
  await page.waitForFunction(async (n) => {
    const shown = globalThis.bstsetPage;
    const holds = () => {
      const rows = document.querySelector('#editor').value.split('\n').length;
      return !shown.editor.windowed || (shown.editor.firstLine <= n && n < shown.editor.firstLine + rows - 1);
    };
    if (!holds()) {
      document.activeElement.blur();
      shown.go(n);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    return shown.drawnAll && shown.editor.idle && holds();
  }, { timeout: 300000, polling: 200 }, line);
  return page.evaluate(async (n, text, wholeRun) => {
    const box = document.querySelector('#editor');
    const shown = globalThis.bstsetPage;
    let end = 0;
    for (let row = n - shown.editor.firstLine; row >= 0; row--) end = box.value.indexOf('\n', end) + 1;
    end -= 1; // the line feed that ends line n
    // The caret first: focused, the editor scrolls to where its caret was.
    box.setSelectionRange(text ? end : end - 1, end);
    box.focus();
    if (text) document.execCommand('insertText', false, text);
    else document.execCommand('delete', false);
    const before = shown.run;
    const start = performance.now();
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const until = (done) => new Promise((resolve) => {
      const wait = () => (done() ? resolve() : setTimeout(wait, 2));
      wait();
    });
    await until(() => shown.run !== before && shown.drawnAll && shown.position === n);
    await frame();
    const caret = performance.now() - start;
    if (!wholeRun) return { caret };
    await until(() => shown.editor.idle && shown.drawnAll);
    await frame();
    return { caret, whole: performance.now() - start };
  }, line, typed, whole);
}

// The keystrokes at the start, the middle and the end, `REPEATS` pairs of
// each: the median of each place's times.
async function places(page, lines) {
  const at = { start: 2, middle: Math.round(lines / 2), end: lines };
  const figures = {};
  for (const [place, line] of Object.entries(at)) {
    const edits = [];
    for (let i = 0; i < REPEATS; i++) {
      for (const text of ['7', '']) edits.push(await editLine(page, line, text));
    }
    // The first edit comes as the caret lands there; the others, once it
    // has been there a while.
    const later = edits.slice(1);
    figures[place] = {
      first: edits[0].caret, caret: median(later.map((e) => e.caret)), whole: median(later.map((e) => e.whole)),
    };
  }
  return figures;
}

// TYPED typed as a line after the last, its last key timed; then taken out.
async function typeLine(page) {
  await page.evaluate(() => {
    const editor = document.querySelector('[data-role="editor"]');
    editor.focus();
    editor.setSelectionRange(editor.value.length - 1, editor.value.length - 1);
  });
  await page.keyboard.type(`\n${TYPED.slice(0, -1)}`, { delay: KEY_GAP });
  await pause(KEY_GAP);
  const typed = await edit(page, TYPED.slice(-1), true);
  await page.evaluate((length) => {
    const editor = document.querySelector('[data-role="editor"]');
    editor.setSelectionRange(editor.selectionStart - length, editor.selectionStart);
    document.execCommand('delete', false);
  }, TYPED.length + 1);
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle && globalThis.bstsetPage.drawnAll,
    { timeout: 300000 });
  return { caret: typed.caret, whole: typed.took };
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

const ONLY = process.env.EDIT_BENCH_ONLY;

async function measure(browser, file) {
  const { page } = await openPage(browser, file, { width: 1366, height: 768 });
  // A long file goes into the editor when it is first focused.
  const loading = Date.now();
  await page.click('#edit-toggle');
  await page.focus('[data-role="editor"]');
  await page.waitForFunction(() => globalThis.bstsetPage.editor.idle, { timeout: 300000 });
  const loaded = Date.now() - loading;
  if (ONLY) {
    const lines = await page.evaluate(() => globalThis.bstsetPage.lastLine);
    const line = { start: 2, middle: Math.round(lines / 2), end: lines }[ONLY];
    const { caret } = await editLine(page, line, '7', false);
    console.log(`${path.basename(file)}: a digit typed at line ${line}, key to the tree there ${caret.toFixed(0)} ms`);
    return null;
  }
  const edits = [];
  for (let i = 0; i < REPEATS; i++) {
    for (const text of ['7', '']) edits.push(await edit(page, text));
  }
  const lines = await page.evaluate(() => globalThis.bstsetPage.lastLine);
  const typed = [];
  for (let i = 0; i < LINES_TYPED; i++) typed.push(await typeLine(page));
  const at = await places(page, lines);
  await page.close();
  return {
    lines, loaded, at, took: median(edits.map((e) => e.took)), worst: Math.max(...edits.map((e) => e.took)),
    caret: median(edits.map((e) => e.caret)),
    typed: median(typed.map((t) => t.caret)), typedWorst: Math.max(...typed.map((t) => t.caret)),
    typedWhole: median(typed.map((t) => t.whole)),
    longest: Math.max(...edits.map((e) => e.longest)), stalled: Math.max(...edits.map((e) => e.stalled)),
  };
}

(async () => {
  const browser = await launch();
  const seen = new Map(); // file -> [label, figures]
  try {
    for (const argument of process.argv.slice(2)) {
      const [label, file] = argument.includes('=') ? argument.split('=') : ['', argument];
      const name = `${label ? `${label}: ` : ''}${path.basename(file)}`;
      const f = await measure(browser, file);
      if (!f) continue;
      console.log(`${name}: ${f.lines} lines; into the editor and replayed in ${f.loaded} ms; ` +
        `keystroke at the end to the tree at the caret's line: median ${f.caret.toFixed(0)} ms; ` +
        `to the whole run redrawn: median ${f.took.toFixed(0)} ms, worst ${f.worst.toFixed(0)} ms; ` +
        `longest task of the page's thread ${f.longest.toFixed(0)} ms (0: none over 50 ms), ` +
        `longest it answered nothing ${f.stalled.toFixed(0)} ms (the pause the editor waits for after a key included); ` +
        `a line of ${TYPED.length} characters typed, a key every ${KEY_GAP} ms: its last key to the tree at ` +
        `the caret's line median ${f.typed.toFixed(0)} ms, worst ${f.typedWorst.toFixed(0)} ms, to the whole ` +
        `run redrawn median ${f.typedWhole.toFixed(0)} ms`);
      console.log(`${name}: a digit typed into a line, key to the tree at the caret's line / to the whole run drawn ` +
        `(medians): ${Object.entries(f.at).map(([place, t]) =>
          `${place} ${t.caret.toFixed(0)} / ${t.whole.toFixed(0)} ms (the first, as the caret lands: ` +
          `${t.first.toFixed(0)} ms)`).join(', ')}`);
      const key = path.basename(file);
      if (seen.has(key)) {
        const [other, g] = seen.get(key);
        const ratio = (a, b) => (b > 0 ? (a / b).toFixed(2) : '-');
        console.log(`${key}, ${label} / ${other}: keystroke at the end to the tree at the caret ` +
          `${ratio(f.caret, g.caret)}, to the whole run ${ratio(f.took, g.took)}, ` +
          `line typed, last key to the tree at the caret ${ratio(f.typed, g.typed)}, to the whole run ` +
          `${ratio(f.typedWhole, g.typedWhole)}, ` +
          `into the editor ${ratio(f.loaded, g.loaded)}, longest task ${ratio(f.longest, g.longest)}, ` +
          `longest unanswered ${ratio(f.stalled, g.stalled)}; key to the tree at the caret / to the whole run: ` +
          `${Object.keys(f.at).map((place) => `${place} ${ratio(f.at[place].caret, g.at[place].caret)} / ` +
            `${ratio(f.at[place].whole, g.at[place].whole)}`).join(', ')}`);
      } else {
        seen.set(key, [label, f]);
      }
    }
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
