#!/usr/bin/env node
// Predict mode's quiz (predict.js) in plain node, on the runs bstset-shape
// records for the tour and for a file of a shared operand (`ADD 3 4`, then
// `DEL`), an operand joined across lines, a bare DEL with no number left, a
// short line, key rewrites and a stuck stream (predict.cmd): the question
// of each line is its kind's; the answer its event gives is graded right
// and every other choice wrong, with the sentence that says what was
// missed; the depth an ADD's leaf has after it may be said too; the score
// counts answers by kind and the current run.
// Usage: predict_test.js DATA-WRITER SOURCE-DIR GENERATED-DIR
'use strict';
const assert = require('assert/strict');
const { execFileSync } = require('child_process');
const path = require('path');

const [dataWriter, sourceDir, generatedDir] = process.argv.slice(2);
globalThis.pageDataTable = require(path.resolve(generatedDir, 'page_data_table.js'));
const BstsetRun = require(path.resolve(sourceDir, 'src/shape/page/model.js'));
const Predict = require(path.resolve(sourceDir, 'src/shape/page/predict.js'));

const runOf = (file) => BstsetRun.fromText(execFileSync(dataWriter, [path.join(sourceDir, file)],
  { encoding: 'utf8' }));
const tour = runOf('examples/tour.txt');
const mixed = runOf('tests/page/predict.cmd');

// The leaves of the tree before line n, which a 'where' question offers in
// the drawing.
function leavesBefore(run, n) {
  run.seek(n - 1);
  const leaves = [];
  const todo = run.root ? [run.root] : [];
  while (todo.length) {
    const node = todo.pop();
    if (node.kind === 'leaf') leaves.push(`leaf ${node.value}`);
    else todo.push(node.left, node.right);
  }
  return leaves;
}

// ---- each line's question and answer --------------------------------------------

const kinds = {
  tour: ['where', 'where', 'where', 'where', 'where', 'where', 'rewrite', 'where', 'fate', 'where', 'where'],
  mixed: ['where', 'value', 'where', 'value', 'value', 'fate', 'where', 'where', 'where', 'where', 'rewrite',
    'rewrite', 'fate', 'fate', 'fate'],
};
const answers = {
  tour: ['root', 'leaf 10', 'leaf 10', 'leaf 20', 'leaf 20', 'leaf 22', 'key 20 to 22', 'leaf 22', 'rejected',
    'leaf 10', 'not held'],
  mixed: ['root', '4', 'leaf 3', '23', 'none', 'nothing', 'leaf 3', 'leaf 20', 'leaf 20', 'leaf 20',
    'key 20 to 22', 'no key', 'rejected', 'applied', 'rejected'],
};
for (const [name, run] of [['tour', tour], ['mixed', mixed]]) {
  assert.equal(Predict.question(run, 0), null, `${name}: line 0 asks nothing`);
  for (let n = 1; n <= run.lineCount; n++) {
    const q = Predict.question(run, n);
    const where = `${name} line ${n}`;
    assert.equal(q.kind, kinds[name][n - 1], where);
    assert.match(q.words, new RegExp(`^Line ${n}, “`), where);
    const offered = Predict.choices(run, q).map((choice) => choice.answer);
    if (q.kind === 'where') offered.push(...leavesBefore(run, n));
    assert.equal(new Set(offered).size, offered.length, `${where}: a choice twice`);
    assert.ok(offered.includes(answers[name][n - 1]), `${where}: ${answers[name][n - 1]} is not offered`);
    assert.deepEqual(Predict.grade(run, q, answers[name][n - 1]), { right: true, expected: answers[name][n - 1],
      missed: '', reason: '' }, where);
    // Every other choice is wrong, and its reason ends in what the line did.
    const did = require(path.resolve(sourceDir, 'src/shape/page/words.js')).sentence(run, n)
      .replace(/^Line \d+: /, '');
    for (const answer of offered.filter((a) => a !== answers[name][n - 1])) {
      const graded = Predict.grade(run, q, answer);
      assert.equal(graded.right, false, `${where}: ${answer}`);
      assert.equal(graded.reason, `${graded.missed}: ${did}`, `${where}: ${answer}`);
    }
  }
}

// ---- what a wrong answer is told ------------------------------------------------

