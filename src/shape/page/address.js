// The page's address: the moment a link hands on, to and from the part of
// the address after '#'. Pure: no page, no DOM; node loads it as a module.
// Offers, as globalThis.BstsetAddress (and module.exports):
//   read(hash)        the moment a hash names: { line, presenter, predict,
//                     file, text, second, more, notes, rest, unreadable };
//                     see below
//   write(moment)     the hash of a moment, '#line=…&…'
//   pack(bytes)       a text's bytes, deflated, in the address's letters (a
//                     promise)
//   unpack(letters)   back to the bytes (a promise, which fails on letters
//                     that are not a packed text)
//   fits(hash)        whether a browser keeps an address that long
//   longest           the longest address a browser keeps (2 MB)
//   orders            the orders a second run of the same values can take,
//                     those of src/shape/page/orders.js
// A moment: `line`, the line shown (null: the run's last); `presenter`, the
// presenter view; `predict`, predict mode; `file`, the name of the first run's text (null: none);
// `text`, the first run's text, packed (null: the page's own); `second`,
// the run beside: null, { text, file } of a text of its own, or { order,
// seed } for the first run's values in another order, with `pairs` for
// churn's (null: as many as the values); `more`, the runs after the
// second, up to two, each { order, seed } (and `pairs`) as there, written
// order3=…&seed3=… and order4=…; `notes`, the notes on the lines, a Map
// from line to text as notes.js keeps them (null: the page's own);
// `rest`, the parts
// of the hash this page does not know, kept as they were; `unreadable`,
// the names of the parts ('text', 'text2') that hold a text that cannot be
// read, which `read` then leaves out.
'use strict';

