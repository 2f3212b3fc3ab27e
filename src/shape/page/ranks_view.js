// The depth-by-rank view: each distinct value's depth at the line shown,
// against its rank among the values held then, beside the depth a random
// order of as many values gives each rank, so that the tree's lean shows.
// The random order's depths come from the replay module (worker.js asks
// src/shape/theory.hpp, which --format ranks writes them with): none of
// that theory is written again here.
//
// The pure part, which node loads as a module:
//   BstsetRanks.pointsOf(run)          {values, depths} (Int32Arrays) of
//       the tree at the run's position, by rank from the smallest value
//   BstsetRanks.figuresOf(depths, expected)  {count, mean, expectedMean,
//       halves: [smaller, larger] each {mean, expectedMean}, deepest,
//       deepestRank}; expected may be null (its figures are then null)
//   BstsetRanks.scalesOf(count, deepest, box, font)  the plot's room
//       {left, top, right, bottom}, x(rank), y(depth), the ticks of both
//       axes and a point's radius, for a box {width, height} in CSS px and
//       a font size
//   BstsetRanks.columnsOf(depths, expected, columns)  the ranks cut into
//       at most `columns` runs of neighbours, each {from, to, least, most,
//       expectedMean}: how a view of more values than it draws one by one
//       draws them
//   BstsetRanks.wordsOf(figures, line)  the sentence over the plot
//   BstsetRanks.drawnSingly            the most values drawn one by one;
//   BstsetRanks.walkedAtOnce           the most walked at every line drawn
//       (a larger tree is walked once its line stays for a quarter second)
// In the page:
//   const view = BstsetRanks.make(box, {run(), presenter()})  the view in
//       `box`; view.show(on), view.follow(n) (the line drawn), view.shown,
//       view.expectedReady (the random order's depths of the line drawn
//       are in), view.savedSvg() (the drawing as a file, or null)
'use strict';

