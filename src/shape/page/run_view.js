// A view of one run: its sentence, figures, drawing, legend, plot and (for
// a run that has one) its list of lines, drawn for the line the page is
// at. The controller (view.js) makes one for each run shown and steps them.
//
//   const view = BstsetRunView.make(parts, options)
//       parts: {sentence, figures, drawing, legend, plot: {box, base,
//       mark}, walkText?, list?: {scroll, spacer, window}} elements of
//       this run; options: {data (page data), title() the run's name,
//       settings (BstsetLayout.settingsOf, shared), presenter() whether
//       the presenter view is on, limit() the last line a step may ask for,
//       motionFor(from, to, run) {duration} or null, go(n) where a click
//       on the list or the plot or a swipe asks the page to go}
//   view.go(n), view.load(data, n)  the line to draw; a new run
//   view.zoomBy(factor, at, atY)    zoom (0 fits), keeping a point in place
//   view.walkOn()                    one step of the walk down the route
//   view.walkLine(n), .walkEnd(), .walking  the walk of line n from its
//       root, wherever the view stands; the tree after the line at once
//   view.relaid()                    draws again for a new size or setting
//   view.treeFigures()               {height, leaves, meanDepth} shown
//   view.hooks                       {row(row, n), drawn(n, wanted)}: what
//       the editor adds to each row and after each drawing
//   view.run, .lastLine, .position, .wanted, .drawnAll, .zoom, .frame (the
//   layout drawn last), .drawing,
//   .shownSvg(), .onScreen           what it shows; onScreen is false for a
//       view whose run is not shown, which draws nothing
'use strict';

