// A lecturer's notes on the lines of a run: short texts, each on one line
// of the command file. Pure: no page, no DOM; node loads it as a module.
// Offers, as globalThis.BstsetNotes (and module.exports):
//   read(text)          the notes a text of `LINE<TAB>TEXT` lines holds, as
//                       bstset-shape --notes writes them into the page: a
//                       Map from line (a number from 1) to text, in line
//                       order; a line that is no note is passed over
//   write(notes)        such a text of a Map, in line order
//   set(notes, n, text) a new Map with line n's note `text`, or without a
//                       note on line n when the text is only white space
//   step(notes, from, direction)  the noted line after `from` (direction 1)
//                       or before it (-1); null when there is none
//   fromAddress(value), toAddress(notes)  the notes as the address's
//                       `notes` part holds them (decoded, and back)
'use strict';

(function () {
  // A note is one line of text: its line breaks and tabs become spaces.
  const oneLine = (text) => String(text).replace(/[\t\r\n]+/g, ' ');

  function sorted(entries) {
    return new Map([...entries].sort((a, b) => a[0] - b[0]));
  }

  function read(text) {
    const notes = [];
    for (const line of String(text).split('\n')) {
      const match = /^([1-9]\d*)\t(.*\S.*)$/s.exec(line.replace(/\r$/, ''));
      if (match && Number.isSafeInteger(Number(match[1]))) notes.push([Number(match[1]), match[2]]);
    }
    return sorted(new Map(notes));
  }

  function write(notes) {
    return [...sorted(notes)].map(([line, text]) => `${line}\t${oneLine(text)}\n`).join('');
  }

  function set(notes, n, text) {
    const changed = new Map(notes);
    const kept = oneLine(text).trim();
    if (kept === '') changed.delete(n);
    else changed.set(n, kept);
    return sorted(changed);
  }

  // The noted lines are few: a walk through them all is quick.
  function step(notes, from, direction) {
    let found = null;
    for (const line of notes.keys()) {
      if (direction > 0 && line > from && (found === null || line < found)) found = line;
      if (direction < 0 && line < from && (found === null || line > found)) found = line;
    }
    return found;
  }

  // In the address each note is `LINE:TEXT`, the notes joined by line
  // breaks; the address's part is then encoded as a whole.
  function fromAddress(value) {
    const notes = [];
    for (const entry of String(value).split('\n')) {
      const match = /^([1-9]\d*):(.*\S.*)$/s.exec(entry);
      if (match && Number.isSafeInteger(Number(match[1]))) notes.push([Number(match[1]), oneLine(match[2])]);
    }
    return sorted(new Map(notes));
  }

  function toAddress(notes) {
    return [...sorted(notes)].map(([line, text]) => `${line}:${oneLine(text)}`).join('\n');
  }

  const offered = { read, write, set, step, fromAddress, toAddress };
  globalThis.BstsetNotes = offered;
  if (typeof module !== 'undefined' && module.exports) module.exports = offered;
})();
