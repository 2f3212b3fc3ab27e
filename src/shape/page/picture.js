// The page's picture of a tree: the SVG of a frame that layout.js made,
// in --format svg's palette and sizes (drawing.txt).
//
//   const picture = BstsetPicture.draw(frame, {run, n, title, opened,
//       onOpen})  {svg, focusX, focusY (the route's end, in CSS px from the
//       view's corner), routeFrom, routeTo (the route's extent across)};
//       `title` names the run; `onOpen(key)` opens a left-out subtree
//   BstsetPicture.drawWalk(svg, walk)  marks the nodes a walk has passed
//   BstsetPicture.legendKeys(subtree)  the legend as HTML elements, one a
//       key; `subtree` when the drawing leaves subtrees out
//   BstsetPicture.wholeDrawing(svg)    the drawing as a file shows it:
//       whole, with titles and legend, and nothing only the page can do
//   BstsetPicture.colours              the palette
'use strict';

(function (global) {
  const SVG = 'http://www.w3.org/2000/svg';
  const { grouped, plural, times, short, commandText, quotedText, markWords, describeItem } = global.BstsetWords;
  const { margin, screenCut, rowY, pillWidth, pillHeight, font } = global.BstsetLayout;

  const colours = {
    ink: drawingTable.ink, muted: drawingTable.muted, grid: drawingTable.grid, edge: drawingTable.edge,
    leaf: drawingTable.leaf, paper: drawingTable.paper, subtree: drawingTable.grid, subtreeEdge: drawingTable.muted,
    route: drawingTable.route, balanced: drawingTable.accent,
  };
  // Each change: a colour that reads for colour-blind readers, an outline
  // pattern and a symbol, so that it also reads in black and white.
  const markStyles = {
    split: { colour: drawingTable.splitColour, dash: '', symbol: '+' },
    count: { colour: drawingTable.countColour, dash: '5 3', symbol: '#' },
    lifted: { colour: drawingTable.liftColour, dash: '1.5 2.5', symbol: '↑' },
    rewritten: { colour: drawingTable.rewriteColour, dash: '', double: true, symbol: '✎' },
  };
  const badgeFont = font * drawingTable.badgeScale;

  function el(name, attributes, parent) {
    const node = document.createElementNS(SVG, name);
    for (const key in attributes) node.setAttribute(key, attributes[key]);
    if (parent) parent.appendChild(node);
    return node;
  }
  function text(parent, x, y, content, attributes) {
    const node = el('text', Object.assign({ x, y }, attributes), parent);
    node.textContent = content;
    return node;
  }

  function dataOf(item, opened) {
    const data = { 'data-kind': item.kind === 'stretch' ? 'subtree' : item.kind, 'data-depth': item.depth };
    if (item.node) data['data-value'] = item.node.value;
    if (item.kind === 'leaf') data['data-count'] = item.node.count;
    if (item.kind === 'subtree' || item.kind === 'stretch') {
      data['data-leaves'] = item.leaves;
      data['data-height'] = item.height;
    }
    if (item.kind === 'stretch') data['data-levels'] = item.levels;
    if (item.change) data['data-change'] = item.change;
    if (item.old !== undefined) data['data-old'] = item.old;
    if (item.route && !item.change) data['data-route'] = '';
    if (item.kind === 'inner' && opened.has(item.node.value)) data['data-opened'] = '';
    return data;
  }

  // Labels are placed once every node is drawn, the most wanted first: a
  // label that would overlap a node or a label already placed moves to its
  // next place, or is left out (the node's tooltip still says it).
  function labelPlacer() {
    const taken = [];
    const wanted = [];
    const overlaps = (box, owner) => taken.some((t) => t.owner !== owner &&
      box.x0 < t.x1 && t.x0 < box.x1 && box.y0 < t.y1 && t.y0 < box.y1);
    return {
      // Room a node's own shape takes; only its own labels may lie on it.
      block(owner, x0, y0, x1, y1) { taken.push({ owner, x0, y0, x1, y1 }); },
      // `places`: [{box, draw}] in the order tried.
      want(owner, rank, places) { wanted.push({ owner, rank, places, order: wanted.length }); },
      place() {
        wanted.sort((a, b) => a.rank - b.rank || a.order - b.order);
        for (const label of wanted) {
          const place = label.places.find((at) => !overlaps(at.box, label.owner));
          if (!place) continue;
          taken.push(Object.assign({ owner: label.owner }, place.box));
          place.draw();
        }
      },
    };
  }
  // What each kind of label yields to: marks first, then the route, then
  // the subtrees beside the route below the top levels.
  const rank = { mark: 0, route: 1, stretch: 2, beside: 3, subtree: 4 };

  // The box a line of text takes, anchored at x ('start', 'middle', 'end')
  // with its baseline at y.
  function textBox(x, y, content, size, anchor) {
    const width = String(content).length * size * 0.64;
    const x0 = anchor === 'middle' ? x - width / 2 : anchor === 'end' ? x - width : x;
    return { x0, y0: y - size * 0.95, x1: x0 + width, y1: y + size * 0.25 };
  }

  // A label of one line of text in `group`, where it does not overlap.
  function wantText(labels, group, item, kind, size, content, places, attributes) {
    labels.want(item, rank[kind], places.map(([x, y, anchor]) => ({
      box: textBox(x, y, content, size, anchor),
      draw: () => text(group, x, y, content, Object.assign({ 'font-size': size, fill: colours.ink,
        stroke: colours.paper, 'stroke-width': 3, 'paint-order': 'stroke', 'text-anchor': anchor }, attributes)),
    })));
  }

  // How far a mark's outline stands out from its node, and how far below
  // the node the outline's stroke ends.
  const markOutline = 3.5;
  const markReach = markOutline + 1.3;
  function drawMark(group, item, x, y, width, height, labels) {
    const style = markStyles[item.change];
    const outline = (grow) => el('rect', {
      x: x - width / 2 - grow, y: y - height / 2 - grow, width: width + 2 * grow,
      height: height + 2 * grow, rx: height / 2 + grow, fill: 'none', stroke: style.colour,
      'stroke-width': style.double ? 1.6 : 2.6, 'stroke-dasharray': style.dash,
      'stroke-linecap': 'round',
    }, group);
    outline(markOutline);
    if (style.double) outline(6.5);
    const bx = x + width / 2 + 2;
    const by = y - height / 2 - 2;
    el('circle', { cx: bx, cy: by, r: 7, fill: colours.paper, stroke: style.colour, 'stroke-width': 1.5 }, group);
    text(group, bx, by, style.symbol, { dy: 4, 'font-size': 10, 'font-weight': 'bold',
      fill: colours.ink, 'text-anchor': 'middle' });
    labels.block(item, x - width / 2 - 7, by - 8, bx + 8, y + height / 2 + 7);
    if (item.old !== undefined) {
      wantText(labels, group, item, 'mark', 10, `was ${item.old}`,
        [[x, y - height / 2 - 10, 'middle'], [x - width / 2 - 8, y + 4, 'end']], { 'font-style': 'italic' });
    }
  }

  function drawNode(group, item, x, y, labels) {
    const leaf = item.kind === 'leaf';
    const width = pillWidth(item.node.value);
    // A dot shrinks where its row is crowded, so that dots do not overlap.
    const r = Math.max(1.5, Math.min(drawingTable.largestMark, item.room / 2 - 1.5));
    if (item.route) {
      const w = item.labelled ? width : 2 * r;
      const h = item.labelled ? pillHeight : 2 * r;
      el('rect', { x: x - w / 2 - 4, y: y - h / 2 - 4, width: w + 8, height: h + 8,
        rx: h / 2 + 4, fill: colours.route, opacity: 0.7 }, group);
    }
    if (item.labelled) {
      el('rect', { x: x - width / 2, y: y - pillHeight / 2, width, height: pillHeight,
        rx: pillHeight / 2, fill: leaf ? colours.leaf : colours.paper, stroke: leaf ? colours.leaf : colours.ink,
        'stroke-width': drawingTable.nodeStroke }, group);
      text(group, x, y, String(item.node.value), { dy: font * drawingTable.baselineShift, 'font-size': font,
        fill: leaf ? colours.paper : colours.ink, 'text-anchor': 'middle' });
      labels.block(item, x - width / 2, y - pillHeight / 2, x + width / 2, y + pillHeight / 2);
      if (leaf && item.node.count >= 2) {
        // As --format svg writes it, or below the mark's outline.
        const below = pillHeight / 2 + badgeFont + (item.change ? markReach : 0);
        wantText(labels, group, item, 'mark', badgeFont, `×${item.node.count}`, [[x, y + below, 'middle']],
          { 'font-weight': 'bold', fill: colours.leaf });
      }
      if (item.change) drawMark(group, item, x, y, width, pillHeight, labels);
      return;
    }
    group.setAttribute('data-dot', '');
    el('circle', { cx: x, cy: y, r, fill: leaf ? colours.leaf : colours.paper,
      stroke: leaf ? colours.leaf : colours.ink, 'stroke-width': drawingTable.markStroke }, group);
    if (leaf && item.node.count >= 2 && r >= 4) {
      el('circle', { cx: x, cy: y, r: r + drawingTable.ringGap, fill: 'none', stroke: colours.leaf,
        'stroke-width': drawingTable.markStroke }, group);
    }
    labels.block(item, x - r - 2, y - r - 2, x + r + 2, y + r + 2);
    if (item.change) drawMark(group, item, x, y, 2 * r, 2 * r, labels);
    // The route and the marks keep their values in words beside the dot,
    // on the side away from where the route goes on where that is free.
    if (item.onPath || item.named || (item.change && item.change !== 'lifted')) {
      const onLeft = item.right && item.right.onPath;
      const gap = item.change ? 16 : 9;
      const left = [x - gap, y + 4, 'end'];
      const right = [x + gap, y + 4, 'start'];
      // Below it when both sides are taken: nothing hangs under a leaf.
      const lower = y + r + 14;
      const below = [[x, lower, 'middle'], [x - gap, lower, 'end'], [x + gap, lower, 'start'],
        [x, lower + 13, 'middle'], [x - r, lower + 13, 'start']];
      wantText(labels, group, item, item.change || item.named ? 'mark' : 'route', 10,
        String(item.node.value) + (leaf ? times(item.node.count) : ''),
        [...(onLeft ? [left, right] : [right, left]), ...below]);
    }
  }

  function drawSubtree(group, item, x, y, frame, labels) {
    const slotWidth = frame.widths[item.x];
    const half = Math.max(1.5, Math.min(slotWidth * 0.42, 26));
    const top = y - pillHeight / 2;
    const bottom = y + frame.rowHeight * 0.55;
    if (item.route) {
      el('path', { d: `M${x} ${top - 5}L${x + half + 5} ${bottom + 3}H${x - half - 5}Z`,
        fill: colours.route, opacity: 0.7 }, group);
    }
    el('path', { d: `M${x} ${top}L${x + half} ${bottom}H${x - half}Z`, fill: colours.subtree,
      stroke: item.change ? markStyles[item.change].colour : colours.subtreeEdge,
      'stroke-width': item.change ? 2.2 : 1, 'stroke-dasharray': item.change ? markStyles[item.change].dash : '',
      'stroke-linejoin': 'round' }, group);
    labels.block(item, x - half, top, x + half, bottom);
    // Below the triangle across (centred, else from either corner), else
    // down along it, else shortened.
    const size = 10;
    const long = `${grouped(item.leaves)} · h${item.height}`;
    const brief = `${short(item.leaves)} · h${item.height}`;
    const paint = { 'font-size': size, fill: colours.muted };
    const across = (words, anchor = 'middle') => {
      const at = anchor === 'middle' ? x : anchor === 'start' ? x - half : x + half;
      return { box: textBox(at, bottom + 12, words, size, anchor),
        draw: () => text(group, at, bottom + 12, words, Object.assign({ 'text-anchor': anchor }, paint)) };
    };
    const along = (words) => {
      const length = words.length * size * 0.64;
      // (Firefox gives text a taller box than Chromium: 1.3em.)
      return { box: { x0: x + 3.5 - size * 0.35, y0: bottom + 4, x1: x + 3.5 + size * 1.05, y1: bottom + 4 + length },
        draw: () => text(group, x + 3.5, bottom + 4, words,
          Object.assign({ transform: `rotate(90 ${x + 3.5} ${bottom + 4})` }, paint)) };
    };
    labels.want(item, item.depth > frame.levels + 1 ? rank.beside : rank.subtree, [across(long),
      across(long, 'start'), across(long, 'end'), along(long), across(brief), along(brief)]);
  }

  function drawStretch(group, item, x, y, labels) {
    const h = 12;
    el('rect', { x: x - 9, y: y - h, width: 18, height: 2 * h, rx: 4, fill: colours.paper,
      stroke: colours.ink, 'stroke-width': 1.2, 'stroke-dasharray': '3 2' }, group);
    text(group, x, y + 4, '⋮',
      { 'font-size': 14, 'font-weight': 'bold', fill: colours.ink, 'text-anchor': 'middle' });
    labels.block(item, x - 9, y - h, x + 9, y + h);
    // The words go on the side away from the parent's other child where
    // that is free.
    const first = `${grouped(item.levels)} levels hidden`;
    const second = `${plural(item.leaves, 'leaf', 'leaves')} beside them`;
    // Crowded, the count of levels alone, on the middle line.
    const alone = (onLeft) => {
      const at = { x: x + (onLeft ? -14 : 14), anchor: onLeft ? 'end' : 'start' };
      const words = `${grouped(item.levels)} levels`;
      return { box: textBox(at.x, y + 4, words, 11, at.anchor),
        draw: () => text(group, at.x, y + 4, words, { 'font-size': 11, fill: colours.ink, 'text-anchor': at.anchor }) };
    };
    const side = (onLeft) => {
      const at = { x: x + (onLeft ? -14 : 14), anchor: onLeft ? 'end' : 'start' };
      const a = textBox(at.x, y - 3, first, 11, at.anchor);
      const b = textBox(at.x, y + 12, second, 10, at.anchor);
      return {
        box: { x0: Math.min(a.x0, b.x0), y0: a.y0, x1: Math.max(a.x1, b.x1), y1: b.y1 },
        draw: () => {
          text(group, at.x, y - 3, first, { 'font-size': 11, fill: colours.ink, 'text-anchor': at.anchor });
          text(group, at.x, y + 12, second, { 'font-size': 10, fill: colours.muted, 'text-anchor': at.anchor });
        },
      };
    };
    const onLeft = Boolean(item.parent && item.parent.left === item);
    labels.want(item, rank.stretch, [side(onLeft), side(!onLeft), alone(onLeft), alone(!onLeft)]);
  }

  // What the legend lists, in two groups: what the nodes are, then what
  // the marks mean. Each entry draws its sample centred at height y, from ex
  // to ex + 16, into an SVG group.
  function legendEntries(kinds) {
    const pill = (group, ex, y, paint) =>
      el('rect', Object.assign({ x: ex, y: y - 7, width: 16, height: 14, rx: 7 }, paint), group);
    const nodes = [
      { words: 'inner (key)', draw: (g, ex, y) => pill(g, ex, y, { fill: colours.paper, stroke: colours.ink }) },
      { words: 'leaf (value, ×count)', draw: (g, ex, y) => pill(g, ex, y, { fill: colours.leaf }) },
    ];
    if (kinds.subtree) {
      nodes.push({ words: 'left-out subtree: leaves · height', draw: (g, ex, y) =>
        el('path', { d: `M${ex + 8} ${y - 7}L${ex + 16} ${y + 7}H${ex}Z`,
          fill: colours.subtree, stroke: colours.subtreeEdge }, g) });
    }
    nodes.push({ words: 'the route of the line\'s command', draw: (g, ex, y) =>
      el('rect', { x: ex - 2, y: y - 9, width: 20, height: 18, rx: 9, fill: colours.route, opacity: 0.7 }, g) });
    const marks = Object.entries(markStyles).map(([change, style]) => ({ words: markWords[change], draw: (g, ex, y) => {
      el('rect', { x: ex, y: y - 7, width: 16, height: 14, rx: 7, fill: 'none', stroke: style.colour,
        'stroke-width': 2.4, 'stroke-dasharray': style.dash }, g);
      text(g, ex + 8, y + 4, style.symbol, { 'font-size': 10, 'font-weight': 'bold', 'text-anchor': 'middle' });
    } }));
    return [nodes, marks];
  }

  // The legend of a drawing, for the saved file and print: one line a group.
  function drawLegend(svg, x, y, kinds) {
    const group = el('g', { class: 'legend', 'font-size': 11, fill: colours.ink }, svg);
    for (const entries of legendEntries(kinds)) {
      let at = x;
      for (const entry of entries) {
        entry.draw(group, at, y);
        text(group, at + 22, y + 4, entry.words);
        at += 30 + entry.words.length * 6.2;
      }
      y += 22;
    }
  }

  function legendKeys(subtree) {
    const keys = [];
    for (const entries of legendEntries({ subtree })) {
      for (const entry of entries) {
        const key = document.createElement('span');
        key.className = 'key';
        const sample = el('svg', { width: 22, height: 20, 'aria-hidden': 'true' }, key);
        entry.draw(el('g', { 'font-size': 11, fill: colours.ink }, sample), 3, 10);
        key.append(entry.words);
        keys.push(key);
      }
    }
    return keys;
  }

  // A left-out subtree opens when clicked, or with Enter or Space when it
  // has the focus (Tab reaches it).
  function openable(group, key, onOpen) {
    group.setAttribute('tabindex', '0');
    group.setAttribute('role', 'button');
    group.addEventListener('click', () => onOpen(key));
    group.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      event.stopPropagation();
      onOpen(key);
    });
  }

  function drawTitles(svg, frame, { run, n, title }) {
    const line = n > 0 ? run.line(n) : null;
    const what = !line ? '' : line.fate === 'applied' ? commandText(line) : quotedText(line);
    const titles = el('g', { class: 'titles' }, svg);
    text(titles, margin.left, 22, `${title} after line ${grouped(n)}${what ? `: ${what}` : ''}`,
      { 'font-size': drawingTable.titleFont, 'font-weight': 'bold', fill: colours.ink });
    text(titles, margin.left, 39, frame.items.length
      ? `${plural(run.counts.leaves, 'leaf', 'leaves')}, height ${frame.height}` +
        (frame.whole ? '' : ` · the top ${frame.levels} levels and the route`)
      : 'the set is empty', { 'font-size': drawingTable.captionFont, fill: colours.muted });
    // What only the page can do is said on screen, not in the saved file.
    if (!frame.whole && frame.items.length) {
      el('tspan', { class: 'hint' }, titles.lastChild).textContent = '; click a triangle to open it';
    }
    // A tree drawn whole in a panel too narrow for every value says why
    // some leaves are dots.
    const dots = frame.items.filter((item) => item.kind === 'leaf' && !item.labelled).length;
    if (frame.whole && dots > 0) {
      el('tspan', { class: 'hint', 'data-role': 'dots' }, titles.lastChild).textContent =
        `; ${plural(dots, 'leaf is a dot', 'leaves are dots')}, the panel too narrow for their values: + zooms in`;
    }
  }

  // The depths on the left and the grid across, one row a depth.
  function drawAxis(svg, frame) {
    const { items, width } = frame;
    const depthOfRow = new Map();
    for (const item of items) if (!depthOfRow.has(item.row)) depthOfRow.set(item.row, item.depth);
    const axis = el('g', { 'font-size': drawingTable.axisFont, fill: colours.muted, 'text-anchor': 'end' }, svg);
    let grid = '';
    for (const [row, depth] of depthOfRow) {
      if (items.some((item) => item.row === row && item.kind === 'stretch')) continue;
      text(axis, margin.left - drawingTable.axisGap, rowY(frame, row) + drawingTable.axisBaseline, String(depth));
      grid += `M${margin.left - drawingTable.gridReach} ${rowY(frame, row)}H${width - margin.right}`;
    }
    if (items.length) text(axis, 14, rowY(frame, 0), 'depth', { transform: `rotate(-90 14 ${rowY(frame, 0)})` });
    el('path', { d: grid, stroke: colours.grid, fill: 'none' }, svg);
  }

  // The edges, and under them the route's band. Each path names the
  // items its segments join (data-joins: "parent child" by their data-at),
  // so that motion can move the segments' ends with their nodes.
  function drawEdges(svg, frame) {
    const index = new Map(frame.items.map((item, i) => [item, i]));
    const all = { d: '', joins: [] };
    const route = { d: '', joins: [] };
    for (const item of frame.items) {
      if (!item.parent) continue;
      const segment = `M${item.parent.px} ${rowY(frame, item.parent.row)}L${item.px} ${rowY(frame, item.row)}`;
      const join = `${index.get(item.parent)} ${index.get(item)}`;
      for (const edges of item.onPath && item.parent.onPath ? [all, route] : [all]) {
        edges.d += segment;
        edges.joins.push(join);
      }
    }
    el('path', { d: route.d, stroke: colours.route, 'stroke-width': 9, 'stroke-linecap': 'round',
      fill: 'none', opacity: 0.7, class: 'links', 'data-joins': route.joins.join(',') }, svg);
    el('path', { d: all.d, stroke: colours.edge, 'stroke-width': drawingTable.nodeStroke, fill: 'none',
      class: 'links', 'data-joins': all.joins.join(',') }, svg);
  }

  function draw(frame, { run, n, title, opened, onOpen }) {
    const { items, width, wholeHeight: height, shownHeight, scale } = frame;
    const svg = el('svg', { xmlns: SVG, width: width * scale, height: shownHeight * scale,
      viewBox: `0 ${screenCut.top} ${width} ${shownHeight}`,
      'data-whole-view': `0 0 ${width} ${height}`,
      'font-family': 'DejaVu Sans, Helvetica, Arial, sans-serif', 'data-line': n,
      'data-leaves': run.counts.leaves, 'data-height': frame.height });
    el('rect', { width, height, fill: colours.paper }, svg);
    drawTitles(svg, frame, { run, n, title });
    drawAxis(svg, frame);
    drawEdges(svg, frame);
    const labels = labelPlacer();
    // The titles above, the depths on the left and the legend below keep
    // their room; nothing goes past the right edge.
    labels.block(null, 0, 0, width, 44);
    labels.block(null, 0, 0, margin.left - 2, height);
    labels.block(null, width - 2, 0, width + 1000, height);
    labels.block(null, 0, height - 60, width, height);
    const nodes = el('g', {}, svg);
    items.forEach((item, at) => {
      const group = el('g', Object.assign(dataOf(item, opened), { 'data-at': at }), nodes);
      el('title', {}, group).textContent = describeItem(item);
      const y = rowY(frame, item.row);
      if (item.kind === 'subtree') {
        drawSubtree(group, item, item.px, y, frame, labels);
        openable(group, item.node.value, onOpen);
      } else if (item.kind === 'stretch') {
        drawStretch(group, item, item.px, y, labels);
      } else {
        drawNode(group, item, item.px, y, labels);
      }
    });
    labels.place();
    drawLegend(svg, margin.left, height - 44, { subtree: frame.leftOut });
    const end = items.find((item) => frame.path.length && item.node === frame.path[frame.path.length - 1]);
    const focus = end || items[0];
    const routeXs = items.filter((item) => item.onPath).map((item) => item.px * scale);
    return {
      svg, focusX: focus ? focus.px * scale : 0, focusY: focus ? (rowY(frame, focus.row) - screenCut.top) * scale : 0,
      routeFrom: Math.min(...routeXs), routeTo: Math.max(...routeXs),
    };
  }

  // Draws the walk's step on the tree before its line: the nodes walked and
  // the one it stands on.
  function drawWalk(svg, walk) {
    svg.dataset.walk = walk.line;
    walk.path.slice(0, walk.at + 1).forEach((step, i) => {
      const node = svg.querySelector(`[data-kind="${step.kind}"][data-value="${step.value}"][data-depth="${i + 1}"]`);
      if (!node) return;
      node.dataset.walked = i === walk.at ? 'here' : '';
      const shape = node.querySelector('rect:not([opacity]), circle');
      if (shape && i === walk.at) {
        // (The drawing is not in the page yet: its shapes' boxes are read off
        // their attributes.)
        const number = (name) => Number(shape.getAttribute(name));
        const box = shape.localName === 'rect'
          ? { x: number('x'), y: number('y'), width: number('width'), height: number('height') }
          : { x: number('cx') - number('r'), y: number('cy') - number('r'), width: 2 * number('r'),
            height: 2 * number('r') };
        el('rect', { x: box.x - 7, y: box.y - 7, width: box.width + 14, height: box.height + 14,
          rx: (box.height + 14) / 2, fill: 'none', stroke: colours.balanced, 'stroke-width': 3 }, node);
      }
    });
  }

  function wholeDrawing(shown) {
    const svg = shown.cloneNode(true);
    const [, , width, height] = svg.dataset.wholeView.split(' ').map(Number);
    const scale = Number(svg.getAttribute('width')) / width;
    svg.setAttribute('viewBox', svg.dataset.wholeView);
    svg.setAttribute('height', height * scale);
    svg.removeAttribute('data-whole-view');
    for (const hint of svg.querySelectorAll('.hint')) hint.remove();
    for (const title of svg.querySelectorAll('title')) {
      title.textContent = title.textContent.replace(' (click to open)', '');
    }
    return svg;
  }

  global.BstsetPicture = { draw, drawWalk, legendKeys, wholeDrawing, colours };
})(globalThis);
