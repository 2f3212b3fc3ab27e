// Predict mode's quiz, with no DOM: the question a line raises, its
// choices, the grading of an answer and the sentence a wrong one earns,
// and the score. Every answer is graded from the run's events (model.js);
// the tree's rules are never worked out here. Node loads it as a module.
// Offers, as globalThis.BstsetPredict (and module.exports):
//   question(run, n)          {line, kind, text, words} for line n (from 1):
//       kind 'where' (an applied ADD or DEL: the leaf its route ends at),
//       'value' (an operand taken from another line, joined across lines or
//       missing), 'fate' (a rejected or short line, or one that leaves the
//       stream stuck), 'rewrite' (a removal that takes a parent: which key
//       changes, and to what); null for line 0
//   choices(run, question)    [{answer, label}] beside the leaves of the
//       drawing (a 'where' question's leaves are chosen in the drawing)
//   expected(run, question)   the answer that is right
//   asksDepth(run, question), gradeDepth(run, question, depth)  whether the
//       learner may also say the depth of the value's leaf after the line
//       (an ADD that splits a leaf or counts it), and {right, expected,
//       missed} for the depth said
//   grade(run, question, answer)  {right, expected, missed, reason}: on a
//       wrong answer `reason` says in one sentence what was missed: `missed`,
//       then what the line did as the page's sentence says it
//   routeOf(run, n, value)    [{kind, value, side}] from the root to the
//       leaf of `value` in the tree before line n, as the recorded tree has
//       it ('left', 'right', or null at the leaf); the run's position is
//       kept
//   newScore(), scored(score, kind, right), scoreText(score)  right out of
//       answered, by kind, and the current run of right answers;
//       scoreParts(score) the same as {total, kinds}
// An answer is a string: 'leaf V', 'root', 'not held', 'none', a number
// ('4'), 'applied', 'rejected', 'nothing', 'no key', 'key K to T'.
'use strict';

