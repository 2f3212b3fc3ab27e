// The page's words: what it says of a run, as plain text, with no DOM.
//
//   BstsetWords.grouped(n)            1,234,567
//   BstsetWords.plural(n, one, many)  '1 leaf', '2 leaves'
//   BstsetWords.times(count)          ' ×3' for a value held 3 times, else ''
//   BstsetWords.short(n)              a count in few characters: 15k, 2.4M
//   BstsetWords.visible(text)         control characters by their names
//       (‹CR›, ‹BOM›) and bytes that are not UTF-8 as ‹�FF›
//   BstsetWords.namedParts(text)      a visible text cut at those names:
//       even places plain text, odd places a name
//   BstsetWords.commandText(line), .quotedText(line)  a line's command
//       (`ADD 5`), its text in quotes
//   BstsetWords.fateText(run, line)   what the list of lines says it did
//   BstsetWords.sentence(run, n)      one sentence on what line n did
//   BstsetWords.figureRows(run, n, height)  [name, value] of the figures
//   BstsetWords.differenceRows(a, b)  [name, value] comparing two runs'
//       {height, leaves, meanDepth}
//   BstsetWords.walkWords(run, walk)  what the walk says at its step
//   BstsetWords.zoomLabel(zoom)       'fit', or the zoom as a whole percent
//   BstsetWords.noJump(kind, step, n) what a jump with no target says:
//       'no split after line 7'
//   BstsetWords.markWords             what each change's mark means
//   BstsetWords.describeItem(item, opened)  a drawn item's tooltip
'use strict';

