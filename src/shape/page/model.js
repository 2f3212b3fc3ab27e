// The run of a command file as bstset-shape recorded it: the page data
// decoded into one event per line, and the tree after any line, reached by
// applying and undoing those events. Every rule of the tree stays in the
// program that recorded the run; here an event is only carried out as it
// says, never worked out.
//
//   const run = BstsetRun.fromText(text)  the page data (src/shape/page_data.hpp)
//   BstsetRun.piecesOf(run), .fromPieces(p)  the run as plain objects and
//       typed arrays that postMessage carries, and the run again
//   const decoder = new BstsetRun.Decoder()  page data decoded as it comes:
//   decoder.feed(piece)                   decodes the records of a piece of
//       it, which goes on from those fed before (the first piece starts with
//       the magic; each ends at a record's end); a piece that is not whole
//       page data throws, and so does every later call
//   decoder.lineCount                     lines fed
//   decoder.runWith(rest, line)           the run of fromText(all fed +
//       rest), seeked to `line`; `rest` continues what was fed (it may be
//       ''). It costs the records of `rest` and the seek from the last line
//       fed, and copying typed arrays; the decoder is left as it was, to
//       run with another rest
//   run.lineCount                         lines in the file
//   run.line(n)                           line n (1..lineCount) as
//       --format events writes it, names in camelCase: {number, text, cut,
//       fate, command, operand, fromLine, fromLines, reason, stuck,
//       stuckFromLine, reached,
//       depthBefore, depth, count, change}; members that do not apply are
//       left out, as there; in texts a byte that is not UTF-8 is the code
//       point U+DC00 plus its value
//   run.stuckLine, run.stuckFromLine      the line after which the operand
//       stream got stuck, and the earlier line whose text it is stuck on (0
//       when none)
//   run.depthAfter                        Int32Array(lineCount + 1): the
//       depth after each applied command (-1 when its value is not held
//       then), 0 for every other line and for line 0
//   run.leavesAfter                       Int32Array(lineCount + 1): the
//       leaves of the tree after each line
//   run.nearestOfKind(kind, from, step)   the first line after `from` (step
//       1) or before it (step -1) whose event is of `kind`: 'split',
//       'count' (a count changed), 'removal' (a leaf went), 'rewrite' (a
//       key was rewritten), 'rejected', 'stuck' (where the stream got
//       stuck); 0 when there is none
//   run.seek(n)                           the tree after line n (0..lineCount)
//   run.position                          that n
//   run.root                              null or the root node
//   run.leafOf(v), run.innerOf(k)         the leaf holding v, the inner node
//       keyed k, or null
//   run.counts                            {lines, applied, rejected, leaves}
//       at the position
//   run.depthOf(node)                     its depth (the root's is 1); costs
//       the depth, read from typed arrays
//   run.subtreeOf(node)                   {leaves, height} of its subtree (a
//       leaf alone: 1 and 1); costs the subtree's size, likewise, unless
//   run.knowFigures()                     has found every node's at once,
//       for the position it is at (a run of a decoder comes with them)
// A node is {kind: 'inner' | 'leaf', value (key or value), count (0 for an
// inner node), left, right, parent}, read from the tree as it stands at the
// position: a node object is only good until the next seek (the same node
// gives the same object, but after a seek an object may stand for another
// node).
//
// A plain script: it defines globalThis.BstsetRun, and module.exports under
// node. It reads the records by `pageDataTable`, the script the build writes
// from src/shape/page_data.txt, which runs before it (under node, set
// globalThis.pageDataTable to that file's exports first).
(function (global) {
  'use strict';

  const MAGIC = pageDataTable.magic;
  const BASE = 45;
  // The "last" digits, then the "more" digits (see src/shape/page_data.hpp).
  const DIGITS =
    '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi' +
    'jklmnopqrstuvwxyz!"#$%\'()*+,-./:;=?@[]^_`{|}~';
  const DIGIT_OF = new Int8Array(128).fill(-1);
  for (let i = 0; i < DIGITS.length; i++) DIGIT_OF[DIGITS.charCodeAt(i)] = i;

  // The fields of a record's tag, its kinds, their flags and the text forms,
  // by the names of src/shape/page_data.txt.
  const { tag: TAG, kind: KIND, flag: FLAG, textForm: TEXT_FORM, field: FIELD, coding: CODING } =
    pageDataTable;
  const kindOf = (tag) => tag & TAG.kindMask;
  const flagsOf = (tag) => (tag >> TAG.flagsShift) & TAG.flagsMask;
  const textFormOf = (tag) => (tag >> TAG.textFormShift) & TAG.textFormMask;
  const textWritten = (textForm) =>
    textForm === TEXT_FORM.written || textForm === TEXT_FORM.writtenCut;
  const REASONS = [
    undefined, 'unknown command', 'no number', 'not a number',
    'sign without digit', 'out of range', 'count full',
  ];
  // Undoing is a little dearer than applying; a step or a short way back
  // always undoes, so that a step never rebuilds the tree.
  const RESTART_MARGIN = 64;
  // Putting right the figures above the nodes a few lines changed may visit
  // this many nodes even in a smaller tree, where finding them all is
  // cheaper still, so that it is taken, and tested, on small trees too.
  const CARRY_VISITS = 4096;
  const FATES = pageDataTable.fates;
  // Each kind's fields, flat: slot, coding and flag, field after field.
  const RECORDS = pageDataTable.records.map((fields) => Int32Array.from(fields.flat()));

  // Reads the numbers and texts of the page data in order.
  class Reader {
    constructor(text, at) {
      this.data = text;
      this.at = at;
    }

    get done() { return this.at >= this.data.length; }

    number() {
      let value = 0;
      let scale = 1;
      for (;;) {
        const code = this.data.charCodeAt(this.at++);
        const digit = code < 128 ? DIGIT_OF[code] : -1;
        if (digit < 0) {
          if (this.at > this.data.length) throw new Error('bad page data: a record is cut short');
          throw new Error(`bad page data at ${this.at - 1}`);
        }
        if (digit < BASE) return value + digit * scale;
        value += (digit - BASE) * scale;
        scale *= BASE;
      }
    }

    signed() {
      const n = this.number();
      return n % 2 === 0 ? n / 2 : -(n + 1) / 2;
    }

    // The fields that follow a record's tag and text, as the table lists
    // them for its kind, into `into` by their slots (a text: where it
    // starts); the operand's and depth's deltas are added to `last`'s.
    // False for a kind the table lacks.
    fields(kind, flags, last, into) {
      const record = RECORDS[kind];
      if (record === undefined) return false;
      for (let i = 0; i < record.length; i += 3) {
        const flag = record[i + 2];
        if (flag !== 0 && (flags & flag) === 0) continue;
        const slot = record[i];
        switch (record[i + 1]) {
          case CODING.number:
            into[slot] = this.number();
            break;
          case CODING.signed:
            into[slot] = this.signed();
            break;
          case CODING.operand:
            into[slot] = last.operand += this.signed();
            break;
          case CODING.depth:
            into[slot] = last.depth += this.signed();
            break;
          default:
            into[slot] = this.at;
            this.skipText();
        }
      }
      return true;
    }

    skipText() {
      const length = this.number();
      this.at += length;
    }

    text() {
      const length = this.number();
      const shown = this.data.substr(this.at, length);
      this.at += length;
      return shown.replace(/\\([0-9a-f]+);/g,
        (_, hex) => String.fromCodePoint(parseInt(hex, 16)));
    }
  }

  // A growing column of numbers, one per line from line `first` on.
  class Column {
    constructor(Type, first = 0) {
      this.Type = Type;
      this.first = first;
      this.values = new Type(1024);
    }

    set(n, value) {
      const at = n - this.first;
      if (at >= this.values.length) {
        const grown = new this.Type(Math.max(this.values.length * 2, at + 1));
        grown.set(this.values);
        this.values = grown;
      }
      this.values[at] = value;
    }

    // Exactly `length` values; those never set are 0.
    trimmed(length) {
      const values = new this.Type(length);
      values.set(this.values.subarray(0, length));
      return values;
    }

    copied() {
      return Object.assign(Object.create(Column.prototype), this, { values: this.values.slice() });
    }
  }

  // The values that ever stand in a leaf, each with a dense id from 0: an
  // open-addressing hash table over typed arrays.
  class ValueIndex {
    constructor() {
      this.bits = 10;
      this.keys = new Int32Array(1 << this.bits);
      this.ids = new Int32Array(1 << this.bits).fill(-1);
      this.values = new Column(Int32Array); // id -> value
      this.size = 0;
    }

    slotOf(v) {
      const mask = (1 << this.bits) - 1;
      let slot = Math.imul(v, 0x9e3779b1) >>> (32 - this.bits);
      while (this.ids[slot] !== -1 && this.keys[slot] !== v) {
        slot = (slot + 1) & mask;
      }
      return slot;
    }

    // The id of v, or -1.
    find(v) { return this.ids[this.slotOf(v)]; }

    add(v) {
      const slot = this.slotOf(v);
      if (this.ids[slot] !== -1) return this.ids[slot];
      this.keys[slot] = v;
      this.ids[slot] = this.size;
      this.values.set(this.size, v);
      if (++this.size * 2 > this.keys.length) this.grow();
      return this.size - 1;
    }

    // A copy to add to apart from this one.
    copied() {
      return Object.assign(Object.create(ValueIndex.prototype), this, {
        keys: this.keys.slice(), ids: this.ids.slice(), values: this.values.copied(),
      });
    }

    grow() {
      const { keys, ids } = this;
      this.bits++;
      this.keys = new Int32Array(1 << this.bits);
      this.ids = new Int32Array(1 << this.bits).fill(-1);
      for (let i = 0; i < keys.length; i++) {
        if (ids[i] === -1) continue;
        const slot = this.slotOf(keys[i]);
        this.keys[slot] = keys[i];
        this.ids[slot] = ids[i];
      }
    }
  }

  // A node of the tree as it stands at the run's position: a view whose
  // fields are read from the tree's arrays, so it is current until the next
  // seek. The same node gives the same view object.
  class NodeView {
    constructor(tree, ref) {
      this.tree = tree;
      this.ref = ref;
    }

    get kind() { return this.ref & 1 ? 'inner' : 'leaf'; }
    get value() { return this.tree.valueOf(this.ref); }
    get count() { return this.ref & 1 ? 0 : this.tree.leafCount[this.ref >> 1]; }
    get left() {
      return this.ref & 1 ? this.tree.view(this.tree.innerLeft[this.ref >> 1]) : null;
    }
    get right() {
      return this.ref & 1 ? this.tree.view(this.tree.innerRight[this.ref >> 1]) : null;
    }
    get parent() { return this.tree.view(this.tree.parentOf(this.ref)); }
  }

  const NIL = -1;
  const TREE_ARRAYS = [
    'leafCount', 'leafUp', 'innerKey', 'innerLeft', 'innerRight', 'innerUp', 'keyed', 'free',
  ];

  // The tree in typed arrays. Values are named by their ids. A node is named
  // by a number: a leaf by its value's id v as 2v, an inner node by the slot
  // s that holds it as 2s + 1; NIL for none. Parents are inner slots, NIL at
  // the root. A line's event names every node it touches by value, so each
  // step is a few array reads and writes.
  class Tree {
    constructor(values) {
      const size = Math.max(values.length, 1);
      this.values = values; // id -> value
      this.leafCount = new Int32Array(size); // 0: not in the tree
      this.leafUp = new Int32Array(size);
      this.innerKey = new Int32Array(size); // the key's value id
      this.innerLeft = new Int32Array(size);
      this.innerRight = new Int32Array(size);
      this.innerUp = new Int32Array(size);
      this.keyed = new Int32Array(size); // value id -> 1 + slot of the inner keyed so
      this.free = new Int32Array(size);
      this.leafViews = [];
      this.innerViews = [];
      this.clear();
    }

    // The same tree in arrays for `values`, which must hold every value it
    // names (and room for as many inner nodes as it may come to have).
    copiedFor(values) {
      const copy = new Tree(values);
      for (const name of TREE_ARRAYS) copy[name].set(this[name].subarray(0, copy[name].length));
      copy.root = this.root;
      copy.leaves = this.leaves;
      copy.freeCount = this.freeCount;
      copy.slotsUsed = this.slotsUsed;
      return copy;
    }

    clear() {
      this.root = NIL;
      this.leaves = 0;
      this.freeCount = 0;
      this.slotsUsed = 0;
      this.leafCount.fill(0);
      this.keyed.fill(0);
    }

    valueOf(ref) {
      return this.values[ref & 1 ? this.innerKey[ref >> 1] : ref >> 1];
    }

    parentOf(ref) {
      const slot = ref & 1 ? this.innerUp[ref >> 1] : this.leafUp[ref >> 1];
      return slot === NIL ? NIL : slot * 2 + 1;
    }

    setParent(ref, slot) {
      if (ref & 1) this.innerUp[ref >> 1] = slot;
      else this.leafUp[ref >> 1] = slot;
    }

    view(ref) {
      if (ref === NIL) return null;
      const views = ref & 1 ? this.innerViews : this.leafViews;
      return views[ref >> 1] || (views[ref >> 1] = new NodeView(this, ref));
    }

    // The leaf of value id `id`, or NIL.
    leaf(id) { return id >= 0 && this.leafCount[id] > 0 ? id * 2 : NIL; }

    // The inner node keyed with value id `id`, or NIL.
    inner(id) { return id >= 0 && this.keyed[id] > 0 ? this.keyed[id] * 2 - 1 : NIL; }

    mustLeaf(id, line) {
      if (this.leafCount[id] === 0) {
        throw new Error(`line ${line}: no leaf ${this.values[id]}`);
      }
      return id;
    }

    mustInner(id, line) {
      if (this.keyed[id] === 0) {
        throw new Error(`line ${line}: no inner ${this.values[id]}`);
      }
      return this.keyed[id] - 1;
    }

    newLeaf(id) {
      this.leafCount[id] = 1;
      this.leafUp[id] = NIL;
      this.leaves++;
      return id * 2;
    }

    dropLeaf(id) {
      this.leafCount[id] = 0;
      this.leaves--;
    }

    newInner(keyId) {
      const slot = this.freeCount > 0 ? this.free[--this.freeCount] : this.slotsUsed++;
      this.innerKey[slot] = keyId;
      this.innerUp[slot] = NIL;
      this.keyed[keyId] = slot + 1;
      return slot;
    }

    dropInner(slot) {
      const keyId = this.innerKey[slot];
      if (this.keyed[keyId] === slot + 1) this.keyed[keyId] = 0;
      this.free[this.freeCount++] = slot;
    }

    rekey(slot, keyId) {
      const old = this.innerKey[slot];
      if (this.keyed[old] === slot + 1) this.keyed[old] = 0;
      this.innerKey[slot] = keyId;
      this.keyed[keyId] = slot + 1;
    }

    // Puts `replacement` where `ref` hangs (or at the root).
    replace(ref, replacement) {
      const parent = ref & 1 ? this.innerUp[ref >> 1] : this.leafUp[ref >> 1];
      this.setParent(replacement, parent);
      if (parent === NIL) this.root = replacement;
      else if (this.innerLeft[parent] === ref) this.innerLeft[parent] = replacement;
      else this.innerRight[parent] = replacement;
      this.setParent(ref, NIL);
    }

    depth(ref) {
      let depth = 1;
      for (let up = this.parentOf(ref); up !== NIL; up = this.parentOf(up)) depth++;
      return depth;
    }

    // The leaves below `ref` and the levels it spans, walked with an
    // explicit stack: at most one pending right subtree per level.
    figures(ref) {
      if (!this.stack || this.stack.length < 2 * this.values.length + 2) {
        this.stack = new Int32Array(2 * this.values.length + 2);
      }
      const stack = this.stack;
      let top = 0;
      let leaves = 0;
      let height = 0;
      stack[top++] = ref;
      stack[top++] = 1;
      while (top > 0) {
        const depth = stack[--top];
        let node = stack[--top];
        for (let d = depth; ; d++) {
          if ((node & 1) === 0) {
            leaves++;
            if (d > height) height = d;
            break;
          }
          stack[top++] = this.innerRight[node >> 1];
          stack[top++] = d + 1;
          node = this.innerLeft[node >> 1];
        }
      }
      return { leaves, height };
    }

    // The figures of inner node `slot` from its children's.
    figure(slot, leaves, heights) {
      const left = this.innerLeft[slot];
      const right = this.innerRight[slot];
      leaves[slot] = (left & 1 ? leaves[left >> 1] : 1) + (right & 1 ? leaves[right >> 1] : 1);
      heights[slot] = 1 + Math.max(left & 1 ? heights[left >> 1] : 1, right & 1 ? heights[right >> 1] : 1);
    }

    // The figures of inner node `slot` (or NIL) and of every node above it,
    // each from its children's; the number of nodes so visited.
    figureUp(slot, leaves, heights) {
      let visits = 0;
      for (let up = slot; up !== NIL; up = this.innerUp[up]) {
        this.figure(up, leaves, heights);
        visits++;
      }
      return visits;
    }

    hang(slot, left, right) {
      this.innerLeft[slot] = left;
      this.innerRight[slot] = right;
      this.setParent(left, slot);
      this.setParent(right, slot);
    }
  }

  // The columns a run's lines decode into, one number per line, by name.
  const COLUMNS = {
    tags: Uint16Array,
    operands: Int32Array,
    ids: Int32Array, // the operand's value id, when it stands in the tree
    // What a change names beside the operand, by value id where it names a
    // node: the depth it happened at (count, split, lift); the leaf split,
    // which becomes the new leaf's sibling, or the sibling of the leaf a
    // lift takes away; that leaf's parent key; the count before a count
    // change; the depth of the key a lift rewrote.
    depths: Int32Array,
    siblingIds: Int32Array,
    parentKeyIds: Int32Array,
    countsBefore: Int32Array,
    rewrittenDepths: Int32Array,
    reasons: Uint8Array, // a rejected line's, by REASONS
    reached: Int32Array, // by a removal that changed nothing
    depthAfter: Int32Array,
    // Texts written out stay in the data, read again when a line is asked
    // for: where they start in it.
    texts: Int32Array,
    fromLines: Float64Array,
    leavesAfter: Int32Array,
  };
  const columnsFrom = (first) => Object.fromEntries(
    Object.entries(COLUMNS).map(([name, Type]) => [name, new Column(Type, first)]));
  // The fields a record's tag announces, read into one place.
  const got = new Float64Array(Object.keys(FIELD).length);

  // Page data decoded so far: the columns of its lines, from line
  // `columns.tags.first` on, and all that the next record goes on from: the
  // last operand, depth and operand line its deltas are against, the leaves,
  // the values found so far, the stuck stream and the joined lines.
  class Decoding {
    constructor() {
      this.lines = 0;
      this.columns = columnsFrom(0);
      this.index = new ValueIndex();
      this.last = { operand: 0, depth: 0 };
      this.lastFromLine = 0;
      this.leaves = 0;
      this.stuckLine = 0;
      this.stuckText = undefined;
      this.stuckFromLine = 0; // the line whose text the stream is stuck on, when earlier
      this.joinedLines = new Map();
    }

    // A decoding that goes on from here its own way, with columns of its own
    // for the lines after these; this one is left as it is.
    continued() {
      return Object.assign(Object.create(Decoding.prototype), this, {
        columns: columnsFrom(this.lines + 1),
        index: this.index.copied(),
        last: { ...this.last },
        joinedLines: new Map(this.joinedLines),
      });
    }

    // Decodes the records of `piece` from `at` on; `base` is where the piece
    // stands in the whole data, which the texts' offsets count from.
    decode(piece, at, base) {
      const reader = new Reader(piece, at);
      const { index, last } = this;
      const {
        tags, operands, ids, depths, siblingIds, parentKeyIds, countsBefore, rewrittenDepths,
        reasons, reached, depthAfter: after, texts, fromLines, leavesAfter,
      } = this.columns;
      let { lines: n, leaves, lastFromLine } = this;
      // The id of a value that stands in the tree at that line.
      const held = (v) => {
        const id = index.find(v);
        if (id < 0) throw new Error(`bad page data: line ${n} names ${v}, never added`);
        return id;
      };
      while (!reader.done) {
        n++;
        const tag = reader.number();
        const kind = kindOf(tag);
        const flags = flagsOf(tag);
        if (textWritten(textFormOf(tag))) {
          texts.set(n, base + reader.at);
          reader.skipText();
        }
        if (!reader.fields(kind, flags, last, got)) {
          throw new Error(`bad record kind ${kind} at line ${n}`);
        }
        let depthAfter = 0;
        if (kind !== KIND.short && kind !== KIND.unknown) {
          const v = got[FIELD.operand];
          const depth = got[FIELD.depth];
          operands.set(n, v);
          switch (kind) {
            case KIND.rejected:
              reasons.set(n, got[FIELD.reason]);
              break;
            case KIND.unchanged:
              if (flags & FLAG.reached) reached.set(n, v + got[FIELD.reached]);
              depthAfter = -1;
              break;
            case KIND.root:
              ids.set(n, index.add(v));
              depthAfter = 1;
              break;
            case KIND.count:
              ids.set(n, held(v));
              depths.set(n, depth);
              countsBefore.set(n, got[FIELD.countBefore]);
              depthAfter = depth;
              break;
            case KIND.split:
              ids.set(n, index.add(v));
              siblingIds.set(n, held(v + got[FIELD.leaf]));
              depths.set(n, depth);
              depthAfter = depth + 1;
              break;
            case KIND.unroot:
              ids.set(n, held(v));
              depthAfter = -1;
              break;
            default: { // a lift
              ids.set(n, held(v));
              depths.set(n, depth);
              const key = v + got[FIELD.parentKey];
              parentKeyIds.set(n, held(key));
              siblingIds.set(n, held(key + got[FIELD.sibling]));
              if (flags & FLAG.rewritten) {
                rewrittenDepths.set(n, depth - 2 - got[FIELD.rewrittenDepth]);
              }
              depthAfter = -1;
            }
          }
        }
        if (tag & TAG.fromLine) fromLines.set(n, (lastFromLine += reader.signed()));
        if (tag & TAG.joined) {
          // Every line the operand's digits stand on.
          const joined = [lastFromLine];
          for (let k = reader.number() + 1; k > 0; k--) {
            joined.push(joined[joined.length - 1] + 1 + reader.number());
          }
          this.joinedLines.set(n, joined);
        }
        if (tag & TAG.stuck) {
          this.stuckLine = n;
          this.stuckText = String.fromCharCode(reader.number());
        }
        if (tag & TAG.stuckEarlier) this.stuckFromLine = n - reader.number();
        tags.set(n, tag);
        after.set(n, depthAfter);
        if (kind === KIND.root || kind === KIND.split) leaves++;
        if (kind === KIND.unroot || kind === KIND.lift) leaves--;
        leavesAfter.set(n, leaves);
      }
      if (reader.at > piece.length) throw new Error(`bad page data: line ${n} is cut short`);
      Object.assign(this, { lines: n, leaves, lastFromLine });
    }
  }

  // One column of a run: `fed`'s lines, then `rest`'s (a decoding continued
  // from it) when there is one, `length` in all.
  function columnOf(fed, rest, length) {
    // A slice is one pass over the memory, where a new array and a copy are
    // two; `fed` holds 0 past its lines.
    let values;
    if (fed.values.length >= length) {
      values = fed.values.slice(0, length);
    } else {
      values = new fed.Type(length);
      values.set(fed.values);
    }
    if (rest) values.set(rest.values.subarray(0, length - rest.first), rest.first);
    return values;
  }

  class Run {
    // Decodes the whole log into columns; line n's fields are at index n.
    constructor(text) {
      if (!text.startsWith(MAGIC)) throw new Error('not bstset page data');
      const decoding = new Decoding();
      decoding.decode(text, MAGIC.length, 0);
      this.take(text, decoding, null);
      this.tree = new Tree(this.values);
      this.reset();
    }

    // The lines `fed` decoded and then those of `rest`, a decoding continued
    // from it (or null), in columns of the run's own; `data` is the text they
    // were decoded from, which the texts are read from. The state of `rest`,
    // or else of `fed`, is taken over.
    take(data, fed, rest) {
      const last = rest || fed;
      this.data = data;
      this.lineCount = last.lines;
      for (const name of Object.keys(COLUMNS)) {
        this[name] = columnOf(fed.columns[name], rest && rest.columns[name], last.lines + 1);
      }
      this.stuckLine = last.stuckLine;
      this.stuckText = last.stuckText;
      this.stuckFromLine = last.stuckFromLine;
      this.joinedLines = last.joinedLines;
      this.values = last.index.values.trimmed(last.index.size);
      this.index = last.index;
    }

    // ---- the lines -----------------------------------------------------------

    // Line n (from 1) as --format events writes it, with camelCase names;
    // members that do not apply are left out.
    line(n) {
      if (!(n >= 1 && n <= this.lineCount)) return undefined;
      const tag = this.tags[n];
      const kind = kindOf(tag);
      const textForm = textFormOf(tag);
      const record = { number: n };
      const v = this.operands[n];
      let command = tag & TAG.del ? 'DEL' : 'ADD';
      if (textWritten(textForm)) {
        const reader = new Reader(this.data, this.texts[n]);
        record.text = reader.text();
        if (kind === KIND.unknown) command = reader.text();
      } else {
        const alone = textForm === TEXT_FORM.commandAlone ||
          textForm === TEXT_FORM.commandAloneCr;
        const carriageReturn = textForm === TEXT_FORM.commandOperandCr ||
          textForm === TEXT_FORM.commandAloneCr;
        record.text = (alone ? command : `${command} ${v}`) + (carriageReturn ? '\r' : '');
      }
      if (textForm === TEXT_FORM.writtenCut) record.cut = true;
      record.fate = FATES[kind];
      if (kind === KIND.short) return record;
      record.command = command;
      if (kind !== KIND.unknown) record.operand = v;
      if (this.fromLines[n] !== 0) record.fromLine = this.fromLines[n];
      if (this.joinedLines.has(n)) record.fromLines = this.joinedLines.get(n).slice();
      const reason = kind === KIND.unknown ? 1
        : kind === KIND.rejected ? this.reasons[n] : 0;
      if (reason !== 0) record.reason = REASONS[reason];
      if (n === this.stuckLine) record.stuck = this.stuckText;
      if (n === this.stuckLine && this.stuckFromLine) record.stuckFromLine = this.stuckFromLine;
      if (record.fate === 'applied') this.describeApplied(n, record);
      return record;
    }

    describeApplied(n, record) {
      const change = this.change(n);
      const v = record.operand;
      const held = { depthBefore: -1, depth: -1, count: 0 };
      switch (change && change.type) {
        case 'root':
          Object.assign(held, { depth: 1, count: 1 });
          break;
        case 'count':
          Object.assign(held, {
            reached: v, depthBefore: change.depth, depth: change.depth,
            count: change.to,
          });
          break;
        case 'split':
          Object.assign(held, {
            reached: change.leaf, depth: change.depth + 1, count: 1,
          });
          break;
        case 'unroot':
          Object.assign(held, { reached: v, depthBefore: 1 });
          break;
        case 'lift':
          Object.assign(held, { reached: v, depthBefore: change.depth });
          break;
        default:
          if (flagsOf(this.tags[n]) & FLAG.reached) held.reached = this.reached[n];
      }
      if (held.reached !== undefined) record.reached = held.reached;
      record.depthBefore = held.depthBefore;
      record.depth = held.depth;
      record.count = held.count;
      if (change) record.change = change;
    }

    // What line n changed in the tree, as the events format writes it, or
    // null.
    change(n) {
      const tag = this.tags[n];
      const flags = flagsOf(tag);
      const v = this.operands[n];
      switch (kindOf(tag)) {
        case KIND.root:
          return { type: 'root', value: v };
        case KIND.unroot:
          return { type: 'unroot', value: v };
        case KIND.count: {
          const from = this.countsBefore[n];
          return {
            type: 'count', value: v, depth: this.depths[n], from,
            to: tag & TAG.del ? from - 1 : from + 1,
          };
        }
        case KIND.split: {
          const leaf = this.values[this.siblingIds[n]];
          const newOnRight = (flags & FLAG.newOnRight) !== 0;
          return {
            type: 'split', leaf, value: v, key: flags & FLAG.keyIsNew ? v : leaf,
            left: newOnRight ? leaf : v, right: newOnRight ? v : leaf,
            depth: this.depths[n],
          };
        }
        case KIND.lift: {
          const lift = {
            type: 'lift', value: v, depth: this.depths[n],
            parent: this.values[this.parentKeyIds[n]],
            side: flags & FLAG.hungOnRight ? 'right' : 'left',
            sibling: {
              kind: flags & FLAG.siblingIsLeaf ? 'leaf' : 'inner',
              value: this.values[this.siblingIds[n]],
            },
          };
          if (flags & FLAG.rewritten) {
            lift.rewritten = { depth: this.rewrittenDepths[n], from: v, to: lift.parent };
          }
          return lift;
        }
        default:
          return null;
      }
    }

    nearestOfKind(kind, from, step) {
      const is = this.kindTests[kind];
      if (!is) throw new Error(`no kind of line ${kind}`);
      for (let n = from + step; n >= 1 && n <= this.lineCount; n += step) {
        if (is(this.tags[n], n)) return n;
      }
      return 0;
    }

    get kindTests() {
      return {
        split: (tag) => kindOf(tag) === KIND.split,
        count: (tag) => kindOf(tag) === KIND.count,
        removal: (tag) => kindOf(tag) === KIND.lift || kindOf(tag) === KIND.unroot,
        rewrite: (tag) => kindOf(tag) === KIND.lift && (flagsOf(tag) & FLAG.rewritten) !== 0,
        rejected: (tag) => kindOf(tag) === KIND.unknown || kindOf(tag) === KIND.rejected,
        stuck: (tag, n) => n === this.stuckLine,
      };
    }

    // ---- the tree ------------------------------------------------------------

    get counts() {
      return {
        lines: this.position, applied: this.applied,
        rejected: this.rejected, leaves: this.tree.leaves,
      };
    }

    get root() { return this.tree.view(this.tree.root); }
    // The depth of a node (the root's is 1), walking up its parents.
    depthOf(node) { return this.tree.depth(node.ref); }
    // {leaves, height} of the subtree under a node (a leaf alone: 1, 1).
    subtreeOf(node) {
      if (this.knownLeaves && node.ref & 1) {
        return { leaves: this.knownLeaves[node.ref >> 1], height: this.knownHeights[node.ref >> 1] };
      }
      return this.tree.figures(node.ref);
    }

    // The figures of every inner node at once, in one walk, good until the
    // run moves: a worker takes them after seeking, so that the page's own
    // thread does not walk a big tree again to draw it. Figures already found
    // for the position are kept.
    knowFigures() {
      if (this.knownLeaves) return;
      const tree = this.tree;
      const leaves = new Int32Array(Math.max(tree.slotsUsed, 1));
      const heights = new Int32Array(leaves.length);
      // Inner slots, each parent before its children; then filled the other
      // way round, children first.
      const order = new Int32Array(leaves.length);
      let count = 0;
      if (tree.root !== NIL && tree.root & 1) order[count++] = tree.root >> 1;
      for (let i = 0; i < count; i++) {
        const left = tree.innerLeft[order[i]];
        const right = tree.innerRight[order[i]];
        if (left & 1) order[count++] = left >> 1;
        if (right & 1) order[count++] = right >> 1;
      }
      for (let i = count - 1; i >= 0; i--) tree.figure(order[i], leaves, heights);
      this.knownLeaves = leaves;
      this.knownHeights = heights;
    }

    // Seeks to line n, taking `leaves` and `heights`, every inner node's
    // figures at the position before (with room for every node the tree can
    // hold), on to it: only the nodes above those whose children the steps
    // changed are found again, unless that would visit more nodes than the
    // tree has, or the tree is built again, when all are found in one walk.
    seekWithFigures(n, leaves, heights) {
      const target = Math.max(0, Math.min(this.lineCount, Math.trunc(n) || 0));
      const changed = [];
      if (target + RESTART_MARGIN >= this.position - target) {
        while (this.position < target) changed.push(this.stepChanging(this.position + 1));
        while (this.position > target) changed.push(this.stepBackChanging(this.position));
      } else {
        this.seek(target);
        leaves = null;
      }
      const tree = this.tree;
      const budget = Math.max(tree.slotsUsed, CARRY_VISITS);
      let visits = 0;
      for (let i = 0; i < changed.length && visits <= budget && leaves; i++) {
        visits += tree.figureUp(changed[i], leaves, heights);
      }
      this.knownLeaves = this.knownHeights = null;
      if (leaves && visits <= budget) {
        this.knownLeaves = leaves;
        this.knownHeights = heights;
      } else {
        this.knowFigures();
      }
      return this;
    }

    // Applies line n, and gives the inner slot (or NIL) from which the
    // nodes whose children it changed are reached going up: a split's new
    // node, or the node where a lift's sibling now hangs.
    stepChanging(n) {
      const tree = this.tree;
      const kind = kindOf(this.tags[n]);
      const id = this.siblingIds[n];
      const sibling = kind !== KIND.lift ? NIL
        : flagsOf(this.tags[n]) & FLAG.siblingIsLeaf ? id * 2 : tree.inner(id);
      this.forward(n);
      if (kind === KIND.split) return tree.leafUp[this.ids[n]];
      if (kind !== KIND.lift || sibling === NIL) return NIL;
      return sibling & 1 ? tree.innerUp[sibling >> 1] : tree.leafUp[sibling >> 1];
    }

    // Undoes line n, and likewise: where the split leaf hangs again, or the
    // lifted leaf's node come back.
    stepBackChanging(n) {
      const tree = this.tree;
      const kind = kindOf(this.tags[n]);
      this.backward(n);
      if (kind === KIND.split) return tree.leafUp[this.siblingIds[n]];
      return kind === KIND.lift ? tree.leafUp[this.ids[n]] : NIL;
    }

    leafOf(v) { return this.tree.view(this.tree.leaf(this.index.find(v))); }
    innerOf(k) { return this.tree.view(this.tree.inner(this.index.find(k))); }

    // The tree before the first line.
    reset() {
      this.position = 0;
      this.tree.clear();
      this.applied = 0;
      this.rejected = 0;
    }

    // Moves to the tree after line n (0: nothing read). Starting over from
    // the empty tree is taken when that is the shorter way.
    seek(n) {
      const target = Math.max(0, Math.min(this.lineCount, Math.trunc(n) || 0));
      if (target !== this.position) this.knownLeaves = this.knownHeights = null;
      if (target + RESTART_MARGIN < this.position - target) this.reset();
      while (this.position < target) this.forward(this.position + 1);
      while (this.position > target) this.backward(this.position);
      return this;
    }

    forward(n) {
      const kind = kindOf(this.tags[n]);
      if (kind >= KIND.unchanged) {
        this.applied++;
        this.apply(n, kind);
      } else if (kind !== KIND.short) {
        this.rejected++;
      }
      this.position = n;
    }

    backward(n) {
      const kind = kindOf(this.tags[n]);
      if (kind >= KIND.unchanged) {
        this.applied--;
        this.undo(n, kind);
      } else if (kind !== KIND.short) {
        this.rejected--;
      }
      this.position = n - 1;
    }

    apply(n, kind) {
      const tree = this.tree;
      const v = this.ids[n];
      const flags = flagsOf(this.tags[n]);
      switch (kind) {
        case KIND.root:
          tree.root = tree.newLeaf(v);
          break;
        case KIND.count:
          tree.leafCount[tree.mustLeaf(v, n)] = this.tags[n] & TAG.del
            ? this.countsBefore[n] - 1 : this.countsBefore[n] + 1;
          break;
        case KIND.split: {
          const split = this.siblingIds[n];
          const old = tree.mustLeaf(split, n) * 2;
          const fresh = tree.newLeaf(v);
          const inner = tree.newInner(flags & FLAG.keyIsNew ? v : split);
          tree.replace(old, inner * 2 + 1);
          if (flags & FLAG.newOnRight) tree.hang(inner, old, fresh);
          else tree.hang(inner, fresh, old);
          break;
        }
        case KIND.unroot:
          tree.dropLeaf(tree.mustLeaf(v, n));
          tree.root = NIL;
          break;
        case KIND.lift:
          this.lift(n, v, flags);
          break;
        default: // a removal of a value not held: nothing changes
      }
    }

    undo(n, kind) {
      const tree = this.tree;
      const v = this.ids[n];
      const flags = flagsOf(this.tags[n]);
      switch (kind) {
        case KIND.root:
          tree.dropLeaf(tree.mustLeaf(v, n));
          tree.root = NIL;
          break;
        case KIND.count:
          tree.leafCount[tree.mustLeaf(v, n)] = this.countsBefore[n];
          break;
        case KIND.split: {
          const fresh = tree.mustLeaf(v, n);
          const inner = tree.leafUp[fresh];
          const old = tree.mustLeaf(this.siblingIds[n], n);
          tree.replace(inner * 2 + 1, old * 2);
          tree.dropLeaf(fresh);
          tree.dropInner(inner);
          break;
        }
        case KIND.unroot:
          tree.root = tree.newLeaf(v);
          break;
        case KIND.lift:
          this.unlift(n, v, flags);
          break;
        default:
      }
    }

    // Leaf v leaves with its parent; the sibling takes the parent's place,
    // and the key that named v, if the event says one was rewritten, takes
    // the parent's key.
    lift(n, v, flags) {
      const tree = this.tree;
      const leaf = tree.mustLeaf(v, n) * 2;
      const parent = tree.leafUp[v];
      const onRight = (flags & FLAG.hungOnRight) !== 0;
      const sibling = parent === NIL ? NIL
        : onRight ? tree.innerLeft[parent] : tree.innerRight[parent];
      const siblingId = this.siblingIds[n];
      if (parent === NIL || tree.innerKey[parent] !== this.parentKeyIds[n] ||
          (onRight ? tree.innerRight[parent] : tree.innerLeft[parent]) !== leaf ||
          sibling !== (flags & FLAG.siblingIsLeaf ? siblingId * 2 : tree.inner(siblingId))) {
        throw new Error(`line ${n}: the lift does not fit the tree`);
      }
      tree.replace(parent * 2 + 1, sibling);
      tree.dropLeaf(v);
      tree.dropInner(parent);
      if (flags & FLAG.rewritten) tree.rekey(tree.mustInner(v, n), this.parentKeyIds[n]);
    }

    unlift(n, v, flags) {
      const tree = this.tree;
      const key = this.parentKeyIds[n];
      if (flags & FLAG.rewritten) tree.rekey(tree.mustInner(key, n), v);
      const siblingId = this.siblingIds[n];
      const sibling = flags & FLAG.siblingIsLeaf ? tree.mustLeaf(siblingId, n) * 2
        : tree.mustInner(siblingId, n) * 2 + 1;
      const parent = tree.newInner(key);
      const leaf = tree.newLeaf(v);
      tree.replace(sibling, parent * 2 + 1);
      if (flags & FLAG.hungOnRight) tree.hang(parent, sibling, leaf);
      else tree.hang(parent, leaf, sibling);
    }
  }

  // A run in pieces that a worker can post to the page, its typed arrays
  // moved rather than copied: the worker decodes and seeks, and the page's
  // own thread only draws. The views of nodes stay behind.
  const without = (object, names) =>
    Object.fromEntries(Object.entries(object).filter(([name]) => !names.includes(name)));
  function piecesOf(run) {
    return {
      fields: without(run, ['index', 'tree']),
      found: without(run.index, ['values']), // a column, needed only to decode
      nodes: without(run.tree, ['leafViews', 'innerViews', 'stack']),
    };
  }

  function fromPieces({ fields, found, nodes }) {
    return Object.assign(Object.create(Run.prototype), fields, {
      index: Object.assign(Object.create(ValueIndex.prototype), found),
      tree: Object.assign(Object.create(Tree.prototype), nodes, { leafViews: [], innerViews: [] }),
    });
  }

  // Page data decoded as it comes, piece after piece, and runs of every line
  // fed followed by one rest or another: the lines fed stay decoded, with the
  // tree after the last of them, so that a run costs its rest and its seek
  // (and copying typed arrays), not the lines fed.
  class Decoder {
    constructor() {
      this.data = '';
      this.decoding = null;
      this.cursor = null; // the tree after the last line fed, stepped by Run's own steps
      this.failed = null; // the error of a piece that broke off part-way
    }

    get lineCount() { return this.decoding === null ? 0 : this.decoding.lines; }

    feed(piece) {
      if (this.failed) throw this.failed;
      if (this.decoding === null) {
        if (!piece.startsWith(MAGIC)) throw new Error('not bstset page data');
        this.decoding = new Decoding();
        this.cursor = Object.assign(Object.create(Run.prototype), { position: 0, applied: 0, rejected: 0 });
      }
      try {
        this.decoding.decode(piece, this.data === '' ? MAGIC.length : 0, this.data.length);
        this.data += piece;
        this.follow();
      } catch (error) {
        this.failed = error;
        throw error;
      }
      return this;
    }

    // Steps the cursor's tree on to the last line decoded, in arrays large
    // enough for every value found, and its figures with it.
    follow() {
      const { decoding, cursor } = this;
      const values = decoding.index.values.values;
      if (cursor.tree === undefined) cursor.tree = new Tree(values);
      else if (cursor.tree.values !== values) cursor.tree = cursor.tree.copiedFor(values);
      for (const name of Object.keys(COLUMNS)) cursor[name] = decoding.columns[name].values;
      cursor.lineCount = decoding.lines;
      const size = cursor.tree.innerKey.length;
      const known = cursor.knownLeaves;
      cursor.seekWithFigures(decoding.lines, ...(known && known.length >= size
        ? [known, cursor.knownHeights] : figuresWithRoom(cursor, size)));
    }

    runWith(rest, line) {
      if (this.failed) throw this.failed;
      if (this.decoding === null) return new Decoder().feed(rest).runWith('', line);
      const decoding = this.decoding.continued();
      decoding.decode(rest, 0, this.data.length);
      const run = Object.create(Run.prototype);
      run.take(this.data + rest, this.decoding, decoding);
      run.tree = this.cursor.tree.copiedFor(run.values);
      run.position = this.cursor.position;
      run.applied = this.cursor.applied;
      run.rejected = this.cursor.rejected;
      return run.seekWithFigures(line, ...figuresWithRoom(this.cursor, run.tree.innerKey.length));
    }
  }

  // Copies of the leaves and heights `run` knows (none: 0) for `size` inner
  // slots, which hold every inner node it has.
  function figuresWithRoom(run, size) {
    return [run.knownLeaves, run.knownHeights].map((known) => {
      const room = new Int32Array(Math.max(size, 1));
      if (known) room.set(known.subarray(0, room.length));
      return room;
    });
  }

  const BstsetRun = {
    fromText(text) { return new Run(text); },
    Decoder,
    piecesOf,
    fromPieces,
  };

  global.BstsetRun = BstsetRun;
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = BstsetRun;
  }
})(typeof globalThis !== 'undefined' ? globalThis : this);
