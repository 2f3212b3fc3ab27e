// Saving from the page: what the page makes (the command file, a drawing)
// offered as a file to download, as a link clicked would.
//
//   BstsetDownload.offer(name, parts, type)  offers `parts` (what a Blob is
//       made of) as a file called `name`, of MIME type `type`
'use strict';

(function (global) {
  function offer(name, parts, type) {
    const link = document.createElement('a');
    link.download = name;
    link.href = URL.createObjectURL(new Blob(parts, { type }));
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The browser has taken the file once the click is handled.
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  global.BstsetDownload = { offer };
})(globalThis);
