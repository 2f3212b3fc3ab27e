#!/usr/bin/env node
// The page's orders (src/shape/page/orders.js) against `bstset-shape --make`:
// for the same order, values and seed both write the same bytes, of 1..N
// and of a file's values; churn keeps half its values held, removing only
// held ones and adding only ones not held; and the shuffle makes every
// order of three values about as often.
// Usage: orders_test.js BSTSET-SHAPE SOURCE-DIR WORK-DIR
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [shapeProgram, sourceDir, workDir] = process.argv.slice(2);
const BstsetOrders = require(path.resolve(sourceDir, 'src/shape/page/orders.js'));
fs.mkdirSync(workDir, { recursive: true });

const make = (args) => execFileSync(shapeProgram, ['--make', ...args], { encoding: 'utf8', maxBuffer: 1 << 28 });
const range = (n) => Array.from({ length: n }, (_, i) => i + 1);
const optionsOf = ({ seed, pairs }) => [
  ...(seed === undefined ? [] : ['--seed', String(seed)]),
  ...(pairs === undefined ? [] : ['--pairs', String(pairs)]),
];

// 1..N: every order, at sizes around the powers of two, and at seeds at
// both ends of their range.
for (const order of BstsetOrders.names) {
  const random = BstsetOrders.isRandom(order);
  for (const n of [2, 3, 8, 9, 100, 1000]) {
    for (const seed of random ? [0, 1, 7, 4294967295] : [undefined]) {
      for (const pairs of order === 'churn' ? [undefined, 0, 3 * n] : [undefined]) {
        const settings = { seed, pairs };
        assert.strictEqual(BstsetOrders.make(order, range(n), settings), make([order, String(n), ...optionsOf(settings)]),
          `${order} of ${n}, seed ${seed}, pairs ${pairs}`);
      }
    }
  }
}

// A file's values: those its run leaves, ascending, as bstset lists them,
// taken by the page from that listing as text.
const file = path.join(workDir, 'orders-from.cmd');
fs.writeFileSync(file, 'ADD 5\nADD -2147483648\nADD 2147483647\nADD 5\nADD 40\nDEL 40\nADD 0\nADD -7\n');
const listed = ['-2147483648', '-7', '0', '5', '2147483647'];
for (const order of BstsetOrders.names) {
  const seed = 12345;
  const settings = BstsetOrders.isRandom(order) ? { seed } : {};
  assert.strictEqual(BstsetOrders.make(order, listed, settings), make([order, '--from', file, ...optionsOf(settings)]),
    `${order} of the file's values`);
}

// Churn: after the first adds and after every pair the set holds the
// larger half of the values; a DEL takes a held value, an ADD one not held.
for (const n of [2, 3, 10, 101]) {
  const lines = make(['churn', String(n), '--pairs', String(5 * n), '--seed', '9']).trim().split('\n');
  const half = n - Math.floor(n / 2);
  const held = new Set();
  lines.forEach((line, i) => {
    const [command, text] = line.split(' ');
    const value = Number(text);
    assert.ok(value >= 1 && value <= n, `churn of ${n}, line ${i + 1}: ${line}`);
    if (command === 'ADD') {
      assert.ok(!held.has(value), `churn of ${n}, line ${i + 1} adds a held value: ${line}`);
      held.add(value);
    } else {
      assert.ok(held.delete(value), `churn of ${n}, line ${i + 1} removes a value not held: ${line}`);
    }
    if (i + 1 >= half && (i + 1 - half) % 2 === 0) assert.strictEqual(held.size, half, `churn of ${n} after line ${i + 1}`);
  });
  assert.strictEqual(lines.length, half + 2 * 5 * n, `churn of ${n}: its lines`);
}

// The shuffle of three values, over 6,000 seeds: each of the six orders
// within five standard deviations (about 29) of its 1,000.
const seen = new Map();
for (let seed = 0; seed < 6000; seed++) {
  const key = BstsetOrders.make('shuffled', [1, 2, 3], { seed });
  seen.set(key, (seen.get(key) || 0) + 1);
}
assert.strictEqual(seen.size, 6, 'every order of three values is made');
for (const [key, count] of seen) assert.ok(Math.abs(count - 1000) < 5 * 29, `${JSON.stringify(key)}: ${count} of 6,000`);
console.log('orders: the page and --make agree');
