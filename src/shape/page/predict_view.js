// Predict mode on the page: the switch (Predict, or Q), the question box
// under the sentence with its answers, the leaves of the drawing as
// choices (a click, a tap near one, or the arrows and Enter), the reveal
// (right or wrong and what was missed, beside the sentence of what the
// line did; then the route walked) and the score
// beside the controls. The questions, the grading and the score are
// predict.js's; this module shows them. A step forward while a question is
// open reveals it without an answer, as Escape does; PageDown is the
// presenter's key for that.
'use strict';

(function () {
  const Predict = globalThis.BstsetPredict;
  const page = globalThis.bstsetPage;
  const byId = (id) => document.getElementById(id);
  const parts = {
    toggle: byId('predict'), box: byId('predict-box'), question: byId('predict-question'),
    answers: byId('predict-answers'), verdict: byId('predict-verdict'), scoreBox: byId('predict-score-box'),
    score: byId('predict-score'), reset: byId('predict-reset'), drawing: byId('drawing'),
  };
  // phase: 'idle' (the tree after the line shown), 'asked' (the tree before
  // the question's line), 'walking' (its route walked), 'revealed'.
  // focused: the leaf the keys chose, focused again when the drawing is
  // drawn anew under it.
  const state = { on: false, phase: 'idle', asked: null, run: null, offered: [], score: Predict.newScore(),
    timer: 0, focused: null, given: null, expected: null };

  // ---- the switch and the score ---------------------------------------------------

  // `remembered`: the address says so already (and may hold a linked text
  // still to be replayed, which the page's writing would give up).
  function setOn(on, remembered = false) {
    if (on === state.on) return;
    resizing(() => {
      state.on = on;
      document.body.classList.toggle('predicting', on);
      parts.toggle.setAttribute('aria-pressed', String(on));
      parts.box.hidden = !on;
      parts.scoreBox.hidden = !on;
      clearQuestion();
    });
    if (!remembered) page.setAddressMore({ predict: on });
  }

  // The score by kind gives way on a narrow screen.
  function showScore() {
    const { total, kinds } = Predict.scoreParts(state.score);
    const byKind = document.createElement('span');
    byKind.className = 'kinds';
    byKind.textContent = kinds ? ` · ${kinds}` : '';
    parts.score.replaceChildren(total, byKind);
    parts.score.title = Predict.scoreText(state.score);
  }

  // ---- asking ---------------------------------------------------------------------

  // Held steps: the first asks the line's question, a second reveals it
  // unanswered, a third ends the walk.
  function step(n) {
    if (!state.on) return false;
    if (state.phase === 'asked') {
      reveal(null);
      return true;
    }
    if (state.phase === 'walking') {
      endWalk();
      return true;
    }
    const q = Predict.question(page.run, n);
    if (!q) return false;
    ask(q);
    return true;
  }

  // Changes the box, and lays the tree out again for the room left to it.
  function resizing(change) {
    const before = [parts.drawing.clientWidth, parts.drawing.clientHeight];
    change();
    if (parts.drawing.clientWidth !== before[0] || parts.drawing.clientHeight !== before[1]) page.relaid();
  }

  function ask(q) {
    resizing(() => showQuestion(q));
  }

  function showQuestion(q) {
    Object.assign(state, { phase: 'asked', asked: q, run: page.run, focused: null });
    state.offered = Predict.choices(page.run, q);
    parts.question.textContent = q.words;
    parts.question.dataset.question = q.kind;
    parts.verdict.textContent = '';
    delete parts.verdict.dataset.verdict;
    parts.answers.replaceChildren(...state.offered.map((choice) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.role = 'answer';
      button.dataset.answer = choice.answer;
      button.textContent = choice.label;
      button.addEventListener('click', () => answer(choice.answer));
      return button;
    }));
    if (Predict.asksDepth(state.run, q)) parts.answers.append(depthBox());
    offerLeaves();
  }

  // The depth the learner may say with the leaf; Enter goes on to the
  // leaves, Escape reveals as elsewhere.
  function depthBox() {
    const label = document.createElement('label');
    label.className = 'depth';
    label.append('and its new depth (optional) ');
    const box = document.createElement('input');
    Object.assign(box, { type: 'number', id: 'predict-depth', min: 1, inputMode: 'numeric' });
    box.dataset.role = 'depth';
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') reveal(null);
      if (event.key !== 'Enter') return;
      event.preventDefault();
      box.blur();
      moveChoice(1);
    });
    label.append(box);
    return label;
  }

  // The depth said, graded and scored beside the leaf, or '' when none was.
  function depthVerdict(q, given) {
    const box = byId('predict-depth');
    if (!box) return '';
    box.disabled = true;
    const depth = Number(box.value);
    if (given === null || box.value === '' || !Number.isInteger(depth)) {
      box.parentElement.hidden = true;
      return '';
    }
    const graded = Predict.gradeDepth(state.run, q, depth);
    state.score = Predict.scored(state.score, 'depth', graded.right);
    box.dataset.verdict = graded.right ? 'right' : 'wrong';
    return graded.right ? ` Depth ${depth}: right.` : ` Depth: wrong, ${graded.missed}.`;
  }

  const leavesOpen = () => state.phase === 'asked' && state.asked.kind === 'where';

  // The leaves of the tree drawn as named buttons, while a 'where' question
  // is open.
  function offerLeaves() {
    const open = leavesOpen();
    const lost = !parts.drawing.contains(document.activeElement);
    for (const leaf of parts.drawing.querySelectorAll('[data-kind="leaf"]')) {
      if (open) {
        leaf.setAttribute('role', 'button');
        leaf.setAttribute('tabindex', '-1');
        leaf.setAttribute('aria-label', `leaf ${leaf.dataset.value}`);
        leaf.classList.add('choosable');
        if (lost && leaf.dataset.value === state.focused) leaf.focus({ preventScroll: true });
      } else if (leaf.classList.contains('choosable')) {
        leaf.classList.remove('choosable');
        for (const name of ['role', 'tabindex', 'aria-label']) leaf.removeAttribute(name);
      }
    }
  }

  // Every choice in order: the leaves from left to right, then the buttons;
  // the left-out subtrees among the leaves, since a leaf inside one is
  // chosen once it is opened (Enter opens it).
  function choiceElements() {
    const inDrawing = '.choosable, [data-kind="subtree"][role="button"]';
    const leaves = [...(leavesOpen() ? parts.drawing.querySelectorAll(inDrawing) : [])]
      .map((leaf) => [leaf, leaf.getBoundingClientRect()])
      .sort((a, b) => a[1].left - b[1].left).map(([leaf]) => leaf);
    return [...leaves, ...parts.answers.querySelectorAll('button')];
  }

  function answerOf(element) {
    return element.dataset.kind === 'leaf' ? `leaf ${element.dataset.value}` : element.dataset.answer;
  }

  function moveChoice(by) {
    const all = choiceElements();
    if (!all.length) return;
    const at = all.indexOf(document.activeElement);
    const next = at === -1 ? (by > 0 ? 0 : all.length - 1) : (at + by + all.length) % all.length;
    all[next].focus();
    state.focused = all[next].dataset.kind === 'leaf' ? all[next].dataset.value : null;
  }

  function chooseFocused() {
    const at = document.activeElement;
    if (at && choiceElements().includes(at) && answerOf(at)) answer(answerOf(at));
    else moveChoice(1);
  }

  // A click or tap on a leaf, or near one: the nearest leaf within a
  // finger's reach of where it landed.
  const reach = 44;
  function leafNear(event) {
    const target = event.target.closest && event.target.closest('[data-kind]');
    if (target && target.dataset.kind === 'leaf') return target;
    if (target) return null; // an inner node or a left-out subtree
    let best = null;
    let bestDistance = reach;
    for (const leaf of parts.drawing.querySelectorAll('.choosable')) {
      const box = leaf.getBoundingClientRect();
      const distance = Math.hypot(Math.max(box.left - event.clientX, 0, event.clientX - box.right),
        Math.max(box.top - event.clientY, 0, event.clientY - box.bottom));
      if (distance < bestDistance) {
        best = leaf;
        bestDistance = distance;
      }
    }
    return best;
  }

  parts.drawing.addEventListener('click', (event) => {
    if (!leavesOpen()) return;
    const leaf = leafNear(event);
    if (leaf) answer(answerOf(leaf));
  });

  // ---- the reveal -----------------------------------------------------------------

  const labelOf = (answer) => {
    const offered = state.offered.find((choice) => choice.answer === answer);
    return offered ? offered.label : answer;
  };

  // `given` null: revealed without an answer, which the score leaves out.
  function answer(given) {
    if (state.phase !== 'asked') return;
    reveal(given);
  }

  function reveal(given) {
    const q = state.asked;
    const graded = Predict.grade(state.run, q, given === null ? '' : given);
    if (given !== null) state.score = Predict.scored(state.score, q.kind, graded.right);
    const depth = depthVerdict(q, given);
    showScore();
    const verdict = given === null ? 'unanswered' : graded.right ? 'right' : 'wrong';
    parts.verdict.dataset.verdict = verdict;
    parts.verdict.textContent = (given === null ? `Not answered: the answer is ${labelOf(graded.expected)}.`
      : graded.right ? `Right: ${labelOf(graded.expected)}.` : `Wrong, not ${labelOf(given)}: ${graded.missed}.`) +
      depth;
    for (const button of parts.answers.querySelectorAll('button')) {
      if (button.dataset.answer === graded.expected) button.dataset.expected = '';
      if (button.dataset.answer === given) button.dataset.chosen = '';
      button.disabled = true;
    }
    Object.assign(state, { phase: 'walking', given, expected: graded.expected });
    offerLeaves();
    walk(q.line);
  }

  // The route walked one node at a time (the page's walk), then the tree
  // after the line; a long route faster, a very long one not at all.
  function walk(n) {
    const line = state.run.line(n);
    const depth = line.reached === undefined ? 1 : Predict.routeOf(state.run, n, line.reached).length;
    page.walkLine(n);
    if (depth > 300) {
      endWalk();
      return;
    }
    const interval = depth <= 10 ? 700 : Math.max(30, 7000 / depth);
    state.timer = setInterval(() => {
      if (page.position !== n) return;
      if (page.walking) page.walkOn();
      if (!page.walking) endWalk();
    }, interval);
  }

  function endWalk() {
    clearInterval(state.timer);
    state.timer = 0;
    page.walkEnd();
    state.phase = 'revealed';
  }

  // Back to the tree after the line shown, nothing asked.
  function drop() {
    resizing(clearQuestion);
  }

  function clearQuestion() {
    clearInterval(state.timer);
    state.timer = 0;
    if (state.phase === 'walking') page.walkEnd();
    Object.assign(state, { phase: 'idle', asked: null, offered: [], focused: null, given: null, expected: null });
    offerLeaves();
    parts.answers.replaceChildren();
    parts.verdict.textContent = '';
    delete parts.verdict.dataset.verdict;
    delete parts.question.dataset.question;
    parts.question.textContent = state.on ? idleWords() : '';
  }

  function idleWords() {
    const next = page.wanted + 1;
    return next > page.lastLine ? 'Predict: the run ends here; go back to a line before to try again.'
      : `Predict: step on (▶, → or PageDown), and before line ${next} is drawn say what it does.`;
  }

  // After each drawing: the leaves offered again, or the question dropped
  // when the page went elsewhere (a jump, a step back, an edit).
  function drawn(n) {
    if (!state.on) return;
    if (state.phase === 'idle') {
      parts.question.textContent = idleWords();
      return;
    }
    const at = state.phase === 'asked' ? state.asked.line - 1 : state.asked.line;
    if (page.run !== state.run || n !== at) drop();
    else if (state.phase === 'asked') offerLeaves();
    else markLeaves();
  }

  // The leaf chosen and the leaf that was right, in the tree revealed.
  function markLeaves() {
    for (const [answer, mark] of [[state.given, 'chosen'], [state.expected, 'expected']]) {
      if (!answer || !answer.startsWith('leaf ')) continue;
      const leaf = parts.drawing.querySelector(`[data-kind="leaf"][data-value="${answer.slice(5)}"]`);
      if (leaf) leaf.dataset[mark] = '';
    }
  }

  // ---- keys -----------------------------------------------------------------------

  const moves = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };
  function key(event) {
    if (!state.on || state.phase !== 'asked' || event.altKey || event.ctrlKey || event.metaKey) return false;
    if (Object.hasOwn(moves, event.key)) moveChoice(moves[event.key]);
    else if (event.key === 'Enter' || event.key === ' ') chooseFocused();
    else if (event.key === 'Escape') reveal(null);
    // The walk of the line before would draw another tree under the question.
    else if (event.key.toLowerCase() !== 'w') return false;
    return true;
  }

  // ---- start ----------------------------------------------------------------------

  Object.assign(page.holds, { step, key, toggle: () => setOn(!state.on) });
  const drawnBefore = page.hooks.drawn;
  page.hooks.drawn = (n, wanted) => {
    if (drawnBefore) drawnBefore(n, wanted);
    drawn(n);
  };
  parts.toggle.addEventListener('click', (event) => {
    setOn(!state.on);
    event.currentTarget.blur();
  });
  parts.reset.addEventListener('click', (event) => {
    state.score = Predict.newScore();
    showScore();
    event.currentTarget.blur();
  });
  showScore();
  if (globalThis.BstsetAddress.read(location.hash).predict) setOn(true, true);
})();
