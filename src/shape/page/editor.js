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
  // Each run's printed lines and warning, under its sentence; a run's slot
  // is its number less one.
  const slots = Array.from({ length: page.mostRuns }, (_, slot) => slot);
  const idOf = (id, slot) => (slot === 0 ? id : `${id}-${slot + 1}`);
  const printedBoxes = slots.map((slot) => document.getElementById(idOf('printed', slot)));
  const warningBoxes = slots.map((slot) => document.getElementById(idOf('line-warning', slot)));
  const views = [page, ...page.runs.slice(1)];
  const stateBox = document.getElementById('edit-state');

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
    return joined(out);
  }

  function joined(pieces) {
    const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
  }

  // ---- the text the editor holds ------------------------------------------------

  // A textarea is slow at every key once it holds a long file: each edit
  // lays out, and hands back, the whole of its text. So of a file of more
  // than `wholeLines` lines the textarea holds a window of `windowLines`
  // lines, and the lines before and after it wait as bytes. The window
  // moves when the textarea is scrolled near one of its ends, and to the
  // line the page steps to when that is outside it.
  const wholeLines = 20000;
  const windowLines = 4000;
  const lineFeed = 0x0a;
  const noBytes = new Uint8Array(0);
  // `all`: the whole file is selected, not only the window's text.
  const outside = { on: false, all: false, before: noBytes, after: noBytes, beforeLines: 0, afterBreaks: 0 };

  // (Plain loops: a call of indexOf a line costs more, over a million lines.)
  function breaksIn(bytes) {
    let breaks = 0;
    for (let at = 0; at < bytes.length; at++) if (bytes[at] === lineFeed) breaks++;
    return breaks;
  }
  function breaksInText(text) {
    let breaks = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) breaks++;
    return breaks;
  }

  // Where line `line` (from 1) starts, counting on from `at`, where line
  // `from` starts.
  function lineStart(bytes, line, at = 0, from = 1) {
    let n = from;
    for (; n < line && at < bytes.length; at++) if (bytes[at] === lineFeed) n++;
    return at;
  }

  // The whole text, as bytes.
  function wholeBytes() {
    const shown = bytesOf(editor.value);
    return outside.on ? joined([outside.before, shown, outside.after]) : shown;
  }

  // Puts `bytes` in the editor: a long file, as a window around line `line`.
  function putText(bytes, line = 1) {
    outside.all = false;
    const breaks = breaksIn(bytes);
    outside.on = breaks > wholeLines;
    if (!outside.on) {
      Object.assign(outside, { before: noBytes, after: noBytes, beforeLines: 0, afterBreaks: 0 });
      editor.value = textOf(bytes);
      countLines();
      return;
    }
    const lines = breaks + (bytes[bytes.length - 1] === lineFeed ? 0 : 1);
    const first = Math.max(1, Math.min(Math.round(line) - windowLines / 2, lines - windowLines + 1));
    const from = lineStart(bytes, first);
    const to = lineStart(bytes, first + windowLines, from, first);
    const shown = bytes.subarray(from, to);
    Object.assign(outside, {
      before: bytes.subarray(0, from), after: bytes.subarray(to), beforeLines: first - 1,
      afterBreaks: breaks - (first - 1) - breaksIn(shown),
    });
    editor.value = textOf(shown);
    countLines();
  }

  // The window's row of a line of the file, and back.
  const rowOf = (line) => line - outside.beforeLines - 1;
  const lineOfRow = (row) => row + outside.beforeLines + 1;

  // Moves the window around line `line`; the selection and the line at the
  // top stay where they are in the file, as far as the new window reaches.
  function moveWindow(line) {
    const text = editor.value;
    const placeOf = (offset) => {
      const upTo = text.slice(0, offset);
      return [lineOfRow(breaksInText(upTo)), offset - upTo.lastIndexOf('\n') - 1];
    };
    const selected = [placeOf(editor.selectionStart), placeOf(editor.selectionEnd)];
    const height = rowHeight();
    const topLine = lineOfRow(Math.floor(editor.scrollTop / height));
    putText(wholeBytes(), line);
    const offsetOf = ([at, column]) => offsetAt(rowOf(at), column);
    editor.setSelectionRange(offsetOf(selected[0]), offsetOf(selected[1]));
    editor.scrollTop = Math.max(0, rowOf(topLine)) * height;
  }

  // The offset in the window's text of a row's character `column` (its end
  // when shorter), or of the window's first or last row.
  function offsetAt(row, column = 0) {
    const now = editor.value;
    if (row < 0) return 0;
    let start = 0;
    for (let r = 0; r < row && start !== -1; r++) start = now.indexOf('\n', start) + 1 || -1;
    if (start === -1) return now.length;
    const end = now.indexOf('\n', start);
    return Math.min(start + column, end === -1 ? now.length : end);
  }

  // Scrolled near an end of the window: the window follows.
  function followScroll() {
    if (outside.on) {
      const height = rowHeight();
      const top = Math.floor(editor.scrollTop / height);
      const bottom = top + Math.ceil(editor.clientHeight / height);
      const margin = windowLines / 8;
      if ((top < margin && outside.before.length > 0) ||
          (gutterState.rows - bottom < margin && outside.after.length > 0)) moveWindow(lineOfRow(top));
    }
    drawGutter();
  }

  // Keys that mean the whole file, not the window: Ctrl+Home and Ctrl+End go
  // to its first and last line, and Ctrl+A selects all of it: the window's
  // text is selected, and what is typed, pasted, cut or copied then is
  // about the whole file (see wholeSelected), until the caret moves.
  function wholeFileKeys(event) {
    if (!outside.on || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (key === 'a') {
      event.preventDefault();
      editor.select();
      outside.all = true;
    } else if (key === 'Home' || key === 'End') {
      event.preventDefault();
      const toEnd = key === 'End';
      moveWindow(toEnd ? gutterState.lines : 1);
      const at = toEnd ? editor.value.length : 0;
      editor.setSelectionRange(at, at);
      editor.scrollTop = toEnd ? editor.scrollHeight : 0;
      drawGutter();
    }
  }

  // The whole file selected (Ctrl+A in a window): an edit replaces all of
  // it, and a copy takes all of it.
  const caretKeys = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown'];
  function wholeSelected(event) {
    if (!outside.all) return false;
    if (event.type === 'keydown' || event.type === 'pointerdown') {
      if (event.type === 'pointerdown' || caretKeys.includes(event.key)) outside.all = false;
      return false;
    }
    if (event.type === 'copy' || event.type === 'cut') {
      event.preventDefault();
      event.clipboardData.setData('text/plain', textOf(wholeBytes()));
      if (event.type === 'copy') return true;
    }
    event.preventDefault();
    outside.all = false;
    const put = event.type === 'cut' || event.inputType.startsWith('delete') ? ''
      : event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph' ? '\n'
        : event.data ?? (event.dataTransfer ? event.dataTransfer.getData('text/plain') : '');
    const bytes = bytesOf(put);
    noteBytes(0, wholeBytes(), bytes);
    lineInView(placeText(bytes, bytes.length));
    changed();
    return true;
  }

  // The page stepped to line n: a window that does not hold it moves there,
  // unless the editor is being typed in.
  function windowTo(n) {
    if (!outside.on || document.activeElement === editor) return;
    if (n >= 1 && (rowOf(n) < 0 || rowOf(n) >= gutterState.rows)) {
      moveWindow(n);
      editor.scrollTop = Math.max(0, rowOf(n) - 2) * rowHeight();
      drawGutter();
    }
  }

  // ---- undo -------------------------------------------------------------------

  // The textarea's own undo is lost, or goes astray, once the window moves
  // (its text is then set anew), so the editor keeps its own: each edit as
  // the bytes it took out and put in at a byte of the whole file. Text
  // typed on within a second of the last key is one edit.
  const history = { done: [], undone: [], text: '' };
  const mostEdits = 1000;
  const isHigh = (unit) => unit >= 0xd800 && unit < 0xdc00;

  function forget() {
    history.done.length = 0;
    history.undone.length = 0;
  }

  // Notes the edit of the window's text since it was last counted.
  function noteEdit() {
    const before = history.text;
    const after = editor.value;
    const most = Math.min(before.length, after.length);
    let start = 0;
    while (start < most && before.charCodeAt(start) === after.charCodeAt(start)) start++;
    if (start > 0 && isHigh(before.charCodeAt(start - 1))) start--; // never half a pair
    let end = 0;
    while (end < most - start &&
      before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end++;
    if (end > 0 && isHigh(before.charCodeAt(before.length - end - 1))) end--;
    const put = after.slice(start, after.length - end);
    const at = outside.before.length + bytesOf(before.slice(0, start)).length;
    const out = bytesOf(before.slice(start, before.length - end));
    noteBytes(at, out, bytesOf(put), out.length === 0);
  }

  function noteBytes(at, out, put, typing = false) {
    const last = history.done[history.done.length - 1];
    const now = Date.now();
    if (typing && last && last.typing && out.length === 0 &&
        at === last.at + last.in.length && now - last.time < 1000) {
      last.in = joined([last.in, put]);
      last.time = now;
    } else {
      history.done.push({ at, out, in: put, typing, time: now });
      if (history.done.length > mostEdits) history.done.shift();
    }
    history.undone.length = 0;
  }

  // Undoes the last edit, or with `redo` does again the last undone.
  function undo(redo) {
    const edit = (redo ? history.undone : history.done).pop();
    if (!edit) return;
    (redo ? history.done : history.undone).push(edit);
    edit.typing = false; // what is typed next is an edit of its own
    const [gone, put] = redo ? [edit.out, edit.in] : [edit.in, edit.out];
    const whole = wholeBytes();
    lineInView(placeText(joined([whole.subarray(0, edit.at), put, whole.subarray(edit.at + gone.length)]),
      edit.at + put.length));
    changed();
  }

  // Puts `bytes` in the editor with the caret at byte `caret`, on line
  // `line`; returns that line.
  function placeText(bytes, caret, line = breaksIn(bytes.subarray(0, caret)) + 1) {
    const lineFrom = caret === 0 ? 0 : bytes.lastIndexOf(lineFeed, caret - 1) + 1;
    putText(bytes, line);
    const offset = offsetAt(rowOf(line), textOf(bytes.subarray(lineFrom, caret)).length);
    editor.setSelectionRange(offset, offset);
    return line;
  }

  // Scrolls the editor to show the line, if it does not.
  function lineInView(line) {
    const height = rowHeight();
    const top = rowOf(line) * height;
    if (top < editor.scrollTop || top + height > editor.scrollTop + editor.clientHeight) {
      editor.scrollTop = Math.max(0, top - editor.clientHeight / 2);
    }
  }

  // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y do again.
  function historyKeys(event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
    const key = event.key.toLowerCase();
    if (key !== 'z' && key !== 'y') return false;
    event.preventDefault();
    undo(key === 'y' || event.shiftKey);
    return true;
  }

  // ---- keys that wait, and big pastes --------------------------------------------

  // While the editor's text is on its way (a long file read, a big paste
  // going in), keys typed in the editor wait, and go in at the caret once
  // the text is there; none reaches the page behind it.
  const held = { on: false, keys: '' };
  function holdKey(event) {
    if (event.key === 'Tab') return;
    event.preventDefault();
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key.length === 1) held.keys += event.key;
    else if (event.key === 'Enter') held.keys += '\n';
    else if (event.key === 'Backspace') held.keys = held.keys.slice(0, -1);
  }
  function typeHeldKeys(offset) {
    held.on = false;
    if (document.activeElement === editor) editor.setSelectionRange(offset, offset);
    if (held.keys === '') return;
    editor.setRangeText(held.keys, offset, offset, 'end');
    held.keys = '';
    noteEdit();
    countLines();
  }
  const lineStartOffset = (row) => offsetAt(Math.max(0, row));

  // A paste of more lines than the window holds goes in as a file opened
  // does: turned into bytes a part at a time, the page answering between
  // parts, then put in as a window and replayed in the worker.
  const pastedAtOnce = { characters: 1 << 20, lines: windowLines };
  const pastePart = 1 << 19; // characters
  const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));
  function pasted(event) {
    if (held.on) {
      event.preventDefault();
      return;
    }
    const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (text.length < pastedAtOnce.characters && breaksInText(text) < pastedAtOnce.lines) return;
    event.preventDefault();
    pasteBig(text);
  }
  async function pasteBig(text) {
    const byteAt = (offset) => outside.before.length + bytesOf(editor.value.slice(0, offset)).length;
    const [from, to] = outside.all ? [0, wholeBytes().length]
      : [byteAt(editor.selectionStart), byteAt(editor.selectionEnd)];
    let line = outside.all ? 1 : caretLine();
    outside.all = false;
    // The caret's line once pasted is counted as the parts are made: a
    // pass over the whole file would hold the page up.
    held.on = true;
    const parts = [];
    for (let at = 0; at < text.length;) {
      let end = Math.min(text.length, at + pastePart);
      if (end < text.length && isHigh(text.charCodeAt(end - 1))) end--;
      const part = text.slice(at, end);
      parts.push(bytesOf(part));
      line += breaksInText(part);
      at = end;
      say(`pasting: ${Math.floor((100 * at) / text.length)}% of ${text.length.toLocaleString('en-US')} characters`);
      await nextTurn();
    }
    const put = joined(parts);
    const whole = wholeBytes();
    noteBytes(from, whole.slice(from, to), put);
    const bytes = joined([whole.subarray(0, from), put, whole.subarray(to)]);
    await nextTurn();
    placeText(bytes, from + put.length, line);
    typeHeldKeys(editor.selectionStart);
    await nextTurn(); // the window's layout, in a turn of its own
    lineInView(line);
    drawGutter();
    notice = '';
    changed();
  }

  // ---- the address ----------------------------------------------------------------

  // What the address held when the page opened: a link's moment.
  const Address = globalThis.BstsetAddress;
  const linked = Address.read(location.hash);

  // ---- the replay in the worker ---------------------------------------------------

  // What the replay said of each run's text: 0 the page's, 1 the one beside.
  const said = () => ({ shown: 0, warnings: new Map(), listing: '' });
  const replay = {
    worker: null,
    ready: false,
    asked: 0, // the id of the last question
    running: 0, // the id of the text being replayed, 0 when none is
    failed: false, // the last replay failed
    runningSlot: 0, // the slot it replays in
    finished: 0, // replays of the page's run answered, stale ones included
    pending: false, // the text changed while a replay ran
    goTo: null, // where the next run's page goes: a line, 'caret', or 'first' (stays)
    earlyLine: null, // the line of the run up to it, shown while the whole text replays
    earlyShown: 0, // such runs shown
    lastEarly: null, // the last of them, for tests
    lastEarlyFrom: 0, // the line its replay went on from
    earlySaid: '', // what the status line said of it
    earlyId: 0, // the id of the text whose run up to the caret was asked for after a key, until the next edit
    runs: slots.map(said), // `shown`: the id of the text whose replay that run shows
    // The run the editor holds: 0 the page's, 1 the one beside it; the
    // other's text waits in texts, as bytes.
    side: 0,
    texts: [noBytes, noBytes],
    secondTitle: '',
    compared: null, // the run beside as compare made it: { order, seed }
    // Runs 3 and 4 (slots 2 and 3), each the values in an order: { order,
    // seed, pairs, title }, or null where none is shown.
    ordered: slots.map(() => null),
    linked: null, // what of a link is still to be shown once its text replays
    kept: linked.text !== null, // the address holds the texts, kept up to date
  };

  // A notice that stays before what the editor says until the next edit.
  let notice = '';
  function say(text, offer = null) {
    stateBox.textContent = notice ? `${notice} ${text}` : text;
    if (offer) stateBox.append(' ', offer);
  }

  // The workers that replay: one a run (slot), so that a replay gone stale
  // is stopped by replacing its slot's worker, and the other run's module,
  // which keeps its last replay for bstset's lines, is left alone. A spare
  // worker stands by to take a stopped one's place at once. The module is
  // compiled once, here, and shared: a fresh worker runs the code the
  // browser has already optimised, not its first, slower tier. Each worker answers its messages in order, one answer
  // each, so what a worker still owes is known, and a worker is stopped
  // only when it owes nothing but stale replays and bstset's lines of a run
  // about to be replaced.
  class Replayers {
    constructor(gzipped) {
      this.gzipped = gzipped;
      const unpacked = new Blob([gzipped]).stream().pipeThrough(new DecompressionStream('gzip'));
      this.module = new Response(unpacked).arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
      this.slots = [null, null];
      this.spare = null;
      this.early = null; // the worker replaying the text up to the caret's line
      this.stopped = 0;
    }

    make() {
      const sources = ['page-data-js', 'base64-js', 'model-js', 'worker-js'].map((id) => document.getElementById(id).textContent);
      const worker = new Worker(URL.createObjectURL(new Blob(sources, { type: 'text/javascript' })));
      const held = { worker, owed: [] };
      worker.onmessage = ({ data }) => {
        if (held === this.early) {
          if (data.ready) return;
          if (data.early) heard(data); // not a failure: the whole run tells its own
          else this.dropEarly();
          return;
        }
        if (!this.slots.includes(held)) return; // a spare's readiness, or a stopped worker's last word
        if (!data.ready && data.progress === undefined) held.owed.shift();
        heard(data);
      };
      // Where the module cannot be compiled here, the worker tries, and says why.
      this.module.then((wasm) => worker.postMessage({ wasm }), () => {
        const wasm = this.gzipped.slice();
        worker.postMessage({ wasm }, [wasm.buffer]);
      });
      return held;
    }

    of(slot) {
      if (!this.slots[slot]) this.slots[slot] = this.spare || this.make();
      if (this.slots[slot] === this.spare) this.spare = null;
      return this.slots[slot];
    }

    postMessage(message, transfer = []) {
      const slot = message.slot || 0;
      const held = this.of(slot);
      held.owed.push(message.run ? message.id : message.printed ? 0 : -1); // -1: never lost
      held.worker.postMessage(message, transfer);
      if (!this.spare) this.spare = this.make();
    }

    // The text up to the caret's line, replayed by a worker of its own
    // while the slot's replays the whole text. It keeps a checkpoint of its
    // replay near the caret (see worker.js), so it is never stopped: a
    // question for an older text is passed over there, once a newer one
    // waits. `settle` tells it where the caret rests, for its checkpoint.
    askEarly(message, transfer) {
      if (!this.early) {
        this.early = this.spare || this.make();
        this.spare = this.make();
      }
      this.early.worker.postMessage(message, transfer);
    }

    dropEarly() {
      this.early.worker.terminate();
      this.early = null;
    }

    // For tests: the run of `bytes` replayed from nothing by a worker of
    // its own, at line `line`, with its warnings and listing.
    afresh(bytes, line) {
      const { worker } = this.make();
      return new Promise((resolve, reject) => {
        worker.onmessage = ({ data }) => {
          if (data.ready || data.progress !== undefined) return;
          worker.terminate();
          if (data.failed) reject(new Error(data.failed));
          else resolve({ run: globalThis.BstsetRun.fromPieces(data.run), warnings: data.warnings, listing: data.listing });
        };
        const copy = bytes.slice();
        worker.postMessage({ run: true, id: -1, bytes: copy, line }, [copy.buffer]);
      });
    }

    // Stops the slot's worker if all it still owes is the replays of the
    // texts `stale` holds (ids) and bstset's lines; true when it did.
    stop(slot, stale) {
      const held = this.slots[slot];
      if (!held || !held.owed.every((id) => id === 0 || stale.includes(id))) return false;
      held.worker.terminate();
      this.slots[slot] = null;
      this.stopped++;
      return true;
    }
  }

  function startWorker() {
    const gzipped = globalThis.BstsetBase64.bytes(document.getElementById('replay-wasm').textContent);
    if (gzipped.length === 0) {
      editor.readOnly = true;
      commandBox.disabled = true;
      say('Editing needs the replay module: this bstset-shape was built without the WebAssembly toolchain (see the README).');
      for (const box of printedBoxes) box.textContent = '';
      return false;
    }
    // The workers decode the runs they replay with the page's own model.
    replay.worker = new Replayers(gzipped);
    replay.worker.of(0);
    return true;
  }

  function heard(message) {
    if (message.ready) {
      replay.ready = true;
      return;
    }
    if (message.failed) {
      say(`The replay failed: ${message.failed}`);
      replay.failed = true;
      replay.running = 0;
      held.on = false;
      if (replay.linked) {
        replay.linked = null;
        page.setAddressMore({}); // the address is written again, with the link's text
      }
      return;
    }
    if (message.progress !== undefined) progressed(message);
    else if (message.pageText) pageTextRead(message);
    else if (message.saved !== undefined) savedData(message);
    else if (message.early) earlyRan(message);
    else if (message.ran && message.slot === 1) compared(message);
    else if (message.ran && message.slot > 1) orderedRan(message);
    else if (message.ran) ran(message);
    else if (message.printed !== undefined) showPrinted(message);
  }

  // The line the page will show once the text is replayed; null when it
  // stays on its own run.
  function lineToShow(goTo) {
    if (goTo === 'first') return null;
    const line = goTo === 'caret' ? caretLine() : goTo === null ? page.position : goTo;
    return Math.min(Math.max(line, 0), Number.MAX_SAFE_INTEGER);
  }

  // Replays the editor's text now, stopping a replay still under way for an
  // older text; where that one cannot be stopped, as soon as it ends.
  function replayText() {
    if (!replay.worker) return;
    if (replay.running) dropRunning();
    if (replay.running) return;
    replay.pending = false;
    // The text whose run up to the caret is asked for already keeps its id.
    const asked = replay.earlyId !== 0 && replay.side === 0;
    replay.running = asked ? replay.earlyId : ++replay.asked;
    replay.runningSlot = replay.side;
    say('replaying…');
    const bytes = wholeBytes();
    const line = lineToShow(replay.goTo);
    if (!asked) replay.earlyLine = null;
    if (!asked && earlyWorth(line)) askEarlyRun(replay.running, bytes.slice(), line);
    replay.worker.postMessage({ run: true, id: replay.running, slot: replay.side, bytes, line }, [bytes.buffer]);
  }

  // Of a long text, the run up to the line the page will show is replayed
  // first, from a checkpoint before it, beside the whole run, and shown
  // while the rest replays.
  const earlyFrom = { lines: 20000 };
  function earlyWorth(line) {
    return replay.side === 0 && line !== null && line >= 1 && gutterState.lines > earlyFrom.lines;
  }

  // The run up to line `line` of `bytes`, the text of id `id`.
  function askEarlyRun(id, bytes, line) {
    settledAt = line;
    replay.worker.askEarly({ run: true, id, bytes, line, upTo: line }, [bytes.buffer]);
  }

  // After a key in a long text, its run up to the caret is asked for at
  // once, being cheap (keys of one task make one question), while the
  // whole run waits for a pause in typing.
  let earlyTimer = 0;
  function askEarlySoon() {
    clearTimeout(earlyTimer);
    earlyTimer = setTimeout(() => {
      earlyTimer = 0;
      const line = caretLine();
      if (!replay.worker || !earlyWorth(line)) return;
      replay.earlyId = ++replay.asked;
      replay.earlyLine = null;
      askEarlyRun(replay.earlyId, wholeBytes(), line);
    }, 0);
  }

  // Where the caret rests in a long text, the checkpoint of the run up to
  // it follows, so that the first edit there is replayed from just before:
  // at once where a click put it, once the keys that move it pause.
  let settleTimer = 0;
  let settledAt = 0;
  function caretMoved(event) {
    clearTimeout(settleTimer);
    settleTimer = setTimeout(() => {
      settleTimer = 0;
      const line = caretLine();
      if (!replay.worker || line === settledAt || !earlyWorth(line) || editTimer) return;
      settledAt = line;
      const bytes = wholeBytes();
      replay.worker.askEarly({ settle: true, bytes, upTo: line }, [bytes.buffer]);
    }, event.type === 'keyup' ? 300 : 0);
  }

  // The run up to the caret's line, while the whole text still replays:
  // shown, and stepped through, with the warnings of its lines; bstset's
  // lines come with the whole run.
  function earlyRan(message) {
    const current = message.id === replay.earlyId || (message.id === replay.running && !replay.pending);
    if (message.skipped || !current || replay.runs[0].shown === message.id) return;
    heardRun(0, { ...message, id: 0, listing: '' });
    printedBoxes[0].textContent = '';
    const run = runOf(message);
    replay.earlyLine = run.position;
    replay.lastEarly = run;
    replay.lastEarlyFrom = message.from;
    replay.earlyShown++;
    page.load(run, run.position);
    drawGutter();
    const after = Math.max(gutterState.lines - run.position, 0).toLocaleString('en-US');
    replay.earlySaid = `line ${run.position.toLocaleString('en-US')} replayed in ${Math.round(message.took)} ms`;
    say(`${replay.earlySaid}; replaying the ${after} lines after it…`);
  }

  // How far the whole run of a long text has got.
  function progressed(message) {
    if (message.id !== replay.running || message.slot !== replay.runningSlot || replay.pending) return;
    const done = `${message.progress.toLocaleString('en-US')} of ${message.lines.toLocaleString('en-US')} lines`;
    say(replay.earlyLine === null ? `replaying… ${done}` : `${replay.earlySaid}; replaying the lines after it… ${done}`);
  }

  // The replay under way is of an older text: stopped, or where it cannot
  // be, its run is dropped once it comes.
  function dropRunning() {
    if (replay.worker.stop(replay.runningSlot, [replay.running])) replay.running = 0;
    else replay.pending = true;
  }

  let editTimer = 0;
  function edited() {
    notice = '';
    noteEdit();
    changed();
  }
  // The text changed: counted, and replayed.
  function changed() {
    countLines();
    drawGutter();
    replay.goTo = 'caret';
    replay.earlyId = 0;
    if (replay.running) dropRunning();
    if (outside.on || editor.value.length >= 200000) askEarlySoon();
    clearTimeout(editTimer);
    // A short text replays at once; a long one waits for a pause in typing.
    editTimer = setTimeout(() => {
      editTimer = 0;
      replayText();
    }, !outside.on && editor.value.length < 200000 ? 30 : 150);
  }

  // The line the caret stands on, from 1.
  const caretLine = () => lineOfRow(breaksInText(editor.value.slice(0, editor.selectionStart)));

  // A replay's run, decoded by the worker, or null when it was not asked for.
  const runOf = (message) => (message.run ? globalThis.BstsetRun.fromPieces(message.run) : null);

  function heardRun(slot, message) {
    replay.failed = false;
    Object.assign(replay.runs[slot], {
      shown: message.id, warnings: warningsOf(message.warnings), warningsText: message.warnings,
      listing: message.listing,
    });
  }

  function ran(message) {
    replay.finished++;
    replay.running = 0;
    if (replay.pending) {
      // The text has changed since: this run is of no use, and the newest
      // text replays now, or after the pause in typing it waits for.
      if (editTimer) replay.pending = false;
      else replayText();
      return;
    }
    heardRun(0, message);
    replay.goTo = null;
    // A text grown long (pasted, or all selected) gets its window.
    if (!outside.on && gutterState.lines > wholeLines) moveWindow(caretLine());
    const run = runOf(message);
    // Stepped away from the line shown early: the page stays where it went.
    const stepped = replay.earlyLine !== null && page.wanted !== replay.earlyLine;
    replay.earlyLine = null;
    if (run) {
      page.load(run, stepped ? page.wanted : run.position);
    } else {
      askPrinted(0, page.position);
      redrawRows();
    }
    drawGutter();
    say(`replayed in ${Math.round(message.took)} ms`);
    if (replay.linked) showLinkedSecond();
    else if (replay.kept) rememberText();
  }

  // check's warnings, `:LINE:COLUMN: warning: TEXT` without a file name.
  function warningsOf(text) {
    const warnings = new Map();
    for (const line of text.split('\n')) {
      const match = /^:(\d+):(\d+): warning: (.*)$/.exec(line);
      if (!match) continue;
      const n = Number(match[1]);
      const warned = `column ${match[2]}: ${match[3]}`;
      warnings.set(n, warnings.has(n) ? `${warnings.get(n)}\n${warned}` : warned);
    }
    return warnings;
  }

  // The warnings of the line a run shows, under its sentence.
  function showWarning(slot, n) {
    const warning = replay.runs[slot].warnings.get(n);
    const box = warningBoxes[slot];
    box.hidden = warning === undefined;
    box.textContent = warning === undefined ? '' : `⚠ check warns: ${warning.replace(/\n/g, '; ')}`;
  }

  function redrawRows() {
    showWarning(0, page.position);
    for (const row of document.querySelectorAll('#lines-window .line')) markRow(row, Number(row.dataset.line));
  }

  function markRow(row, n) {
    const warning = replay.runs[0].warnings.get(n);
    row.classList.toggle('warned', warning !== undefined);
    if (warning === undefined) {
      delete row.dataset.warning;
      return;
    }
    row.dataset.warning = warning;
    row.title = `${row.title}\nwarning: ${warning}`;
  }

  // ---- what bstset prints -------------------------------------------------------

  function askPrinted(slot, n) {
    if (!replay.worker || !replay.runs[slot].shown) return;
    replay.worker.postMessage({ printed: true, id: replay.runs[slot].shown, line: n, slot });
  }

  // At the last line the listing follows. Laying out a long one would hold
  // the page up for seconds, so it is shown a part at a time, the next
  // part as its end is scrolled to.
  const listingPart = 2000; // lines
  const unshown = ['', ''];
  function showPrinted(message) {
    const slot = message.slot;
    const view = views[slot];
    if (message.id !== replay.runs[slot].shown || message.line !== view.position) return;
    const box = printedBoxes[slot];
    box.dataset.line = message.line;
    box.textContent = message.printed;
    unshown[slot] = message.line === view.lastLine ? replay.runs[slot].listing : '';
    showMore(slot);
    box.classList.toggle('empty', box.textContent === '');
  }

  function showMore(slot) {
    const rest = unshown[slot];
    if (rest === '') return;
    let cut = -1;
    for (let i = 0; i < listingPart && cut < rest.length; i++) {
      cut = rest.indexOf('\n', cut + 1);
      if (cut === -1) cut = rest.length;
    }
    printedBoxes[slot].append(rest.slice(0, cut + 1));
    unshown[slot] = rest.slice(cut + 1);
  }
  printedBoxes.forEach((box, slot) => box.addEventListener('scroll', () => {
    if (box.scrollTop + box.clientHeight > box.scrollHeight - box.clientHeight) showMore(slot);
  }));

  // ---- the runs as Save page keeps them ------------------------------------------

  // Each run's page data and text, as the editor holds them now, once every
  // edit is replayed; null while the editor holds the page's own texts
  // still unread, which the page holds as they came. A text whose replay
  // failed has no data to save.
  const saving = new Map();
  function savedData({ id, saved }) {
    saving.get(id)(saved);
    saving.delete(id);
  }
  async function runsToSave() {
    if (!textsIn || !replay.worker) return null;
    await textsIn;
    while (!page.editor.idle && !replay.failed) await new Promise((resolve) => setTimeout(resolve, 20));
    const slots = page.second.shownBeside ? [0, 1] : [0];
    const runs = await Promise.all(slots.map(async (slot) => ({
      bytes: replay.side === slot ? wholeBytes() : replay.texts[slot],
      data: await new Promise((resolve) => {
        const id = ++replay.asked;
        saving.set(id, resolve);
        replay.worker.postMessage({ saved: true, id, slot });
      }),
    })));
    if (replay.failed || runs.some((run) => run.data === null)) throw new Error('the text as it is now could not be replayed');
    return runs;
  }

  // ---- the same values in another order, beside -----------------------------------

  // The orders are --make's (orders.js), so that run 2 is the file that
  // `bstset-shape --make ORDER --from FILE` writes of the same values.
  const Orders = globalThis.BstsetOrders;
  const orderBox = document.getElementById('compare-order');
  const seedBox = document.getElementById('compare-seed');
  const pairsBox = document.getElementById('compare-pairs');
  // A page holds a churn of a million pairs; more would stall it.
  const mostPairs = 1000000;
  // The pairs box shows only for churn, the one order that takes it.
  function orderChosen() {
    pairsBox.parentElement.hidden = orderBox.value !== 'churn';
  }
  orderBox.addEventListener('change', orderChosen);

  // A box's number as a whole one from 0 to `most`, shown back in its box,
  // so that the title's figures make the same order again.
  function wholeIn(box, most) {
    const number = Math.min(most, Math.max(0, Math.trunc(Number(box.value)) || 0));
    box.value = String(number);
    return number;
  }

  function orderTitle({ order, seed, pairs }, count) {
    if (order === 'medians') return 'medians first';
    if (order === 'shuffled') return `shuffled (seed ${seed})`;
    if (order !== 'churn') return order;
    const churned = pairs === null ? count : pairs;
    return `churn (seed ${seed}, ${churned.toLocaleString('en-US')} ${churned === 1 ? 'pair' : 'pairs'})`;
  }

  // The order the boxes name: { order, seed } and churn's pairs.
  function orderAsked() {
    orderChosen();
    const order = orderBox.value;
    const seed = wholeIn(seedBox, 0xffffffff);
    const pairs = order !== 'churn' || pairsBox.value.trim() === '' ? null : wholeIn(pairsBox, mostPairs);
    return order === 'churn' ? { order, seed, pairs } : { order, seed };
  }

  // The first run's values in `asked`'s order, replayed in `slot`: the
  // text, and the run's title.
  function orderedText(asked, slot) {
    // The values bstset lists at the run's end: distinct, ascending.
    const values = replay.runs[0].listing.split('\n').filter(Boolean);
    const text = Orders.make(asked.order, values, asked.pairs === null || asked.pairs === undefined
      ? { seed: asked.seed } : { seed: asked.seed, pairs: asked.pairs });
    const held = values.length === 1 ? 'value' : `${values.length.toLocaleString('en-US')} values`;
    const bytes = new TextEncoder().encode(text);
    const copy = bytes.slice();
    replay.worker.postMessage({ run: true, id: ++replay.asked, slot, bytes: copy, line: page.wanted }, [copy.buffer]);
    return { text, bytes, title: `the same ${held}, ${orderTitle(asked, values.length)}` };
  }

  function compare() {
    if (!replay.worker || !replay.runs[0].shown) return;
    replay.compared = orderAsked();
    runName[1] = '';
    const made = orderedText(replay.compared, 1);
    replay.comparedText = made.text;
    replay.secondTitle = made.title;
    replay.texts[1] = made.bytes;
    if (replay.side === 1) showSide(1);
  }

  // Another run of the same values beside the others, up to four runs:
  // the second where it is not shown, else the first slot free after it.
  function addOrder() {
    if (!replay.worker || !replay.runs[0].shown) return;
    if (!page.second.shownBeside) {
      compare();
      return;
    }
    const slot = slots.find((s) => s > 1 && !views[s].onScreen);
    if (slot === undefined) {
      say(`The page shows ${page.mostRuns} runs at most: close one (✕) to add another.`);
      return;
    }
    orderInSlot(slot, orderAsked());
  }

  function orderInSlot(slot, asked) {
    const { title } = orderedText(asked, slot);
    replay.ordered[slot] = { ...asked, title, id: replay.asked };
  }

  // A replay of run 3 or 4; one no longer shown or asked for is dropped.
  function orderedRan(message) {
    const slot = message.slot;
    const ordered = replay.ordered[slot];
    if (!ordered || message.id !== ordered.id) return;
    heardRun(slot, message);
    const run = runOf(message);
    if (run) page.showRun(slot, run, ordered.title);
    else drawnBeside(slot, views[slot].position);
    if (replay.linked) linkPartShown();
    else if (replay.kept) rememberText();
  }

  // A replay of the run beside: compare's, the editor's text of it, or the
  // page's own second run (for its warnings and printed lines only).
  function compared(message) {
    const edited = message.id === replay.running;
    if (edited) {
      replay.running = 0;
      if (replay.pending) {
        replayText();
        return;
      }
    }
    heardRun(1, message);
    const goTo = edited ? replay.goTo : null;
    const run = runOf(message);
    if (run) page.showSecond(run, replay.secondTitle);
    else drawnBeside(1, page.second.position);
    if (replay.linked) linkPartShown();
    else if (replay.kept) rememberText();
    if (edited) {
      replay.compared = null; // its own text now
      replay.goTo = null;
      const line = goTo === 'caret' ? caretLine() : goTo;
      if (line !== null) page.go(Math.min(line, Number.MAX_SAFE_INTEGER));
      say(`run 2 replayed in ${Math.round(message.took)} ms`);
    }
    drawGutter();
  }

  // ---- which run the editor holds -------------------------------------------------------

  const sideButton = document.getElementById('edit-side');
  function showSide(side) {
    if (side !== replay.side) replay.texts[replay.side] = wholeBytes();
    replay.side = side;
    putText(replay.texts[side]);
    editor.scrollTop = 0;
    sideButton.textContent = side === 1 ? 'Edit run 1' : 'Edit this run';
    sideButton.setAttribute('aria-pressed', String(side === 1));
    editor.setAttribute('aria-label', side === 1 ? 'The second run\'s command file' : 'The command file');
    drawGutter();
  }
  sideButton.addEventListener('click', () => showSide(1 - replay.side));
  document.getElementById('close-2').addEventListener('click', () => {
    if (replay.side === 1) showSide(0);
    replay.compared = null;
    if (replay.kept) rememberText();
  });
  for (const slot of slots.slice(2)) {
    document.getElementById(`close-${slot + 1}`).addEventListener('click', () => {
      replay.ordered[slot] = null;
      if (replay.kept) rememberText();
    });
  }

  // ---- line numbers beside the editor -------------------------------------------------

  const rowHeight = () => parseFloat(getComputedStyle(editor).lineHeight) || 18;
  // The lines of the text as bstset counts them (a last line without its
  // line feed is one), and the rows of the window.
  const gutterState = { lines: 0, rows: 0 };
  function countLines() {
    const text = editor.value;
    history.text = text;
    const breaks = breaksInText(text);
    gutterState.rows = breaks + (text === '' || text.endsWith('\n') ? 0 : 1);
    const { before, after } = outside;
    const empty = before.length === 0 && text === '' && after.length === 0;
    const ends = after.length > 0 ? after[after.length - 1] === lineFeed
      : text === '' ? before.length > 0 : text.endsWith('\n');
    gutterState.lines = outside.beforeLines + breaks + outside.afterBreaks + (empty || ends ? 0 : 1);
  }
  function drawGutter() {
    const height = rowHeight();
    const first = Math.floor(editor.scrollTop / height);
    const rows = Math.ceil(editor.clientHeight / height) + 1;
    const warnings = replay.runs[replay.side].warnings;
    const numbers = [];
    for (let row = first; row < Math.min(first + rows, gutterState.rows); row++) {
      const n = lineOfRow(row);
      numbers.push(`<div${warnings.has(n) ? ' class="warned"' : ''}>${n}</div>`);
    }
    gutter.innerHTML = numbers.join('');
    gutter.style.transform = `translateY(${-(editor.scrollTop % height)}px)`;
  }

  // ---- the text's ways in and out -------------------------------------------------------

  function setText(bytes, goTo) {
    putText(bytes, goTo === Infinity ? Number.MAX_SAFE_INTEGER : goTo);
    forget();
    if (goTo === Infinity) editor.scrollTop = editor.scrollHeight;
    else editor.scrollTop = 0;
    replay.goTo = goTo;
    drawGutter();
    replayText();
  }

  // A file opened into the editor names the run it replaces: its title, its
  // drawing's and what Download and Save SVG save it as. A run of no file
  // (a blank page's, standard input's, a link's without a name) is
  // "untitled", and saved as commands.txt.
  const nameShown = (name) => name || 'untitled';
  const noFile = (name) => (name === '-' || name === '/dev/null' ? '' : name);
  const runName = [noFile(document.body.dataset.file), noFile(document.getElementById('state-2').dataset.file)];
  function nameRun(name, side = replay.side) {
    runName[side] = name;
    if (side === 1) {
      document.getElementById('state-2').dataset.file = nameShown(name);
      document.getElementById('title-2').textContent = nameShown(name);
      replay.secondTitle = nameShown(name);
      return;
    }
    document.body.dataset.file = nameShown(name);
    document.querySelector('h1 .file').textContent = nameShown(name);
    document.title = `${nameShown(name)} · bstset-shape`;
  }
  if (document.body.dataset.file === '/dev/null') nameRun('', 0);

  function downloadName() {
    return runName[replay.side].split('/').pop().replace(/[^\w.-]+/g, '_') || 'commands.txt';
  }

  async function openFile(file) {
    if (!file) return;
    setText(new Uint8Array(await file.arrayBuffer()), Infinity); // at its last line, as a new page opens
    nameRun(file.name);
    say(`opened ${file.name}`);
  }

  function download() {
    globalThis.BstsetDownload.offer(downloadName(), [wholeBytes()], 'application/octet-stream');
  }

  // The texts as the address holds them: the first run's, the one a page
  // opened with it replays, even while the editor holds the run beside;
  // and the run beside, as compare's order and seed or as its own text.
  async function linkedTexts() {
    const textOfSide = (side) => (replay.side === side ? wholeBytes() : replay.texts[side]);
    const more = { text: await Address.pack(textOfSide(0)), file: runName[0] || null, second: null };
    if (page.second.shownBeside) {
      more.second = replay.compared ? { ...replay.compared }
        : { text: await Address.pack(textOfSide(1)), file: runName[1] || null };
    }
    more.more = slots.filter((slot) => slot > 1 && views[slot].onScreen && replay.ordered[slot])
      .map((slot) => {
        const { order, seed, pairs } = replay.ordered[slot];
        return order === 'churn' ? { order, seed, pairs } : { order, seed };
      });
    return more;
  }

  // Puts the texts in the address, once the editor holds them whole: a big
  // page's are read first. False when they cannot be, or when the address
  // would be too long to share (then the download is offered).
  async function rememberText() {
    if (!replay.worker) {
      say('A link needs the replay module, which this page was made without: Download saves the text.');
      return false;
    }
    if (!textsIn) loadPageText();
    await textsIn;
    const more = await linkedTexts();
    replay.kept = page.setAddressMore(more);
    if (replay.kept) return true;
    page.setAddressMore({ text: null, file: null, second: null, more: [] });
    const size = Address.write(more).length / 1e6;
    const offer = document.createElement('button');
    offer.type = 'button';
    offer.dataset.role = 'download-instead';
    offer.textContent = 'Download';
    offer.addEventListener('click', download);
    say(`The link would be ${size.toFixed(1)} MB, too long to share (a browser keeps 2 MB): download the file instead.`, offer);
    return false;
  }

  function appendCommand() {
    const command = commandBox.value.replace(/[\r\n]+/g, '');
    if (command === '') return;
    commandBox.value = '';
    if (outside.on) {
      const bytes = wholeBytes();
      const parted = bytes.length > 0 && bytes[bytes.length - 1] !== lineFeed;
      const added = bytesOf(`${parted ? '\n' : ''}${command}\n`);
      noteBytes(bytes.length, noBytes, added);
      putText(joined([bytes, added]), Number.MAX_SAFE_INTEGER);
      editor.scrollTop = editor.scrollHeight;
    } else {
      const text = editor.value;
      editor.value = text + (text === '' || text.endsWith('\n') ? '' : '\n') + command + '\n';
      noteEdit();
      countLines();
    }
    replay.goTo = gutterState.lines;
    drawGutter();
    replayText();
  }

  // ---- start ---------------------------------------------------------------------------

  page.hooks.row = markRow;
  const drawnBefore = page.hooks.drawn;
  page.hooks.drawn = (n, wanted) => {
    if (drawnBefore) drawnBefore(n, wanted);
    printedBoxes[0].dataset.line = '';
    showWarning(0, n);
    askPrinted(0, n);
    windowTo(n);
  };
  // A run beside the first drawn: its warning and what bstset prints.
  const besideBefore = slots.map((slot) => views[slot].hooks.drawn);
  function drawnBeside(slot, n, wanted) {
    if (besideBefore[slot]) besideBefore[slot](n, wanted);
    printedBoxes[slot].dataset.line = '';
    showWarning(slot, n);
    askPrinted(slot, n);
  }
  for (const slot of slots.slice(1)) views[slot].hooks.drawn = (n, wanted) => drawnBeside(slot, n, wanted);
  editor.addEventListener('input', edited);
  for (const type of ['keyup', 'pointerup', 'focus']) editor.addEventListener(type, caretMoved);
  editor.addEventListener('scroll', followScroll);
  editor.addEventListener('keydown', (event) => {
    if (held.on) holdKey(event);
    else if (!wholeSelected(event) && !historyKeys(event)) wholeFileKeys(event);
  });
  for (const type of ['pointerdown', 'copy', 'cut']) editor.addEventListener(type, wholeSelected);
  editor.addEventListener('beforeinput', (event) => {
    if (held.on) {
      event.preventDefault();
    } else if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
      event.preventDefault();
      undo(event.inputType === 'historyRedo');
    } else {
      wholeSelected(event);
    }
  });
  editor.addEventListener('paste', pasted);
  window.addEventListener('resize', drawGutter);
  commandBox.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      // Appended to the whole text, once the editor holds it.
      if (held.on) textsIn.then(appendCommand);
      else appendCommand();
    }
  });
  const chooser = document.getElementById('file-chooser');
  document.getElementById('open-file').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => openFile(chooser.files[0]));
  document.getElementById('download-file').addEventListener('click', download);
  document.getElementById('copy-link').addEventListener('click', async () => {
    say('making the link…');
    if (await rememberText()) say('the address now holds the text: copy it from the address bar, or press Copy');
  });
  document.getElementById('copy-address').addEventListener('click', async () => {
    say('making the link…');
    if (!(await rememberText())) return;
    page.writeAddressNow();
    try {
      await navigator.clipboard.writeText(location.href);
      say('the link is copied');
    } catch {
      say('the browser refused to copy: copy the link from the address bar');
    }
  });
  document.getElementById('compare').addEventListener('click', compare);
  document.getElementById('compare-add').addEventListener('click', addOrder);
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    openFile(event.dataTransfer.files[0]);
  });
  // Tests read and set the text as bytes.
  page.editor = {
    bytesOf, textOf, setText, runsToSave,
    bytes: wholeBytes,
    get windowed() { return outside.on; },
    get firstLine() { return lineOfRow(0); }, // the window's
    get replays() { return replay.runs[0].shown; },
    get finished() { return replay.finished; },
    get stopped() { return replay.worker ? replay.worker.stopped : 0; },
    get comparedText() { return replay.comparedText; },
    // What the replay shown said beside the run: check's warnings and the
    // listing; and the same of a replay from nothing.
    get said() { return { warnings: replay.runs[0].warningsText, listing: replay.runs[0].listing }; },
    afresh: (bytes, line) => replay.worker.afresh(bytes, line),
    // The runs up to the caret's line shown before the whole run, the last,
    // and the line its replay went on from: its checkpoint.
    get early() { return { shown: replay.earlyShown, run: replay.lastEarly, from: replay.lastEarlyFrom }; },
    // Every edit replayed and shown.
    get idle() {
      return replay.runs[0].shown > 0 && !replay.running && !replay.pending && editTimer === 0;
    },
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
    const on = !document.body.classList.contains('editing-on');
    showEditing(on);
    // A long file's editor, still empty, takes the keys at once: they wait
    // there while its text is read, and never drive the page behind it.
    if (on && !textsIn && editing) editor.focus();
    else toggle.blur();
  });
  if (page.lastLine === 0 || linked.text !== null || linked.unreadable.length > 0) showEditing(true);

  // Files of up to this many lines are in the editor from the start.
  const linesAtOnce = 100000;
  const editing = startWorker();
  // Resolves once the editor holds the runs' whole texts (null: not asked
  // for yet, a long file's).
  let textsIn = null;
  const arrival = { slots: 0, done: null };
  if (linked.unreadable.length > 0) notice = 'The address holds a text that cannot be read.';
  if (linked.text !== null && editing) openLinked(linked);
  else openOwnText();

  function openOwnText() {
    // The page's own run, at the link's line.
    if (linked.text !== null || linked.unreadable.length > 0) page.setAddressMore({});
    if (page.lastLine + page.second.lastLine <= linesAtOnce) {
      // A link of this page's own text may name orders to show beside it.
      const ordered = (linked.second && linked.second.order) || linked.more.length > 0;
      if (linked.text === null && ordered) {
        replay.linked = { line: linked.line, second: linked.second, beside: null, more: linked.more };
      }
      loadPageText();
      return;
    }
    // A long file goes into the editor, and is replayed there, only when
    // asked for: the page opens and steps as fast as without the editor.
    say(`${page.lastLine.toLocaleString('en-US')} lines: click the editor to edit them (it takes a few seconds)`);
    const loadOnce = () => {
      for (const [element, type] of waitingFor) element.removeEventListener(type, loadOnce);
      if (!textsIn) loadPageText();
    };
    const waitingFor = [[editor, 'focus'], [commandBox, 'focus'], [document.getElementById('compare'), 'pointerdown'],
      [document.getElementById('show-printed'), 'click']];
    for (const [element, type] of waitingFor) element.addEventListener(type, loadOnce);
  }

  // A link's texts into the editor: the first run's replays, then the run
  // beside it (see showLinkedSecond), and then the page goes to the link's
  // line, which neither run's end has cut short.
  async function openLinked(moment) {
    let bytes = null;
    let beside = null;
    try {
      bytes = await Address.unpack(moment.text);
    } catch {
      notice = 'The address holds a text that cannot be read.';
      openOwnText();
      return;
    }
    if (moment.second && moment.second.text) {
      beside = await Address.unpack(moment.second.text).catch(() => {
        notice = 'The address holds a second text that cannot be read.';
        return null;
      });
    }
    textsIn = Promise.resolve();
    replay.linked = { line: moment.line, second: moment.second, beside, more: moment.more };
    nameRun(moment.file || '', 0);
    setText(bytes, moment.line === null ? Infinity : moment.line);
  }

  // The runs beside the first that a link names: the second (an order or
  // its own text) and runs 3 and 4, each an order; the link is shown once
  // every one of them has replayed.
  function showLinkedSecond() {
    const { second, beside, more } = replay.linked;
    replay.linked.waiting = 1;
    if (second && second.order) {
      replay.linked.waiting++;
      showOrderAsked(second);
      compare();
    } else if (beside) {
      replay.linked.waiting++;
      replay.texts[1] = beside;
      nameRun(second.file || '', 1);
      const bytes = beside.slice();
      replay.worker.postMessage({ run: true, id: ++replay.asked, slot: 1, bytes, line: page.wanted }, [bytes.buffer]);
    } else if (page.second.shownBeside) {
      page.showSecond(null);
    }
    slots.slice(2).forEach((slot, i) => {
      if (more && more[i]) {
        replay.linked.waiting++;
        orderInSlot(slot, more[i]);
      } else if (views[slot].onScreen) {
        page.showRun(slot, null);
      }
    });
    linkPartShown();
  }

  // The boxes show an order, as compare would take it again.
  function showOrderAsked(asked) {
    orderBox.value = asked.order;
    seedBox.value = String(asked.seed);
    pairsBox.value = asked.pairs === null || asked.pairs === undefined ? '' : String(asked.pairs);
  }

  function linkPartShown() {
    if (--replay.linked.waiting === 0) linkShown();
  }

  // Every run of the link shown: the page goes to its line, and the address
  // holds the moment again.
  function linkShown() {
    const { line } = replay.linked;
    replay.linked = null;
    if (line !== null) page.go(line);
    rememberText();
  }

  // The page's own texts into the editor, made by the worker from the runs'
  // data; then their replays, for the printed lines and the warnings.
  function loadPageText() {
    if (!editing) return;
    say('reading the command file…');
    held.on = true;
    arrival.slots = page.second.shownBeside ? 2 : 1;
    textsIn = new Promise((resolve) => { arrival.done = resolve; });
    replay.worker.postMessage({
      pageText: true, slot: 0, data: document.getElementById('run-data').textContent,
      beside: document.getElementById('command-file').textContent,
    });
    if (page.second.shownBeside) {
      replay.secondTitle = document.getElementById('state-2').dataset.file;
      replay.worker.postMessage({
        pageText: true, slot: 1, data: document.getElementById('run-data-2').textContent,
        beside: document.getElementById('command-file-2').textContent,
      });
    }
  }

  function pageTextRead({ pageText: bytes, slot }) {
    if (--arrival.slots === 0) arrival.done();
    if (slot === 1) {
      replay.texts[1] = bytes;
      const copy = bytes.slice();
      replay.worker.postMessage({ run: true, id: ++replay.asked, slot: 1, bytes: copy, line: null }, [copy.buffer]);
      return;
    }
    putText(bytes, page.position);
    forget();
    editor.scrollTop = Math.max(0, rowOf(page.position) - 2) * rowHeight();
    typeHeldKeys(lineStartOffset(rowOf(page.position)));
    drawGutter();
    replay.goTo = 'first';
    replayText();
  }
})();
