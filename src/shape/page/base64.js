// Base64 read back into bytes, for the page and its worker (which holds this
// script too): the replay's module, the texts of links, the lines the page
// data cannot hold exactly.
//
//   BstsetBase64.bytes(text)  the bytes `text` encodes, as a Uint8Array;
//       white space in it is passed over (a long base64 text is broken
//       into lines)
//
// A plain script: it defines globalThis.BstsetBase64, and module.exports
// under node.
(function (global) {
  'use strict';

  function bytes(text) {
    const letters = atob(text.replace(/\s+/g, ''));
    const out = new Uint8Array(letters.length);
    for (let i = 0; i < letters.length; i++) out[i] = letters.charCodeAt(i);
    return out;
  }

  const BstsetBase64 = { bytes };
  global.BstsetBase64 = BstsetBase64;
  if (typeof module === 'object' && module.exports) module.exports = BstsetBase64;
})(globalThis);
