#!/usr/bin/env node
// The page's address (src/shape/page/address.js) in plain node: every kind
// of moment comes back from the hash it is written to, texts come back byte
// for byte, and every text= the page cannot use is told apart from one it
// can.
//   node address_test.js SOURCE-DIR
'use strict';
const assert = require('assert/strict');
const path = require('path');
const test = require('node:test');

const sourceDir = process.argv[2] || path.join(__dirname, '../..');
const Address = require(path.resolve(sourceDir, 'src/shape/page/address.js'));

const moment = (fields) => ({
  line: null, presenter: false, predict: false, file: null, text: null, second: null, more: [], notes: null,
  rest: [], unreadable: [],
  ...fields,
});

test('each kind of moment comes back from its hash', async () => {
  const text = await Address.pack(new TextEncoder().encode('ADD 10\nADD 30\nADD 20\n'));
  const text2 = await Address.pack(new TextEncoder().encode('ADD 1\n'));
  const moments = [
    moment({ line: 0 }),
    moment({ line: 7, text }),
    moment({ line: 150, text, file: 'my tour & more #2 été%.txt' }),
    moment({ line: 3, presenter: true }),
    moment({ line: 4, predict: true, text }),
    moment({ predict: true, presenter: true }),
    moment({ line: 5, text, second: { order: 'shuffled', seed: 4294967295 } }),
    moment({ line: 5, text, second: { order: 'medians', seed: 0 } }),
    moment({ line: 5, text, second: { order: 'churn', seed: 3, pairs: null } }),
    moment({ line: 5, text, second: { order: 'churn', seed: 0, pairs: 40 } }),
    moment({ line: 2, text, file: 'a.txt', second: { text: text2, file: 'b c.txt' }, presenter: true }),
    moment({ line: 2, text, second: { text: text2, file: null } }),
    // Up to four runs: the page's, the second and two more orders.
    moment({ line: 31, text, second: { order: 'ascending', seed: 0 },
      more: [{ order: 'shuffled', seed: 7 }, { order: 'churn', seed: 2, pairs: 5 }] }),
    moment({ line: 4, text, second: { text: text2, file: 'b.txt' }, more: [{ order: 'medians', seed: 0 }] }),
    // Parts of a later page's address survive this one's rewriting.
    moment({ line: 9, rest: ['later=4', 'flag'] }),
    // Notes with the characters an address and the notes' own form use.
    moment({ line: 4, text, notes: new Map([[2, 'watch 20 & 22: 100% #1 été'], [11, 'a=b&c\u2028']]) }),
    moment({ line: 4, presenter: true, notes: new Map() }),
  ];
  for (const wanted of moments) {
    const hash = Address.write(wanted);
    assert.deepEqual(Address.read(hash), wanted, hash);
    assert.equal(Address.write(Address.read(hash)), hash);
  }
});

test('the address keeps what the page had written before', () => {
  assert.deepEqual(Address.read('#line=7&text=AwA'), moment({ line: 7, text: 'AwA' }));
  assert.deepEqual(Address.read('#line=12'), moment({ line: 12 }));
  assert.deepEqual(Address.read(''), moment({}));
  // A seed past 32 bits is the largest the shuffle takes; none is 0.
  assert.deepEqual(Address.read('#order=shuffled&seed=99999999999').second, { order: 'shuffled', seed: 4294967295 });
  assert.deepEqual(Address.read('#order=shuffled').second, { order: 'shuffled', seed: 0 });
  assert.equal(Address.read('#order=sideways').second, null);
  // Medians first was once named balanced.
  assert.deepEqual(Address.read('#order=balanced').second, { order: 'medians', seed: 0 });
  assert.equal(Address.read('#order=constructor').second, null);
  assert.deepEqual(Address.read('#order=churn&seed=2&pairs=x').second, { order: 'churn', seed: 2, pairs: null });
  assert.equal(Address.read('#line=-3').line, null);
  // A predict link as a lecturer writes it, and one that turns it off.
  assert.deepEqual(Address.read('#predict&line=6&text=AwA'), moment({ line: 6, predict: true, text: 'AwA' }));
  assert.equal(Address.write(moment({ line: 6, predict: true, text: 'AwA' })), '#predict&line=6&text=AwA');
  assert.equal(Address.read('#predict=0&line=6').predict, false);
  // A link of two runs opens as it did; a later run's order that is none is
  // left out, and a run past the fourth is not taken.
  assert.deepEqual(Address.read('#order=zigzag').more, []);
  assert.deepEqual(Address.read('#order=zigzag&order3=sideways&order4=descending').more,
    [{ order: 'descending', seed: 0 }]);
  assert.deepEqual(Address.read('#order5=ascending').more, []);
  assert.deepEqual(Address.read('#order5=ascending').rest, ['order5=ascending']);
});

test('texts come back byte for byte', async () => {
  const every = Uint8Array.from({ length: 512 }, (_, i) => (i * 151) % 256);
  const long = new TextEncoder().encode('ADD 1\n'.repeat(200000));
  for (const bytes of [new Uint8Array(0), every, long]) {
    const letters = await Address.pack(bytes);
    assert.match(letters, /^[A-Za-z0-9_-]+$/);
    assert.deepEqual(await Address.unpack(letters), bytes);
  }
});

// Whether the page can replay the first run's text of `hash`: read from the
// address and unpacked.
async function readable(hash, key = 'text') {
  const read = Address.read(hash);
  if (read.unreadable.includes(key)) return false;
  const letters = key === 'text' ? read.text : read.second && read.second.text;
  return Address.unpack(letters).then(() => true, () => false);
}

test('a text that cannot be read is told apart from one that can', async () => {
  const good = await Address.pack(new TextEncoder().encode('ADD 5\n'));
  const padded = Buffer.from(await Address.unpack(good)).toString('base64');
  assert.ok(await readable(`#line=1&text=${good}`), 'a text the page wrote');
  assert.ok(await readable(`#text=${good.replace(/-/g, '%2D')}`), 'its letters escaped');
  assert.equal(await readable(`#text=${Buffer.from(padded, 'base64').toString('base64')}`), false,
    'plain bytes are no packed text');
  const unreadable = [
    '', // nothing
    '%ZZ', // an escape that is none
    'javascript:alert(1)',
    'A', 'AAAAA', // a length base64 never has
    '!!!!', 'AwA*', 'Aw A', 'A=wA',
    '____', // base64, but no deflated text
    good.slice(0, Math.max(1, good.length - 4)), // cut short
  ];
  for (const letters of unreadable) {
    assert.equal(await readable(`#line=3&text=${letters}`), false, `text=${letters}`);
    assert.equal(await readable(`#text2=${letters}`, 'text2'), false, `text2=${letters}`);
  }
  // Named twice, neither text is taken.
  assert.equal(await readable(`#text=${good}&text=${good}`), false);
  assert.deepEqual(Address.read('#line=2&text=%ZZ').unreadable, ['text']);
  assert.equal(Address.read('#line=2&text=%ZZ').line, 2);
});
