// The page of bstset-shape --format html: the controller that drives the
// views of its runs (run_view.js) with the slider, the keys, the address,
// the player, the jumps, the walk, the presenter view and saving. It never
// decides where a value goes; every view draws the tree after the current
// line of its own run.
//
//   globalThis.bstsetPage              the first run's view and the page's
//       steps: .go(n), .load(data, n), .position, .wanted, .lastLine, .run,
//       .drawnAll, .hooks, .treeFigures(), .firstDrawn (ms until the first
//       drawing), .showTotal(), .setAddressMore(more) (what the address
//       holds beside the line), .writeAddressNow() (not held back by the
//       limit on address changes), .showSecond(data, title) (null closes it)
//       and .second, the second run's view (.shownBeside); .showRun(index,
//       data, title) the same for run index + 1 of up to four (.runs their
//       views, .mostRuns), .sharedPlot, the plot of every run shown; .ranks,
//       the depth-by-rank view; and .holds, what predict mode takes before
//       the page: {step(n) true when it holds a step forward to line n,
//       key(event) true when it took the key, toggle() the switch's key}
'use strict';

(function () {
  const { grouped, differenceRows, zoomLabel, noJump } = globalThis.BstsetWords;
  const { showRows } = globalThis.BstsetPanels;
  const byId = (id) => document.getElementById(id);

  const settings = globalThis.BstsetLayout.settingsOf(parseInt(document.body.dataset.levels, 10));
  const presenter = { on: false };
  const views = [];
  // The runs step together: each goes where the first is asked to, and a
  // shorter run stays at its last line.
  const lastOfAll = () => Math.max(...views.filter((view) => view.onScreen).map((view) => view.lastLine), 0);
  const controls = {
    slider: byId('slider'),
    box: byId('line-box'),
    play: byId('play'),
    speed: byId('speed'),
    speedShown: byId('speed-shown'),
    zoomShown: byId('zoom-shown'),
  };

  // The elements of run 1 (ids without a suffix) or run 2 (ids ending in
  // "-2"); only the first has a list of lines and a walk.
  function partsOf(suffix) {
    const of = (id) => byId(suffix ? `${id}-${suffix}` : id);
    const parts = {
      state: suffix ? byId(`state-${suffix}`) : document.querySelector('.state'),
      sentence: of('sentence'), figures: of('figures'), drawing: of('drawing'), legend: of('legend'),
      plot: { box: of('plot'), base: of('plot-base'), mark: of('plot-mark') },
    };
    if (!suffix) {
      parts.walkText = byId('walk-text');
      parts.list = { scroll: byId('lines'), spacer: byId('lines-spacer'), window: byId('lines-window') };
    }
    return parts;
  }

  // View `index` of the page; a later run's steps end at its own last line.
  function makeRun(index, suffix, data, title) {
    const primary = index === 0;
    return globalThis.BstsetRunView.make(partsOf(suffix), {
      data, title, settings,
      presenter: () => presenter.on,
      limit: () => (primary ? lastOfAll() : views[index].lastLine),
      motionFor,
      go,
      drawn: primary ? showDrawn : null,
      remember: primary ? rememberInAddress : null,
    });
  }

  function showTotal() {
    controls.slider.max = lastOfAll();
    controls.box.max = lastOfAll();
    byId('line-total').textContent = `of ${grouped(lastOfAll())}`;
  }

  const first = () => views[0];
  const holds = { step: null, key: null, toggle: null };
  // A step forward may be held: predict mode asks before the line is drawn.
  const go = (n) => {
    if (holds.step && n === first().wanted + 1 && holds.step(n)) {
      setPlaying(false);
      return;
    }
    first().go(n);
  };

  // The controls show the line the first run drew.
  function showDrawn(n, wanted) {
    controls.zoomShown.textContent = zoomLabel(first().zoom);
    // The levels fold only a tree taller than they are.
    const frame = first().frame;
    byId('levels-note').textContent = frame && frame.whole && frame.items.length ? 'the whole tree fits' : '';
    if (n !== jumpNote.at) jumpNote.box.textContent = '';
    controls.slider.value = wanted;
    // The box shows the line drawn, unless the reader is typing another.
    if (document.activeElement !== controls.box || controls.box.value === controls.box.dataset.shown) {
      controls.box.value = wanted;
    }
    controls.box.dataset.shown = String(wanted);
  }

  // ---- the address ----------------------------------------------------------

  // The address names the moment shown (address.js): the line, the
  // presenter view, and what the editor puts beside them, so that a link
  // leads back to it; browsers refuse too many address changes, so at most
  // ten a second. An address changed by someone else since the page last
  // wrote or read it is left alone: its hashchange, maybe not yet
  // delivered, takes the page there.
  let addressTimer = 0;
  let addressKnown = location.hash;
  // The moment the address holds. While a linked text waits to be replayed
  // (or to be found unreadable) the address stays as it came: its line is
  // the linked text's, not this page's run's.
  const address = { moment: globalThis.BstsetAddress.read(location.hash) };
  address.waiting = address.moment.text !== null || address.moment.unreadable.length > 0;
  const momentShown = () => ({ ...address.moment, line: first().position, presenter: presenter.on });
  // The editor's part of the moment (text, file, second); false, and the
  // address left as it is, when the whole would be too long to keep.
  function setAddressMore(more) {
    const moment = { ...address.moment, ...more };
    const wanted = globalThis.BstsetAddress.write({ ...momentShown(), ...more });
    if (!globalThis.BstsetAddress.fits(wanted)) return false;
    address.moment = moment;
    address.waiting = false;
    rememberInAddress();
    return true;
  }
  // The first change is written at once, so that a link copied straight
  // after a step names the line shown; later ones within 100 ms wait for
  // its end.
  let addressOwed = false;
  function rememberInAddress() {
    if (addressTimer) {
      addressOwed = true;
      return;
    }
    writeAddress();
    addressTimer = setTimeout(() => {
      addressTimer = 0;
      if (addressOwed) {
        addressOwed = false;
        rememberInAddress();
      }
    }, 100);
  }
  // Writes the address at once, as Copy needs it: a write the limit holds
  // back would come after the copy.
  function writeAddressNow() {
    clearTimeout(addressTimer);
    addressTimer = 0;
    addressOwed = false;
    writeAddress();
  }
  function writeAddress() {
    if (location.hash !== addressKnown || address.waiting) return;
    const wanted = globalThis.BstsetAddress.write(momentShown());
    if (location.hash !== wanted) history.replaceState(null, '', wanted);
    addressKnown = wanted;
  }

  function lineInAddress() {
    return globalThis.BstsetAddress.read(location.hash).line;
  }

  window.addEventListener('hashchange', () => {
    addressKnown = location.hash;
    const n = lineInAddress();
    if (n !== null) go(n);
  });

  // ---- motion and the player ---------------------------------------------------

  // The motion of a step from line `from` to line `to`: 450 ms, while
  // playing 300 to 600 ms as the speed leaves time; none for a jump, for a
  // reader who asks for reduced motion, or when playing faster.
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
  function motionFor(from, to, run) {
    if (Math.abs(to - from) !== 1 || reducedMotion.matches) return null;
    if (ranks.shown && run === first().run) return null; // its tree is not on screen
    const interval = 1000 / speedNow();
    if (player.on && interval < 360) return null;
    const duration = player.on ? Math.min(600, Math.max(300, interval * 0.8)) : 450;
    return { duration, growFrom: grownFrom(from, to, run) };
  }
  // The node that new nodes grow out of: a split's old leaf; undoing a
  // removal, the sibling that rose.
  function grownFrom(from, to, run) {
    const forward = to > from;
    const c = run.line(forward ? to : from).change;
    if (forward && c && c.type === 'split') return `leaf ${c.leaf}`;
    if (!forward && c && c.type === 'lift') return `${c.sibling.kind} ${c.sibling.value}`;
    return null;
  }

  // Playing: speeds from one line a second to a thousand; past one line a
  // frame, each frame draws only the last line it reached.
  const speeds = [1, 2, 3, 5, 10, 20, 50, 100, 200, 500, 1000];
  controls.speed.max = speeds.length - 1;
  const speedNow = () => speeds[Number(controls.speed.value)];
  function showSpeed() {
    const speed = speedNow();
    controls.speedShown.textContent = `${grouped(speed)} line${speed === 1 ? '' : 's'}/s`;
    controls.speed.setAttribute('aria-valuetext', controls.speedShown.textContent);
  }
  controls.speed.addEventListener('input', showSpeed);
  showSpeed();

  const player = { on: false, last: 0, owed: 0 };
  function playFrame(time) {
    if (!player.on) return;
    const speed = speedNow();
    player.owed += Math.min(time - player.last, 250) / 1000 * speed;
    player.last = time;
    const steps = Math.floor(player.owed);
    if (steps > 0) {
      player.owed -= steps;
      go(first().wanted + steps);
      if (first().wanted >= lastOfAll()) setPlaying(false);
    }
    requestAnimationFrame(playFrame);
  }
  function setPlaying(on) {
    player.on = on;
    controls.play.textContent = on ? '⏸ Pause' : '▶ Play';
    controls.play.setAttribute('aria-label', on ? 'pause' : 'play');
    controls.play.setAttribute('aria-pressed', String(on));
    if (on) {
      if (first().wanted >= lastOfAll()) go(0);
      player.last = performance.now();
      player.owed = 0;
      requestAnimationFrame(playFrame);
    }
  }

  // ---- jumps to the lines that matter ------------------------------------------

  // The next or the previous line of a kind, chosen in the box or by its
  // key: S splits, C count changes, R removals, K key rewrites, X rejected
  // lines, U where the stream got stuck; with Shift, back.
  const jumpKind = byId('jump-kind');
  const kindKeys = { s: 'split', c: 'count', r: 'removal', k: 'rewrite', x: 'rejected', u: 'stuck' };
  // A jump with no line to go to says so beside the control, until the
  // page goes elsewhere.
  const jumpNote = { box: byId('jump-note'), at: -1 };
  function jumpToKind(kind, step) {
    jumpKind.value = kind;
    const from = first().wanted;
    const n = first().run.nearestOfKind(kind, from, step);
    jumpNote.box.textContent = n > 0 ? '' : noJump(kind, step, from);
    jumpNote.at = from;
    if (n > 0) go(n);
  }

  // ---- the presenter view and the folded lines ------------------------------------

  // The presenter view hides the lines and gives the tree the screen, with
  // large text; the keys drive it.
  function setPresenter(on) {
    presenter.on = on;
    document.body.classList.toggle('presenter', on);
    byId('presenter').setAttribute('aria-pressed', String(on));
    rememberInAddress();
    afterResize();
  }

  const linesShown = () => document.body.classList.contains('lines-open');
  function setLinesShown(on) {
    document.body.classList.toggle('lines-open', on);
    byId('show-lines').setAttribute('aria-expanded', String(on));
    afterResize();
  }

  // What bstset prints for the line, shown without the editor too (the
  // editor's worker replays it).
  const printedShown = () => document.body.classList.contains('printed-on');
  function setPrintedShown(on) {
    document.body.classList.toggle('printed-on', on);
    byId('show-printed').setAttribute('aria-pressed', String(on));
    afterResize();
  }

  // ---- the depths by rank ----------------------------------------------------------

  // The first run's depth of each value by its rank (ranks_view.js), in
  // the place of its tree.
  const ranks = globalThis.BstsetRanks.make(byId('ranks-view'), { run: () => first().run });
  function setRanksShown(on) {
    document.body.classList.toggle('ranks-on', on);
    byId('show-ranks').setAttribute('aria-pressed', String(on));
    ranks.show(on);
    afterResize();
  }

  // ---- saving the drawing ----------------------------------------------------------

  function saveSvg() {
    const shown = ranks.shown ? ranks.savedSvg() : first().shownSvg();
    if (!shown) return;
    const svg = ranks.shown ? shown : globalThis.BstsetPicture.wholeDrawing(shown);
    const source = '<?xml version="1.0" encoding="UTF-8"?>\n' +
      new XMLSerializer().serializeToString(svg) + '\n';
    const stem = ((document.body.dataset.file || '').split('/').pop() || 'run').replace(/[^\w.-]+/g, '_');
    const kind = ranks.shown ? '-ranks' : '';
    globalThis.BstsetDownload.offer(`${stem}-line-${first().position}${kind}.svg`, [source], 'image/svg+xml');
  }

  // ---- buttons and keys ----------------------------------------------------------

  const zoomSteps = globalThis.BstsetRunView.zoomSteps;
  const zoomBy = (factor) => first().zoomBy(factor);
  const buttons = {
    first: () => go(0),
    back: () => go(first().wanted - 1),
    forward: () => go(first().wanted + 1),
    last: () => go(lastOfAll()),
    play: () => setPlaying(!player.on),
    'zoom-in': () => zoomBy(zoomSteps.factor),
    'zoom-out': () => zoomBy(1 / zoomSteps.factor),
    'zoom-fit': () => zoomBy(0),
    'save-svg': saveSvg,
    presenter: () => setPresenter(!presenter.on),
    'show-lines': () => setLinesShown(!linesShown()),
    'show-printed': () => setPrintedShown(!printedShown()),
    'show-ranks': () => setRanksShown(!ranks.shown),
    walk: () => first().walkOn(),
    'jump-back': () => jumpToKind(jumpKind.value, -1),
    'jump-on': () => jumpToKind(jumpKind.value, 1),
  };
  for (const [id, action] of Object.entries(buttons)) {
    byId(id).addEventListener('click', (event) => {
      action();
      event.currentTarget.blur(); // the keys belong to the page again
    });
  }
  const levelsBox = byId('levels');
  levelsBox.min = drawingTable.leastLevels;
  levelsBox.max = drawingTable.mostLevels;
  levelsBox.value = settings.levels;
  levelsBox.addEventListener('change', () => {
    const levels = Math.round(Number(levelsBox.value));
    if (!(levels >= drawingTable.leastLevels)) return;
    settings.levels = Math.min(drawingTable.mostLevels, levels);
    levelsBox.value = settings.levels;
    for (const view of views) view.relaid();
  });
  controls.slider.addEventListener('input', () => go(Number(controls.slider.value)));
  // A line entered goes there, a number out of range to the nearest end;
  // the box then shows where.
  function lineEntered() {
    go(Number(controls.box.value));
    controls.box.value = first().wanted;
    controls.box.dataset.shown = String(first().wanted);
  }
  controls.box.addEventListener('change', lineEntered);
  controls.box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') lineEntered();
  });

  const keys = {
    ArrowRight: () => go(first().wanted + 1),
    ArrowLeft: () => go(first().wanted - 1),
    // A presenter's remote sends PageDown and PageUp.
    PageDown: () => go(first().wanted + 1),
    PageUp: () => go(first().wanted - 1),
    p: () => setPresenter(!presenter.on),
    q: () => holds.toggle && holds.toggle(),
    Escape: () => setPresenter(false),
    l: () => setLinesShown(!linesShown()),
    o: buttons['show-printed'],
    d: buttons['show-ranks'],
    w: buttons.walk,
    ']': buttons['jump-on'],
    '[': buttons['jump-back'],
    Home: buttons.first,
    End: buttons.last,
    ' ': buttons.play,
    '+': buttons['zoom-in'],
    '=': buttons['zoom-in'],
    '-': buttons['zoom-out'],
    0: buttons['zoom-fit'],
  };
  for (const [key, kind] of Object.entries(kindKeys)) {
    keys[key] = () => jumpToKind(kind, 1);
    keys[key.toUpperCase()] = () => jumpToKind(kind, -1);
  }
  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if ((target.tagName === 'INPUT' && target !== controls.slider) || target.tagName === 'SELECT' ||
      target.tagName === 'TEXTAREA') return;
    if (holds.key && holds.key(event)) {
      event.preventDefault();
      return;
    }
    const action = keys[event.key];
    if (!action || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    action();
  });

  let resizeTimer = 0;
  function afterResize() {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      for (const view of views) view.relaid();
      sharedPlot.draw();
    }, 100);
  }
  window.addEventListener('resize', afterResize);

  // ---- the runs -------------------------------------------------------------------

  // Runs 3 and 4 stand in copies of run 2's section (BstsetRunsBeside).
  const Beside = globalThis.BstsetRunsBeside;
  const boxes = [document.querySelector('.state'), byId('state-2')];
  for (let index = 2; index < Beside.mostRuns; index++) boxes.push(Beside.sectionFor(boxes[1], index));
  const emptyRun = byId('run-data-2').textContent;
  views.push(makeRun(0, '', byId('run-data').textContent, () => document.body.dataset.file || ''));
  for (let index = 1; index < Beside.mostRuns; index++) {
    const box = boxes[index];
    views.push(makeRun(index, String(index + 1), index === 1 ? emptyRun : Beside.emptyData(),
      () => box.dataset.file || ''));
    views[index].onScreen = !box.hidden;
  }
  const [one, two] = views;
  const beside = () => views.slice(1).filter((view) => view.onScreen);
  const sharedPlot = Beside.makeSharedPlot({ box: byId('shared-plot'), legend: byId('shared-legend'), go });

  // Each run's figures against the first's, and the legend and the plot
  // that all runs share.
  function showDifference(index) {
    showRows(byId(index === 1 ? 'difference' : `difference-${index + 1}`),
      differenceRows(one.treeFigures(), views[index].treeFigures()));
  }
  function showShared() {
    const shown = views.filter((view) => view.onScreen);
    sharedPlot.legendFor(shown.map((view) => view.frame));
    sharedPlot.mark(one.position);
  }
  one.hooks.drawn = (n, wanted) => {
    ranks.follow(n);
    views.forEach((view, index) => {
      if (index === 0 || !view.onScreen) return;
      view.go(wanted);
      showDifference(index);
    });
    if (beside().length) showShared();
  };
  views.forEach((view, index) => {
    if (index === 0) return;
    view.hooks.drawn = () => {
      showDifference(index);
      showShared();
    };
  });

  // Shows run index + 1 beside the first, or (data null) closes it; the
  // page then lays out as many runs as it shows.
  function showRun(index, data, title) {
    const box = boxes[index];
    const view = views[index];
    box.hidden = data === null;
    view.onScreen = data !== null;
    if (data !== null) {
      box.dataset.file = title;
      box.querySelector('.compare-head strong').textContent = title;
      view.load(data, one.wanted);
    }
    runsShown();
    showTotal();
    go(one.wanted);
  }
  const showSecond = (data, title) => showRun(1, data, title);
  // The page's layout follows the number of runs (data-runs, for the
  // style), and the shared plot holds each of them.
  function runsShown() {
    const shown = views.filter((view) => view.onScreen);
    if (shown.length > 1) document.body.dataset.runs = String(shown.length);
    else delete document.body.dataset.runs;
    plotShown();
    afterResize();
  }
  function plotShown() {
    const shown = views.filter((view) => view.onScreen);
    sharedPlot.reset(shown.map((view) => ({ run: view.run, title: runTitle(views.indexOf(view)) })));
  }
  const runTitle = (index) => (index === 0 ? document.body.dataset.file || 'run 1' : boxes[index].dataset.file);
  boxes.forEach((box, index) => {
    const close = index > 0 ? box.querySelector('.compare-head [id^="close-"]') : null;
    if (close) close.addEventListener('click', () => showRun(index, null));
  });

  Object.defineProperty(two, 'shownBeside', { get: () => two.onScreen });
  const page = Object.create(one, {
    second: { value: two },
    runs: { value: views },
    mostRuns: { value: Beside.mostRuns },
    sharedPlot: { value: sharedPlot },
    load: { value: (data, n) => { one.load(data, n); showTotal(); if (beside().length) plotShown(); } },
    showSecond: { value: showSecond },
    showRun: { value: showRun },
    showTotal: { value: showTotal },
    setAddressMore: { value: setAddressMore },
    writeAddressNow: { value: writeAddressNow },
    firstDrawn: { value: 0, writable: true },
    holds: { value: holds },
    ranks: { value: ranks },
  });
  globalThis.bstsetPage = page;

  showTotal();
  // A page of two runs is laid out for both before it draws.
  if (two.onScreen) runsShown();
  // A linked text's line is kept for it: this page's run may be shorter.
  const start = address.moment.line;
  // Without a line the page opens at the last line of its longest run.
  // A quiz starts from the beginning.
  const opening = address.moment.predict ? 0 : lastOfAll();
  one.start(start === null ? opening : address.waiting ? start : Math.min(lastOfAll(), start));
  if (address.moment.presenter) setPresenter(true);
  if (two.onScreen) {
    two.start(one.wanted);
    showDifference(1); // a page of two runs, drawn already
    showShared();
  }
  page.firstDrawn = performance.now();
})();
