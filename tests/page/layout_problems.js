// What a page of bstset-shape --format html shows, read in the browser for
// the page tests (screens_test.js, runs_test.js): its layout's problems.
'use strict';

// What the page shows: the pairs of text boxes that intersect, the parts
// that lie outside the window, the drawn nodes outside the drawing's view,
// and the smallest node label text in CSS and device pixels.
function layoutProblems(page) {
  return page.evaluate(() => {
    const boxes = [];
    // A text's box as far as the boxes around it that clip it show it.
    const clipped = (rect, element) => {
      let { left, top, right, bottom } = rect;
      for (let at = element; at && at !== document.body; at = at.parentElement) {
        const style = getComputedStyle(at);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const clip = at.getBoundingClientRect();
        left = Math.max(left, clip.left);
        top = Math.max(top, clip.top);
        right = Math.min(right, clip.right);
        bottom = Math.min(bottom, clip.bottom);
      }
      return { left, top, right, bottom, width: right - left, height: bottom - top };
    };
    const seen = (rect) => rect.width > 0.5 && rect.height > 0.5 &&
      rect.right > 0 && rect.bottom > 0 && rect.left < innerWidth && rect.top < innerHeight;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.data.trim() || node.parentElement.closest('script, title, #drawing')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const whole of range.getClientRects()) {
        const rect = clipped(whole, node.parentElement);
        if (seen(rect)) boxes.push({ rect, owner: node, words: node.data.trim().slice(0, 40) });
      }
    }
    for (const label of document.querySelectorAll('#drawing text')) {
      const rect = clipped(label.getBoundingClientRect(), label.closest('#drawing'));
      if (seen(rect)) boxes.push({ rect, owner: label, words: `drawing: ${label.textContent}` });
    }
    const crossing = [];
    boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b) => {
      if (a.owner !== b.owner && a.rect.left < b.rect.right - 1 && b.rect.left < a.rect.right - 1 &&
          a.rect.top < b.rect.bottom - 1 && b.rect.top < a.rect.bottom - 1) {
        crossing.push(`${a.words} / ${b.words}`);
      }
    }));
    const outsideWindow = ['sentence', 'figures', 'drawing'].filter((role) => {
      const rect = document.querySelector(`[data-role="${role}"]`).getBoundingClientRect();
      return !(rect.height > 10 && rect.left >= 0 && rect.top >= 0 && rect.right <= innerWidth + 0.5 &&
        rect.bottom <= innerHeight + 0.5);
    });
    const view = document.querySelector('[data-role="drawing"]').getBoundingClientRect();
    const outsideDrawing = [...document.querySelectorAll(
      '#drawing [data-kind][data-depth="1"], #drawing [data-route], #drawing [data-change]')]
      .filter((node) => {
        const rect = node.getBoundingClientRect();
        return rect.left < view.left - 0.5 || rect.right > view.right + 0.5 ||
          rect.top < view.top - 0.5 || rect.bottom > view.bottom + 0.5;
      }).map((node) => `${node.dataset.kind} ${node.dataset.value} @${node.dataset.depth}`);
    const svg = document.querySelector('#drawing svg');
    const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    const sizes = [...svg.querySelectorAll('[data-kind] text')].map((label) =>
      parseFloat(getComputedStyle(label).fontSize) * scale);
    const smallest = Math.min(...sizes);
    return { crossing, outsideWindow, outsideDrawing, smallest, smallestDevice: smallest * devicePixelRatio };
  });
}

module.exports = { layoutProblems };
