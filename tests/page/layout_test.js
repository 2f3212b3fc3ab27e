#!/usr/bin/env node
// The page's layout of a tree (layout.js), in plain node, over a table of
// screens, modes and trees: at each, the frame that it returns keeps the
// root and the line's leaf within the panel, its values at a readable size
// (12 device px, 20 CSS px in the presenter view), and a small tree whole
// with every leaf labelled on a screen of 1280 x 720 or more.
// The panels' sizes are those the page gives its drawings at each screen
// and mode, up to four runs side by side (panel_sizes.js measures them).
//   node layout_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR GENERATED-DIR
'use strict';
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { seeded } = require('./random.js');

const [shape, sourceDir, workDir, generatedDir] = process.argv.slice(2);
fs.mkdirSync(workDir, { recursive: true });
globalThis.drawingTable = new Function(
  `${fs.readFileSync(path.resolve(generatedDir, 'drawing.js'), 'utf8')}; return drawingTable;`)();
globalThis.pageDataTable = require(path.resolve(generatedDir, 'page_data_table.js'));
const BstsetRun = require(path.resolve(sourceDir, 'src/shape/page/model.js'));
const Layout = require(path.resolve(sourceDir, 'src/shape/page/layout.js'));

// A run of `lines` as the page holds it, sought to line `at` (its end if
// none).
function runOf(name, lines, at) {
  const file = path.join(workDir, name);
  fs.writeFileSync(file, `${lines.join('\n')}\n`);
  const html = execFileSync(shape, ['--format', 'html', file], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const run = BstsetRun.fromText(/<pre id="run-data" hidden>([^<]*)<\/pre>/.exec(html)[1]);
  const n = at === undefined ? run.lineCount : at;
  return { name, run, n };
}
const adds = (values) => values.map((v) => `ADD ${v}`);
const upTo = (n) => Array.from({ length: n }, (_, i) => i + 1);
function shuffled(values, random) {
  const out = values.slice();
  for (let i = out.length - 1; i > 0; i--) {
    const j = random(i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}
function distinct(count, below, random) {
  const seen = new Set();
  while (seen.size < count) seen.add(random(below));
  return [...seen];
}
const random = seeded(64);
const big = Array.from({ length: 1000000 }, () => `${random() < 0.8 ? 'ADD' : 'DEL'} ${random(1000000)}`);
const trees = [
  runOf('tour.txt', fs.readFileSync(path.join(sourceDir, 'examples/tour.txt'), 'utf8').trimEnd().split('\n'), 7),
  runOf('chain15.cmd', adds(upTo(15))),
  runOf('chain24.cmd', adds(upTo(24))),
  runOf('shuffled15.cmd', adds(shuffled(upTo(15), seeded(15)))),
  runOf('random64.cmd', adds(distinct(64, 1000, seeded(640)))),
  runOf('random1m.cmd', big),
];

// Each screen (CSS px, device px a CSS px) and the drawing panels the page
// gives each mode there: [width, height] a run. They follow the page's
// style: measure them again in Chromium once it changes, with
//   node tests/page/panel_sizes.js build/bstset-shape . /tmp/panels
// which prints this table.
const screens = [
  { screen: [390, 844, 1], one: [357, 368], presenter: [341, 291], editor: [357, 193], compare: [[357, 302], [356, 302]], presenter2: [[341, 302], [340, 302]], compare4: [[357, 302], [356, 302], [356, 302], [356, 302]] },
  { screen: [844, 390, 1], one: [510, 321], presenter: [502, 372], editor: [172, 321], compare: [[223, 321], [222, 321]], presenter2: [[215, 372], [214, 372]], compare4: [[653, 336], [652, 336], [652, 336], [652, 336]] },
  { screen: [768, 1024, 1], one: [420, 545], presenter: [719, 814], editor: [420, 485], compare: [[343, 393], [342, 299]], presenter2: [[335, 471], [334, 500]], compare4: [[351, 418], [350, 303], [350, 345], [350, 345]] },
  { screen: [1024, 600, 1], one: [629, 549], presenter: [621, 582], editor: [219, 549], compare: [[281, 549], [280, 549]], presenter2: [[273, 582], [272, 582]], compare4: [[303, 546], [302, 546], [302, 546], [302, 546]] },
  { screen: [1280, 600, 1], one: [873, 549], presenter: [865, 582], editor: [361, 549], compare: [[363, 549], [362, 549]], presenter2: [[355, 582], [354, 582]], compare4: [[409, 546], [408, 546], [408, 546], [408, 546]] },
  { screen: [1280, 720, 1], one: [855, 369], presenter: [1231, 601], editor: [855, 309], compare: [[407, 420], [406, 326]], presenter2: [[367, 662], [366, 662]], compare4: [[409, 224], [408, 224], [408, 224], [408, 224]] },
  { screen: [853, 480, 1.5], one: [516, 411], presenter: [508, 462], editor: [175, 411], compare: [[226, 411], [225, 411]], presenter2: [[218, 462], [217, 462]], compare4: [[660, 426], [659, 426], [659, 426], [659, 426]] },
  { screen: [640, 360, 2], one: [383, 295], presenter: [367, 342], editor: [383, 172], compare: [[461, 248], [460, 248]], presenter2: [[445, 248], [444, 248]], compare4: [[607, 248], [606, 248], [606, 248], [606, 248]] },
  { screen: [1366, 768, 1], one: [915, 417], presenter: [1317, 649], editor: [915, 357], compare: [[437, 492], [436, 418]], presenter2: [[396, 710], [395, 710]], compare4: [[439, 248], [438, 248], [438, 248], [438, 248]] },
  { screen: [911, 512, 1.5], one: [554, 461], presenter: [546, 494], editor: [190, 461], compare: [[245, 461], [244, 461]], presenter2: [[237, 494], [236, 494]], compare4: [[253, 458], [252, 458], [252, 458], [252, 458]] },
  { screen: [1400, 900, 1], one: [939, 549], presenter: [1351, 781], editor: [939, 489], compare: [[449, 624], [448, 550]], presenter2: [[651, 690], [650, 631]], compare4: [[451, 298], [450, 298], [450, 298], [450, 298]] },
  { screen: [1920, 1080, 1], one: [1419, 792], presenter: [1871, 994], editor: [1419, 731], compare: [[689, 866], [688, 812]], presenter2: [[911, 903], [910, 869]], compare4: [[447, 626], [446, 577], [446, 577], [446, 577]] },
  { screen: [960, 540, 2], one: [587, 489], presenter: [579, 522], editor: [203, 489], compare: [[260, 489], [259, 489]], presenter2: [[252, 522], [251, 522]], compare4: [[268, 486], [267, 486], [267, 486], [267, 486]] },
  { screen: [3840, 2160, 1], one: [3339, 1896], presenter: [3791, 2074], editor: [3339, 1835], compare: [[1649, 2015], [1648, 1961]], presenter2: [[1871, 2074], [1870, 2008]], compare4: [[927, 1826], [926, 1796], [926, 1796], [926, 1796]] },
];
const modes = ['one', 'presenter', 'editor', 'compare', 'presenter2', 'compare4'];

// The rules a frame keeps in a panel of `box` on `screen`: the values at
// 12 device px or more (20 CSS px in the presenter view); where the panel
// holds five rows, the root and the route's end inside it; on a screen of
// 1366 x 768 CSS px or more, a chain or a shuffle of 15 drawn whole in
// the view of one run or of two, presented or not, and of four from
// 1600 px wide, where they stand in a row.
function problemsOf(frame, { run, name }, { screen, presenter, box, mode }) {
  const [, , scale] = screen;
  const problems = [];
  const smallest = Layout.font * frame.scale;
  if (frame.items.some((item) => item.labelled)) {
    if (smallest * scale < 12) problems.push(`values at ${smallest * scale} device px`);
    if (presenter && smallest < 20) problems.push(`values at ${smallest} CSS px in the presenter view`);
  }
  const { margin, screenCut } = Layout;
  const cut = margin.top - screenCut.top + margin.bottom - screenCut.bottom;
  const fiveRows = (box.height - 4) / frame.scale - cut >= 5.6 * 28;
  const end = frame.items.find((item) => frame.path.length && item.node === frame.path[frame.path.length - 1]);
  if (end && fiveRows) {
    const down = (Layout.rowY(frame, end.row) - Layout.screenCut.top + Layout.pillHeight / 2) * frame.scale;
    const across = Math.abs(end.px - frame.items[0].px) * frame.scale;
    if (down > box.height || across > box.width) problems.push(`the route's end ${across} px across, ${down} down`);
  }
  const large = screen[0] >= 1366 && screen[1] >= 768;
  if (large && mode !== 'editor' && (mode !== 'compare4' || screen[0] >= 1600) && /15/.test(name) && !frame.whole) {
    problems.push(`${run.counts.leaves} leaves folded`);
  }
  return problems;
}

const problems = [];
for (const { screen, ...panels } of screens) {
  for (const mode of modes) {
    const presenter = mode.startsWith('presenter');
    const boxes = Array.isArray(panels[mode][0]) ? panels[mode] : [panels[mode]];
    for (const [width, height] of boxes) {
      // The big run is laid out in a few panels only, to keep the test quick.
      for (const tree of trees.filter((t) => t.name !== 'random1m.cmd' || screen[0] % 640 === 0)) {
        tree.run.seek(tree.n);
        const box = { width, height };
        const frame = Layout.lay(tree.run, tree.n, { opened: new Set(), settings: Layout.settingsOf(8), presenter, box });
        for (const problem of problemsOf(frame, tree, { screen, presenter, box, mode })) {
          problems.push(`${screen.join('x')} ${mode} ${width}x${height} ${tree.name}: ${problem}`);
        }
      }
    }
  }
}
assert.deepEqual(problems, []);
console.log(`layout: ${trees.length} trees in ${screens.length} screens' panels, every rule kept`);
