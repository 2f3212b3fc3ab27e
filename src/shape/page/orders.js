// Command files that add the same values in another order, byte for byte
// the ones `bstset-shape --make` writes (src/shape/orders.hpp), so that a
// seed makes the same shuffle in the page and on the command line.
//
//   BstsetOrders.names                    the orders, as --make names them:
//       ascending, descending, shuffled, medians, zigzag, churn
//   BstsetOrders.isRandom(order)          whether the order takes a seed
//   BstsetOrders.make(order, values, { seed, pairs })  the command file's
//       text: `values` (distinct, ascending; numbers or their decimal
//       texts) in `order`, a seed a whole number from 0 to 2^32 - 1, pairs
//       the number of churn's removal and addition pairs
//   BstsetOrders.generator(seed)          Mulberry32: a function giving the
//       next 32-bit number at each call
//   BstsetOrders.below(next, bound)       from a generator, a number from 0
//       to bound - 1, each as likely
(function (global) {
  'use strict';

  function generator(seed) {
    let state = seed >>> 0;
    return () => {
      state = (state + 0x6d2b79f5) >>> 0;
      let t = state;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return (t ^ (t >>> 14)) >>> 0;
    };
  }

  // Draws in the last, incomplete run of `bound` numbers below 2^32 are
  // drawn again, so that no number is likelier than another.
  function below(next, bound) {
    const usable = 2 ** 32 - (2 ** 32 % bound);
    for (;;) {
      const drawn = next();
      if (drawn < usable) return drawn % bound;
    }
  }

  // Fisher and Yates' shuffle from the end, in place.
  function shuffle(values, next) {
    for (let i = values.length - 1; i > 0; i--) {
      const j = below(next, i + 1);
      [values[i], values[j]] = [values[j], values[i]];
    }
    return values;
  }

  // The median first (the upper one of an even count), then the medians of
  // each half, level by level.
  function mediansFirst(values) {
    const out = [];
    const ranges = [[0, values.length]];
    for (let i = 0; i < ranges.length; i++) {
      const [from, to] = ranges[i];
      if (from === to) continue;
      const middle = from + Math.floor((to - from) / 2);
      out.push(values[middle]);
      ranges.push([from, middle], [middle + 1, to]);
    }
    return out;
  }

  // The smallest left, then the largest left, and so on.
  function zigzag(values) {
    const out = [];
    let low = 0;
    let high = values.length;
    while (low < high) {
      out.push(values[low++]);
      if (low < high) out.push(values[--high]);
    }
    return out;
  }

  const lines = (command, values) => values.map((value) => `${command} ${value}\n`).join('');

  // The values shuffled and the first half added (the larger half of an
  // odd count); then each pair removes a held value and adds one not held,
  // both drawn at random, and the two swap places.
  function churn(values, next, pairs) {
    const all = shuffle(values.slice(), next);
    const held = all.length - Math.floor(all.length / 2);
    const text = [lines('ADD', all.slice(0, held))];
    for (let p = 0; p < pairs; p++) {
      const out = below(next, held);
      const into = held + below(next, all.length - held);
      text.push(`DEL ${all[out]}\nADD ${all[into]}\n`);
      [all[out], all[into]] = [all[into], all[out]];
    }
    return text.join('');
  }

  const orders = {
    ascending: (values) => values,
    descending: (values) => values.slice().reverse(),
    shuffled: (values, next) => shuffle(values.slice(), next),
    medians: mediansFirst,
    zigzag,
  };

  const BstsetOrders = {
    names: ['ascending', 'descending', 'shuffled', 'medians', 'zigzag', 'churn'],
    isRandom: (order) => order === 'shuffled' || order === 'churn',
    make(order, values, { seed = 1, pairs = values.length } = {}) {
      const next = generator(seed);
      if (order === 'churn') return churn(values, next, pairs);
      return lines('ADD', orders[order](values, next));
    },
    generator,
    below,
  };

  global.BstsetOrders = BstsetOrders;
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = BstsetOrders;
  }
})(typeof globalThis !== 'undefined' ? globalThis : this);