(function (global) {
  const grouped = (n) => n.toLocaleString('en-US');
  // A count is written only when a value is held more than once.
  const times = (count) => (count >= 2 ? ` ×${count}` : '');
  const plural = (n, one, many) => `${grouped(n)} ${n === 1 ? one : many}`;

  // Counts in few characters, for a label that has little room.
  function short(n) {
    if (n < 1000) return String(n);
    if (n < 1e6) return `${n < 1e4 ? (n / 1e3).toFixed(1).replace(/\.0$/, '') : Math.round(n / 1e3)}k`;
    return `${n < 1e7 ? (n / 1e6).toFixed(1).replace(/\.0$/, '') : Math.round(n / 1e6)}M`;
  }

  // Control characters and the byte-order mark by their names, so that
  // every line shows (no font draws them, nor their pictures), and a byte
  // that is not UTF-8 (U+DC00 plus its value in the run's texts) by its
  // value.
  const controlNames = ['NUL', 'SOH', 'STX', 'ETX', 'EOT', 'ENQ', 'ACK', 'BEL', 'BS', 'TAB', 'LF', 'VT',
    'FF', 'CR', 'SO', 'SI', 'DLE', 'DC1', 'DC2', 'DC3', 'DC4', 'NAK', 'SYN', 'ETB', 'CAN', 'EM', 'SUB',
    'ESC', 'FS', 'GS', 'RS', 'US'];
  const nameOf = (c) => (c === '\x7f' ? 'DEL' : c === '\ufeff' ? 'BOM' : controlNames[c.charCodeAt(0)]);
  const byteName = (c) => `\ufffd${(c.charCodeAt(0) - 0xdc00).toString(16).toUpperCase()}`;
  const visible = (text) =>
    // eslint-disable-next-line no-control-regex -- control characters are what it looks for
    text.replace(/[\x00-\x1f\x7f\ufeff]/g, (c) => `‹${nameOf(c)}›`)
      .replace(/[\udc80-\udcff]/g, (c) => `‹${byteName(c)}›`);
  const namedControl = new RegExp(`‹(${[...controlNames, 'DEL', 'BOM'].join('|')}|\ufffd[8-9A-F][0-9A-F])›`);
  const namedParts = (text) => text.split(namedControl);

  const reasonWords = {
    'unknown command': 'is not a command',
    'no number': 'found no number left to read',
    'not a number': 'gets no number: the operand stream is stuck',
    'sign without digit': 'has a sign without a digit',
    'out of range': 'has a number out of range',
    'count full': 'cannot count its value any higher',
  };

  const quotedText = (line) => `“${visible(line.text)}${line.cut ? '…' : ''}”`;

  function commandText(line) {
    const command = visible(line.command || '');
    return line.operand === undefined ? command : `${command} ${line.operand}`;
  }

  // "1 and 2", "1, 2 and 3".
  function listed(numbers) {
    return `${numbers.slice(0, -1).join(', ')} and ${numbers[numbers.length - 1]}`;
  }

  function fateText(run, line) {
    let text;
    if (line.fate === 'short') {
      text = 'short line, skipped';
    } else if (line.fate === 'rejected' && line.stuck && line.reason === 'not a number') {
      return `rejected: stuck on “${visible(line.stuck)}”` +
        (line.stuckFromLine ? ` from line ${line.stuckFromLine}` : '');
    } else if (line.fate === 'rejected') {
      // A character that cannot begin a number stops every later extraction.
      text = `rejected: ${line.reason === 'not a number' ? 'stream stuck' : line.reason || 'not applied'}`;
    } else if (line.depth > 0) {
      text = `depth ${line.depth}${times(line.count)}`;
    } else {
      const gone = line.change && (line.change.type === 'lift' || line.change.type === 'unroot');
      text = gone ? 'removed' : 'not held';
    }
    if (line.fromLines) text += ` · operand joined from lines ${listed(line.fromLines)}`;
    else if (line.fromLine) text += ` · operand from line ${line.fromLine}`;
    if (line.stuck) text += ` · then stuck on “${visible(line.stuck)}”`;
    if (line.number === run.stuckFromLine) text += ` · leaves “${visible(run.stuckText)}” that stops the stream`;
    return text;
  }

  function changeSentence(line) {
    const c = line.change;
    const cmd = commandText(line);
    switch (c.type) {
      case 'root':
        return `${cmd} found the set empty and made leaf ${c.value} its root`;
      case 'split':
        return `${cmd} reached leaf ${c.leaf} at depth ${c.depth} and split it ` +
          `into inner ${c.key} over leaves ${c.left} and ${c.right}`;
      case 'count':
        return `${cmd} reached leaf ${c.value} at depth ${c.depth} and ` +
          `${c.to > c.from ? 'raised' : 'lowered'} its count from ${c.from} to ${c.to}`;
      case 'unroot':
        return `${cmd} removed the only leaf, ${c.value}; the set is empty`;
      case 'lift': {
        const risen = c.sibling.kind === 'leaf'
          ? `leaf ${c.sibling.value} rose to depth ${c.depth - 1}`
          : `the subtree under inner ${c.sibling.value} rose one level`;
        const rewrite = c.rewritten
          ? `, and the key at depth ${c.rewritten.depth} changed from ` +
            `${c.rewritten.from} to ${c.rewritten.to}`
          : '';
        return `${cmd} removed leaf ${c.value} at depth ${c.depth} with its ` +
          `parent, inner ${c.parent}; ${risen}${rewrite}`;
      }
      default:
        return `${cmd} changed the tree`;
    }
  }

  function unchangedSentence(line) {
    const cmd = commandText(line);
    if (line.reached === undefined) return `${cmd} found the set empty; nothing changed`;
    if (line.reached === line.operand) {
      return `${cmd} reached leaf ${line.reached}; nothing changed`;
    }
    return `${cmd} reached leaf ${line.reached}, which does not hold ` +
      `${line.operand}; nothing changed`;
  }

  function sentence(run, n) {
    if (n === 0 && run.lineCount === 0) {
      // The command box stands below the lines, or on a phone below the
      // tree, once ✎ Edit opens it: the words say which box, not where.
      return 'An empty file: type a command such as ADD 42 in the command box (✎ Edit opens it) and ' +
        'press Enter, or write, paste, open or drop a command file in the editor.';
    }
    if (n === 0) return 'Line 0: nothing read yet; the set is empty.';
    const line = run.line(n);
    let text;
    if (line.fate === 'short') {
      text = `“${visible(line.text)}” is shorter than three characters and is skipped`;
    } else if (line.fate === 'rejected' && line.stuck && line.reason === 'not a number') {
      text = `${quotedText(line)} gets no number and leaves the tree as it was`;
    } else if (line.fate === 'rejected') {
      const why = reasonWords[line.reason] || `was rejected (${line.reason})`;
      text = `${quotedText(line)} ${why}; the tree stays as it was`;
    } else {
      text = line.change ? changeSentence(line) : unchangedSentence(line);
    }
    if (line.fromLines) {
      text += ` (its operand's digits are joined from lines ${listed(line.fromLines)})`;
    } else if (line.fromLine) {
      text += ` (its operand comes from line ${line.fromLine})`;
    }
    text += '.';
    if (line.stuck) {
      const where = line.stuckFromLine ? `, left by line ${line.stuckFromLine},` : '';
      text += ` The operand stream is stuck on “${visible(line.stuck)}”${where} from here on: ` +
        'no later line gets a number.';
    }
    return `Line ${n}: ${text}`;
  }

  function figureRows(run, n, height) {
    const counts = run.counts;
    const line = n > 0 ? run.line(n) : null;
    const depthWords = (depth) => (depth > 0 ? String(depth) : 'not held');
    return [
      ['lines read', grouped(n)],
      ['applied', grouped(counts.applied)],
      ['rejected', grouped(counts.rejected)],
      ['distinct values', grouped(counts.leaves)],
      ['leaves', grouped(counts.leaves)],
      ['height', grouped(height)],
      ['depth before → after', line && line.fate === 'applied'
        ? `${depthWords(line.depthBefore)} → ${depthWords(line.depth)}` : '—'],
    ];
  }

  // The second run's figures against the first's.
  function differenceRows(a, b) {
    const signed = (d, digits) => (d > 0 ? '+' : d < 0 ? '−' : '±') + Math.abs(d).toFixed(digits);
    const row = (name, x, y, digits) => [name, x === null || y === null ? '—'
      : `${x.toFixed(digits)} → ${y.toFixed(digits)} (${signed(y - x, digits)})`];
    return [row('height', a.height, b.height, 0), row('leaves', a.leaves, b.leaves, 0),
      row('mean leaf depth', a.meanDepth, b.meanDepth, 2)];
  }

  // `walk`: {line, operand, path: [{kind, value, side}], at}.
  function walkWords(run, walk) {
    const step = walk.path[walk.at];
    const did = sentence(run, walk.line).replace(/^Line \d+: /, '');
    if (!step) return did;
    const where = `depth ${walk.at + 1}, ${step.kind} ${step.value}`;
    if (step.kind === 'inner') {
      const compared = step.side === 'right' ? '≥' : '<';
      return `${where}: ${walk.operand} ${compared} ${step.value} → ${step.side}`;
    }
    return `${where}: ${did}`;
  }

  const zoomLabel = (zoom) => (zoom === 1 ? 'fit' : `${Math.round(zoom * 100)}%`);

  const kindWords = { split: 'split', count: 'count change', removal: 'removal', rewrite: 'key rewrite',
    rejected: 'rejected line', stuck: 'stuck stream' };
  const noJump = (kind, step, n) => `no ${kindWords[kind]} ${step > 0 ? 'after' : 'before'} line ${grouped(n)}`;

  const markWords = {
    split: 'split: new inner and new leaf',
    count: 'count changed',
    lifted: 'lifted one level',
    rewritten: 'key rewritten (old key above)',
  };

  function describeItem(item) {
    if (item.kind === 'subtree') {
      return `left-out subtree under inner ${item.node.value} at depth ${item.depth}: ` +
        `${plural(item.leaves, 'leaf', 'leaves')}, height ${item.height} (click to open)`;
    }
    if (item.kind === 'stretch') {
      return `${plural(item.levels, 'level', 'levels')} of the path from depth ${item.depth}, ` +
        `with ${plural(item.leaves, 'leaf', 'leaves')} beside it`;
    }
    let words = `${item.kind} ${item.node.value}${item.kind === 'leaf' ? times(item.node.count) : ''}` +
      `, depth ${item.depth}`;
    if (item.change) words += ` · ${markWords[item.change]}`;
    if (item.old !== undefined) words += ` (was ${item.old})`;
    if (item.route) words += ' · on the route';
    return words;
  }

  const words = { grouped, plural, times, short, visible, namedParts, commandText, quotedText, fateText,
    sentence, figureRows, differenceRows, walkWords, zoomLabel, noJump, markWords, describeItem };
  global.BstsetWords = words;
  if (typeof module !== 'undefined') module.exports = words;
})(globalThis);