(function () {
  const longest = 2 * 1024 * 1024;
  // The page runs orders.js before this; node loads it beside this module.
  const Orders = globalThis.BstsetOrders || module.require('./orders.js');
  const Notes = globalThis.BstsetNotes || module.require('./notes.js');
  const orders = Orders.names;
  // Links made before medians first had its command line name.
  const formerNames = { balanced: 'medians' };
  const known = ['predict', 'line', 'present', 'file', 'text', 'order', 'seed', 'pairs', 'file2', 'text2', 'notes'];
  // The runs after the second: their parts end in the run's number.
  const laterRuns = ['3', '4'];
  for (const number of laterRuns) known.push(`order${number}`, `seed${number}`, `pairs${number}`);

  // Letters of base64, either alphabet, and its padding: a packed text
  // copied through a tool that writes the other one still reads.
  const packedLetters = /^[A-Za-z0-9_+/-]+={0,2}$/;

  function decoded(value) {
    try {
      return decodeURIComponent(value);
    } catch {
      return null;
    }
  }

  // The hash's parts as [key, value]; a key without '=' has the value ''.
  function partsOf(hash) {
    const text = hash.startsWith('#') ? hash.slice(1) : hash;
    return text.split('&').filter(Boolean).map((part) => {
      const equals = part.indexOf('=');
      return equals === -1 ? [part, '', part] : [part.slice(0, equals), part.slice(equals + 1), part];
    });
  }

  // A packed text's letters, or null when they cannot be one: a base64
  // text's length is never one more than a multiple of four.
  function lettersOf(value) {
    const letters = decoded(value);
    if (letters === null || !packedLetters.test(letters)) return null;
    return letters.replace(/=+$/, '').length % 4 === 1 ? null : letters;
  }

  function read(hash) {
    const moment = {
      line: null, presenter: false, predict: false, file: null, text: null, second: null, more: [], notes: null,
      rest: [], unreadable: [],
    };
    const seen = new Map();
    for (const [key, value, part] of partsOf(hash)) {
      if (!known.includes(key)) moment.rest.push(part);
      else if (seen.has(key)) seen.set(key, null); // named twice: neither is taken
      else seen.set(key, value);
    }
    const value = (key) => seen.get(key);
    if (/^\d+$/.test(value('line') || '')) moment.line = Number(value('line'));
    moment.presenter = seen.has('present') && ['', '1'].includes(value('present'));
    moment.predict = seen.has('predict') && ['', '1'].includes(value('predict'));
    moment.file = nameOf(value('file'));
    if (seen.has('notes')) moment.notes = Notes.fromAddress(decoded(value('notes') || '') || '');
    moment.text = textOf(seen, 'text', moment.unreadable);
    const text2 = textOf(seen, 'text2', moment.unreadable);
    if (text2 !== null) {
      moment.second = { text: text2, file: nameOf(value('file2')) };
    } else {
      moment.second = orderedRun(value, '');
    }
    for (const number of laterRuns) {
      const run = orderedRun(value, number);
      if (run) moment.more.push(run);
    }
    return moment;
  }

  // The run of the parts order, seed and pairs ending in `number`, or null.
  function orderedRun(value, number) {
    const order = orderOf(value(`order${number}`));
    if (!orders.includes(order)) return null;
    const run = { order, seed: seedOf(value(`seed${number}`)) };
    if (order === 'churn') run.pairs = pairsOf(value(`pairs${number}`));
    return run;
  }

  function textOf(seen, key, unreadable) {
    if (!seen.has(key)) return null;
    const letters = seen.get(key) === null ? null : lettersOf(seen.get(key));
    if (letters === null) unreadable.push(key);
    return letters;
  }

  function nameOf(value) {
    const name = value === undefined || value === null ? null : decoded(value);
    return name === '' ? null : name;
  }

  // A seed as the shuffle takes it, a whole number of 32 bits.
  function seedOf(value) {
    const seed = /^\d+$/.test(value || '') ? Number(value) : 0;
    return Math.min(seed, 0xffffffff);
  }

  const orderOf = (name) => (Object.hasOwn(formerNames, name) ? formerNames[name] : name);

  // Churn's number of pairs, or null for as many as the values.
  function pairsOf(value) {
    return /^\d+$/.test(value || '') ? Number(value) : null;
  }

  function write(moment) {
    const parts = moment.predict ? ['predict'] : [];
    if (Number.isInteger(moment.line)) parts.push(`line=${moment.line}`);
    if (moment.presenter) parts.push('present=1');
    if (moment.file) parts.push(`file=${encodeURIComponent(moment.file)}`);
    const second = moment.second;
    if (second && second.order) parts.push(...orderParts(second, ''));
    (moment.more || []).slice(0, laterRuns.length).forEach((run, i) => parts.push(...orderParts(run, laterRuns[i])));
    if (moment.notes) parts.push(`notes=${encodeURIComponent(Notes.toAddress(moment.notes))}`);
    parts.push(...(moment.rest || []));
    if (second && second.text !== undefined && second.text !== null) {
      if (second.file) parts.push(`file2=${encodeURIComponent(second.file)}`);
      parts.push(`text2=${second.text}`);
    }
    if (moment.text !== null && moment.text !== undefined) parts.push(`text=${moment.text}`);
    return parts.length ? `#${parts.join('&')}` : '';
  }

  function orderParts(run, number) {
    const parts = [`order${number}=${run.order}`];
    if (Orders.isRandom(run.order)) parts.push(`seed${number}=${seedOf(String(run.seed))}`);
    if (run.order === 'churn' && pairsOf(String(run.pairs)) !== null) parts.push(`pairs${number}=${run.pairs}`);
    return parts;
  }

  const fits = (hash) => hash.length <= longest;

  // ---- packing ----------------------------------------------------------------

  const urlLetters = { '+': '-', '/': '_', '=': '' };
  async function pack(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    const packed = new Uint8Array(await new Response(stream).arrayBuffer());
    let letters = '';
    for (let i = 0; i < packed.length; i += 0x8000) {
      letters += String.fromCharCode(...packed.subarray(i, i + 0x8000));
    }
    return btoa(letters).replace(/[+/=]/g, (c) => urlLetters[c]);
  }

  async function unpack(letters) {
    const standard = letters.replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
    const raw = atob(standard + '='.repeat((4 - (standard.length % 4)) % 4));
    const packed = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) packed[i] = raw.charCodeAt(i);
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  const offered = { read, write, pack, unpack, fits, longest, orders };
  globalThis.BstsetAddress = offered;
  if (typeof module !== 'undefined' && module.exports) module.exports = offered;
})();
