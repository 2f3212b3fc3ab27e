// The page's editor: the command file's text, editable, replayed after each
// edit by bstset-shape's own replay compiled to WebAssembly (worker.js),
// whose page data the view then draws as it draws the page's own. Beside the
// drawing, what bstset prints for the line shown; in the list, a mark on
// each line that --format check warns about. Nothing here decides what a
// line does: every answer comes from the replay.
'use strict';

(function () {
  const page = globalThis.bstsetPage;
  const editor = document.getElementById('editor');
  const gutter = document.querySelector('.editor-box .gutter');
  const commandBox = document.getElementById('command');
  const printedBox = document.getElementById('printed');
  const warningBox = document.getElementById('line-warning');
  const stateBox = document.getElementById('edit-state');
  const fileName = document.body.dataset.file;

  // ---- bytes and the editor's text --------------------------------------------

  // A textarea keeps characters, not bytes, and turns a carriage return into
  // a line feed. So a carriage return and each byte that is not part of
  // valid UTF-8 stand in the text as a lone low surrogate, U+DC00 plus the
  // byte, and go back to that byte when the text is saved: every file comes
  // back byte for byte.
  const escapeBase = 0xdc00;
  const escapedByte = (byte) => String.fromCharCode(escapeBase + byte);

  function sequenceLength(bytes, at) {
    const lead = bytes[at];
    let length = 0;
    let low = 0x80;
    let high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead === 0xe0) low = 0xa0;
      if (lead === 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead === 0xf0) low = 0x90;
      if (lead === 0xf4) high = 0x8f;
    } else return 0;
    if (at + length > bytes.length || bytes[at + 1] < low || bytes[at + 1] > high) return 0;
    for (let i = 2; i < length; i++) {
      if (bytes[at + i] < 0x80 || bytes[at + i] > 0xbf) return 0;
    }
    return length;
  }

  function textOf(bytes) {
    const pieces = [];
    const decoder = new TextDecoder();
    let plainFrom = 0;
    for (let at = 0; at < bytes.length;) {
      const byte = bytes[at];
      const length = byte < 0x80 ? (byte === 0x0d ? 0 : 1) : sequenceLength(bytes, at);
      if (length > 0) {
        at += length;
        continue;
      }
      pieces.push(decoder.decode(bytes.subarray(plainFrom, at)), escapedByte(byte));
      at += 1;
      plainFrom = at;
    }
    pieces.push(decoder.decode(bytes.subarray(plainFrom)));
    return pieces.join('');
  }

  function bytesOf(text) {
    const encoder = new TextEncoder();
    const out = [];
    let plainFrom = 0;
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit < 0xd800 || unit > 0xdfff) continue;
      const paired = unit < 0xdc00 && i + 1 < text.length &&
        text.charCodeAt(i + 1) >= 0xdc00 && text.charCodeAt(i + 1) <= 0xdfff;
      if (paired) {
        i += 1;
        continue;
      }
      out.push(encoder.encode(text.slice(plainFrom, i)));
      const byte = unit - escapeBase;
      out.push(Uint8Array.of(byte >= 0 && byte < 0x100 ? byte : 0x3f));
      plainFrom = i + 1;
    }
    out.push(encoder.encode(text.slice(plainFrom)));
    const bytes = new Uint8Array(out.reduce((sum, piece) => sum + piece.length, 0));
    let at = 0;
    for (const piece of out) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
  }

  function base64Bytes(text) {
    const letters = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(letters.length);
    for (let i = 0; i < letters.length; i++) bytes[i] = letters.charCodeAt(i);
    return bytes;
  }

  // The text of the page's own run (with --after, its first lines), from
  // the run's lines and what bstset-shape wrote beside them: whether the
  // text ends with a line feed, and each line the run's data do not hold
  // exactly (a long one, one with bytes that are not ASCII).
  function pageText(run, beside) {
    const [end, ...held] = beside.split('\n');
    const exact = new Map();
    for (const entry of held) {
      const space = entry.indexOf(' ');
      if (space > 0) exact.set(Number(entry.slice(0, space)), textOf(base64Bytes(entry.slice(space + 1))));
    }
    const lines = [];
    for (let n = 1; n <= run.lineCount; n++) {
      lines.push(exact.has(n) ? exact.get(n) : run.line(n).text.replace(/\r/g, escapedByte(0x0d)));
    }
    return lines.join('\n') + (end === '1' && lines.length > 0 ? '\n' : '');
  }

  // ---- the fragment's text= -----------------------------------------------------

  const urlLetters = { '+': '-', '/': '_', '=': '' };
  async function squeezed(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const packed = new Uint8Array(await new Response(stream).arrayBuffer());
    let letters = '';
    for (let i = 0; i < packed.length; i += 0x8000) {
      letters += String.fromCharCode(...packed.subarray(i, i + 0x8000));
    }
    return btoa(letters).replace(/[+/=]/g, (c) => urlLetters[c]);
  }
  async function unsqueezed(text) {
    const packed = base64Bytes(text.replace(/-/g, '+').replace(/_/g, '/'));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  const textInAddress = () => {
    const match = /^#(?:.*&)?text=([A-Za-z0-9_-]*)(?:&|$)/.exec(location.hash);
    return match ? match[1] : null;
  };

  // ---- the replay in the worker ---------------------------------------------------

  const replay = {
    worker: null,
    ready: false,
    asked: 0, // the id of the last question
    running: 0, // the id of the text being replayed, 0 when none is
    shown: 0, // the id of the text whose run the page shows
    pending: false, // the text changed while a replay ran
    goTo: null, // where the next run's page goes: a line, or 'caret'
    warnings: new Map(),
    listing: '',
    // The run the editor holds: 0 the page's, 1 the one beside it; the
    // other's text waits in texts.
    side: 0,
    texts: ['', ''],
    secondTitle: '',
  };

  function say(text) { stateBox.textContent = text; }

  function startWorker() {
    const gzipped = base64Bytes(document.getElementById('replay-wasm').textContent);
    if (gzipped.length === 0) {
      editor.readOnly = true;
      commandBox.disabled = true;
      say('Editing needs the replay module: this bstset-shape was built without the WebAssembly toolchain (see the README).');
      printedBox.textContent = '';
      return false;
    }
    const source = document.getElementById('worker-js').textContent;
    replay.worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    replay.worker.onmessage = ({ data }) => heard(data);
    replay.worker.postMessage({ wasm: gzipped }, [gzipped.buffer]);
    return true;
  }

  function heard(message) {
    if (message.ready) {
      replay.ready = true;
      return;
    }
    if (message.failed) {
      say(`The replay failed: ${message.failed}`);
      replay.running = 0;
      return;
    }
    if (message.ran && message.slot === 1) compared(message);
    else if (message.ran) ran(message);
    else if (message.printed !== undefined) showPrinted(message);
  }

  // Replays the editor's text now, or as soon as the replay under way ends.
  function replayText() {
    if (!replay.worker) return;
    if (replay.running) {
      replay.pending = true;
      return;
    }
    replay.pending = false;
    replay.running = ++replay.asked;
    say('replaying…');
    const bytes = bytesOf(editor.value);
    replay.worker.postMessage({ run: true, id: replay.running, slot: replay.side, bytes }, [bytes.buffer]);
  }

  let editTimer = 0;
  function edited() {
    countLines();
    drawGutter();
    replay.goTo = 'caret';
    clearTimeout(editTimer);
    // A short text replays at once; a long one waits for a pause in typing.
    editTimer = setTimeout(() => {
      editTimer = 0;
      replayText();
    }, editor.value.length < 200000 ? 30 : 150);
  }

  // The line the caret stands on, from 1.
  function caretLine() {
    const before = editor.value.slice(0, editor.selectionStart);
    let lines = 1;
    for (let at = before.indexOf('\n'); at !== -1; at = before.indexOf('\n', at + 1)) lines++;
    return lines;
  }

  function ran(message) {
    replay.running = 0;
    if (replay.pending) {
      replayText(); // the text has changed since: this run is of no use
      return;
    }
    replay.shown = message.id;
    replay.warnings = warningsOf(message.warnings);
    replay.listing = message.listing;
    const goTo = replay.goTo;
    replay.goTo = null;
    if (goTo !== 'first') {
      const line = goTo === 'caret' ? caretLine() : goTo;
      // Infinity: the last line.
      page.load(message.pageData, Math.min(line === null ? page.position : line, Number.MAX_SAFE_INTEGER));
    } else {
      askPrinted(page.position);
      redrawRows();
    }
    drawGutter();
    say(`replayed in ${Math.round(message.took)} ms`);
    if (textInAddress() !== null) rememberText();
  }

  // check's warnings, `:LINE:COLUMN: warning: TEXT` without a file name.
  function warningsOf(text) {
    const warnings = new Map();
    for (const line of text.split('\n')) {
      const match = /^:(\d+):(\d+): warning: (.*)$/.exec(line);
      if (!match) continue;
      const n = Number(match[1]);
      const said = `column ${match[2]}: ${match[3]}`;
      warnings.set(n, warnings.has(n) ? `${warnings.get(n)}\n${said}` : said);
    }
    return warnings;
  }

  // The warnings of the line shown, under its sentence.
  function showWarning(n) {
    const warning = replay.warnings.get(n);
    warningBox.hidden = warning === undefined;
    warningBox.textContent = warning === undefined ? '' : `⚠ check warns: ${warning.replace(/\n/g, '; ')}`;
  }

  function redrawRows() {
    showWarning(page.position);
    for (const row of document.querySelectorAll('#lines-window .line')) markRow(row, Number(row.dataset.line));
  }

  function markRow(row, n) {
    const warning = replay.warnings.get(n);
    row.classList.toggle('warned', warning !== undefined);
    if (warning === undefined) {
      delete row.dataset.warning;
      return;
    }
    row.dataset.warning = warning;
    row.title = `${row.title}\nwarning: ${warning}`;
  }

  // ---- what bstset prints -------------------------------------------------------

  function askPrinted(n) {
    if (!replay.worker || !replay.shown) return;
    replay.worker.postMessage({ printed: true, id: replay.shown, line: n });
  }

  function showPrinted(message) {
    if (message.id !== replay.shown || message.line !== page.position) return;
    let text = message.printed;
    if (message.line === page.lastLine) text += replay.listing;
    printedBox.dataset.line = message.line;
    printedBox.textContent = text;
    printedBox.classList.toggle('empty', text === '');
  }

  // ---- the same values in another order, beside -----------------------------------

  // A small seeded generator, so that a shuffle can be made again.
  function seeded(seed) {
    let state = seed >>> 0;
    return () => {
      state = (state + 0x6d2b79f5) >>> 0;
      let t = state;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
    };
  }

  // The values, ascending, put in the order asked for.
  const orders = {
    ascending: (values) => values,
    descending: (values) => values.slice().reverse(),
    shuffled: (values, seed) => {
      const random = seeded(seed);
      const shuffled = values.slice();
      for (let i = shuffled.length - 1; i > 0; i--) {
        const j = Math.floor(random() * (i + 1));
        [shuffled[i], shuffled[j]] = [shuffled[j], shuffled[i]];
      }
      return shuffled;
    },
    // The median first, then the medians of each half, level by level.
    balanced: (values) => {
      const out = [];
      const ranges = [[0, values.length - 1]];
      for (let i = 0; i < ranges.length; i++) {
        const [from, to] = ranges[i];
        if (from > to) continue;
        const middle = (from + to + 1) >> 1;
        out.push(values[middle]);
        ranges.push([from, middle - 1], [middle + 1, to]);
      }
      return out;
    },
  };
  const orderNames = { ascending: 'ascending', descending: 'descending', balanced: 'medians first' };

  function compare() {
    if (!replay.worker || !replay.shown) return;
    const order = document.getElementById('compare-order').value;
    const seed = Math.max(0, Math.trunc(Number(document.getElementById('compare-seed').value)) || 0);
    const values = replay.listing.split('\n').filter(Boolean);
    const text = orders[order](values, seed).map((value) => `ADD ${value}\n`).join('');
    replay.comparedText = text;
    replay.secondTitle = `the same ${values.length} values, ${orderNames[order] || `shuffled (seed ${seed})`}`;
    replay.texts[1] = text;
    if (replay.side === 1) showSide(1);
    const bytes = new TextEncoder().encode(text);
    replay.worker.postMessage({ run: true, id: ++replay.asked, slot: 1, bytes }, [bytes.buffer]);
  }

  // A replay of the run beside: compare's, or the editor's text of it.
  function compared(message) {
    const edited = message.id === replay.running;
    if (edited) {
      replay.running = 0;
      if (replay.pending) {
        replayText();
        return;
      }
    }
    const goTo = edited ? replay.goTo : null;
    page.showSecond(message.pageData, replay.secondTitle);
    if (edited) {
      replay.goTo = null;
      const line = goTo === 'caret' ? caretLine() : goTo;
      if (line !== null) page.go(Math.min(line, Number.MAX_SAFE_INTEGER));
      say(`run 2 replayed in ${Math.round(message.took)} ms`);
    }
  }

  // ---- which run the editor holds -------------------------------------------------------

  const sideButton = document.getElementById('edit-side');
  function showSide(side) {
    replay.texts[replay.side] = editor.value;
    replay.side = side;
    editor.value = replay.texts[side];
    editor.scrollTop = 0;
    sideButton.textContent = side === 1 ? 'Edit run 1' : 'Edit this run';
    sideButton.setAttribute('aria-pressed', String(side === 1));
    editor.setAttribute('aria-label', side === 1 ? 'The second run\'s command file' : 'The command file');
    countLines();
    drawGutter();
  }
  sideButton.addEventListener('click', () => showSide(1 - replay.side));
  document.getElementById('close-2').addEventListener('click', () => {
    if (replay.side === 1) showSide(0);
  });

  // ---- line numbers beside the editor -------------------------------------------------

  const rowHeight = () => parseFloat(getComputedStyle(editor).lineHeight) || 18;
  // The lines of the text as bstset counts them: a last line without its
  // line feed is one.
  const gutterState = { lines: 0 };
  function countLines() {
    const text = editor.value;
    let lines = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) lines++;
    gutterState.lines = lines + (text === '' || text.endsWith('\n') ? 0 : 1);
  }
  function drawGutter() {
    const height = rowHeight();
    const first = Math.floor(editor.scrollTop / height);
    const rows = Math.ceil(editor.clientHeight / height) + 1;
    const numbers = [];
    for (let n = first + 1; n <= Math.min(first + rows, gutterState.lines); n++) {
      const warned = replay.side === 0 && replay.warnings.has(n);
      numbers.push(`<div${warned ? ' class="warned"' : ''}>${n}</div>`);
    }
    gutter.innerHTML = numbers.join('');
    gutter.style.transform = `translateY(${-(editor.scrollTop % height)}px)`;
  }

  // ---- the text's ways in and out -------------------------------------------------------

  function setText(bytes, goTo) {
    editor.value = textOf(bytes);
    editor.scrollTop = 0;
    replay.goTo = goTo;
    countLines();
    drawGutter();
    replayText();
  }

  async function openFile(file) {
    if (!file) return;
    setText(new Uint8Array(await file.arrayBuffer()), Infinity); // at its last line, as a new page opens
    say(`opened ${file.name}`);
  }

  function download() {
    const link = document.createElement('a');
    const stem = (fileName.split('/').pop() || 'commands').replace(/[^\w.-]+/g, '_');
    link.download = stem === '' ? 'commands.txt' : stem;
    link.href = URL.createObjectURL(new Blob([bytesOf(editor.value)], { type: 'application/octet-stream' }));
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  async function rememberText() {
    const text = await squeezed(bytesOf(editor.value));
    page.setAddressMore(`text=${text}`);
  }

  function appendCommand() {
    const command = commandBox.value.replace(/[\r\n]+/g, '');
    if (command === '') return;
    const text = editor.value;
    editor.value = text + (text === '' || text.endsWith('\n') ? '' : '\n') + command + '\n';
    commandBox.value = '';
    countLines();
    replay.goTo = gutterState.lines;
    drawGutter();
    replayText();
  }

  // ---- start ---------------------------------------------------------------------------

  page.hooks.row = markRow;
  const drawnBefore = page.hooks.drawn;
  page.hooks.drawn = (n, wanted) => {
    if (drawnBefore) drawnBefore(n, wanted);
    printedBox.dataset.line = '';
    showWarning(n);
    askPrinted(n);
  };
  editor.addEventListener('input', edited);
  editor.addEventListener('scroll', drawGutter);
  window.addEventListener('resize', drawGutter);
  commandBox.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      appendCommand();
    }
  });
  const chooser = document.getElementById('file-chooser');
  document.getElementById('open-file').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => openFile(chooser.files[0]));
  document.getElementById('download-file').addEventListener('click', download);
  document.getElementById('copy-link').addEventListener('click', async () => {
    await rememberText();
    say('the address now holds the text: copy it from the address bar');
  });
  document.getElementById('compare').addEventListener('click', compare);
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });
  // Tests read and set the text as bytes.
  page.editor = {
    bytesOf, textOf, setText,
    get replays() { return replay.shown; },
    get comparedText() { return replay.comparedText; },
    // Every edit replayed and shown.
    get idle() { return replay.shown > 0 && !replay.running && !replay.pending && editTimer === 0; },
  };

  // The editor, bstset's lines and the warning under the sentence show once
  // asked for, and at once on a blank page or one whose address holds a
  // text.
  const toggle = document.getElementById('edit-toggle');
  function showEditing(on) {
    document.body.classList.toggle('editing-on', on);
    toggle.setAttribute('aria-pressed', String(on));
    window.dispatchEvent(new Event('resize')); // the panels' sizes changed
    if (on) requestAnimationFrame(drawGutter);
  }
  toggle.addEventListener('click', () => {
    showEditing(!document.body.classList.contains('editing-on'));
    toggle.blur();
  });
  if (page.lastLine === 0 || textInAddress() !== null) showEditing(true);

  // Files of up to this many lines are in the editor from the start.
  const linesAtOnce = 100000;
  const editing = startWorker();
  const inAddress = textInAddress();
  if (inAddress !== null && editing) {
    unsqueezed(inAddress).then((bytes) => {
      const line = /^#(?:.*&)?line=(\d+)(?:&|$)/.exec(location.hash);
      setText(bytes, line ? Number(line[1]) : Infinity);
    }, () => say('The address holds a text that cannot be read.'));
  } else if (page.lastLine + page.second.lastLine <= linesAtOnce) {
    loadPageText();
  } else {
    // A long file goes into the editor, and is replayed there, only when
    // asked for: the page opens and steps as fast as without the editor.
    say(`${page.lastLine.toLocaleString('en-US')} lines: click the editor to edit them (it takes a few seconds)`);
    const loadOnce = () => {
      for (const [element, type] of waitingFor) element.removeEventListener(type, loadOnce);
      loadPageText();
    };
    const waitingFor = [[editor, 'focus'], [commandBox, 'focus'], [document.getElementById('compare'), 'pointerdown']];
    for (const [element, type] of waitingFor) element.addEventListener(type, loadOnce);
  }

  // The page's own text into the editor, and its replay for the printed
  // lines and the warnings.
  function loadPageText() {
    editor.value = pageText(page.run, document.getElementById('command-file').textContent);
    if (page.second.shownBeside) {
      replay.texts[1] = pageText(page.second.run, document.getElementById('command-file-2').textContent);
      replay.secondTitle = document.getElementById('state-2').dataset.file;
    }
    countLines();
    drawGutter();
    if (editing) {
      replay.goTo = 'first';
      replayText();
    }
  }
})();
