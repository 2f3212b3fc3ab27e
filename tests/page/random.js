// The seeded generator of the page's tests and benches, so that a failure
// can be run again from its seed:
//   const random = seeded(seed)  random() a number in [0, 1); random(n) a
//       whole number in [0, n)
// A linear congruential generator modulo 2^32, read from its high bits.
'use strict';

function seeded(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    const unit = state / 2 ** 32;
    return n === undefined ? unit : Math.floor(unit * n);
  };
}

module.exports = { seeded };
