// The runs beside the page's own: up to four in all, runs 3 and 4 in
// copies of run 2's section, and one plot that holds every run shown, each
// run's height and mean leaf depth over the lines on shared axes, against
// what a random order of as many values gives.
//
//   BstsetRunsBeside.mostRuns             4
//   BstsetRunsBeside.sectionFor(second, index)  a hidden copy of run 2's
//       section for run index + 1, its ids ending in that number, put
//       after the last run's section
//   BstsetRunsBeside.emptyData()          the page data of a run of no lines
//   BstsetRunsBeside.styleOf(i)           run i's {colour, dash, name}:
//       runs differ by colour and by line style
//   const plot = BstsetRunsBeside.makeSharedPlot({box, legend, go})
//       plot.reset([{run, title}])        the runs to hold; their figures
//           are found once (BstsetRunFigures)
//       plot.draw(), plot.mark(n)         the plot; the current line marked
//       plot.legendFor(frames)            the drawing's legend, once for
//           every run's frame
//       plot.curves()                     [{title, height, meanDepth,
//           leaves, known}] that it draws, for tests
'use strict';

(function (global) {
  const { grouped } = global.BstsetWords;
  const { figuresOf, expectedHeights } = global.BstsetRunFigures;
  const { randomMeanDepth } = global.BstsetPanels;

  const mostRuns = 4;

  function sectionFor(second, index) {
    const number = index + 1;
    const copy = second.cloneNode(true);
    copy.hidden = true;
    copy.id = `state-${number}`;
    copy.dataset.run = String(number);
    copy.dataset.file = '';
    copy.setAttribute('aria-label', `Run ${number}`);
    const editSide = copy.querySelector('#edit-side');
    if (editSide) editSide.remove();
    for (const element of copy.querySelectorAll('[id]')) {
      element.id = element.id === 'difference' ? `difference-${number}` : element.id.replace(/-2$/, `-${number}`);
    }
    copy.querySelector('.compare-head strong').textContent = '';
    const runs = second.parentNode.querySelectorAll(':scope > .state');
    const last = runs[runs.length - 1];
    last.after(copy);
    return copy;
  }

  const emptyData = () => pageDataTable.magic;

  // Colours told apart by colour-blind readers (Okabe and Ito's), and a
  // line style each, so that the runs also read in black and white.
  const styles = [
    { colour: '#0072b2', dash: [], name: 'solid' },
    { colour: '#d55e00', dash: [9, 4], name: 'dashed' },
    { colour: '#009e73', dash: [2, 3], name: 'dotted' },
    { colour: '#6a3d9a', dash: [10, 3, 2, 3], name: 'dash-dot' },
  ];
  const styleOf = (i) => styles[i % styles.length];
  const band = 'rgba(100, 116, 139, 0.22)';
  const bandEdge = '#64748b';

  function makeSharedPlot({ box, legend, go }) {
    const canvas = box.querySelector('canvas.base');
    const markCanvas = box.querySelector('canvas.mark');
    const keyBox = box.parentElement.querySelector('.shared-key');
    const heightTable = document.getElementById('random-heights');
    const randomHeight = expectedHeights(heightTable ? heightTable.textContent : '');
    const plot = { runs: [], lastLine: 0, top: 1, left: 30, columns: 1, position: 0, legendKey: null };

    // A run's figures are found once, however often the runs shown change.
    const found = new WeakMap();
    const figuresOfRun = (run) => {
      if (!found.has(run)) found.set(run, figuresOf(run));
      return found.get(run);
    };

    function reset(runs) {
      plot.runs = runs.map(({ run, title }) => ({ title, ...figuresOfRun(run), lastLine: run.lineCount }));
      plot.lastLine = Math.max(1, ...plot.runs.map((r) => r.lastLine));
      let top = 1;
      for (const r of plot.runs) {
        for (let n = 0; n <= r.known; n++) top = Math.max(top, r.height[n], randomHeight(r.leaves[n]));
      }
      plot.top = top;
      showKey();
      if (runs.length > 1) draw();
    }

    function showKey() {
      const keys = plot.runs.map((r, i) => {
        const key = document.createElement('span');
        key.className = 'key';
        key.title = r.title;
        key.append(sample(styleOf(i)), keyName(r.title, i) + (r.known < r.lastLine ? ` (to line ${grouped(r.known)})` : ''));
        return key;
      });
      const random = document.createElement('span');
      random.className = 'key';
      random.append(sample(null), 'a random order, its mean leaf depth to its height');
      const what = document.createElement('span');
      what.className = 'what';
      what.textContent = 'height (thick), mean leaf depth (thin):';
      keyBox.replaceChildren(what, ...keys, random);
    }

    // A run in the key: its number, and its order where it is the first
    // run's values in another.
    const keyName = (title, i) => `${i + 1} ${title.replace(/^the same [\d,]+ values?, /, '')}`;

    // A short line in a run's colour and style, or the random order's band.
    function sample(style) {
      const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
      svg.setAttribute('width', '34');
      svg.setAttribute('height', '14');
      svg.setAttribute('aria-hidden', 'true');
      svg.innerHTML = style
        ? `<line x1="1" y1="5" x2="33" y2="5" stroke="${style.colour}" stroke-width="3" stroke-dasharray="${style.dash.join(' ')}"/>` +
          `<line x1="1" y1="11" x2="33" y2="11" stroke="${style.colour}" stroke-width="1.4" stroke-dasharray="${style.dash.join(' ')}"/>`
        : `<rect x="1" y="2" width="32" height="10" fill="${band}" stroke="${bandEdge}" stroke-width="0.8"/>`;
      return svg;
    }

    const x = (n) => plot.left + 1 + (n / plot.lastLine) * (plot.columns - 1);
    const yOf = (height) => (value) => 4 + (1 - value / plot.top) * (height - 18);

    function draw() {
      if (!plot.runs.length) return;
      const ratio = window.devicePixelRatio || 1;
      const width = box.clientWidth;
      const height = box.clientHeight;
      if (!width || !height) return;
      for (const c of [canvas, markCanvas]) {
        c.width = Math.round(width * ratio);
        c.height = Math.round(height * ratio);
      }
      const g = canvas.getContext('2d');
      g.scale(ratio, ratio);
      g.font = '12px DejaVu Sans, sans-serif';
      plot.left = Math.ceil(g.measureText(grouped(Math.ceil(plot.top))).width) + 10;
      plot.columns = Math.max(2, width - plot.left - 2);
      const y = yOf(height);
      drawAxes(g, y, width, height);
      const drawnBands = [];
      for (const r of plot.runs) {
        if (drawnBands.some((other) => sameLeaves(other, r))) continue;
        drawnBands.push(r);
        drawBand(g, y, r);
      }
      plot.runs.forEach((r, i) => {
        const style = styleOf(i);
        g.strokeStyle = style.colour;
        g.setLineDash(style.dash);
        drawCurve(g, y, r, r.height, 2.5);
        drawCurve(g, y, r, r.meanDepth, 1.25);
      });
      g.setLineDash([]);
      mark();
    }

    function drawAxes(g, y, width, height) {
      g.fillStyle = drawingTable.muted;
      g.strokeStyle = drawingTable.grid;
      g.textAlign = 'right';
      const top = Math.ceil(plot.top);
      for (const value of [0, Math.round(top / 2), top]) {
        g.fillText(grouped(value), plot.left - 5, y(value) + 4);
        g.beginPath();
        g.moveTo(plot.left, y(value) + 0.5);
        g.lineTo(width, y(value) + 0.5);
        g.stroke();
      }
      g.textAlign = 'left';
      g.fillText('line 0', plot.left + 2, height - 2);
      g.textAlign = 'right';
      g.fillText(`line ${grouped(plot.lastLine)}`, width - 2, height - 2);
    }

    const sameLeaves = (a, b) => a.known === b.known && a.leaves.every((v, i) => v === b.leaves[i]);

    // The lines a curve is drawn through: every line where there are few,
    // else one a column.
    function* linesOf(r) {
      const last = Math.min(r.known, r.lastLine);
      const steps = Math.min(last + 1, plot.columns);
      for (let s = 0; s < steps; s++) yield steps === 1 ? 0 : Math.round((s * last) / (steps - 1));
    }

    function drawCurve(g, y, r, values, lineWidth) {
      g.lineWidth = lineWidth;
      g.beginPath();
      let joined = false;
      for (const n of linesOf(r)) {
        if (r.leaves[n] === 0) {
          joined = false;
          continue;
        }
        if (joined) g.lineTo(x(n), y(values[n]));
        else g.moveTo(x(n), y(values[n]));
        joined = true;
      }
      g.stroke();
    }

    // Between a random order's expected mean leaf depth and its expected
    // height, for the leaves after each line.
    function drawBand(g, y, r) {
      const shown = [...linesOf(r)].filter((n) => r.leaves[n] > 0);
      if (!shown.length) return;
      g.beginPath();
      shown.forEach((n, i) => (i ? g.lineTo(x(n), y(randomHeight(r.leaves[n]))) : g.moveTo(x(n), y(randomHeight(r.leaves[n])))));
      for (const n of shown.reverse()) g.lineTo(x(n), y(randomMeanDepth(r.leaves[n])));
      g.closePath();
      g.fillStyle = band;
      g.fill();
      g.strokeStyle = bandEdge;
      g.lineWidth = 0.8;
      g.setLineDash([]);
      g.stroke();
    }

    function mark(position = plot.position) {
      plot.position = position;
      if (!plot.runs.length || !markCanvas.width) return;
      const ratio = window.devicePixelRatio || 1;
      const g = markCanvas.getContext('2d');
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.clearRect(0, 0, markCanvas.width, markCanvas.height);
      const y = yOf(box.clientHeight);
      g.strokeStyle = drawingTable.splitColour;
      g.lineWidth = 2;
      g.beginPath();
      g.moveTo(x(position), 0);
      g.lineTo(x(position), box.clientHeight - 14);
      g.stroke();
      const told = [];
      plot.runs.forEach((r, i) => {
        const n = Math.min(position, r.known);
        if (!r.leaves[n]) return;
        g.fillStyle = styleOf(i).colour;
        g.beginPath();
        g.arc(x(n), y(r.height[n]), 4, 0, 2 * Math.PI);
        g.fill();
        told.push(`${r.title}: height ${r.height[n]}, mean leaf depth ${r.meanDepth[n].toFixed(2)}`);
      });
      box.setAttribute('aria-valuenow', String(position));
      box.setAttribute('aria-valuemax', String(plot.lastLine));
      box.setAttribute('aria-valuetext', `line ${grouped(position)}; ${told.join('; ')}`);
    }

    function legendFor(frames) {
      const leftOut = frames.some((frame) => frame && frame.leftOut);
      if (plot.legendKey === leftOut) return;
      plot.legendKey = leftOut;
      legend.replaceChildren(...global.BstsetPicture.legendKeys(leftOut));
    }

    box.addEventListener('click', (event) => {
      const rect = box.getBoundingClientRect();
      const share = (event.clientX - rect.left - plot.left - 1) / Math.max(1, plot.columns - 1);
      go(Math.round(Math.min(1, Math.max(0, share)) * plot.lastLine));
    });

    const curves = () => plot.runs.map(({ title, height, meanDepth, leaves, known }) => ({
      title, known, height: Array.from(height), meanDepth: Array.from(meanDepth), leaves: Array.from(leaves),
      expectedHeight: Array.from(leaves, (n) => randomHeight(n)),
      expectedMeanDepth: Array.from(leaves, (n) => (n > 0 ? randomMeanDepth(n) : 0)),
    }));
    return { reset, draw, mark, legendFor, curves };
  }

  global.BstsetRunsBeside = { mostRuns, sectionFor, emptyData, styleOf, makeSharedPlot };
})(globalThis);
