// The notes on the lines in the page: the note of the line shown under its
// sentence (large in the presenter view), a mark on each noted line in the
// list, a field to add, change or remove the note of the line shown, and,
// in the presenter view, PageDown and PageUp from note to note (N switches
// them to line by line and back; predict mode steps line by line). The notes come from the address when it
// holds some, else from the page (bstset-shape --notes); an edit puts them
// in the address.
//
//   globalThis.bstsetPage.notes  the notes shown, a Map from line to text
'use strict';

(function () {
  const Notes = globalThis.BstsetNotes;
  const page = globalThis.bstsetPage;
  const byId = (id) => document.getElementById(id);
  const noteBox = byId('note');
  const field = byId('note-edit');
  const steps = document.createElement('p');
  steps.className = 'note-steps';
  steps.setAttribute('aria-live', 'polite');
  noteBox.after(steps);

  const linked = globalThis.BstsetAddress.read(location.hash).notes;
  let notes = linked || Notes.read(byId('notes-data').textContent);
  // PageDown and PageUp step from note to note, or (N) line by line.
  let noteByNote = true;

  function show(n) {
    const note = notes.get(n);
    noteBox.hidden = note === undefined;
    noteBox.textContent = note === undefined ? '' : note;
    if (document.activeElement !== field) field.value = note || '';
    field.disabled = n === 0;
  }
  function markRow(row, n) {
    row.classList.toggle('noted', notes.has(n));
  }
  function markRows() {
    for (const row of document.querySelectorAll('#lines-window .line')) markRow(row, Number(row.dataset.line));
  }

  const drawnBefore = page.hooks.drawn;
  page.hooks.drawn = (n, wanted) => {
    if (drawnBefore) drawnBefore(n, wanted);
    show(n);
  };
  const rowBefore = page.hooks.row;
  page.hooks.row = (row, n) => {
    if (rowBefore) rowBefore(row, n);
    markRow(row, n);
  };

  function edit() {
    const n = page.position;
    if (n === 0 || (notes.get(n) || '') === field.value.trim()) return;
    notes = Notes.set(notes, n, field.value);
    show(n);
    markRows();
    page.setAddressMore({ notes });
  }
  field.addEventListener('change', edit);
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      edit();
      field.blur();
    } else if (event.key === 'Escape') {
      field.value = notes.get(page.position) || '';
      field.blur();
    }
  });

  // In predict mode PageDown steps line by line, as each line's question
  // must be asked before its tree is shown.
  const predicting = () => document.body.classList.contains('predicting');

  // Before the page's own keys, which step line by line.
  function stepKeys(event) {
    const target = event.target;
    if (!document.body.classList.contains('presenter') || notes.size === 0 ||
      ['INPUT', 'SELECT', 'TEXTAREA'].includes(target.tagName) || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'n' || event.key === 'N') {
      noteByNote = !noteByNote;
      steps.textContent = noteByNote ? 'PageDown, PageUp: note to note' : 'PageDown, PageUp: line by line';
    } else if ((event.key === 'PageDown' || event.key === 'PageUp') && noteByNote && !predicting()) {
      const direction = event.key === 'PageDown' ? 1 : -1;
      const n = Notes.step(notes, page.wanted, direction);
      if (n !== null) page.go(n);
      steps.textContent = n !== null ? '' : `no note ${direction > 0 ? 'after' : 'before'} line ${page.wanted}`;
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  }
  window.addEventListener('keydown', stepKeys, true);

  Object.defineProperty(page, 'notes', { get: () => notes });
  show(page.position);
  markRows();
})();
