#!/usr/bin/env node
// The page's notes on lines (src/shape/page/notes.js) in plain node: the
// form bstset-shape writes and the address's form both come back as they
// were written, editing keeps them in line order, and stepping from note to
// note finds the next and the previous noted line from anywhere.
//   node notes_test.js SOURCE-DIR
'use strict';
const assert = require('assert/strict');
const path = require('path');
const test = require('node:test');

const sourceDir = process.argv[2] || path.join(__dirname, '../..');
const Notes = require(path.resolve(sourceDir, 'src/shape/page/notes.js'));

const notes = new Map([[2, 'the root splits: 30 keys the inner node'], [7, 'DEL 20 rewrites 20 into 22'],
  [11, 'tabs, colons: 100% & <b>"quoted"</b> été']]);

test('both forms come back as they were written, in line order', () => {
  const reversed = new Map([...notes].reverse());
  assert.deepEqual([...Notes.read(Notes.write(reversed))], [...notes]);
  assert.deepEqual([...Notes.fromAddress(Notes.toAddress(reversed))], [...notes]);
  assert.equal(Notes.write(notes).split('\n')[0], '2\tthe root splits: 30 keys the inner node');
  // A second colon or tab belongs to the text.
  assert.deepEqual([...Notes.read('5\ta\tb\r\n')], [[5, 'a\tb']]);
  assert.deepEqual([...Notes.fromAddress('5:a:b')], [[5, 'a:b']]);
});

test('a line that is no note is passed over', () => {
  for (const junk of ['', 'x\ty', '0\tzero', '-1\tneg', '3 no tab', '4\t   ', '99999999999999999999\tbig', '1e3\tx']) {
    assert.deepEqual([...Notes.read(`${junk}\n6\tkept`)], [[6, 'kept']], junk);
    assert.deepEqual([...Notes.fromAddress(`${junk.replace('\t', ':')}\n6:kept`)], [[6, 'kept']], junk);
  }
});

test('editing adds, changes and removes a note, and keeps it on one line', () => {
  let edited = Notes.set(notes, 5, '  new\tone\nacross lines ');
  assert.deepEqual([...edited.keys()], [2, 5, 7, 11]);
  assert.equal(edited.get(5), 'new one across lines');
  edited = Notes.set(edited, 5, 'changed');
  assert.equal(edited.get(5), 'changed');
  edited = Notes.set(edited, 5, ' \t ');
  assert.deepEqual([...edited], [...notes]);
  assert.equal(notes.has(5), false, 'the Map given is left as it was');
});

test('stepping finds the next and the previous noted line', () => {
  const cases = [
    [0, 1, 2], [1, 1, 2], [2, 1, 7], [6, 1, 7], [7, 1, 11], [11, 1, null], [40, 1, null],
    [40, -1, 11], [11, -1, 7], [8, -1, 7], [3, -1, 2], [2, -1, null], [0, -1, null],
  ];
  for (const [from, direction, wanted] of cases) {
    assert.equal(Notes.step(notes, from, direction), wanted, `from ${from}, ${direction}`);
  }
  assert.equal(Notes.step(new Map(), 3, 1), null);
});
