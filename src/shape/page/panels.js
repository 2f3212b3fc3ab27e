// The panels beside a run's drawing: the list of lines (only the rows in
// view are made), the depth plot over the whole run, the figures and the
// texts with control characters named.
//
//   BstsetPanels.showText(element, text)  `text` (BstsetWords.visible's)
//       with the names of control characters as styled text
//   BstsetPanels.showRows(element, rows)  [name, value] pairs as a <dl>'s
//       entries
//   const list = BstsetPanels.makeList({scroll, spacer, window}, {go,
//       row(row, n)})  list.reset(run), list.draw(position),
//       list.keepInView(n)
//   const plot = BstsetPanels.makePlot({box, base, mark}, {go})
//       plot.reset(run), plot.draw() (the whole plot), plot.mark(position)
//   BstsetPanels.randomMeanDepth(n)   the mean leaf depth n distinct values
//       in random order give
'use strict';

(function (global) {
  const { grouped, visible, namedParts, fateText } = global.BstsetWords;

  function showText(element, text) {
    const parts = namedParts(text);
    element.replaceChildren(...parts.map((part, i) => {
      if (i % 2 === 0) return part;
      const name = document.createElement('span');
      name.className = 'control';
      name.textContent = part;
      return name;
    }));
  }

  function showRows(element, rows) {
    element.replaceChildren(...rows.map(([name, value]) => {
      const entry = document.createElement('div');
      const term = document.createElement('dt');
      const data = document.createElement('dd');
      term.textContent = name;
      data.textContent = value;
      entry.append(term, data);
      return entry;
    }));
  }

  // `row(row, n)` adds to each row what others know of its line.
  function makeList(parts, { go, row: addToRow }) {
    const list = {
      scroll: parts.scroll,
      spacer: parts.spacer,
      window: parts.window,
      // The row's height is the style's.
      rowHeight: parseFloat(getComputedStyle(document.body).getPropertyValue('--row')) || 26,
      rows: 1, // row 0 is the start, before any line
      pool: [],
      // Browsers cap an element's height; past this the scroll position is
      // scaled to the rows.
      tallest: 8e6,
      run: null,
      position: 0,
    };

    function reset(run) {
      list.run = run;
      list.rows = run.lineCount + 1;
      list.total = list.rows * list.rowHeight;
      list.spacer.style.height = `${Math.min(list.total, list.tallest)}px`;
    }

    function ratio() {
      const view = list.scroll.clientHeight;
      if (list.total <= list.tallest) return 1;
      return (list.tallest - view) / Math.max(1, list.total - view);
    }

    function rowFor(i) {
      const row = list.pool[i] || document.createElement('div');
      if (!list.pool[i]) {
        row.innerHTML = '<span class="number"></span><span class="text"></span><span class="fate"></span>';
        list.pool[i] = row;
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
        const line = list.run.line(n);
        row.className = `line fate-${line.fate}`;
        showText(content, visible(line.text) + (line.cut ? '…' : ''));
        fate.textContent = fateText(list.run, line);
      }
      if (n === list.position) row.classList.add('current');
      row.title = n === 0 ? '' : `line ${n}: ${fate.textContent}`;
      if (addToRow()) addToRow()(row, n);
    }

    function draw(position = list.position) {
      list.position = position;
      const view = list.scroll.clientHeight;
      const share = ratio();
      const top = list.scroll.scrollTop / share;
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

    function keepInView(n) {
      const view = list.scroll.clientHeight;
      const share = ratio();
      const top = list.scroll.scrollTop / share;
      const at = n * list.rowHeight;
      let wanted = top;
      if (at < top) wanted = at;
      else if (at + list.rowHeight > top + view) wanted = at + list.rowHeight - view;
      if (wanted !== top) list.scroll.scrollTop = wanted * share;
    }

    list.scroll.addEventListener('scroll', () => draw());
    list.window.addEventListener('click', (event) => {
      const row = event.target.closest('.line');
      if (row) go(Number(row.dataset.line));
    });
    return { reset, draw, keepInView };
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

  // As bstset-shape's summary gives it; docs/design.md derives it.
  function randomMeanDepth(n) {
    return (2 * (n + 1) * harmonic(n + 1) - 2 * harmonic(n - 1) - n - 2 - 2 / n) / n;
  }

  function makePlot(parts, { go }) {
    const colours = global.BstsetPicture.colours;
    const plot = Object.assign({ deepest: 1, left: 40, columns: 1, run: null, lastLine: 0, position: 0 }, parts);
    const x = (n) => plot.left + 1 + n / Math.max(1, plot.lastLine) * (plot.columns - 1);

    function reset(run) {
      plot.run = run;
      plot.lastLine = run.lineCount;
      plot.deepest = 1;
      for (let i = 0; i <= plot.lastLine; i++) {
        if (run.depthAfter[i] > plot.deepest) plot.deepest = run.depthAfter[i];
      }
      plot.box.setAttribute('aria-valuemax', plot.lastLine);
    }

    function draw() {
      const { run, lastLine } = plot;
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
      plot.left = Math.ceil(g.measureText(grouped(plot.deepest)).width) + 10;
      g.textAlign = 'right';
      g.fillText('1', plot.left - 6, 10);
      // (One depth over the whole run is labelled once.)
      if (plot.deepest > 1) g.fillText(grouped(plot.deepest), plot.left - 6, height - 2);
      g.strokeStyle = colours.grid;
      g.strokeRect(plot.left + 0.5, 0.5, width - plot.left - 1, height - 1);
      const columns = Math.max(1, width - plot.left - 2);
      const y = (depth) => 2 + (depth - 1) / Math.max(1, plot.deepest - 1) * (height - 6);
      g.fillStyle = colours.leaf;
      plot.columns = columns;
      if (lastLine + 1 <= columns / 4) {
        drawFewDepths(g, y);
      } else {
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
          if (high > 0) g.fillRect(plot.left + 1 + c, y(low) - 1, 1, Math.max(2, y(high) - y(low) + 2));
        }
      }
      drawReferenceLines(g, y);
      mark();
    }

    // Over the run, for the leaves after each line: the height of a
    // balanced tree of as many leaves (dashed) and the mean leaf depth of
    // random order (dotted), where they lie within the plot.
    function drawReferenceLines(g, y) {
      const lines = [
        { colour: colours.balanced, dash: [5, 4], depth: (n) => Math.ceil(Math.log2(n)) + 1 },
        { colour: colours.muted, dash: [1.5, 3], depth: randomMeanDepth },
      ];
      const steps = Math.min(plot.lastLine + 1, plot.columns);
      for (const line of lines) {
        g.strokeStyle = line.colour;
        g.setLineDash(line.dash);
        g.beginPath();
        let joined = false;
        for (let s = 0; s < steps; s++) {
          const n = Math.round(s * plot.lastLine / Math.max(1, steps - 1));
          const leaves = plot.run.leavesAfter[n];
          const depth = leaves > 0 ? line.depth(leaves) : 0;
          const inside = depth >= 1 && depth <= plot.deepest;
          if (inside && joined) g.lineTo(x(n), y(depth));
          else if (inside) g.moveTo(x(n), y(depth));
          joined = inside;
        }
        g.stroke();
      }
      g.setLineDash([]);
    }

    // Few lines: one dot each, joined where one applied command follows
    // another.
    function drawFewDepths(g, y) {
      const { run, lastLine } = plot;
      g.strokeStyle = drawingTable.leafLight;
      g.beginPath();
      let joined = false;
      for (let i = 0; i <= lastLine; i++) {
        const depth = run.depthAfter[i];
        if (depth > 0) {
          if (joined) g.lineTo(x(i), y(depth));
          else g.moveTo(x(i), y(depth));
        }
        joined = depth > 0;
      }
      g.stroke();
      for (let i = 0; i <= lastLine; i++) {
        const depth = run.depthAfter[i];
        if (depth > 0) {
          g.beginPath();
          g.arc(x(i), y(depth), 3, 0, 2 * Math.PI);
          g.fill();
        }
      }
    }

    function mark(position = plot.position) {
      plot.position = position;
      const ratio = window.devicePixelRatio || 1;
      const g = plot.mark.getContext('2d');
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.clearRect(0, 0, plot.mark.width, plot.mark.height);
      const at = x(position);
      const depth = plot.run.depthAfter[position];
      plot.box.setAttribute('aria-valuenow', position);
      plot.box.setAttribute('aria-valuetext', `line ${grouped(position)}` + (depth > 0 ? `, depth ${depth}` : ''));
      g.strokeStyle = drawingTable.splitColour;
      g.lineWidth = 2;
      g.beginPath();
      g.moveTo(at, 0);
      g.lineTo(at, plot.box.clientHeight);
      g.stroke();
    }

    plot.box.addEventListener('click', (event) => {
      const box = plot.box.getBoundingClientRect();
      const share = (event.clientX - box.left - plot.left - 1) / Math.max(1, plot.columns - 1);
      go(Math.round(Math.min(1, Math.max(0, share)) * plot.lastLine));
    });
    return { reset, draw, mark };
  }

  global.BstsetPanels = { showText, showRows, makeList, makePlot, randomMeanDepth };
})(globalThis);