const reason = (run, n, answer) => Predict.grade(run, Predict.question(run, n), answer).reason;
// Where the chosen leaf's route leaves the command's, in the walk's words.
assert.equal(reason(tour, 5, 'leaf 25'), '22 < 25 → left at inner 25: ADD 22 reached leaf 20 at depth 4 and ' +
  'split it into inner 22 over leaves 20 and 22.');
assert.equal(reason(tour, 4, 'leaf 10'), '25 ≥ 20 → right at inner 20: ADD 25 reached leaf 20 at depth 3 and ' +
  'split it into inner 25 over leaves 20 and 25.');
assert.match(reason(tour, 8, 'not held'), /^22 is held: DEL 22 reached leaf 22 at depth 4 and lowered its count/);
assert.match(reason(tour, 11, 'leaf 30'), /^99 is not held: DEL 99 reached leaf 30, which does not hold 99/);
assert.match(reason(mixed, 2, '3'), /^“DEL” takes 4, not 3: .*\(its operand comes from line 1\)\.$/);
assert.match(reason(mixed, 4, 'none'), /^“DEL3” takes 23: .*joined from lines 3 and 4\)\.$/);
assert.match(reason(mixed, 5, '3'), /^“DEL” takes no value: “DEL” found no number left to read/);
assert.match(reason(mixed, 6, 'rejected'), /^It is skipped: “AD” is shorter than three characters/);
assert.match(reason(mixed, 14, 'rejected'), /^It is applied: ADD 7 reached leaf 3.*stuck on “\.”/);
assert.match(reason(mixed, 15, 'applied'), /^It is rejected: “ADD 8” gets no number: the operand stream is stuck/);
assert.match(reason(tour, 7, 'no key'), /^The key 20 changes: .*the key at depth 2 changed from 20 to 22\.$/);
assert.match(reason(mixed, 12, 'key 3 to 25'), /^No key changes: DEL 30 removed leaf 30/);

// The choices a learner sees for an operand: the numbers in the lines it
// may come from, with the one taken, and none.
const labels = (run, n) => Predict.choices(run, Predict.question(run, n)).map((choice) => choice.label);
assert.deepEqual(labels(mixed, 2), ['3', '4', 'none']);
assert.deepEqual(labels(mixed, 4), ['1', '2', '3', '23', 'none']);
// A removal's keys: those above the parent on its route, to the parent's
// key, the sibling's value or the grandparent's key.
assert.deepEqual(labels(tour, 7), ['no key changes', '30 → 22', '30 → 25', '20 → 22', '20 → 25', '25 → 22']);

// The depth after an ADD that reaches a leaf may be said beside the leaf.
const q = (run, n) => Predict.question(run, n);
assert.deepEqual(Array.from({ length: tour.lineCount }, (_, i) => Predict.asksDepth(tour, q(tour, i + 1))),
  [false, true, true, true, true, true, false, false, false, true, false]);
assert.deepEqual(Predict.gradeDepth(tour, q(tour, 5), 5), { right: true, expected: 5, missed: '' });
assert.deepEqual(Predict.gradeDepth(tour, q(tour, 6), 4), { right: false, expected: 5,
  missed: 'the depth after it is 5, not 4' });

// The route is read from the recorded tree before the line, and the run
// stays where it was.
tour.seek(9);
assert.deepEqual(Predict.routeOf(tour, 5, 20), [{ kind: 'inner', value: 30, side: 'left' },
  { kind: 'inner', value: 20, side: 'right' }, { kind: 'inner', value: 25, side: 'left' },
  { kind: 'leaf', value: 20, side: null }]);
assert.equal(tour.position, 9);

// ---- the score ------------------------------------------------------------------

let score = Predict.newScore();
assert.equal(Predict.scoreText(score), 'no answers yet');
for (const [kind, right] of [['where', true], ['where', true], ['value', false], ['rewrite', true],
  ['where', false], ['fate', true], ['depth', false], ['fate', true], ['fate', true]]) {
  score = Predict.scored(score, kind, right);
}
assert.equal(Predict.scoreText(score),
  '6 of 9 right · run of 2 · where 2/3 · value 0/1 · line 3/3 · key 1/1 · depth 0/1');
assert.equal(score.streak, 2);
console.log('predict: questions, grades and reasons of the tour and predict.cmd; the score');