(function (global) {
  const { grouped, plural, sentence, figureRows, walkWords } = global.BstsetWords;
  const { lay, followOpened, pathTo } = global.BstsetLayout;
  const { showText, showRows, makeList, makePlot } = global.BstsetPanels;
  const Picture = global.BstsetPicture;
  const Motion = global.BstsetMotion;

  const zoomSteps = { least: 1, most: 32, factor: 1.5 };
  // The mean leaf depth is walked, so only up to a size.
  const walkedLeaves = 200000;

  function make(parts, options) {
    let run = global.BstsetRun.fromText(options.data);
    const hooks = { row: null, drawn: null };
    // Subtrees the reader clicked open, by their inner key (see
    // BstsetLayout.followOpened).
    const opened = new Set();
    const zoom = { level: 1, anchor: null };
    const state = { position: -1, drawn: -1, wanted: run.lineCount, frame: null, scheduled: false,
      walk: null, focusKey: undefined, onScreen: true };
    const drawing = parts.drawing;
    const list = parts.list ? makeList(parts.list, { go: options.go, row: () => hooks.row }) : null;
    const plot = makePlot(parts.plot, { go: options.go });
    const legend = { box: parts.legend, subtree: null };
    if (list) list.reset(run);
    plot.reset(run);

    const open = (key) => {
      opened.add(key);
      state.focusKey = key;
      schedule();
    };

    function frameOf(n, box, routeLine) {
      return lay(run, n, { opened, settings: options.settings, zoom: zoom.level, presenter: options.presenter(),
        box, routeLine });
    }

    function drawTree(n, box, routeLine = null) {
      const frame = frameOf(n, box, routeLine);
      state.frame = frame;
      const picture = Picture.draw(frame, { run, n, title: options.title(), opened, onOpen: open });
      if (legend.subtree !== frame.leftOut) {
        legend.subtree = frame.leftOut;
        legend.box.replaceChildren(...Picture.legendKeys(frame.leftOut));
      }
      return picture;
    }

    // The picture of line n: the tree after it, or while its route is
    // walked, the tree before it with that route.
    function drawPicture(n, box) {
      const walk = state.walk;
      if (parts.walkText) parts.walkText.hidden = !walk;
      if (!walk) return drawTree(n, box);
      run.seek(n - 1);
      const frame = state.frame;
      const end = walk.path[walk.path.length - 1];
      const picture = drawTree(n - 1, box, end ? { fate: 'applied', reached: end.value } : { fate: 'applied' });
      state.frame = frame;
      parts.walkText.textContent = walkWords(run, walk);
      Picture.drawWalk(picture.svg, walk);
      run.seek(n);
      return picture;
    }

    function draw() {
      state.scheduled = false;
      if (!state.onScreen) return;
      const n = Math.min(run.lineCount, state.wanted);
      followOpened(run, opened, state.position, n);
      run.seek(n);
      state.position = n;
      const moved = n !== state.drawn;
      // A step of one line moves the nodes from where they stood.
      const previous = drawing.querySelector('svg');
      const motion = previous && state.drawn >= 0 ? options.motionFor(state.drawn, n, run) : null;
      const before = motion ? Motion.snapshot(previous) : null;
      if (previous) Motion.stop(previous);
      state.drawn = n;
      showText(parts.sentence, sentence(run, n));
      if (state.walk && state.walk.line !== n) state.walk = null;
      let box = { width: drawing.clientWidth, height: drawing.clientHeight };
      let picture = drawPicture(n, box);
      drawing.replaceChildren(picture.svg);
      showRows(parts.figures, figureRows(run, n, state.frame ? state.frame.height : 0));
      // The sentence, the figures and the legend may have taken other room
      // than before: then the tree is laid out again for the box it has.
      if (drawing.clientWidth !== box.width || drawing.clientHeight !== box.height) {
        box = { width: drawing.clientWidth, height: drawing.clientHeight };
        picture = drawPicture(n, box);
        drawing.replaceChildren(picture.svg);
      }
      focusOpened();
      if (zoom.anchor) {
        // A zoom keeps the point it was made at where it was.
        const { share, at, shareY, atY } = zoom.anchor;
        zoom.anchor = null;
        drawing.scrollLeft = share * drawing.scrollWidth - at;
        drawing.scrollTop = shareY * drawing.scrollHeight - atY;
      } else if (moved) {
        keepRouteInView(picture);
      }
      if (before) Motion.play(before, picture.svg, motion);
      drawing.setAttribute('aria-label', `the tree after line ${grouped(n)}: ` +
        (run.counts.leaves ? `${plural(run.counts.leaves, 'leaf', 'leaves')}, height ${state.frame.height}` : 'empty'));
      if (options.drawn) options.drawn(n, state.wanted);
      if (list) {
        list.keepInView(n);
        list.draw(n);
      }
      plot.mark(n);
      if (options.remember) options.remember();
      if (hooks.drawn) hooks.drawn(n, state.wanted);
    }

    // A subtree opened from the keyboard keeps the focus on its node.
    function focusOpened() {
      if (state.focusKey === undefined) return;
      const node = drawing.querySelector(`[data-kind="inner"][data-value="${state.focusKey}"]`);
      state.focusKey = undefined;
      if (node) {
        node.setAttribute('tabindex', '-1');
        node.focus({ preventScroll: true });
      }
    }

    // The whole route stays in view where it fits, else its end does.
    function keepRouteInView(picture) {
      const span = drawing.clientWidth;
      if (picture.routeTo - picture.routeFrom < span - 80) {
        if (picture.routeFrom < drawing.scrollLeft + 40 || picture.routeTo > drawing.scrollLeft + span - 40) {
          drawing.scrollLeft = (picture.routeFrom + picture.routeTo - span) / 2;
        }
      } else if (picture.focusX < drawing.scrollLeft + 40 || picture.focusX > drawing.scrollLeft + span - 40) {
        drawing.scrollLeft = picture.focusX - span / 2;
      }
      if (picture.focusY < drawing.clientHeight - 30) {
        drawing.scrollTop = 0; // the root and the route's end both in view
      } else if (picture.focusY < drawing.scrollTop + 40 ||
          picture.focusY > drawing.scrollTop + drawing.clientHeight - 30) {
        drawing.scrollTop = picture.focusY - drawing.clientHeight / 2;
      }
    }

    function zoomBy(factor, at = drawing.clientWidth / 2, atY = drawing.clientHeight / 2) {
      const wanted = factor === 0 ? 1
        : Math.min(zoomSteps.most, Math.max(zoomSteps.least, zoom.level * factor));
      if (wanted === zoom.level) return;
      const share = (drawing.scrollLeft + at) / Math.max(1, drawing.scrollWidth);
      const shareY = (drawing.scrollTop + atY) / Math.max(1, drawing.scrollHeight);
      zoom.level = wanted;
      zoom.anchor = { share, at, shareY, atY };
      schedule();
    }

    // Draws at the next frame, once, however many jumps came before it.
    function schedule() {
      if (state.scheduled) return;
      state.scheduled = true;
      if (document.hidden) setTimeout(draw, 0);
      else requestAnimationFrame(draw);
    }

    function go(n) {
      if (!Number.isFinite(n)) return;
      state.wanted = Math.min(options.limit(), Math.max(0, Math.round(n)));
      schedule();
    }

    // Walking the current command's route: the tree before the command is
    // drawn, and each press goes one node down the route, saying the
    // comparison made there, until the leaf, where it says what the command
    // did; one press more shows the tree after it. The side taken at each
    // node is where the replayed tree's path to the reached leaf goes on.
    function walkOn() {
      const n = state.position;
      if (state.walk && state.walk.line === n) {
        state.walk.at++;
        if (state.walk.at >= Math.max(1, state.walk.path.length)) state.walk = null;
      } else {
        state.walk = walkOf(n);
      }
      schedule();
    }

    // The route of line n's command in the tree before it: [{kind, value,
    // side}] from the root, none for a line that is not carried out (the
    // walk then says what the line did).
    function walkOf(n) {
      const line = n > 0 ? run.line(n) : null;
      if (!line) return null;
      const path = [];
      if (line.fate === 'applied' && line.reached !== undefined) {
        run.seek(n - 1);
        const nodes = pathTo(run.leafOf(line.reached));
        nodes.forEach((node, i) => path.push({ kind: node.kind, value: node.value,
          side: i + 1 < nodes.length ? (node.left === nodes[i + 1] ? 'left' : 'right') : null }));
        run.seek(n);
      }
      return { line: n, operand: line.operand, path, at: 0 };
    }

    function walkLine(n) {
      state.walk = walkOf(n);
      go(n);
    }

    function walkEnd() {
      if (!state.walk) return;
      state.walk = null;
      schedule();
    }

    function relaid() {
      if (state.onScreen) plot.draw();
      if (list) list.draw();
      state.drawn = -1;
      schedule();
    }

    function load(data, n) {
      run = typeof data === 'string' ? global.BstsetRun.fromText(data) : data;
      opened.clear();
      if (list) list.reset(run);
      plot.reset(run);
      state.position = -1;
      state.drawn = -1;
      if (state.onScreen) plot.draw();
      go(n);
    }

    function treeFigures() {
      const figures = { height: state.frame ? state.frame.height : 0, leaves: run.counts.leaves, meanDepth: null };
      if (!run.root || figures.leaves > walkedLeaves) return figures;
      let depths = 0;
      const stack = [[run.root, 1]];
      while (stack.length) {
        const [node, depth] = stack.pop();
        if (node.kind === 'inner') stack.push([node.left, depth + 1], [node.right, depth + 1]);
        else depths += depth;
      }
      figures.meanDepth = depths / figures.leaves;
      return figures;
    }

    installPointers(drawing, parts.state, { zoomBy, go: (step) => options.go(state.wanted + step) });

    const view = {
      go, load, zoomBy, walkOn, walkLine, walkEnd, relaid, treeFigures, hooks, drawing,
      shownSvg: () => drawing.querySelector('svg'),
      get run() { return run; },
      get lastLine() { return run.lineCount; },
      get position() { return state.position; },
      get wanted() { return state.wanted; },
      get drawnAll() { return !state.scheduled && state.position === Math.min(run.lineCount, state.wanted); },
      get zoom() { return zoom.level; },
      get walking() { return state.walk !== null; },
      get frame() { return state.frame; },
      get onScreen() { return state.onScreen; },
      set onScreen(on) { state.onScreen = on; },
      // The first drawing, where the page wants one at once.
      start(n) {
        state.wanted = n;
        if (state.onScreen) plot.draw();
        draw();
      },
    };
    return view;
  }

  // The mouse drags a zoomed drawing; a swipe across the run steps it, and
  // two fingers on the drawing zoom it (a tap on a row is a click).
  function installPointers(drawing, stateBox, { zoomBy, go }) {
    const drag = { on: false, x: 0, y: 0 };
    drawing.addEventListener('pointerdown', (event) => {
      if (event.pointerType !== 'mouse' || event.button !== 0) return;
      Object.assign(drag, { on: true, x: event.clientX, y: event.clientY });
    });
    drawing.addEventListener('pointermove', (event) => {
      if (!drag.on) return;
      drawing.scrollLeft -= event.clientX - drag.x;
      drawing.scrollTop -= event.clientY - drag.y;
      Object.assign(drag, { x: event.clientX, y: event.clientY });
    });
    for (const end of ['pointerup', 'pointercancel', 'pointerleave']) {
      drawing.addEventListener(end, () => { drag.on = false; });
    }
    // The wheel with Ctrl (or a pinch) zooms at the pointer; alone it
    // scrolls.
    drawing.addEventListener('wheel', (event) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      const box = drawing.getBoundingClientRect();
      zoomBy(event.deltaY < 0 ? zoomSteps.factor : 1 / zoomSteps.factor, event.clientX - box.left,
        event.clientY - box.top);
    }, { passive: false });

    const touch = { x: 0, y: 0, spread: 0, zoomed: false };
    const spreadOf = (touches) =>
      Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
    stateBox.addEventListener('touchstart', (event) => {
      const t = event.touches;
      touch.x = t[0].clientX;
      touch.y = t[0].clientY;
      touch.zoomed = false;
      touch.spread = t.length === 2 ? spreadOf(t) : 0;
    }, { passive: true });
    drawing.addEventListener('touchmove', (event) => {
      if (event.touches.length !== 2 || !touch.spread) return;
      event.preventDefault();
      const spread = spreadOf(event.touches);
      if (Math.abs(Math.log(spread / touch.spread)) < Math.log(1.25)) return;
      const box = drawing.getBoundingClientRect();
      const at = (event.touches[0].clientX + event.touches[1].clientX) / 2 - box.left;
      const atY = (event.touches[0].clientY + event.touches[1].clientY) / 2 - box.top;
      zoomBy(spread / touch.spread, at, atY);
      touch.spread = spread;
      touch.zoomed = true;
    }, { passive: false });
    stateBox.addEventListener('touchend', (event) => {
      if (touch.zoomed || event.touches.length > 0) return;
      const t = event.changedTouches[0];
      const dx = t.clientX - touch.x;
      const dy = t.clientY - touch.y;
      // A swipe on a drawing that scrolls sideways pans it instead.
      const pans = drawing.contains(event.target) && drawing.scrollWidth > drawing.clientWidth;
      if (pans || Math.abs(dx) < 50 || Math.abs(dx) < 2 * Math.abs(dy)) return;
      go(dx < 0 ? 1 : -1);
    });
  }

  global.BstsetRunView = { make, zoomSteps };
})(globalThis);
