// The page of bstset-shape --format html: draws the run that model.js
// replays. It never decides where a value goes; everything it draws comes
// from the tree after the current line (run.root, run.leafOf, run.innerOf)
// and from the line's event (run.line(n)).
'use strict';

// The page draws one run, or two side by side (bstset-shape --format html A
// B, or the page's compare): makeView('') is the first, with the page's
// controls, keys and address; makeView('2') the second, whose elements'
// ids end in "-2" and which goes where the first goes.
function makeView(suffix) {
  const primary = suffix === '';
  // An element of this run; the second run has none of the controls, and
  // gets a stand-in that nobody sees.
  const byId = (id) => document.getElementById(primary ? id : `${id}-${suffix}`) ||
    document.createElement(id === 'lines' || id === 'drawing' || id.startsWith('plot') ? 'div' : 'input');
  const SVG = 'http://www.w3.org/2000/svg';
  // The page's editor loads runs of its own text (see load).
  let run = globalThis.BstsetRun.fromText(
    byId('run-data').textContent);
  let lastLine = run.lineCount;
  // The run's name, read when drawn: a file opened in the editor renames it.
  const fileName = () => (primary ? document.body.dataset.file : byId('state').dataset.file) || '';

  // ---- words ---------------------------------------------------------------

  const grouped = (n) => n.toLocaleString('en-US');
  // A count is written only when a value is held more than once.
  const times = (count) => (count >= 2 ? ` ×${count}` : '');
  const plural = (n, one, many) => `${grouped(n)} ${n === 1 ? one : many}`;
  // Control characters and the byte-order mark by their names, ‹CR›, ‹NUL›,
  // ‹BOM›, so that every line shows (no font draws them, nor their
  // pictures), and a byte that is not UTF-8 (U+DC00 plus its value in the
  // run's texts) as ‹�FF›; `showText` draws the names as styled text.
  const controlNames = ['NUL', 'SOH', 'STX', 'ETX', 'EOT', 'ENQ', 'ACK', 'BEL', 'BS', 'TAB', 'LF', 'VT',
    'FF', 'CR', 'SO', 'SI', 'DLE', 'DC1', 'DC2', 'DC3', 'DC4', 'NAK', 'SYN', 'ETB', 'CAN', 'EM', 'SUB',
    'ESC', 'FS', 'GS', 'RS', 'US'];
  const nameOf = (c) => (c === '\x7f' ? 'DEL' : c === '\ufeff' ? 'BOM' : controlNames[c.charCodeAt(0)]);
  const byteName = (c) => `\ufffd${(c.charCodeAt(0) - 0xdc00).toString(16).toUpperCase()}`;
  const visible = (text) =>
    // eslint-disable-next-line no-control-regex -- control characters are what it looks for
    text.replace(/[\x00-\x1f\x7f\ufeff]/g, (c) => `‹${nameOf(c)}›`)
      .replace(/[\udc80-\udcff]/g, (c) => `‹${byteName(c)}›`);
  const namedControl = new RegExp(`‹(${[...controlNames, 'DEL', 'BOM'].join('|')}|\ufffd[8-9A-F][0-9A-F])›`);
  // Fills `element` with `text`, the names of control characters as styled
  // text.
  function showText(element, text) {
    const parts = text.split(namedControl);
    element.replaceChildren(...parts.map((part, i) => {
      if (i % 2 === 0) return part;
      const name = document.createElement('span');
      name.className = 'control';
      name.textContent = part;
      return name;
    }));
  }

  const reasonWords = {
    'unknown command': 'is not a command',
    'no number': 'found no number left to read',
    'not a number': 'gets no number: the operand stream is stuck',
    'sign without digit': 'has a sign without a digit',
    'out of range': 'has a number out of range',
    'count full': 'cannot count its value any higher',
  };

  const quotedText = (line) => `“${visible(line.text)}${line.cut ? '…' : ''}”`;

  function commandText(line) {
    const command = visible(line.command || '');
    return line.operand === undefined ? command : `${command} ${line.operand}`;
  }

  // "1 and 2", "1, 2 and 3".
  function listed(numbers) {
    return `${numbers.slice(0, -1).join(', ')} and ${numbers[numbers.length - 1]}`;
  }

  // What the lines list says a line did.
  function fateText(line) {
    let text;
    if (line.fate === 'short') {
      text = 'short line, skipped';
    } else if (line.fate === 'rejected' && line.stuck && line.reason === 'not a number') {
      return `rejected: stuck on “${visible(line.stuck)}”` +
        (line.stuckFromLine ? ` from line ${line.stuckFromLine}` : '');
    } else if (line.fate === 'rejected') {
      // A character that cannot begin a number stops every later extraction.
      text = `rejected: ${line.reason === 'not a number' ? 'stream stuck' : line.reason || 'not applied'}`;
    } else if (line.depth > 0) {
      text = `depth ${line.depth}${times(line.count)}`;
    } else {
      const gone = line.change && (line.change.type === 'lift' || line.change.type === 'unroot');
      text = gone ? 'removed' : 'not held';
    }
    if (line.fromLines) text += ` · operand joined from lines ${listed(line.fromLines)}`;
    else if (line.fromLine) text += ` · operand from line ${line.fromLine}`;
    if (line.stuck) text += ` · then stuck on “${visible(line.stuck)}”`;
    if (line.number === run.stuckFromLine) text += ` · leaves “${visible(run.stuckText)}” that stops the stream`;
    return text;
  }

  function changeSentence(line) {
    const c = line.change;
    const cmd = commandText(line);
    switch (c.type) {
      case 'root':
        return `${cmd} found the set empty and made leaf ${c.value} its root`;
      case 'split':
        return `${cmd} reached leaf ${c.leaf} at depth ${c.depth} and split it ` +
          `into inner ${c.key} over leaves ${c.left} and ${c.right}`;
      case 'count':
        return `${cmd} reached leaf ${c.value} at depth ${c.depth} and ` +
          `${c.to > c.from ? 'raised' : 'lowered'} its count from ${c.from} to ${c.to}`;
      case 'unroot':
        return `${cmd} removed the only leaf, ${c.value}; the set is empty`;
      case 'lift': {
        const risen = c.sibling.kind === 'leaf'
          ? `leaf ${c.sibling.value} rose to depth ${c.depth - 1}`
          : `the subtree under inner ${c.sibling.value} rose one level`;
        const rewrite = c.rewritten
          ? `, and the key at depth ${c.rewritten.depth} changed from ` +
            `${c.rewritten.from} to ${c.rewritten.to}`
          : '';
        return `${cmd} removed leaf ${c.value} at depth ${c.depth} with its ` +
          `parent, inner ${c.parent}; ${risen}${rewrite}`;
      }
      default:
        return `${cmd} changed the tree`;
    }
  }

  function unchangedSentence(line) {
    const cmd = commandText(line);
    if (line.reached === undefined) return `${cmd} found the set empty; nothing changed`;
    if (line.reached === line.operand) {
      return `${cmd} reached leaf ${line.reached}; nothing changed`;
    }
    return `${cmd} reached leaf ${line.reached}, which does not hold ` +
      `${line.operand}; nothing changed`;
  }

  // One sentence on what line n did, from its event.
  function sentence(n) {
    if (n === 0 && lastLine === 0) {
      return 'An empty file: type a command such as ADD 42 in the box below the lines and press Enter, ' +
        'or write, paste, open or drop a command file in the editor.';
    }
    if (n === 0) return 'Line 0: nothing read yet; the set is empty.';
    const line = run.line(n);
    let text;
    if (line.fate === 'short') {
      text = `“${visible(line.text)}” is shorter than three characters and is skipped`;
    } else if (line.fate === 'rejected' && line.stuck && line.reason === 'not a number') {
      text = `${quotedText(line)} gets no number and leaves the tree as it was`;
    } else if (line.fate === 'rejected') {
      const why = reasonWords[line.reason] || `was rejected (${line.reason})`;
      text = `${quotedText(line)} ${why}; the tree stays as it was`;
    } else {
      text = line.change ? changeSentence(line) : unchangedSentence(line);
    }
    if (line.fromLines) {
      text += ` (its operand's digits are joined from lines ${listed(line.fromLines)})`;
    } else if (line.fromLine) {
      text += ` (its operand comes from line ${line.fromLine})`;
    }
    text += '.';
    if (line.stuck) {
      const where = line.stuckFromLine ? `, left by line ${line.stuckFromLine},` : '';
      text += ` The operand stream is stuck on “${visible(line.stuck)}”${where} from here on: ` +
        'no later line gets a number.';
    }
    return `Line ${n}: ${text}`;
  }

  // ---- what the drawing shows ----------------------------------------------

  const levelsWithin = (levels) => Math.min(drawingTable.mostLevels, Math.max(drawingTable.leastLevels, levels));

  const settings = {
    // The levels drawn node by node before only the route goes on, as
    // --levels counts them: a subtree below them is a triangle.
    levels: levelsWithin(parseInt(document.body.dataset.levels, 10) || drawingTable.defaultLevels),
    // A tree this small is drawn whole whatever its height.
    smallLeaves: 64,
    smallHeight: 24,
    // Levels below a clicked subtree's top that open at once.
    openLevels: 5,
    // On a long path: nodes kept after the top levels, before the path's end
    // and around a rewritten key; a longer stretch between is one element.
    pathHead: 3,
    pathTail: 6,
    aroundMark: 2,
    shortestStretch: 3,
  };
  // How much wider than the box the drawing is laid out: 1 fits it to the
  // box's width; `anchor` keeps a point of the drawing in place on a zoom.
  const view = { zoom: 1, anchor: null };
  // The presenter view (see setPresenter).
  const presenter = { on: false };
  const zoomSteps = { least: 1, most: 32, factor: 1.5 };

  // Subtrees the reader clicked open, by their inner key: a node object
  // stands for another node after a seek, a key names one node while it
  // lives. The set follows the events between the lines drawn (see
  // followOpened), so that a mark never passes to another node.
  const opened = new Set();
  const isOpened = (node) => isInner(node) && opened.has(node.value);
  // Beyond this many lines between two drawings the set is cleared rather
  // than followed line by line.
  const followLimit = 100000;

  // Brings the opened keys from the tree after line `from` to the tree after
  // line `to`: a removal takes its parent's key away and renames the key it
  // rewrites; undone, it renames back; an undone split takes its key away.
  function followOpened(from, to) {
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

  const isInner = (node) => node.kind === 'inner';
  const nodeOf = (kind, value) =>
    (kind === 'leaf' ? run.leafOf(value) : run.innerOf(value)) || null;

  // The node the current command's route ends at in the tree after it.
  function routeEnd(line) {
    if (!line || line.fate !== 'applied') return null;
    const c = line.change;
    if (c) {
      if (c.type === 'lift') return nodeOf(c.sibling.kind, c.sibling.value);
      if (c.type === 'unroot') return null;
      return run.leafOf(c.value) || null;
    }
    if (line.reached === undefined) return null;
    return run.leafOf(line.reached) || null;
  }

  // The marks line n left: node -> {change, old}; the lifted subtree's top
  // stands for all of its drawn nodes.
  function marksOf(line) {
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
      mark(nodeOf(c.sibling.kind, c.sibling.value), 'lifted');
      if (c.rewritten) mark(run.innerOf(c.rewritten.to), 'rewritten', c.rewritten.from);
    }
    return marks;
  }

  function pathTo(node) {
    const path = [];
    for (let at = node; at; at = at.parent) path.push(at);
    return path.reverse();
  }

  // Leaves and height of the subtree under `top`: the model's own count
  // where it has one (read from its arrays), else a walk without recursion.
  const measure = typeof run.subtreeOf === 'function' ? (top) => run.subtreeOf(top) : walkSubtree;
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

  // Which path nodes a long path keeps: the top levels, a few after them,
  // the end, and those around a rewritten key. Runs of others become
  // stretches: index of a stretch's first node -> its last.
  function stretchesOf(path, marks) {
    const keep = new Uint8Array(path.length);
    const keepRange = (from, to) => {
      for (let i = Math.max(0, from); i <= Math.min(path.length - 1, to); i++) keep[i] = 1;
    };
    keepRange(0, fold.levels + fold.pathHead);
    keepRange(path.length - fold.pathTail, path.length - 1);
    path.forEach((node, i) => {
      if (marks.has(node) || isOpened(node)) {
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
  function frameOf(line, whole) {
    const end = routeEnd(line);
    const path = end ? pathTo(end) : [];
    const marks = marksOf(line);
    // A split's old leaf is written beside the new ones, however crowded.
    const split = line && line.change && line.change.type === 'split' ? run.leafOf(line.change.leaf) : null;
    const stretches = whole ? new Map() : stretchesOf(path, marks);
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
      let left = isOpened(node) ? Math.max(budget, settings.openLevels + 1) : budget;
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

  // How much of a big tree's route is drawn node by node: the settings,
  // folded further while the frame does not fit its box (see frameFor).
  const fold = { levels: settings.levels, pathHead: settings.pathHead, pathTail: settings.pathTail,
    aroundMark: settings.aroundMark };
  // `height()` is the tree's, once a frame has measured it: levels beyond
  // it fold nothing.
  function* foldings(height) {
    const { levels, pathHead, pathTail, aroundMark } = settings;
    const least = drawingTable.leastLevels;
    yield { levels, pathHead, pathTail, aroundMark };
    yield { levels, pathHead: 1, pathTail: 4, aroundMark: 1 };
    for (let fewer = Math.min(levels, height()); fewer >= least; fewer--) {
      yield { levels: fewer, pathHead: 0, pathTail: 3, aroundMark: 1 };
    }
    yield { levels: least, pathHead: 0, pathTail: 2, aroundMark: 0 };
  }

  // Whether a frame's rows and its slots at their narrowest fit
  // `fit` ({rows, width}).
  function fits(frame, fit) {
    let rows = 0;
    let width = 0;
    for (const item of frame.items) {
      if (item.row >= rows) rows = item.row + 1;
      if (item.kind === 'leaf' || item.kind === 'subtree') {
        width += narrowest;
      }
    }
    return rows <= fit.rows && width <= fit.width;
  }

  // The frame of line n: the whole tree where it is small, else the top
  // levels and the route, folded until the root and the route's end both
  // fit the box (or nothing more can be folded).
  // `routeLine` stands for line n's event where another route is drawn.
  function frameFor(n, fit = { rows: Infinity, width: Infinity }, routeLine = null) {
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
    for (const tried of foldings(() => height)) {
      if (tried.levels + 1 < openedBelow && frame) continue;
      Object.assign(fold, tried);
      frame = frameOf(line, false);
      height = frame.height;
      if (frame.height <= fold.levels ||
          (leaves <= settings.smallLeaves && frame.height <= settings.smallHeight)) {
        const whole = frameOf(line, true);
        whole.whole = true;
        if (fits(whole, fit)) return whole;
      }
      if (fits(frame, fit)) return frame;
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
  const narrowest = 3;
  function slotWidths(slotItems, whole, room) {
    if (whole) {
      const each = Math.max(narrowest, Math.min(64, room / Math.max(slotItems.length, 1)));
      return slotItems.map(() => each);
    }
    const detailed = slotItems.map((item) => item.depth > fold.levels + 1);
    const wide = detailed.filter(Boolean).length;
    const narrowCount = slotItems.length - wide;
    const narrow = Math.max(narrowest, Math.min(64, (room - wide * wideSlot) / Math.max(narrowCount, 1)));
    let detail = Math.max(wideSlot, narrow);
    if (wide && narrowCount * narrow + wide * detail > room) {
      detail = Math.max(narrowest, (room - narrowCount * narrow) / wide);
    }
    return detailed.map((inDetail) => (inDetail ? detail : narrow));
  }

  // ---- drawing -------------------------------------------------------------

  // The drawing's palette and sizes are --format svg's (drawing.txt).
  const colours = {
    ink: drawingTable.ink, muted: drawingTable.muted, grid: drawingTable.grid, edge: drawingTable.edge,
    leaf: drawingTable.leaf, paper: drawingTable.paper, subtree: drawingTable.grid, subtreeEdge: drawingTable.muted,
    route: drawingTable.route, balanced: drawingTable.accent,
  };
  // Each change: a colour that reads for colour-blind readers, an outline
  // pattern and a symbol, so that it also reads in black and white.
  const markStyles = {
    split: { colour: drawingTable.splitColour, dash: '', symbol: '+', words: 'split: new inner and new leaf' },
    count: { colour: drawingTable.countColour, dash: '5 3', symbol: '#', words: 'count changed' },
    lifted: { colour: drawingTable.liftColour, dash: '1.5 2.5', symbol: '↑', words: 'lifted one level' },
    rewritten: { colour: drawingTable.rewriteColour, dash: '', double: true, symbol: '✎', words: 'key rewritten (old key above)' },
  };
  const font = drawingTable.largestFont;
  const glyph = drawingTable.glyphWidth * font;
  const pillHeight = font + drawingTable.pillRise;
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

  function pillWidth(value) {
    return Math.max(pillHeight, String(value).length * glyph + drawingTable.pillPadding * font + drawingTable.pillEdge);
  }

  // Room on each side of an item on its row, in pixels, so that a node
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
      });
    }
  }

  function describeItem(item) {
    if (item.kind === 'subtree') {
      return `left-out subtree under inner ${item.node.value} at depth ${item.depth}: ` +
        `${plural(item.leaves, 'leaf', 'leaves')}, height ${item.height} (click to open)`;
    }
    if (item.kind === 'stretch') {
      return `${plural(item.levels, 'level', 'levels')} of the path from depth ${item.depth}, ` +
        `with ${plural(item.leaves, 'leaf', 'leaves')} beside it`;
    }
    let words = `${item.kind} ${item.node.value}${item.kind === 'leaf' ? times(item.node.count) : ''}` +
      `, depth ${item.depth}`;
    if (item.change) words += ` · ${markStyles[item.change].words}`;
    if (item.old !== undefined) words += ` (was ${item.old})`;
    if (item.route) words += ' · on the route';
    return words;
  }

  function dataOf(item) {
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
    if (item.kind === 'inner' && isOpened(item.node)) data['data-opened'] = '';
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
    const fits = width + 6 <= item.room;
    // A dot shrinks where its row is crowded, so that dots do not overlap.
    const r = Math.max(1.5, Math.min(drawingTable.largestMark, item.room / 2 - 1.5));
    if (item.route) {
      const w = fits ? width : 2 * r;
      const h = fits ? pillHeight : 2 * r;
      el('rect', { x: x - w / 2 - 4, y: y - h / 2 - 4, width: w + 8, height: h + 8,
        rx: h / 2 + 4, fill: colours.route, opacity: 0.7 }, group);
    }
    if (fits) {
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

  // Counts in few characters, for a label that has little room: 15k, 2.4M.
  function short(n) {
    if (n < 1000) return String(n);
    if (n < 1e6) return `${n < 1e4 ? (n / 1e3).toFixed(1).replace(/\.0$/, '') : Math.round(n / 1e3)}k`;
    return `${n < 1e7 ? (n / 1e6).toFixed(1).replace(/\.0$/, '') : Math.round(n / 1e6)}M`;
  }

  function drawSubtree(group, item, x, y, slotWidth, rowHeight, labels) {
    const half = Math.max(1.5, Math.min(slotWidth * 0.42, 26));
    const top = y - pillHeight / 2;
    const bottom = y + rowHeight * 0.55;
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
    labels.want(item, item.depth > fold.levels + 1 ? rank.beside : rank.subtree, [across(long),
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
    const marks = Object.values(markStyles).map((style) => ({ words: style.words, draw: (g, ex, y) => {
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

  // The legend below the drawing on screen, its entries wrapping to the
  // panel's width; drawn anew only when what it lists changes.
  const legendStrip = { box: byId('legend'), subtree: null };
  function drawLegendStrip(subtree) {
    if (legendStrip.subtree === subtree) return;
    legendStrip.subtree = subtree;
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
    legendStrip.box.replaceChildren(...keys);
  }

  const margin = { left: drawingTable.marginLeft, right: 24, top: 52, bottom: 80 };
  // On screen the titles above the rows and the legend below them are
  // hidden (the sentence and the strip below say the same), and the view
  // is cut to the rows: what lies above `top` and below `bottom` of the
  // drawing's height. The saved file shows the whole.
  const screenCut = { top: 42, bottom: 58 };
  const leastRow = 28;

  // The least scale a drawing is shown at, so that its smallest text (10
  // units) is 12 CSS px, 20 in the presenter view; and the most.
  const leastScale = () => (presenter.on ? 2 : 1.2);
  const mostScale = () => (presenter.on ? 3 : 1.8);

  // The rows and columns a box holds at the least scale, with room for
  // zoom's wider layout.
  function fitOf(box) {
    const least = leastScale();
    const rows = Math.floor(((box.height - 4) / least - (margin.top - screenCut.top) -
      (margin.bottom - screenCut.bottom)) / leastRow - 0.6);
    const width = ((box.width - 4) / least - margin.left - margin.right) * view.zoom;
    return { rows: Math.max(rows, 3), width: Math.max(width, 8 * narrowest) };
  }

  // The picture of line n: the tree after it, or while its route is
  // walked, the tree before it with that route.
  function drawPicture(n, box) {
    const walk = state.walk;
    if (!walk) {
      drawWalk(null);
      return drawTree(n, box);
    }
    run.seek(n - 1);
    const frame = state.frame;
    const end = walk.path[walk.path.length - 1];
    const picture = drawTree(n - 1, box, end ? { fate: 'applied', reached: end.value } : { fate: 'applied' });
    state.frame = frame;
    drawWalk(walk, picture.svg);
    run.seek(n);
    return picture;
  }

  function drawTree(n, box, routeLine = null) {
    const frame = frameFor(n, fitOf(box), routeLine);
    state.frame = frame;
    const items = frame.items;
    const slotItems = items.length ? placeColumns(items[0]) : [];
    // The layout is made for the box at the least scale; zoomed in, it is
    // laid out wider (so that more values fit) and scrolls.
    const least = leastScale();
    const room = { width: (box.width - 4) / least, height: (box.height - 4) / least };
    const widths = slotWidths(slotItems, frame.whole, (room.width - margin.left - margin.right) * view.zoom);
    const starts = [0];
    for (const w of widths) starts.push(starts[starts.length - 1] + w);
    const plotWidth = starts[starts.length - 1];
    const rows = items.reduce((most, item) => Math.max(most, item.row + 1), 0);
    const cut = margin.top - screenCut.top + margin.bottom - screenCut.bottom;
    const rowHeight = Math.max(leastRow, Math.min(64, (room.height - cut) / Math.max(rows + 0.6, 1)));
    const natural = margin.left + margin.right + plotWidth;
    const height = margin.top + margin.bottom + (rows + 0.6) * rowHeight;
    const shownHeight = height - cut;
    // A small tree is shown larger, up to what the box holds, and a zoom
    // scales it further; never smaller than the least scale, so that
    // browser zoom only ever makes text larger.
    const fitted = Math.min(mostScale(), (box.width - 4) / natural, (box.height - 4) / shownHeight);
    const zoom = Math.max(least, fitted) * view.zoom;
    const width = Math.max(natural, (box.width - 4) / zoom);
    const svg = el('svg', { xmlns: SVG, width: width * zoom, height: shownHeight * zoom,
      viewBox: `0 ${screenCut.top} ${width} ${shownHeight}`,
      'data-whole-view': `0 0 ${width} ${height}`,
      'font-family': 'DejaVu Sans, Helvetica, Arial, sans-serif', 'data-line': n,
      'data-leaves': run.counts.leaves, 'data-height': frame.height });
    el('rect', { width, height, fill: colours.paper }, svg);
    const line = n > 0 ? run.line(n) : null;
    const what = !line ? '' : line.fate === 'applied' ? commandText(line) : quotedText(line);
    const titles = el('g', { class: 'titles' }, svg);
    text(titles, margin.left, 22, `${fileName()} after line ${grouped(n)}${what ? `: ${what}` : ''}`,
    { 'font-size': drawingTable.titleFont, 'font-weight': 'bold', fill: colours.ink });
    text(titles, margin.left, 39, items.length
      ? `${plural(run.counts.leaves, 'leaf', 'leaves')}, height ${frame.height}` +
        (frame.whole ? '' : ` · the top ${fold.levels} levels and the route`)
      : 'the set is empty', { 'font-size': drawingTable.captionFont, fill: colours.muted });
    // What only the page can do is said on screen, not in the saved file.
    if (!frame.whole && items.length) el('tspan', { class: 'hint' }, titles.lastChild).textContent = '; click a triangle to open it';
    const offset = margin.left + Math.max(0, width - margin.left - margin.right - plotWidth) / 2;
    // A slot's middle, or for an inner node the border between two slots.
    for (const item of items) {
      item.px = offset + (Number.isInteger(item.x) ? starts[item.x] + widths[item.x] / 2 : starts[item.x + 0.5]);
    }
    const x = (item) => item.px;
    const y = (row) => margin.top + (row + 0.5) * rowHeight;
    // Depth of each row, read off the items on it.
    const depthOfRow = new Map();
    for (const item of items) if (!depthOfRow.has(item.row)) depthOfRow.set(item.row, item.depth);
    const axis = el('g', { 'font-size': drawingTable.axisFont, fill: colours.muted, 'text-anchor': 'end' }, svg);
    let grid = '';
    for (const [row, depth] of depthOfRow) {
      if (items.some((item) => item.row === row && item.kind === 'stretch')) continue;
      text(axis, margin.left - drawingTable.axisGap, y(row) + drawingTable.axisBaseline, String(depth));
      grid += `M${margin.left - drawingTable.gridReach} ${y(row)}H${width - margin.right}`;
    }
    if (items.length) text(axis, 14, y(0), 'depth', { transform: `rotate(-90 14 ${y(0)})` });
    el('path', { d: grid, stroke: colours.grid, fill: 'none' }, svg);
    let edges = '';
    let routeEdges = '';
    for (const item of items) {
      if (!item.parent) continue;
      const segment = `M${x(item.parent)} ${y(item.parent.row)}L${x(item)} ${y(item.row)}`;
      edges += segment;
      if (item.onPath && item.parent.onPath) routeEdges += segment;
    }
    el('path', { d: routeEdges, stroke: colours.route, 'stroke-width': 9, 'stroke-linecap': 'round',
      fill: 'none', opacity: 0.7, class: 'links' }, svg);
    el('path', { d: edges, stroke: colours.edge, 'stroke-width': drawingTable.nodeStroke, fill: 'none', class: 'links' }, svg);
    roomOnRows(items, margin.left - 4, width);
    const labels = labelPlacer();
    // The titles above, the depths on the left and the legend below keep
    // their room; nothing goes past the right edge.
    labels.block(null, 0, 0, width, 44);
    labels.block(null, 0, 0, margin.left - 2, height);
    labels.block(null, width - 2, 0, width + 1000, height);
    labels.block(null, 0, height - 60, width, height);
    const nodes = el('g', {}, svg);
    for (const item of items) {
      const group = el('g', dataOf(item), nodes);
      el('title', {}, group).textContent = describeItem(item);
      if (item.kind === 'subtree') {
        drawSubtree(group, item, x(item), y(item.row), widths[item.x], rowHeight, labels);
        openable(group, item);
      } else if (item.kind === 'stretch') {
        drawStretch(group, item, x(item), y(item.row), labels);
      } else {
        drawNode(group, item, x(item), y(item.row), labels);
      }
    }
    labels.place();
    const leftOut = items.some((item) => item.kind === 'subtree' || item.kind === 'stretch');
    drawLegend(svg, margin.left, height - 44, { subtree: leftOut });
    drawLegendStrip(leftOut);
    const end = items.find((item) => frame.path.length && item.node === frame.path[frame.path.length - 1]);
    const focus = end || items[0];
    const routeXs = items.filter((item) => item.onPath).map((item) => x(item) * zoom);
    return {
      svg, focusX: focus ? x(focus) * zoom : 0, focusY: focus ? (y(focus.row) - screenCut.top) * zoom : 0,
      routeFrom: Math.min(...routeXs), routeTo: Math.max(...routeXs),
    };
  }

  // A left-out subtree opens when clicked, or with Enter or Space when it
  // has the focus (Tab reaches it); the focus stays on its node.
  function openable(group, item) {
    const key = item.node.value;
    const open = () => {
      opened.add(key);
      state.focusKey = key;
      schedule();
    };
    group.setAttribute('tabindex', '0');
    group.setAttribute('role', 'button');
    group.addEventListener('click', open);
    group.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      event.preventDefault();
      event.stopPropagation();
      open();
    });
  }

  // ---- the lines list, drawing only the rows in view ------------------------

  const list = {
    scroll: byId('lines'),
    spacer: byId('lines-spacer'),
    window: byId('lines-window'),
    // The row's height is the style's.
    rowHeight: parseFloat(getComputedStyle(document.body).getPropertyValue('--row')) || 26,
    rows: lastLine + 1, // row 0 is the start, before any line
    pool: [],
    // Browsers cap an element's height; past this the scroll position is
    // scaled to the rows.
    tallest: 8e6,
  };
  list.total = list.rows * list.rowHeight;
  list.spacer.style.height = `${Math.min(list.total, list.tallest)}px`;

  function listRatio() {
    const view = list.scroll.clientHeight;
    if (list.total <= list.tallest) return 1;
    return (list.tallest - view) / Math.max(1, list.total - view);
  }

  function rowFor(n) {
    const row = list.pool[n] || document.createElement('div');
    if (!list.pool[n]) {
      row.innerHTML = '<span class="number"></span><span class="text"></span><span class="fate"></span>';
      list.pool[n] = row;
      list.window.appendChild(row);
    }
    return row;
  }

  function fillRow(row, n) {
    const [number, content, fate] = row.children;
    row.dataset.line = n;
    number.textContent = n;
    if (n === 0) {
      row.className = 'line fate-start';
      content.textContent = '';
      fate.textContent = 'start: the set is empty';
    } else {
      const line = run.line(n);
      row.className = `line fate-${line.fate}`;
      showText(content, visible(line.text) + (line.cut ? '…' : ''));
      fate.textContent = fateText(line);
    }
    if (n === state.position) row.classList.add('current');
    row.title = n === 0 ? '' : `line ${n}: ${fate.textContent}`;
    if (hooks.row) hooks.row(row, n);
  }

  function drawList() {
    const view = list.scroll.clientHeight;
    const ratio = listRatio();
    const top = list.scroll.scrollTop / ratio;
    const first = Math.max(0, Math.floor(top / list.rowHeight));
    const count = Math.min(list.rows - first, Math.ceil(view / list.rowHeight) + 1);
    list.window.style.top = `${list.scroll.scrollTop - (top - first * list.rowHeight)}px`;
    for (let i = 0; i < list.pool.length || i < count; i++) {
      if (i < count) {
        const row = rowFor(i);
        row.hidden = false;
        fillRow(row, first + i);
      } else if (list.pool[i]) {
        list.pool[i].hidden = true;
      }
    }
  }

  function keepLineInView(n) {
    const view = list.scroll.clientHeight;
    const ratio = listRatio();
    const top = list.scroll.scrollTop / ratio;
    const at = n * list.rowHeight;
    let wanted = top;
    if (at < top) wanted = at;
    else if (at + list.rowHeight > top + view) wanted = at + list.rowHeight - view;
    if (wanted !== top) list.scroll.scrollTop = wanted * ratio;
  }

  list.scroll.addEventListener('scroll', drawList);
  list.window.addEventListener('click', (event) => {
    const row = event.target.closest('.line');
    if (row) go(Number(row.dataset.line));
  });

  // ---- the depth plot over the whole run ------------------------------------

  // What the editor adds to the page: to each row of the list, and after
  // each drawing.
  const hooks = { row: null, drawn: null };

  const plot = {
    box: byId('plot'),
    base: byId('plot-base'),
    mark: byId('plot-mark'),
    deepest: 1,
  };
  for (let i = 0; i <= lastLine; i++) {
    if (run.depthAfter[i] > plot.deepest) plot.deepest = run.depthAfter[i];
  }
  let plotLeft = 40;
  plot.box.setAttribute('aria-valuemax', lastLine);

  function drawPlot() {
    if (!primary && byId('state').hidden) return; // a second run not shown
    const ratio = window.devicePixelRatio || 1;
    const width = plot.box.clientWidth;
    const height = plot.box.clientHeight;
    for (const canvas of [plot.base, plot.mark]) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    const g = plot.base.getContext('2d');
    g.scale(ratio, ratio);
    g.fillStyle = colours.muted;
    g.font = '10px DejaVu Sans, sans-serif';
    plotLeft = Math.ceil(g.measureText(grouped(plot.deepest)).width) + 10;
    g.textAlign = 'right';
    g.fillText('1', plotLeft - 6, 10);
    // (One depth over the whole run is labelled once.)
    if (plot.deepest > 1) g.fillText(grouped(plot.deepest), plotLeft - 6, height - 2);
    g.strokeStyle = colours.grid;
    g.strokeRect(plotLeft + 0.5, 0.5, width - plotLeft - 1, height - 1);
    const columns = Math.max(1, width - plotLeft - 2);
    const y = (depth) => 2 + (depth - 1) / Math.max(1, plot.deepest - 1) * (height - 6);
    g.fillStyle = colours.leaf;
    plot.columns = columns;
    if (lastLine + 1 <= columns / 4) {
      drawFewDepths(g, y);
      drawReferenceLines(g, y);
      drawPlotMark();
      return;
    }
    for (let c = 0; c < columns; c++) {
      const from = Math.floor(c * (lastLine + 1) / columns);
      const to = Math.max(from + 1, Math.floor((c + 1) * (lastLine + 1) / columns));
      let low = Infinity;
      let high = 0;
      for (let i = from; i < to && i <= lastLine; i++) {
        const depth = run.depthAfter[i];
        if (depth > 0) {
          if (depth < low) low = depth;
          if (depth > high) high = depth;
        }
      }
      if (high > 0) g.fillRect(plotLeft + 1 + c, y(low) - 1, 1, Math.max(2, y(high) - y(low) + 2));
    }
    drawReferenceLines(g, y);
    drawPlotMark();
  }

  // The n-th harmonic number, summed for small n, else from its series.
  function harmonic(n) {
    if (n <= 1000) {
      let sum = 0;
      for (let k = n; k >= 1; k--) sum += 1 / k;
      return sum;
    }
    return Math.log(n) + 0.5772156649015329 + 1 / (2 * n) - 1 / (12 * n * n);
  }

  // The mean leaf depth n distinct values in random order give (as
  // bstset-shape's summary; docs/design.md derives it).
  function randomMeanDepth(n) {
    return (2 * (n + 1) * harmonic(n + 1) - 2 * harmonic(n - 1) - n - 2 - 2 / n) / n;
  }

  // Over the run, for the leaves after each line: the height of a balanced
  // tree of as many leaves (dashed) and the mean leaf depth of random order
  // (dotted), where they lie within the plot.
  function drawReferenceLines(g, y) {
    const lines = [
      { colour: colours.balanced, dash: [5, 4], depth: (n) => Math.ceil(Math.log2(n)) + 1 },
      { colour: colours.muted, dash: [1.5, 3], depth: randomMeanDepth },
    ];
    const steps = Math.min(lastLine + 1, plot.columns);
    for (const line of lines) {
      g.strokeStyle = line.colour;
      g.setLineDash(line.dash);
      g.beginPath();
      let joined = false;
      for (let s = 0; s < steps; s++) {
        const n = Math.round(s * lastLine / Math.max(1, steps - 1));
        const leaves = run.leavesAfter[n];
        const depth = leaves > 0 ? line.depth(leaves) : 0;
        const inside = depth >= 1 && depth <= plot.deepest;
        if (inside && joined) g.lineTo(plotX(n), y(depth));
        else if (inside) g.moveTo(plotX(n), y(depth));
        joined = inside;
      }
      g.stroke();
    }
    g.setLineDash([]);
  }

  // Few lines: one dot each, joined where one applied command follows another.
  function drawFewDepths(g, y) {
    g.strokeStyle = drawingTable.leafLight;
    g.beginPath();
    let joined = false;
    for (let i = 0; i <= lastLine; i++) {
      const depth = run.depthAfter[i];
      if (depth > 0) {
        if (joined) g.lineTo(plotX(i), y(depth));
        else g.moveTo(plotX(i), y(depth));
      }
      joined = depth > 0;
    }
    g.stroke();
    for (let i = 0; i <= lastLine; i++) {
      const depth = run.depthAfter[i];
      if (depth > 0) {
        g.beginPath();
        g.arc(plotX(i), y(depth), 3, 0, 2 * Math.PI);
        g.fill();
      }
    }
  }

  const plotX = (n) => plotLeft + 1 + n / Math.max(1, lastLine) * (plot.columns - 1);

  function drawPlotMark() {
    const ratio = window.devicePixelRatio || 1;
    const g = plot.mark.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, plot.mark.width, plot.mark.height);
    const x = plotX(state.position);
    plot.box.setAttribute('aria-valuenow', state.position);
    plot.box.setAttribute('aria-valuetext', `line ${grouped(state.position)}` +
      (run.depthAfter[state.position] > 0 ? `, depth ${run.depthAfter[state.position]}` : ''));
    g.strokeStyle = drawingTable.splitColour;
    g.lineWidth = 2;
    g.beginPath();
    g.moveTo(x, 0);
    g.lineTo(x, plot.box.clientHeight);
    g.stroke();
  }

  plot.box.addEventListener('click', (event) => {
    const box = plot.box.getBoundingClientRect();
    const share = (event.clientX - box.left - plotLeft - 1) / Math.max(1, plot.columns - 1);
    go(Math.round(Math.min(1, Math.max(0, share)) * lastLine));
  });

  // ---- figures ---------------------------------------------------------------

  const figuresBox = byId('figures');
  function drawFigures(n) {
    const counts = run.counts;
    const line = n > 0 ? run.line(n) : null;
    const depthWords = (depth) => (depth > 0 ? String(depth) : 'not held');
    const figures = [
      ['lines read', grouped(n)],
      ['applied', grouped(counts.applied)],
      ['rejected', grouped(counts.rejected)],
      ['distinct values', grouped(counts.leaves)],
      ['leaves', grouped(counts.leaves)],
      ['height', grouped(state.frame ? state.frame.height : 0)],
      ['depth before → after', line && line.fate === 'applied'
        ? `${depthWords(line.depthBefore)} → ${depthWords(line.depth)}` : '—'],
    ];
    figuresBox.replaceChildren(...figures.map(([name, value]) => {
      const entry = document.createElement('div');
      const term = document.createElement('dt');
      const data = document.createElement('dd');
      term.textContent = name;
      data.textContent = value;
      entry.append(term, data);
      return entry;
    }));
  }

  // ---- navigation ------------------------------------------------------------

  const state = { position: -1, drawn: -1, wanted: lastLine, frame: null, scheduled: false };
  // The last line of the longer run: both step together, and a shorter run
  // stays at its last line.
  const lastOfAll = () => Math.max(lastLine, hooks.otherLast ? hooks.otherLast() : 0);
  const drawing = byId('drawing');
  const controls = {
    slider: byId('slider'),
    box: byId('line-box'),
    play: byId('play'),
    speed: byId('speed'),
    speedShown: byId('speed-shown'),
  };
  function showTotal() {
    controls.slider.max = lastOfAll();
    controls.box.max = lastOfAll();
    byId('line-total').textContent = `of ${grouped(lastOfAll())}`;
  }
  showTotal();

  function draw() {
    state.scheduled = false;
    if (!primary && byId('state').hidden) return; // a second run not shown
    const n = Math.min(lastLine, state.wanted);
    followOpened(state.position, n);
    run.seek(n);
    state.position = n;
    const moved = n !== state.drawn;
    // A step of one line moves the nodes from where they stood.
    const previous = drawing.querySelector('svg');
    const motion = previous ? motionOf(n) : null;
    const before = motion ? globalThis.BstsetMotion.snapshot(previous) : null;
    if (previous) globalThis.BstsetMotion.stop(previous);
    state.drawn = n;
    showText(byId('sentence'), sentence(n));
    if (state.walk && state.walk.line !== n) state.walk = null;
    let box = { width: drawing.clientWidth, height: drawing.clientHeight };
    let picture = drawPicture(n, box);
    drawing.replaceChildren(picture.svg);
    drawFigures(n);
    // The sentence, the figures and the legend may have taken other room
    // than before: then the tree is laid out again for the box it has.
    if (drawing.clientWidth !== box.width || drawing.clientHeight !== box.height) {
      box = { width: drawing.clientWidth, height: drawing.clientHeight };
      picture = drawPicture(n, box);
      drawing.replaceChildren(picture.svg);
    }
    if (state.focusKey !== undefined) {
      const opened = drawing.querySelector(`[data-kind="inner"][data-value="${state.focusKey}"]`);
      state.focusKey = undefined;
      if (opened) {
        opened.setAttribute('tabindex', '-1');
        opened.focus({ preventScroll: true });
      }
    }
    if (view.anchor) {
      // A zoom keeps the point it was made at where it was.
      const { share, at, shareY, atY } = view.anchor;
      view.anchor = null;
      drawing.scrollLeft = share * drawing.scrollWidth - at;
      drawing.scrollTop = shareY * drawing.scrollHeight - atY;
    } else if (moved) {
      keepRouteInView(picture);
    }
    if (before) globalThis.BstsetMotion.play(before, picture.svg, motion);
    byId('zoom-shown').textContent =
      view.zoom === 1 ? 'fit' : `${Math.round(view.zoom * 100)}%`;
    drawing.setAttribute('aria-label', `the tree after line ${grouped(n)}: ` +
      (run.counts.leaves ? `${plural(run.counts.leaves, 'leaf', 'leaves')}, height ${state.frame.height}` : 'empty'));
    controls.slider.value = state.wanted;
    // The box shows the line drawn, unless the reader is typing another.
    if (document.activeElement !== controls.box || controls.box.value === controls.box.dataset.shown) {
      controls.box.value = state.wanted;
    }
    controls.box.dataset.shown = String(state.wanted);
    keepLineInView(n);
    drawList();
    drawPlotMark();
    rememberInAddress();
    if (hooks.drawn) hooks.drawn(n, state.wanted);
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

  // Zooms by `factor` (0 fits the drawing to the box again), keeping the
  // point `at` pixels from the box's left edge in place.
  function zoomBy(factor, at = drawing.clientWidth / 2, atY = drawing.clientHeight / 2) {
    const wanted = factor === 0 ? 1
      : Math.min(zoomSteps.most, Math.max(zoomSteps.least, view.zoom * factor));
    if (wanted === view.zoom) return;
    const share = (drawing.scrollLeft + at) / Math.max(1, drawing.scrollWidth);
    const shareY = (drawing.scrollTop + atY) / Math.max(1, drawing.scrollHeight);
    view.zoom = wanted;
    view.anchor = { share, at, shareY, atY };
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
    state.wanted = Math.min(lastOfAll(), Math.max(0, Math.round(n)));
    schedule();
  }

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
  const momentShown = () => ({ ...address.moment, line: state.position, presenter: presenter.on });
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
    if (!primary) return;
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

  // The motion of a step from the line drawn to line n: 450 ms, while
  // playing 300 to 600 ms as the speed leaves time; none for a jump, for a
  // reader who asks for reduced motion, or when playing faster.
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
  function motionOf(n) {
    if (state.drawn < 0 || Math.abs(n - state.drawn) !== 1 || reducedMotion.matches) return null;
    const interval = 1000 / speedNow();
    if (player.on && interval < 360) return null;
    const duration = player.on ? Math.min(600, Math.max(300, interval * 0.8)) : 450;
    return { duration, growFrom: grownFrom(n) };
  }
  // The node that new nodes grow out of: a split's old leaf; undoing a
  // removal, the sibling that rose.
  function grownFrom(n) {
    const forward = n > state.drawn;
    const c = run.line(forward ? n : state.drawn).change;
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
      go(state.wanted + steps);
      if (state.wanted >= lastOfAll()) setPlaying(false);
    }
    requestAnimationFrame(playFrame);
  }
  function setPlaying(on) {
    player.on = on;
    controls.play.textContent = on ? '⏸ Pause' : '▶ Play';
    controls.play.setAttribute('aria-label', on ? 'pause' : 'play');
    controls.play.setAttribute('aria-pressed', String(on));
    if (on) {
      if (state.wanted >= lastOfAll()) go(0);
      player.last = performance.now();
      player.owed = 0;
      requestAnimationFrame(playFrame);
    }
  }

  const buttons = {
    first: () => go(0),
    back: () => go(state.wanted - 1),
    forward: () => go(state.wanted + 1),
    last: () => go(lastOfAll()),
    play: () => setPlaying(!player.on),
    'zoom-in': () => zoomBy(zoomSteps.factor),
    'zoom-out': () => zoomBy(1 / zoomSteps.factor),
    'zoom-fit': () => zoomBy(0),
    'save-svg': saveSvg,
    presenter: () => setPresenter(!presenter.on),
    'show-lines': () => setLinesShown(!linesShown()),
    walk: walkOn,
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
    settings.levels = levelsWithin(levels);
    levelsBox.value = settings.levels;
    schedule();
  });
  controls.slider.addEventListener('input', () => go(Number(controls.slider.value)));
  // A line entered goes there, a number out of range to the nearest end;
  // the box then shows where.
  function lineEntered() {
    go(Number(controls.box.value));
    controls.box.value = state.wanted;
    controls.box.dataset.shown = String(state.wanted);
  }
  controls.box.addEventListener('change', lineEntered);
  controls.box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') lineEntered();
  });

  const keys = {
    ArrowRight: () => go(state.wanted + 1),
    ArrowLeft: () => go(state.wanted - 1),
    // A presenter's remote sends PageDown and PageUp.
    PageDown: () => go(state.wanted + 1),
    PageUp: () => go(state.wanted - 1),
    p: () => setPresenter(!presenter.on),
    Escape: () => setPresenter(false),
    l: () => setLinesShown(!linesShown()),
    w: walkOn,
    ']': () => jumpToKind(jumpKind.value, 1),
    '[': () => jumpToKind(jumpKind.value, -1),
    Home: () => go(0),
    End: () => go(lastOfAll()),
    ' ': () => setPlaying(!player.on),
    '+': () => zoomBy(zoomSteps.factor),
    '=': () => zoomBy(zoomSteps.factor),
    '-': () => zoomBy(1 / zoomSteps.factor),
    0: () => zoomBy(0),
  };
  // The wheel with Ctrl (or a pinch) zooms at the pointer; alone it scrolls.
  drawing.addEventListener('wheel', (event) => {
    if (!event.ctrlKey && !event.metaKey) return;
    event.preventDefault();
    const box = drawing.getBoundingClientRect();
    zoomBy(event.deltaY < 0 ? zoomSteps.factor : 1 / zoomSteps.factor, event.clientX - box.left,
      event.clientY - box.top);
  }, { passive: false });
  if (primary) document.addEventListener('keydown', (event) => {
    const target = event.target;
    if ((target.tagName === 'INPUT' && target !== controls.slider) || target.tagName === 'SELECT' ||
      target.tagName === 'TEXTAREA') return;
    const action = keys[event.key];
    if (!action || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    action();
  });

  // ---- the route, walked ------------------------------------------------------

  // Walking the current command's route: the tree before the command is
  // drawn, and each press of Walk goes one node down the route, saying the
  // comparison made there (`22 ≥ 20 → right`), until the leaf, where it
  // says what the command did; one press more shows the tree after it. The
  // route is the path the replayed tree holds to the leaf the command's
  // event says it reached; the side taken at each node is where that path
  // goes on, and the comparison is written for that side.
  const walkText = byId('walk-text');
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
  // side}] from the root, none for a line that is not carried out (the walk
  // then says what the line did).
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

  // What the walk says at its step.
  function walkWords(walk) {
    const step = walk.path[walk.at];
    const did = sentence(walk.line).replace(/^Line \d+: /, '');
    if (!step) return did;
    const where = `depth ${walk.at + 1}, ${step.kind} ${step.value}`;
    if (step.kind === 'inner') {
      const compared = step.side === 'right' ? '≥' : '<';
      return `${where}: ${walk.operand} ${compared} ${step.value} → ${step.side}`;
    }
    return `${where}: ${did}`;
  }

  // Draws the walk's step on the tree before its line: the nodes walked and
  // the one it stands on.
  function drawWalk(walk, svg) {
    walkText.hidden = !walk;
    if (!walk) return;
    walkText.textContent = walkWords(walk);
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

  // ---- jumps to the lines that matter ----------------------------------------

  // The next or the previous line of a kind, chosen in the box or by its
  // key: S splits, C count changes, R removals, K key rewrites, X rejected
  // lines, U where the stream got stuck; with Shift, back.
  const jumpKind = byId('jump-kind');
  const kindKeys = { s: 'split', c: 'count', r: 'removal', k: 'rewrite', x: 'rejected', u: 'stuck' };
  function jumpToKind(kind, step) {
    jumpKind.value = kind;
    const n = run.nearestOfKind(kind, state.wanted, step);
    if (n > 0) go(n);
  }
  for (const [key, kind] of Object.entries(kindKeys)) {
    keys[key] = () => jumpToKind(kind, 1);
    keys[key.toUpperCase()] = () => jumpToKind(kind, -1);
  }

  // ---- the presenter view and the folded lines --------------------------------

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

  // A zoomed drawing is dragged with the mouse to pan it.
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

  // ---- touch: a tap on a row goes there (a click), a swipe across the
  // state steps, and two fingers on the drawing zoom it ---------------------

  const touch = { x: 0, y: 0, spread: 0, zoomed: false };
  const spreadOf = (touches) =>
    Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
  const stateBox = primary ? document.querySelector('.state') : byId('state');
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
    go(state.wanted + (dx < 0 ? 1 : -1));
  });

  // ---- saving the drawing ------------------------------------------------------

  // The drawing as a file shows it whole, titles and legend, and nothing
  // that only the page can do.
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

  function saveSvg() {
    const shown = drawing.querySelector('svg');
    if (!shown) return;
    const svg = wholeDrawing(shown);
    const source = '<?xml version="1.0" encoding="UTF-8"?>\n' +
      new XMLSerializer().serializeToString(svg) + '\n';
    const stem = (fileName().split('/').pop() || 'run').replace(/[^\w.-]+/g, '_');
    globalThis.BstsetDownload.offer(`${stem}-line-${state.position}.svg`, [source], 'image/svg+xml');
  }

  // ---- start -------------------------------------------------------------------

  let resizeTimer = 0;
  function afterResize() {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => { drawPlot(); drawList(); state.drawn = -1; schedule(); }, 100);
  }
  window.addEventListener('resize', afterResize);
  // A new run of the same page, from its page data or decoded already; the
  // line shown goes to line `n` (the last line when it has fewer).
  function load(data, n) {
    run = typeof data === 'string' ? globalThis.BstsetRun.fromText(data) : data;
    lastLine = run.lineCount;
    opened.clear();
    list.rows = lastLine + 1;
    list.total = list.rows * list.rowHeight;
    list.spacer.style.height = `${Math.min(list.total, list.tallest)}px`;
    plot.deepest = 1;
    for (let i = 0; i <= lastLine; i++) {
      if (run.depthAfter[i] > plot.deepest) plot.deepest = run.depthAfter[i];
    }
    showTotal();
    state.position = -1;
    state.drawn = -1;
    drawPlot();
    go(n);
  }

  // The figures two runs are compared by, of the tree shown: its height,
  // leaves and mean leaf depth (walked, so only up to a size).
  const walkedLeaves = 200000;
  function treeFigures() {
    const figures = { height: state.frame ? state.frame.height : 0, leaves: run.counts.leaves, meanDepth: null };
    if (!run.root || figures.leaves > walkedLeaves) return figures;
    let depths = 0;
    const stack = [[run.root, 1]];
    while (stack.length) {
      const [node, depth] = stack.pop();
      if (isInner(node)) stack.push([node.left, depth + 1], [node.right, depth + 1]);
      else depths += depth;
    }
    figures.meanDepth = depths / figures.leaves;
    return figures;
  }

  // Tests and scripts may step the page without keys, and time it.
  const shown = {
    treeFigures,
    go,
    load,
    hooks,
    setAddressMore,
    get run() { return run; },
    get lastLine() { return lastLine; },
    firstDrawn: 0, // ms from the start of loading to the first drawing's end
    get position() { return state.position; },
    get drawnAll() { return !state.scheduled && state.position === Math.min(lastLine, state.wanted); },
    get wanted() { return state.wanted; },
    showTotal,
  };

  // A linked text's line is kept for it: this page's run may be shorter.
  const start = address.moment.line;
  state.wanted = start === null ? lastLine : address.waiting ? start : Math.min(lastLine, start);
  if (primary && address.moment.presenter) setPresenter(true);
  drawPlot();
  draw();
  shown.firstDrawn = performance.now();
  return shown;
}

(function () {
  const first = makeView('');
  globalThis.bstsetPage = first;
  const second = makeView('2');
  first.second = second;
  second.shownBeside = !document.getElementById('state-2').hidden;
  // The two runs step together: the second goes where the first is asked to.
  first.hooks.otherLast = () => (second.shownBeside ? second.lastLine : 0);
  first.hooks.drawn = (n, wanted) => {
    if (!second.shownBeside) return;
    second.go(wanted);
    showDifference();
  };
  second.hooks.drawn = showDifference;
  first.showTotal();

  // Both runs' figures, the second's against the first's.
  function showDifference() {
    const a = first.treeFigures();
    const b = second.treeFigures();
    const signed = (d, digits) => (d > 0 ? '+' : d < 0 ? '−' : '±') + Math.abs(d).toFixed(digits);
    const row = (name, x, y, digits) => {
      const entry = document.createElement('div');
      const term = document.createElement('dt');
      const data = document.createElement('dd');
      term.textContent = name;
      data.textContent = x === null || y === null ? '—'
        : `${x.toFixed(digits)} → ${y.toFixed(digits)} (${signed(y - x, digits)})`;
      entry.append(term, data);
      return entry;
    };
    document.getElementById('difference').replaceChildren(
      row('height', a.height, b.height, 0), row('leaves', a.leaves, b.leaves, 0),
      row('mean leaf depth', a.meanDepth, b.meanDepth, 2));
  }
  // Shows a second run beside the first, or (text null) closes it.
  first.showSecond = (text, title) => {
    const box = document.getElementById('state-2');
    box.hidden = text === null;
    second.shownBeside = text !== null;
    if (text !== null) {
      box.dataset.file = title;
      document.getElementById('title-2').textContent = title;
      second.load(text, first.wanted);
    }
    first.showTotal();
    first.go(first.wanted);
  };
  document.getElementById('close-2').addEventListener('click', () => first.showSecond(null));
  if (second.shownBeside) showDifference(); // a page of two runs, drawn already
})();
