// The page's layout of a tree: where each drawn item stands in a panel,
// worked out from the run at a line alone, with no DOM.
//
//   const frame = BstsetLayout.lay(run, n, {opened, settings, zoom,
//       presenter, box, routeLine})
//       `run` sought to line n (model.js); `opened` the Set of inner keys
//       the reader opened; `settings` BstsetLayout.settingsOf(levels);
//       `zoom` 1 fits the panel's width; `box` {width, height} the panel in
//       CSS px; `routeLine` stands for line n's event where another route
//       is drawn. The frame: {items, height (the tree's), path, whole,
//       levels (drawn node by node), rows, rowHeight, width and
//       wholeHeight (the drawing's, in its units), shownHeight (on screen,
//       the titles and legend cut), scale (CSS px a unit), widths (of the
//       slots)}. Each item: {kind ('inner', 'leaf', 'subtree' a left-out
//       subtree, 'stretch' levels of path in one), node, depth, row, x
//       (slot), px (its centre's x in units), parent, left, right or child,
//       onPath, route, change, old, named, room (px free on each side on
//       its row), labelled (a pill with its value, else a dot)}; leftOut
//       when some subtree is drawn as a triangle or a stretch.
//   BstsetLayout.followOpened(run, opened, from, to)  brings the opened
//       keys from the tree after line `from` to that after line `to`
//   BstsetLayout.settingsOf(levels)   the settings, levels within bounds
//   BstsetLayout.margin, .screenCut, .rowY(frame, row), .pillWidth(value),
//   .pillHeight, .font           the drawing's measures
'use strict';

