// The run of a command file as bstset-shape recorded it: the page data
// decoded into one event per line, and the tree after any line, reached by
// applying and undoing those events. Every rule of the tree stays in the
// program that recorded the run; here an event is only carried out as it
// says, never worked out.
//
// A plain script: it defines globalThis.BstsetRun, and module.exports under
// node.
(function (global) {
  'use strict';

  const MAGIC = 'bstset-run 1 ';
  const BASE = 45;
  // The "last" digits, then the "more" digits (see src/shape/events.hpp).
  const DIGITS =
    '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi' +
    'jklmnopqrstuvwxyz!"#$%\'()*+,-./:;=?@[]^_`{|}~';
  const DIGIT_OF = new Int8Array(128).fill(-1);
  for (let i = 0; i < DIGITS.length; i++) DIGIT_OF[DIGITS.charCodeAt(i)] = i;

  const KIND = {
    short: 0, unknown: 1, rejected: 2, unchanged: 3, root: 4,
    count: 5, split: 6, unroot: 7, lift: 8,
  };
  const REASONS = [
    undefined, 'unknown command', 'no number', 'not a number',
    'sign without digit', 'out of range', 'count full',
  ];
  // Undoing is a little dearer than applying; a step or a short way back
  // always undoes, so that a step never rebuilds the tree.
  const RESTART_MARGIN = 64;
  const FATES = ['short', 'rejected', 'rejected', 'applied', 'applied',
    'applied', 'applied', 'applied', 'applied'];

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
        if (digit < 0) throw new Error(`bad page data at ${this.at - 1}`);
        if (digit < BASE) return value + digit * scale;
        value += (digit - BASE) * scale;
        scale *= BASE;
      }
    }

    signed() {
      const n = this.number();
      return n % 2 === 0 ? n / 2 : -(n + 1) / 2;
    }

    text() {
      const length = this.number();
      const shown = this.data.substr(this.at, length);
      this.at += length;
      return shown.replace(/\\([0-9a-f]+);/g,
        (_, hex) => String.fromCodePoint(parseInt(hex, 16)));
    }
  }

  // A growing column of numbers, one per line.
  class Column {
    constructor(Type) {
      this.Type = Type;
      this.values = new Type(1024);
    }

    set(n, value) {
      if (n >= this.values.length) {
        const grown = new this.Type(this.values.length * 2);
        grown.set(this.values);
        this.values = grown;
      }
      this.values[n] = value;
    }

    trimmed(length) { return this.values.slice(0, length); }
  }

  class Node {
    constructor(kind, value, count) {
      this.kind = kind; // 'inner' or 'leaf'
      this.value = value; // an inner node's key, a leaf's value
      this.count = count; // a leaf's count, 0 for an inner node
      this.left = null;
      this.right = null;
      this.parent = null;
    }
  }

  class Run {
    // Decodes the whole log into columns; line n's fields are at index n.
    constructor(text) {
      if (!text.startsWith(MAGIC)) throw new Error('not bstset page data');
      const reader = new Reader(text, MAGIC.length);
      const columns = [Uint16Array, Int32Array, Int32Array, Int32Array,
        Int32Array, Int32Array, Int32Array].map((Type) => new Column(Type));
      const [tags, operands, a, b, c, d, after] = columns;
      this.extras = new Map(); // line -> {text, cut, command, fromLine, stuck}
      let lastOperand = 0;
      let lastDepth = 0;
      let n = 0;
      const operand = () => (lastOperand += reader.signed());
      const depth = () => (lastDepth += reader.signed());
      while (!reader.done) {
        n++;
        const tag = reader.number();
        const kind = tag & 15;
        const flags = (tag >> 4) & 7;
        const textForm = (tag >> 8) & 3;
        const extra = {};
        if (textForm >= 2) {
          extra.text = reader.text();
          if (textForm === 3) extra.cut = true;
        } else if (textForm === 1) {
          extra.carriageReturn = true;
        }
        let depthAfter = 0;
        if (kind === KIND.unknown) {
          extra.command = reader.text();
        } else if (kind !== KIND.short) {
          const v = operand();
          operands.set(n, v);
          switch (kind) {
            case KIND.rejected:
              a.set(n, reader.number());
              break;
            case KIND.unchanged:
              if (flags & 1) a.set(n, v + reader.signed());
              depthAfter = -1;
              break;
            case KIND.root:
              depthAfter = 1;
              break;
            case KIND.count:
              a.set(n, depth());
              b.set(n, reader.number());
              depthAfter = lastDepth;
              break;
            case KIND.split:
              a.set(n, v + reader.signed());
              b.set(n, depth());
              depthAfter = lastDepth + 1;
              break;
            case KIND.unroot:
              depthAfter = -1;
              break;
            case KIND.lift: {
              a.set(n, depth());
              const key = v + reader.signed();
              b.set(n, key);
              c.set(n, key + reader.signed());
              if (flags & 4) d.set(n, lastDepth - 2 - reader.number());
              depthAfter = -1;
              break;
            }
            default:
              throw new Error(`bad record kind ${kind} at line ${n}`);
          }
        }
        if (tag & 1024) extra.fromLine = n - reader.number();
        if (tag & 2048) extra.stuck = String.fromCharCode(reader.number());
        tags.set(n, tag);
        after.set(n, depthAfter);
        if (Object.keys(extra).length !== 0) this.extras.set(n, extra);
      }
      this.lineCount = n;
      this.tags = tags.trimmed(n + 1);
      this.operands = operands.trimmed(n + 1);
      this.a = a.trimmed(n + 1);
      this.b = b.trimmed(n + 1);
      this.c = c.trimmed(n + 1);
      this.d = d.trimmed(n + 1);
      this.depthAfter = after.trimmed(n + 1);
      // Lines before each line that were applied, for the counts.
      this.reset();
    }

    // ---- the lines -----------------------------------------------------------

    // Line n (from 1) as --format events writes it, with camelCase names;
    // members that do not apply are left out.
    line(n) {
      if (!(n >= 1 && n <= this.lineCount)) return undefined;
      const tag = this.tags[n];
      const kind = tag & 15;
      const extra = this.extras.get(n) || {};
      const record = { number: n };
      const isDel = (tag & 128) !== 0;
      const command = kind === KIND.unknown ? extra.command
        : isDel ? 'DEL' : 'ADD';
      const v = this.operands[n];
      record.text = extra.text !== undefined ? extra.text
        : `${command} ${v}${extra.carriageReturn ? '\r' : ''}`;
      if (extra.cut) record.cut = true;
      record.fate = FATES[kind];
      if (kind === KIND.short) return record;
      record.command = command;
      if (kind !== KIND.unknown) record.operand = v;
      if (extra.fromLine !== undefined) record.fromLine = extra.fromLine;
      const reason = kind === KIND.unknown ? 1
        : kind === KIND.rejected ? this.a[n] : 0;
      if (reason !== 0) record.reason = REASONS[reason];
      if (extra.stuck !== undefined) record.stuck = extra.stuck;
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
          if (this.tags[n] & 16) held.reached = this.a[n];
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
      const flags = (tag >> 4) & 7;
      const v = this.operands[n];
      switch (tag & 15) {
        case KIND.root:
          return { type: 'root', value: v };
        case KIND.unroot:
          return { type: 'unroot', value: v };
        case KIND.count: {
          const from = this.b[n];
          return {
            type: 'count', value: v, depth: this.a[n], from,
            to: tag & 128 ? from - 1 : from + 1,
          };
        }
        case KIND.split: {
          const leaf = this.a[n];
          const newOnRight = (flags & 1) !== 0;
          return {
            type: 'split', leaf, value: v, key: flags & 2 ? v : leaf,
            left: newOnRight ? leaf : v, right: newOnRight ? v : leaf,
            depth: this.b[n],
          };
        }
        case KIND.lift: {
          const lift = {
            type: 'lift', value: v, depth: this.a[n], parent: this.b[n],
            side: flags & 1 ? 'right' : 'left',
            sibling: { kind: flags & 2 ? 'leaf' : 'inner', value: this.c[n] },
          };
          if (flags & 4) {
            lift.rewritten = { depth: this.d[n], from: v, to: this.b[n] };
          }
          return lift;
        }
        default:
          return null;
      }
    }

    // ---- the tree ------------------------------------------------------------

    get counts() {
      return {
        lines: this.position, applied: this.applied,
        rejected: this.rejected, leaves: this.leaves.size,
      };
    }

    leafOf(v) { return this.leaves.get(v) || null; }
    innerOf(k) { return this.inners.get(k) || null; }

    // The tree before the first line.
    reset() {
      this.position = 0;
      this.root = null;
      this.leaves = new Map();
      this.inners = new Map();
      this.applied = 0;
      this.rejected = 0;
    }

    // Moves to the tree after line n (0: nothing read). Starting over from
    // the empty tree is taken when that is the shorter way.
    seek(n) {
      const target = Math.max(0, Math.min(this.lineCount, Math.trunc(n) || 0));
      if (target + RESTART_MARGIN < this.position - target) this.reset();
      while (this.position < target) this.forward(this.position + 1);
      while (this.position > target) this.backward(this.position);
      return this;
    }

    forward(n) {
      const kind = this.tags[n] & 15;
      if (kind >= KIND.unchanged) {
        this.applied++;
        this.apply(n, kind);
      } else if (kind !== KIND.short) {
        this.rejected++;
      }
      this.position = n;
    }

    backward(n) {
      const kind = this.tags[n] & 15;
      if (kind >= KIND.unchanged) {
        this.applied--;
        this.undo(n, kind);
      } else if (kind !== KIND.short) {
        this.rejected--;
      }
      this.position = n - 1;
    }

    apply(n, kind) {
      const v = this.operands[n];
      const flags = (this.tags[n] >> 4) & 7;
      switch (kind) {
        case KIND.root:
          this.root = this.newLeaf(v, 1);
          break;
        case KIND.count:
          this.mustLeaf(v, n).count = this.tags[n] & 128
            ? this.b[n] - 1 : this.b[n] + 1;
          break;
        case KIND.split: {
          const old = this.mustLeaf(this.a[n], n);
          const fresh = this.newLeaf(v, 1);
          const inner = this.newInner(flags & 2 ? v : old.value);
          this.replace(old, inner);
          if (flags & 1) this.hang(inner, old, fresh);
          else this.hang(inner, fresh, old);
          break;
        }
        case KIND.unroot:
          this.mustLeaf(v, n);
          this.leaves.delete(v);
          this.root = null;
          break;
        case KIND.lift:
          this.lift(n, v, flags);
          break;
        default: // a removal of a value not held: nothing changes
      }
    }

    undo(n, kind) {
      const v = this.operands[n];
      const flags = (this.tags[n] >> 4) & 7;
      switch (kind) {
        case KIND.root:
          this.mustLeaf(v, n);
          this.leaves.delete(v);
          this.root = null;
          break;
        case KIND.count:
          this.mustLeaf(v, n).count = this.b[n];
          break;
        case KIND.split: {
          const fresh = this.mustLeaf(v, n);
          const inner = fresh.parent;
          const old = this.mustLeaf(this.a[n], n);
          this.replace(inner, old);
          this.leaves.delete(v);
          this.inners.delete(inner.value);
          break;
        }
        case KIND.unroot:
          this.root = this.newLeaf(v, 1);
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
      const leaf = this.mustLeaf(v, n);
      const parent = leaf.parent;
      const sibling = parent && (flags & 1 ? parent.left : parent.right);
      if (!parent || parent.value !== this.b[n] ||
          sibling.value !== this.c[n] || (flags & 1 ? parent.right : parent.left) !== leaf) {
        throw new Error(`line ${n}: the lift does not fit the tree`);
      }
      this.replace(parent, sibling);
      this.leaves.delete(v);
      this.inners.delete(parent.value);
      if (flags & 4) this.rekey(this.mustInner(v, n), parent.value);
    }

    unlift(n, v, flags) {
      const key = this.b[n];
      if (flags & 4) this.rekey(this.mustInner(key, n), v);
      const sibling = flags & 2 ? this.mustLeaf(this.c[n], n)
        : this.mustInner(this.c[n], n);
      const parent = this.newInner(key);
      const leaf = this.newLeaf(v, 1);
      this.replace(sibling, parent);
      if (flags & 1) this.hang(parent, sibling, leaf);
      else this.hang(parent, leaf, sibling);
    }

    newLeaf(v, count) {
      const leaf = new Node('leaf', v, count);
      this.leaves.set(v, leaf);
      return leaf;
    }

    newInner(key) {
      const inner = new Node('inner', key, 0);
      this.inners.set(key, inner);
      return inner;
    }

    rekey(inner, key) {
      this.inners.delete(inner.value);
      inner.value = key;
      this.inners.set(key, inner);
    }

    // Puts `replacement` where `node` hangs (or at the root).
    replace(node, replacement) {
      const parent = node.parent;
      replacement.parent = parent;
      if (parent === null) this.root = replacement;
      else if (parent.left === node) parent.left = replacement;
      else parent.right = replacement;
      node.parent = null;
    }

    hang(inner, left, right) {
      inner.left = left;
      inner.right = right;
      left.parent = inner;
      right.parent = inner;
    }

    mustLeaf(v, n) {
      const leaf = this.leaves.get(v);
      if (leaf === undefined) throw new Error(`line ${n}: no leaf ${v}`);
      return leaf;
    }

    mustInner(k, n) {
      const inner = this.inners.get(k);
      if (inner === undefined) throw new Error(`line ${n}: no inner ${k}`);
      return inner;
    }
  }

  const BstsetRun = {
    fromText(text) { return new Run(text); },
  };

  global.BstsetRun = BstsetRun;
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = BstsetRun;
  }
})(typeof globalThis !== 'undefined' ? globalThis : this);