(function (global) {
  const Words = global.BstsetWords || module.require('./words.js');
  const { grouped } = Words;

  // Past this many values the view draws columns of neighbouring ranks:
  // more points than pixels would be one smear, and slow to redraw.
  const drawnSingly = 2000;
  // Walking a tree of more values than this takes a tenth of a second or
  // more: the view then waits until the line has stayed for a moment, so
  // that stepping and playing go on at their pace.
  const walkedAtOnce = 200000;
  const restMs = 250;

  // The leaves from left to right, each with its depth: a walk with a
  // stack of its own, as deep as the tree may be.
  function pointsOf(run) {
    const count = run.root ? run.counts.leaves : 0;
    const values = new Int32Array(count);
    const depths = new Int32Array(count);
    const nodes = run.root ? [run.root] : [];
    const levels = [1];
    let rank = 0;
    while (nodes.length) {
      const node = nodes.pop();
      const depth = levels.pop();
      if (node.kind === 'inner') {
        nodes.push(node.right, node.left);
        levels.push(depth + 1, depth + 1);
      } else {
        values[rank] = node.value;
        depths[rank++] = depth;
      }
    }
    return { values, depths };
  }

  function meanOf(numbers, from, to) {
    let sum = 0;
    for (let i = from; i < to; i++) sum += numbers[i];
    return to > from ? sum / (to - from) : null;
  }

  // The halves split at the middle rank; an odd middle value goes with the
  // larger half, whose leaves the root's key leans towards.
  function figuresOf(depths, expected) {
    const count = depths.length;
    const middle = Math.floor(count / 2);
    const expectedOf = (from, to) => (expected ? meanOf(expected, from, to) : null);
    let deepestRank = 0;
    for (let i = 1; i < count; i++) if (depths[i] > depths[deepestRank]) deepestRank = i;
    return {
      count,
      mean: meanOf(depths, 0, count),
      expectedMean: expectedOf(0, count),
      halves: [
        { mean: meanOf(depths, 0, middle), expectedMean: expectedOf(0, middle) },
        { mean: meanOf(depths, middle, count), expectedMean: expectedOf(middle, count) },
      ],
      deepest: count ? depths[deepestRank] : 0,
      deepestRank: count ? deepestRank + 1 : 0,
    };
  }

  // Round ticks from `low` to `high`, at most about `most` of them: `low`
  // and the multiples of 1, 2 or 5 times a power of ten, none crowding it.
  function ticksOf(low, high, most) {
    const span = Math.max(1, high - low);
    const room = Math.max(1, most);
    let step = 1;
    for (let power = 1; span / step > room; power *= 10) {
      step = [1, 2, 5, 10].map((m) => m * power).find((s) => span / s <= room) || 10 * power;
    }
    const ticks = [low];
    for (let t = Math.ceil(low / step) * step; t <= high; t += step) {
      if (t - low >= 0.75 * step) ticks.push(t);
    }
    return ticks;
  }

  // A digit's width, in ems of the font (drawing.txt's glyphWidth).
  const digitWidth = 0.64;

  function scalesOf(count, deepest, box, font) {
    const n = Math.max(1, count);
    const levels = Math.max(1, deepest);
    const digits = (k) => grouped(k).length * digitWidth * font;
    const room = {
      left: Math.ceil(1.6 * font + digits(levels) + 8),
      top: Math.ceil(0.8 * font),
      right: Math.ceil(Math.max(font, digits(n) / 2 + 4)),
      bottom: Math.ceil(2.8 * font),
    };
    const width = Math.max(1, box.width - room.left - room.right);
    const height = Math.max(1, box.height - room.top - room.bottom);
    // Ranks and depths stand in the middles of their columns and rows.
    const x = (rank) => room.left + (rank - 0.5) / n * width;
    const y = (depth) => room.top + (depth - 0.5) / levels * height;
    const radius = Math.min(6, Math.max(2, 0.15 * font, 0.4 * Math.min(width / n, height / levels)));
    return {
      ...room, width, height, x, y, radius,
      rankTicks: ticksOf(1, n, width / (digits(n) + 2 * font)),
      depthTicks: ticksOf(1, levels, height / (2 * font)),
    };
  }

  function columnsOf(depths, expected, columns) {
    const count = depths.length;
    const cut = Math.max(1, Math.min(count, Math.floor(columns)));
    const runs = [];
    for (let c = 0; c < cut; c++) {
      const from = Math.floor(c * count / cut);
      const to = Math.floor((c + 1) * count / cut);
      let least = Infinity;
      let most = -Infinity;
      for (let i = from; i < to; i++) {
        least = Math.min(least, depths[i]);
        most = Math.max(most, depths[i]);
      }
      runs.push({ from: from + 1, to, least, most, expectedMean: expected ? meanOf(expected, from, to) : null });
    }
    return runs;
  }

  const depthText = (depth) => depth.toFixed(2);
  const against = (mean, expectedMean) =>
    `${depthText(mean)}${expectedMean === null ? '' : ` (a random order's ${depthText(expectedMean)})`}`;

  function wordsOf(figures, line) {
    const at = `Line ${grouped(line)}: `;
    if (figures.count === 0) return `${at}the tree is empty.`;
    const values = figures.count === 1 ? 'one value' : `${grouped(figures.count)} values`;
    let words = `${at}${values} by rank, mean depth ${against(figures.mean, figures.expectedMean)}`;
    if (figures.count >= 2) {
      const [smaller, larger] = figures.halves;
      words += `; the smaller half ${against(smaller.mean, smaller.expectedMean)}, ` +
        `the larger ${against(larger.mean, larger.expectedMean)}`;
    }
    return `${words}; deepest ${grouped(figures.deepest)}, at rank ${grouped(figures.deepestRank)}.`;
  }

  // ---- in the page -------------------------------------------------------------

  // The worker that answers the random order's depths: worker.js with the
  // page's module, apart from the editor's workers, so that the view never
  // waits behind a replay. Null where the page carries no module.
  function makeAsker(heard) {
    const held = document.getElementById('replay-wasm');
    const gzipped = held ? global.BstsetBase64.bytes(held.textContent) : new Uint8Array(0);
    if (gzipped.length === 0) return null;
    const source = document.getElementById('worker-js').textContent;
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    worker.onmessage = ({ data }) => heard(data);
    worker.postMessage({ wasm: gzipped }, [gzipped.buffer]);
    return worker;
  }

  // The random order's depths of the last few sizes asked, and one
  // question at a time: while one is out, only the newest size waits.
  function makeExpected(answered) {
    const known = new Map();
    const state = { asking: -1, waiting: -1, failed: '', worker: null, started: false };
    function heard(data) {
      if (data.failed) {
        state.failed = data.failed;
      } else if (data.ranks) {
        known.set(data.leaves, data.ranks);
        if (known.size > 8) known.delete(known.keys().next().value);
      } else {
        return; // the module is ready
      }
      state.asking = -1;
      if (state.waiting >= 0 && !state.failed) ask(state.waiting);
      answered();
    }
    function ask(leaves) {
      state.waiting = -1;
      if (state.asking >= 0) {
        state.waiting = leaves;
        return;
      }
      state.asking = leaves;
      state.worker.postMessage({ ranks: true, leaves });
    }
    return {
      // The depths for `leaves` values, or null while they are worked out.
      of(leaves) {
        if (!state.started) {
          state.started = true;
          state.worker = makeAsker(heard);
        }
        if (known.has(leaves)) return known.get(leaves);
        if (state.worker && !state.failed && state.asking !== leaves) ask(leaves);
        return null;
      },
      // Why there are none: no module, or the module failed.
      get missing() {
        if (state.started && !state.worker) {
          return 'a random order\'s depths need the replay module, which this bstset-shape was built without';
        }
        return state.failed ? `a random order's depths could not be worked out: ${state.failed}` : '';
      },
    };
  }

  const SVG = 'http://www.w3.org/2000/svg';
  const el = (name, attributes, parent) => {
    const node = document.createElementNS(SVG, name);
    for (const key in attributes) node.setAttribute(key, attributes[key]);
    if (parent) parent.appendChild(node);
    return node;
  };
  const round = (v) => Math.round(v * 10) / 10;

  function drawAxes(svg, scales, count, deepest) {
    const colours = global.BstsetPicture.colours;
    const axis = el('g', { fill: colours.muted }, svg);
    let grid = '';
    const right = scales.left + scales.width;
    for (const depth of scales.depthTicks) {
      const y = round(scales.y(depth));
      grid += `M${scales.left - 4} ${y}H${right}`;
      el('text', { x: scales.left - 8, y: y + 4, 'text-anchor': 'end' }, axis).textContent = grouped(depth);
    }
    const bottom = scales.top + scales.height;
    for (const rank of scales.rankTicks) {
      const x = round(scales.x(rank));
      grid += `M${x} ${bottom}v5`;
      el('text', { x, y: bottom + scales.bottom * 0.42, 'text-anchor': 'middle' }, axis).textContent = grouped(rank);
    }
    el('path', { d: grid, stroke: colours.grid, fill: 'none' }, svg);
    const named = (x, y, words, attributes = {}) => {
      el('text', { x, y, 'text-anchor': 'middle', ...attributes }, axis).textContent = words;
    };
    named(scales.left + scales.width / 2, bottom + scales.bottom * 0.9, `rank of ${grouped(count)}, from the smallest value`);
    const middle = scales.top + scales.height / 2;
    named(scales.left * 0.3, middle, `depth (deepest ${grouped(deepest)})`,
      { transform: `rotate(-90 ${scales.left * 0.3} ${middle})` });
  }

  // The random order's depth by rank as one line; where the values are
  // drawn in columns, each column's mean.
  function drawExpected(svg, scales, expected, columns) {
    let d = '';
    const step = (x, y) => { d += `${d ? 'L' : 'M'}${round(x)} ${round(y)}`; };
    if (columns) {
      for (const c of columns) step(scales.x((c.from + c.to) / 2), scales.y(c.expectedMean));
    } else {
      expected.forEach((depth, i) => step(scales.x(i + 1), scales.y(depth)));
    }
    el('path', {
      d, fill: 'none', stroke: global.BstsetPicture.colours.ink, 'stroke-width': 2.5, 'stroke-dasharray': '1 4',
      'stroke-linecap': 'round', 'data-role': 'ranks-expected',
    }, svg);
  }

  function drawBalanced(svg, scales, count) {
    const y = round(scales.y(Math.ceil(Math.log2(count)) + 1));
    el('path', {
      d: `M${scales.left} ${y}H${scales.left + scales.width}`, stroke: global.BstsetPicture.colours.balanced,
      'stroke-dasharray': '6 4', 'stroke-width': 1.5, 'data-role': 'ranks-balanced',
    }, svg);
  }

  // One point a value, which names its figures.
  function drawPoints(svg, scales, points, expected, current) {
    const group = el('g', { fill: global.BstsetPicture.colours.leaf }, svg);
    const { values, depths } = points;
    for (let i = 0; i < depths.length; i++) {
      const cx = round(scales.x(i + 1));
      const cy = round(scales.y(depths[i]));
      if (values[i] === current) {
        el('circle', { cx, cy, r: scales.radius + 4, fill: global.BstsetPicture.colours.route, 'data-role': 'ranks-current' },
          group);
      }
      const point = el('circle', {
        cx, cy, r: scales.radius, 'data-rank': i + 1, 'data-value': values[i], 'data-depth': depths[i],
      }, group);
      if (expected) point.dataset.expected = String(expected[i]);
    }
  }

  // A bar a column of neighbouring ranks, from its highest leaf to its
  // deepest.
  function drawColumns(svg, scales, columns) {
    const group = el('g', { stroke: global.BstsetPicture.colours.leaf, 'stroke-width': 2, 'stroke-linecap': 'round' },
      svg);
    for (const c of columns) {
      const x = round(scales.x((c.from + c.to) / 2));
      el('line', {
        x1: x, x2: x, y1: round(scales.y(c.least)), y2: round(scales.y(c.most)),
        'data-ranks': `${c.from}-${c.to}`, 'data-least': c.least, 'data-most': c.most,
      }, group);
    }
  }

  function make(box, options) {
    const state = { shown: false, line: -1, run: null, points: null, resting: 0 };
    const words = document.createElement('p');
    words.className = 'ranks-words';
    words.setAttribute('aria-live', 'polite');
    const key = document.createElement('p');
    key.className = 'ranks-key';
    const figure = document.createElement('div');
    figure.className = 'ranks-plot';
    box.replaceChildren(words, figure, key);
    const expected = makeExpected(() => {
      if (state.shown) draw();
    });

    function currentValue(run, n) {
      const line = n > 0 ? run.line(n) : null;
      return line && line.fate === 'applied' && line.count > 0 ? line.operand : null;
    }

    function draw() {
      const run = options.run();
      const n = state.line;
      run.seek(n);
      if (!state.points || state.run !== run) state.points = pointsOf(run);
      state.run = run;
      const points = state.points;
      const count = points.depths.length;
      const depths = count ? expected.of(count) : null;
      const figures = figuresOf(points.depths, depths);
      words.textContent = wordsOf(figures, n);
      const missing = count && !depths ? expected.missing || 'a random order\'s depths are being worked out' : '';
      key.replaceChildren();
      if (!count) {
        figure.replaceChildren();
        return;
      }
      keyOf(key, count, missing);
      const font = parseFloat(getComputedStyle(figure).fontSize) || 13;
      const size = { width: figure.clientWidth, height: figure.clientHeight };
      let deepest = figures.deepest;
      if (depths) for (const depth of depths) deepest = Math.max(deepest, Math.ceil(depth));
      const scales = scalesOf(count, deepest, size, font);
      const svg = el('svg', {
        width: size.width, height: size.height, viewBox: `0 0 ${size.width} ${size.height}`, 'font-size': font,
        role: 'img', 'data-line': n, 'data-values': count,
        'aria-label': `the depth of each of ${grouped(count)} values against its rank, at line ${grouped(n)}`,
      });
      drawAxes(svg, scales, count, deepest);
      drawBalanced(svg, scales, count);
      const columns = count > drawnSingly ? columnsOf(points.depths, depths, scales.width / 3) : null;
      if (columns) drawColumns(svg, scales, columns);
      else drawPoints(svg, scales, points, depths, currentValue(run, n));
      if (depths) drawExpected(svg, scales, depths, columns);
      figure.replaceChildren(svg);
    }

    // What the marks mean; while the random order's depths are missing,
    // why.
    function keyOf(into, count, missing) {
      const colours = global.BstsetPicture.colours;
      const mark = (colour, text, style) => {
        const span = document.createElement('span');
        const sample = document.createElement('span');
        sample.className = `ranks-sample ${style}`;
        sample.style.borderColor = colour;
        sample.style.background = style === 'dot' ? colour : '';
        span.append(sample, ` ${text}`);
        return span;
      };
      into.append(
        mark(colours.leaf, count > drawnSingly ? 'the depths of neighbouring ranks, highest to deepest' : 'a value\'s depth', 'dot'),
        mark(colours.ink, missing || 'a random order\'s expected depth', 'dotted'),
        mark(colours.balanced, `balanced height ${Math.ceil(Math.log2(count)) + 1}`, 'dashed'));
    }

    new ResizeObserver(() => {
      if (state.shown) draw();
    }).observe(figure);

    return {
      show(on) {
        state.shown = on;
        box.hidden = !on;
        if (on && state.line >= 0) draw();
      },
      follow(n) {
        // An edit replaces the run, maybe at the same line.
        if (n === state.line && options.run() === state.run && state.shown) return;
        state.line = n;
        state.run = options.run();
        state.points = null;
        clearTimeout(state.resting);
        if (!state.shown) return;
        const leaves = options.run().seek(n).counts.leaves;
        if (leaves <= walkedAtOnce) {
          draw();
          return;
        }
        words.textContent = `Line ${grouped(n)}: ${grouped(leaves)} values, drawn by rank once the line stays.`;
        state.resting = setTimeout(draw, restMs);
      },
      get shown() { return state.shown; },
      // The drawing as a file: on white, in the page's font, its sentence as
      // its title.
      savedSvg() {
        const svg = figure.querySelector('svg');
        if (!svg) return null;
        const copy = svg.cloneNode(true);
        copy.setAttribute('xmlns', SVG);
        copy.setAttribute('font-family', 'DejaVu Sans, Helvetica, Arial, sans-serif');
        const ground = el('rect', { width: '100%', height: '100%', fill: global.BstsetPicture.colours.paper });
        el('title', {}, ground).textContent = words.textContent;
        copy.prepend(ground);
        return copy;
      },
      get expectedReady() {
        return state.points !== null && (state.points.depths.length === 0 || expected.of(state.points.depths.length) !== null);
      },
    };
  }

  const offered = { pointsOf, figuresOf, scalesOf, columnsOf, wordsOf, drawnSingly, walkedAtOnce, make };
  global.BstsetRanks = offered;
  if (typeof module !== 'undefined' && module.exports) module.exports = offered;
})(globalThis);