(function (global) {
  const table = global.drawingTable || (typeof drawingTable !== 'undefined' ? drawingTable : null);

  const levelsWithin = (levels) => Math.min(table.mostLevels, Math.max(table.leastLevels, levels));
  function settingsOf(levels) {
    return {
      // The levels drawn node by node before only the route goes on, as
      // --levels counts them: a subtree below them is a triangle.
      levels: levelsWithin(levels || table.defaultLevels),
      // A tree this small is drawn whole whatever its height.
      smallLeaves: 64,
      smallHeight: 24,
      // Levels below a clicked subtree's top that open at once.
      openLevels: 5,
      // On a long path: nodes kept after the top levels, before the path's
      // end and around a rewritten key; a longer stretch between is one
      // element.
      pathHead: 3,
      pathTail: 6,
      aroundMark: 2,
      shortestStretch: 3,
    };
  }

  const isInner = (node) => node.kind === 'inner';
  const nodeOf = (run, kind, value) => (kind === 'leaf' ? run.leafOf(value) : run.innerOf(value)) || null;

  // Beyond this many lines between two drawings the opened keys are
  // cleared rather than followed line by line.
  const followLimit = 100000;
  // A node object stands for another node after a seek, a key names one
  // node while it lives: a removal takes its parent's key away and renames
  // the key it rewrites; undone, it renames back; an undone split takes its
  // key away. So a mark never passes to another node.
  function followOpened(run, opened, from, to) {
    if (!opened.size || from === to || from < 0) return;
    if (Math.abs(to - from) > followLimit) { opened.clear(); return; }
    const rename = (old, key) => { if (opened.delete(old)) opened.add(key); };
    for (let n = from + 1; n <= to; n++) {
      const c = run.line(n).change;
      if (c && c.type === 'lift') {
        opened.delete(c.parent);
        if (c.rewritten) rename(c.rewritten.from, c.rewritten.to);
      }
    }
    for (let n = from; n > to; n--) {
      const c = run.line(n).change;
      if (c && c.type === 'lift' && c.rewritten) rename(c.rewritten.to, c.rewritten.from);
      if (c && c.type === 'split') opened.delete(c.key);
    }
  }

  // The node the current command's route ends at in the tree after it.
  function routeEnd(run, line) {
    if (!line || line.fate !== 'applied') return null;
    const c = line.change;
    if (c) {
      if (c.type === 'lift') return nodeOf(run, c.sibling.kind, c.sibling.value);
      if (c.type === 'unroot') return null;
      return run.leafOf(c.value) || null;
    }
    if (line.reached === undefined) return null;
    return run.leafOf(line.reached) || null;
  }

  // The marks line n left: node -> {change, old}; the lifted subtree's top
  // stands for all of its drawn nodes.
  function marksOf(run, line) {
    const marks = new Map();
    const c = line && line.fate === 'applied' ? line.change : null;
    if (!c) return marks;
    const mark = (node, change, old) => { if (node) marks.set(node, { change, old }); };
    if (c.type === 'split') {
      mark(run.innerOf(c.key), 'split');
      mark(run.leafOf(c.value), 'split');
    } else if (c.type === 'count') {
      mark(run.leafOf(c.value), 'count');
    } else if (c.type === 'lift') {
      mark(nodeOf(run, c.sibling.kind, c.sibling.value), 'lifted');
      if (c.rewritten) mark(run.innerOf(c.rewritten.to), 'rewritten', c.rewritten.from);
    }
    return marks;
  }

  function pathTo(node) {
    const path = [];
    for (let at = node; at; at = at.parent) path.push(at);
    return path.reverse();
  }

  // Leaves and height of the subtree under `top`, walked without recursion
  // where the run has no count of its own.
  function walkSubtree(top) {
    let leaves = 0;
    let height = 0;
    const nodes = [top];
    const depths = [1];
    while (nodes.length) {
      const node = nodes.pop();
      const depth = depths.pop();
      if (isInner(node)) {
        nodes.push(node.right, node.left);
        depths.push(depth + 1, depth + 1);
      } else {
        leaves += 1;
        if (depth > height) height = depth;
      }
    }
    return { leaves, height };
  }
  const measureOf = (run) => (typeof run.subtreeOf === 'function' ? (top) => run.subtreeOf(top) : walkSubtree);

  // Which path nodes a long path keeps: the top levels, a few after them,
  // the end, and those around a rewritten key. Runs of others become
  // stretches: index of a stretch's first node -> its last.
  function stretchesOf(at, path, marks, fold) {
    const { run, opened, settings } = at;
    const keep = new Uint8Array(path.length);
    const keepRange = (from, to) => {
      for (let i = Math.max(0, from); i <= Math.min(path.length - 1, to); i++) keep[i] = 1;
    };
    keepRange(0, fold.levels + fold.pathHead);
    keepRange(path.length - fold.pathTail, path.length - 1);
    path.forEach((node, i) => {
      if (marks.has(node) || (isInner(node) && opened.has(node.value))) {
        keepRange(i - fold.aroundMark, i + fold.aroundMark);
      }
    });
    // A subtree opened beside the path takes rows down to its last open
    // level: the path keeps its nodes there, so that each row holds one depth.
    for (const key of opened) {
      const node = run.innerOf(key);
      if (node) {
        const top = run.depthOf(node) - 1;
        keepRange(top, top + settings.openLevels);
      }
    }
    const stretches = new Map();
    for (let i = 0; i < path.length;) {
      if (keep[i]) { i++; continue; }
      let j = i;
      while (j + 1 < path.length && !keep[j + 1]) j++;
      if (j - i + 1 >= settings.shortestStretch) stretches.set(i, j);
      i = j + 1;
    }
    return stretches;
  }

  // The drawn items in pre-order: inner nodes, leaves, left-out subtrees
  // and stretches of path. `whole` draws every node.
  function itemsOf(at, line, whole, fold) {
    const { run, opened, settings } = at;
    const measure = measureOf(run);
    const end = routeEnd(run, line);
    const path = end ? pathTo(end) : [];
    const marks = marksOf(run, line);
    // A split's old leaf is written beside the new ones, however crowded.
    const split = line && line.change && line.change.type === 'split' ? run.leafOf(line.change.leaf) : null;
    const stretches = whole ? new Map() : stretchesOf(at, path, marks, fold);
    const items = [];
    let height = 0;
    const add = (item, parent, side) => {
      item.parent = parent;
      item.row = parent ? parent.row + 1 : 0;
      if (parent) parent[side] = item;
      items.push(item);
      return item;
    };
    if (!run.root) return { items, height: 0, path };
    // Each entry: node, depth, the levels still drawn node by node and the
    // row of triangles under them (budget), parent item, side, whether it
    // lies in the lifted subtree.
    const stack = [[run.root, 1, fold.levels + 1, null, 'left', false]];
    while (stack.length) {
      const [node, depth, budget, parent, side, inLifted] = stack.pop();
      const onPath = depth <= path.length && path[depth - 1] === node;
      const mark = marks.get(node);
      const lifted = inLifted || (mark !== undefined && mark.change === 'lifted');
      const base = { node, depth, onPath, route: onPath && !mark && !lifted, named: node === split };
      if (mark && mark.change !== 'lifted') { base.change = mark.change; base.old = mark.old; }
      if (lifted) base.change = 'lifted';
      if (onPath && stretches.has(depth - 1)) {
        const last = stretches.get(depth - 1);
        const hidden = { leaves: 0, height: 0 };
        for (let i = depth - 1; i <= last; i++) {
          const beside = path[i].left === path[i + 1] ? path[i].right : path[i].left;
          const seen = measure(beside);
          hidden.leaves += seen.leaves;
          hidden.height = Math.max(hidden.height, i + 1 + seen.height - depth + 1);
        }
        height = Math.max(height, depth + hidden.height - 1);
        const item = add({ kind: 'stretch', depth, onPath: true, route: true, levels: last - depth + 2,
          leaves: hidden.leaves, height: hidden.height }, parent, side);
        stack.push([path[last + 1], last + 2, budget, item, 'child', false]);
        continue;
      }
      if (!isInner(node)) {
        height = Math.max(height, depth);
        add(Object.assign(base, { kind: 'leaf' }), parent, side);
        continue;
      }
      let left = opened.has(node.value) ? Math.max(budget, settings.openLevels + 1) : budget;
      if (node === end) left = Math.max(left, 3);
      if (!whole && !onPath && left <= 1) {
        const seen = measure(node);
        height = Math.max(height, depth + seen.height - 1);
        add(Object.assign(base, { kind: 'subtree', leaves: seen.leaves, height: seen.height }),
          parent, side);
        continue;
      }
      height = Math.max(height, depth);
      const item = add(Object.assign(base, { kind: 'inner' }), parent, side);
      stack.push([node.right, depth + 1, left - 1, item, 'right', lifted]);
      stack.push([node.left, depth + 1, left - 1, item, 'left', lifted]);
    }
    return { items, height, path };
  }

  // How much of a big tree's route is drawn node by node, folded further
  // while the frame does not fit its box. `height()` is the tree's, once a
  // frame has measured it: levels beyond it fold nothing.
  function* foldings(settings, height) {
    const { levels, pathHead, pathTail, aroundMark } = settings;
    const least = table.leastLevels;
    yield { levels, pathHead, pathTail, aroundMark };
    yield { levels, pathHead: 1, pathTail: 4, aroundMark: 1 };
    for (let fewer = Math.min(levels, height()); fewer >= least; fewer--) {
      yield { levels: fewer, pathHead: 0, pathTail: 3, aroundMark: 1 };
    }
    yield { levels: least, pathHead: 0, pathTail: 2, aroundMark: 0 };
  }

  const narrowest = 3;
  // Whether a frame's rows and its slots at their narrowest fit
  // `fit` ({rows, width}).
  function fits(frame, fit) {
    let rows = 0;
    let width = 0;
    for (const item of frame.items) {
      if (item.row >= rows) rows = item.row + 1;
      if (item.kind === 'leaf' || item.kind === 'subtree') width += narrowest;
    }
    return rows <= fit.rows && width <= fit.width;
  }

  // The items of line n: the whole tree where it is small, else the top
  // levels and the route, folded until the root and the route's end both
  // fit the box (or nothing more can be folded).
  // `fitOf(whole)` is the room a frame has, more rows for a tree drawn
  // whole.
  function frameFor(at, n, fitOf, routeLine) {
    const { run, opened, settings } = at;
    const line = routeLine || (n > 0 ? run.line(n) : null);
    const leaves = run.counts.leaves;
    let frame = null;
    // A subtree the reader opened stays drawn: the levels above it do not
    // fold.
    let openedBelow = 0;
    for (const key of opened) {
      const node = run.innerOf(key);
      if (node) openedBelow = Math.max(openedBelow, run.depthOf(node));
    }
    let height = Infinity;
    for (const fold of foldings(settings, () => height)) {
      if (fold.levels + 1 < openedBelow && frame) continue;
      frame = itemsOf(at, line, false, fold);
      frame.levels = fold.levels;
      height = frame.height;
      if (frame.height <= fold.levels ||
          (leaves <= settings.smallLeaves && frame.height <= settings.smallHeight)) {
        const whole = itemsOf(at, line, true, fold);
        whole.whole = true;
        whole.levels = fold.levels;
        if (fits(whole, fitOf(true))) return whole;
      }
      if (fits(frame, fitOf(false))) return frame;
    }
    return frame;
  }

  // Columns of an in-order walk: leaves and left-out subtrees take one slot
  // each, an inner node stands in the gap after its left subtree, and a
  // stretch above the node it leads to.
  function placeColumns(root) {
    let slot = 0;
    const slotItems = [];
    const stack = [[root, 0]];
    while (stack.length) {
      const top = stack[stack.length - 1];
      const item = top[0];
      if (item.kind === 'leaf' || item.kind === 'subtree') {
        item.x = slot++;
        slotItems.push(item);
        stack.pop();
      } else if (item.kind === 'stretch') {
        if (top[1]++ === 0) stack.push([item.child, 0]);
        else { item.x = item.child.x; stack.pop(); }
      } else if (top[1] === 0) {
        top[1] = 1;
        stack.push([item.left, 0]);
      } else if (top[1] === 1) {
        top[1] = 2;
        item.x = slot - 0.5;
        stack.push([item.right, 0]);
      } else {
        stack.pop();
      }
    }
    return slotItems;
  }

  // Slot widths that fill `room`: below the top levels, where the route's
  // neighbours stand, slots are wide enough for their values while the room
  // allows; the top levels share what is left, down to slivers. Nodes that
  // get too little room are drawn as dots, their values in their tooltips.
  const wideSlot = 66;
  function slotWidths(slotItems, frame, room) {
    if (frame.whole) {
      const each = Math.max(narrowest, Math.min(64, room / Math.max(slotItems.length, 1)));
      return slotItems.map(() => each);
    }
    const detailed = slotItems.map((item) => item.depth > frame.levels + 1);
    const wide = detailed.filter(Boolean).length;
    const narrowCount = slotItems.length - wide;
    const narrow = Math.max(narrowest, Math.min(64, (room - wide * wideSlot) / Math.max(narrowCount, 1)));
    let detail = Math.max(wideSlot, narrow);
    if (wide && narrowCount * narrow + wide * detail > room) {
      detail = Math.max(narrowest, (room - narrowCount * narrow) / wide);
    }
    return detailed.map((inDetail) => (inDetail ? detail : narrow));
  }

  const font = table.largestFont;
  const glyph = table.glyphWidth * font;
  const pillHeight = font + table.pillRise;
  function pillWidth(value) {
    return Math.max(pillHeight, String(value).length * glyph + table.pillPadding * font + table.pillEdge);
  }

  // Room on each side of an item on its row, in units, so that a node
  // whose text does not fit is drawn as a dot. The depths on the left and
  // the drawing's right edge bound the rows (from `left` to `right`).
  function roomOnRows(items, left, right) {
    const rows = new Map();
    for (const item of items) {
      if (item.kind === 'stretch') continue;
      if (!rows.has(item.row)) rows.set(item.row, []);
      rows.get(item.row).push(item);
    }
    for (const row of rows.values()) {
      row.sort((a, b) => a.x - b.x);
      row.forEach((item, i) => {
        const before = i > 0 ? item.px - row[i - 1].px : 2 * (item.px - left);
        const after = i + 1 < row.length ? row[i + 1].px - item.px : 2 * (right - item.px);
        item.room = Math.min(before, after, 256);
        item.labelled = item.node !== undefined && pillWidth(item.node.value) + 6 <= item.room;
      });
    }
  }

  const margin = { left: table.marginLeft, right: 24, top: 52, bottom: 80 };
  // On screen the titles above the rows and the legend below them are
  // hidden (the sentence and the strip below say the same), and the view
  // is cut to the rows: what lies above `top` and below `bottom` of the
  // drawing's height. The saved file shows the whole.
  const screenCut = { top: 42, bottom: 58 };
  const cut = margin.top - screenCut.top + margin.bottom - screenCut.bottom;
  // Rows are this far apart at least; a tree drawn whole has only nodes on
  // its rows, and they stand closer, so that a chain of 15 fits a laptop's
  // panel whole.
  const leastRow = (whole) => (whole ? pillHeight + 1 : 28);

  // The least scale a drawing is shown at, so that its smallest text (10
  // units) is 12 CSS px, 20 in the presenter view, where a tree drawn whole
  // keeps its values (12 units) at 20 px; and the most.
  const leastScale = (presenter, whole) => (presenter ? (whole ? 20 / font : 2) : 1.2);
  const mostScale = (presenter) => (presenter ? 3 : 1.8);

  // The rows and columns a box holds at the least scale, with room for
  // zoom's wider layout.
  function fitOf(box, presenter, zoom, whole) {
    const least = leastScale(presenter, whole);
    const rows = Math.floor(((box.height - 4) / least - cut) / leastRow(whole) - 0.6);
    const width = ((box.width - 4) / least - margin.left - margin.right) * zoom;
    return { rows: Math.max(rows, 3), width: Math.max(width, 8 * narrowest) };
  }

  const rowY = (frame, row) => margin.top + (row + 0.5) * frame.rowHeight;

  function lay(run, n, { opened, settings, zoom = 1, presenter = false, box, routeLine = null }) {
    const at = { run, opened, settings };
    const frame = frameFor(at, n, (whole) => fitOf(box, presenter, zoom, whole), routeLine);
    const items = frame.items;
    const slotItems = items.length ? placeColumns(items[0]) : [];
    // The layout is made for the box at the least scale; zoomed in, it is
    // laid out wider (so that more values fit) and scrolls.
    const least = leastScale(presenter, Boolean(frame.whole));
    const room = { width: (box.width - 4) / least, height: (box.height - 4) / least };
    const widths = slotWidths(slotItems, frame, (room.width - margin.left - margin.right) * zoom);
    const starts = [0];
    for (const w of widths) starts.push(starts[starts.length - 1] + w);
    const plotWidth = starts[starts.length - 1];
    const rows = items.reduce((most, item) => Math.max(most, item.row + 1), 0);
    const rowHeight = Math.max(leastRow(Boolean(frame.whole)), Math.min(64, (room.height - cut) / Math.max(rows + 0.6, 1)));
    const natural = margin.left + margin.right + plotWidth;
    const wholeHeight = margin.top + margin.bottom + (rows + 0.6) * rowHeight;
    const shownHeight = wholeHeight - cut;
    // A small tree is shown larger, up to what the box holds, and a zoom
    // scales it further; never smaller than the least scale, so that
    // browser zoom only ever makes text larger.
    const fitted = Math.min(mostScale(presenter), (box.width - 4) / natural, (box.height - 4) / shownHeight);
    const scale = Math.max(least, fitted) * zoom;
    const width = Math.max(natural, (box.width - 4) / scale);
    const offset = margin.left + Math.max(0, width - margin.left - margin.right - plotWidth) / 2;
    // A slot's middle, or for an inner node the border between two slots.
    for (const item of items) {
      item.px = offset + (Number.isInteger(item.x) ? starts[item.x] + widths[item.x] / 2 : starts[item.x + 0.5]);
    }
    roomOnRows(items, margin.left - 4, width);
    const leftOut = items.some((item) => item.kind === 'subtree' || item.kind === 'stretch');
    return Object.assign(frame, { rows, rowHeight, width, wholeHeight, shownHeight, scale, widths, leftOut });
  }

  const layout = { lay, followOpened, settingsOf, pathTo, margin, screenCut, rowY, pillWidth, pillHeight, font };
  global.BstsetLayout = layout;
  if (typeof module !== 'undefined') module.exports = layout;
})(globalThis);