(function () {
  const Words = globalThis.BstsetWords || module.require('./words.js');
  const { sentence, quotedText, grouped } = Words;

  const kindNames = { where: 'where', value: 'value', fate: 'line', rewrite: 'key', depth: 'depth' };
  const kinds = Object.keys(kindNames);

  // The question of a line follows from its event: a number that comes from
  // elsewhere first, then what the line does, then a removal's key, then
  // where the command goes.
  function kindOf(line) {
    if (line.fromLine || line.fromLines || line.reason === 'no number') return 'value';
    if (line.fate !== 'applied' || line.stuck !== undefined) return 'fate';
    if (line.change && line.change.type === 'lift') return 'rewrite';
    return 'where';
  }

  function question(run, n) {
    const line = n >= 1 ? run.line(n) : undefined;
    if (!line) return null;
    const kind = kindOf(line);
    return { line: n, kind, text: line.text, words: questionWords(run, line, kind) };
  }

  function questionWords(run, line, kind) {
    const head = `Line ${grouped(line.number)}, ${quotedText(line)}: `;
    switch (kind) {
      case 'value':
        return `${head}which value does this command take?`;
      case 'fate':
        return `${head}what does this line do?`;
      case 'rewrite':
        return `${head}which key changes, and to what?`;
      default:
        if (line.command === 'ADD' && emptyBefore(run, line.number)) {
          return `${head}the set is empty: where does ${line.operand} go?`;
        }
        return line.command === 'ADD'
          ? `${head}where does ${line.operand} go? Choose the leaf its route ends at.`
          : `${head}which leaf holds ${line.operand}? Choose it, or “not held”.`;
    }
  }

  const emptyBefore = (run, n) => run.leavesAfter[n - 1] === 0;

  // ---- choices --------------------------------------------------------------

  function choices(run, q) {
    const line = run.line(q.line);
    switch (q.kind) {
      case 'value':
        return valueChoices(run, line);
      case 'fate':
        return [{ answer: 'applied', label: 'applied' }, { answer: 'rejected', label: 'rejected' },
          { answer: 'nothing', label: 'nothing: skipped' }];
      case 'rewrite':
        return rewriteChoices(run, line);
      default:
        if (line.command === 'DEL') return [{ answer: 'not held', label: 'not held' }];
        return emptyBefore(run, line.number) ? [{ answer: 'root', label: 'a new root' }] : [];
    }
  }

  // The numbers the learner sees in the line and in the lines its operand
  // could come from, the one taken among them, and "none".
  function valueChoices(run, line) {
    const from = line.fromLines || (line.fromLine ? [line.fromLine] : [line.number - 1]);
    const numbers = new Set();
    for (const n of [...from, line.number]) {
      const text = n >= 1 ? run.line(n).text : '';
      for (const found of text.match(/[+-]?\d+/g) || []) {
        const number = Number(found);
        if (Math.abs(number) <= 0x7fffffff) numbers.add(number);
      }
    }
    if (line.reason !== 'no number') numbers.add(line.operand);
    const shown = [...numbers].sort((a, b) => a - b).slice(0, 6);
    if (line.reason !== 'no number' && !shown.includes(line.operand)) shown[shown.length - 1] = line.operand;
    return [...shown.sort((a, b) => a - b).map((number) => ({ answer: String(number), label: String(number) })),
      { answer: 'none', label: 'none' }];
  }

  // "No key changes", and pairs of a key on the route above the removed
  // parent (at most three) with a value it could become: the parent's key,
  // the sibling's value or the grandparent's key.
  function rewriteChoices(run, line) {
    const c = line.change;
    const route = routeOf(run, line.number, line.operand);
    let keys = route.slice(0, -2).map((step) => step.value);
    if (keys.length > 3) {
      const rewritten = c.rewritten ? [c.rewritten.from] : [];
      const others = keys.filter((key) => !rewritten.includes(key)).slice(-(3 - rewritten.length));
      keys = keys.filter((key) => rewritten.includes(key) || others.includes(key));
    }
    const targets = [...new Set([c.parent, c.sibling.value, ...keys.slice(-1)])];
    const pairs = [];
    for (const key of keys) {
      for (const to of targets) {
        if (to !== key) pairs.push({ answer: `key ${key} to ${to}`, label: `${key} → ${to}` });
      }
    }
    return [{ answer: 'no key', label: 'no key changes' }, ...pairs];
  }

  function routeOf(run, n, value) {
    const at = run.position;
    run.seek(n - 1);
    const nodes = [];
    for (let node = run.leafOf(value); node; node = node.parent) nodes.push(node);
    nodes.reverse();
    const route = nodes.map((node, i) => ({
      kind: node.kind, value: node.value,
      side: i + 1 < nodes.length ? (node.left === nodes[i + 1] ? 'left' : 'right') : null,
    }));
    run.seek(at);
    return route;
  }

  // ---- grading --------------------------------------------------------------

  function expected(run, q) {
    const line = run.line(q.line);
    switch (q.kind) {
      case 'value':
        return line.reason === 'no number' ? 'none' : String(line.operand);
      case 'fate':
        return line.fate === 'short' ? 'nothing' : line.fate;
      case 'rewrite': {
        const r = line.change.rewritten;
        return r ? `key ${r.from} to ${r.to}` : 'no key';
      }
      default:
        if (line.command === 'ADD') return line.change.type === 'root' ? 'root' : `leaf ${line.reached}`;
        return line.depthBefore > 0 ? `leaf ${line.reached}` : 'not held';
    }
  }

  function asksDepth(run, q) {
    const line = run.line(q.line);
    return q.kind === 'where' && line.command === 'ADD' && line.change.type !== 'root';
  }

  function gradeDepth(run, q, depth) {
    const right = run.line(q.line).depth;
    return { right: depth === right, expected: right,
      missed: depth === right ? '' : `the depth after it is ${right}, not ${depth}` };
  }

  function grade(run, q, answer) {
    const right = expected(run, q);
    if (answer === right) return { right: true, expected: right, missed: '', reason: '' };
    const missed = missedWords(run, q, answer, right);
    return { right: false, expected: right, missed, reason: `${missed}: ${didWords(run, q.line)}` };
  }

  // What the line did, as the page's sentence says it.
  const didWords = (run, n) => sentence(run, n).replace(/^Line \d+: /, '');

  function missedWords(run, q, answer, right) {
    const line = run.line(q.line);
    switch (q.kind) {
      case 'value':
        return right === 'none'
          ? `${quotedText(line)} takes no value`
          : `${quotedText(line)} takes ${right}${answer === 'none' ? '' : `, not ${answer}`}`;
      case 'fate':
        return `It is ${right === 'nothing' ? 'skipped' : right}`;
      case 'rewrite':
        return right === 'no key' ? 'No key changes' : `The key ${line.change.rewritten.from} changes`;
      default:
        return whereMissed(run, line, answer, right);
    }
  }

  // Where the route to the leaf chosen leaves the command's route: the
  // comparison made at that node.
  function whereMissed(run, line, answer, right) {
    const v = line.operand;
    if (right === 'not held') return `${v} is not held`;
    if (!answer.startsWith('leaf ')) return `${v} is held`;
    const route = routeOf(run, line.number, line.reached);
    const chosen = routeOf(run, line.number, Number(answer.slice(5)));
    let i = 0;
    while (i < route.length && i < chosen.length && route[i].value === chosen[i].value &&
      route[i].kind === chosen[i].kind) i++;
    const fork = route[i - 1];
    if (!fork || fork.kind !== 'inner') return `Its route ends at leaf ${line.reached}`;
    const compared = fork.side === 'right' ? '≥' : '<';
    return `${v} ${compared} ${fork.value} → ${fork.side} at inner ${fork.value}`;
  }

  // ---- the score ------------------------------------------------------------

  function newScore() {
    const byKind = {};
    for (const kind of kinds) byKind[kind] = { right: 0, answered: 0 };
    return { right: 0, answered: 0, streak: 0, byKind };
  }

  function scored(score, kind, right) {
    const byKind = { ...score.byKind, [kind]: { right: score.byKind[kind].right + (right ? 1 : 0),
      answered: score.byKind[kind].answered + 1 } };
    return { right: score.right + (right ? 1 : 0), answered: score.answered + 1,
      streak: right ? score.streak + 1 : 0, byKind };
  }

  function scoreParts(score) {
    if (score.answered === 0) return { total: 'no answers yet', kinds: '' };
    return {
      total: `${grouped(score.right)} of ${grouped(score.answered)} right · run of ${grouped(score.streak)}`,
      kinds: kinds.filter((kind) => score.byKind[kind].answered > 0)
        .map((kind) => `${kindNames[kind]} ${score.byKind[kind].right}/${score.byKind[kind].answered}`).join(' · '),
    };
  }

  function scoreText(score) {
    const { total, kinds: byKind } = scoreParts(score);
    return byKind ? `${total} · ${byKind}` : total;
  }

  const offered = { question, choices, expected, grade, asksDepth, gradeDepth, routeOf, newScore, scored,
    scoreParts, scoreText, kinds, kindNames };
  globalThis.BstsetPredict = offered;
  if (typeof module !== 'undefined' && module.exports) module.exports = offered;
})();
