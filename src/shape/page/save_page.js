// Save page: the page written again as one new HTML file, self-contained as
// bstset-shape makes it, holding the runs' texts as they are now (edited or
// not) as page data, the notes, and the line and view to open at. The page
// keeps its markup as it came, before the view filled it in, and takes the
// rest from itself: its scripts as they are (the script policy names them
// by their hashes) and its data; it asks the network for nothing. Runs
// before the page's other scripts, to take that markup, and to open a saved
// page where it was saved (its address, when it has none of its own).
//
//   BstsetSavePage.beside(bytes)  what the page holds beside a run's data
//       to rebuild its text byte for byte, as bstset-shape writes it: "1"
//       or "0" for whether the text ends with a line feed, and each line
//       longer than the data keep, or not ASCII, by its number and base64
//   BstsetSavePage.saved()  the saved page's parts (strings), a promise
'use strict';

(function () {
  const byId = (id) => document.getElementById(id);
  // The markup (all but the data and the scripts) by its element in the page.
  const kept = {
    head: document.head.cloneNode(true),
    body: document.body.cloneNode(false),
    markup: new Map([...document.body.children].filter((element) => !['PRE', 'SCRIPT'].includes(element.tagName))
      .map((element) => [element, element.cloneNode(true)])),
  };
  const openAt = byId('open-at').textContent;
  if (openAt && !location.hash) history.replaceState(null, '', `#${openAt}`);

  // The length of line the page data keep exactly (bstset-shape's).
  const shownLength = 80;
  function base64(bytes) {
    let letters = '';
    for (let i = 0; i < bytes.length; i += 0x8000) letters += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(letters);
  }
  function beside(bytes) {
    const held = [bytes.length === 0 || bytes[bytes.length - 1] === 0x0a ? '1\n' : '0\n'];
    for (let start = 0, n = 1; start < bytes.length; n++) {
      let end = bytes.indexOf(0x0a, start);
      if (end === -1) end = bytes.length;
      const line = bytes.subarray(start, end);
      if (line.length > shownLength || line.some((byte) => byte >= 0x80)) held.push(`${n} ${base64(line)}\n`);
      start = end + 1;
    }
    return held.join('');
  }

  // An element's text: the page data hold none of these, a note may.
  const escaped = (text) => text.replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

  // The moment to open at: the address's, but for what the saved page holds
  // itself (the texts, the notes, a run beside of a text of its own). A run
  // beside in another order of the first run's values stays in the address,
  // as the runs after it do, so that the saved page shows all of them.
  function moment(page) {
    const Address = globalThis.BstsetAddress;
    const now = Address.read(location.hash);
    const ordered = now.second && now.second.order ? now.second : null;
    const hash = Address.write({
      ...now, line: page.position, presenter: document.body.classList.contains('presenter'),
      file: null, text: null, second: ordered, notes: null,
    });
    return hash.replace(/^#/, '');
  }

  // Each run's data and text beside it: as the editor holds them now, or,
  // when it never held them, as the page came.
  async function runsOf(page) {
    const edited = page.editor && (await page.editor.runsToSave());
    const of = (suffix, slot) => (edited && edited[slot] ? { data: edited[slot].data, file: beside(edited[slot].bytes) }
      : { data: byId(`run-data${suffix}`).textContent, file: byId(`command-file${suffix}`).textContent });
    const second = page.second.shownBeside ? of('-2', 1) : { data: pageDataTable.magic, file: '' };
    return { 'run-data': of('', 0), 'run-data-2': second };
  }

  // The markup as it came, named as the runs are now.
  function markup(element) {
    const copy = element.cloneNode(true);
    const first = document.body.dataset.file;
    for (const title of copy.querySelectorAll('h1 .file')) title.textContent = first;
    const second = copy.querySelector('#state-2');
    if (second) {
      const shown = globalThis.bstsetPage.second.shownBeside;
      second.hidden = !shown;
      second.dataset.file = shown ? byId('state-2').dataset.file : '';
      copy.querySelector('#title-2').textContent = second.dataset.file;
    }
    return copy.outerHTML;
  }

  async function saved() {
    const page = globalThis.bstsetPage;
    const runs = await runsOf(page);
    const texts = {
      'run-data': runs['run-data'].data,
      'command-file': runs['run-data'].file,
      'run-data-2': runs['run-data-2'].data,
      'command-file-2': runs['run-data-2'].file,
      'notes-data': globalThis.BstsetNotes.write(page.notes),
      'open-at': moment(page),
    };
    const head = kept.head.cloneNode(true);
    head.querySelector('title').textContent = document.title;
    const body = kept.body.cloneNode(false);
    body.dataset.file = document.body.dataset.file;
    const opening = body.outerHTML.replace(/<\/body>$/, '');
    const parts = ['<!DOCTYPE html>\n<html lang="en">\n', head.outerHTML, '\n', opening, '\n'];
    // Whatever the page has added to its body since (a link clicked to
    // download) is left out.
    for (const element of document.body.children) {
      if (kept.markup.has(element)) {
        parts.push(markup(kept.markup.get(element)), '\n');
      } else if (element.tagName === 'PRE' && Object.hasOwn(texts, element.id)) {
        parts.push(`<pre id="${element.id}" hidden>`, escaped(texts[element.id]), '</pre>\n');
      } else if (element.tagName === 'PRE' || element.tagName === 'SCRIPT') {
        parts.push(element.outerHTML, '\n');
      }
    }
    parts.push('</body>\n</html>\n');
    return parts;
  }

  // A page that cannot be saved says why on its button, for a while.
  async function save(button) {
    const stem = ((document.body.dataset.file || '').split('/').pop() || 'run').replace(/\.[^.]*$/, '')
      .replace(/[^\w.-]+/g, '_') || 'run';
    try {
      globalThis.BstsetDownload.offer(`${stem}.html`, await saved(), 'text/html');
    } catch (error) {
      const { textContent, title } = button;
      Object.assign(button, { textContent: 'Save page: not saved', title: `Not saved: ${error.message}` });
      setTimeout(() => Object.assign(button, { textContent, title }), 5000);
    }
  }

  document.addEventListener('DOMContentLoaded', () => {
    byId('save-page').addEventListener('click', (event) => {
      event.currentTarget.blur();
      save(event.currentTarget);
    });
  });

  globalThis.BstsetSavePage = { beside, saved };
})();
