// The page's motion between two drawings of the tree: every node that
// stays moves from where it stood to where it stands now, nodes a line made
// grow out of the place they came from, and nodes it took away fade out
// where they stood, as ghosts; every edge and the route's band follow the
// nodes they join at every frame. The drawings are picture.js's; this file
// only moves what they hold, matching nodes by their data attributes.
//
//   const before = BstsetMotion.snapshot(svg)  where each node stands now
//   BstsetMotion.play(before, svg, {duration, growFrom})
//       moves the nodes of `svg` (just drawn) from their places in `before`;
//       `growFrom` names the node new ones grow out of ('leaf 20'), if any
//   BstsetMotion.stop(svg)                     ends every motion at once
'use strict';

(function (global) {
  // A node's name across drawings: its kind and value. An inner node whose
  // key a removal rewrote is also known by its old key (data-old).
  const nameOf = (node) => `${node.dataset.kind} ${node.dataset.value}`;
  const oldNameOf = (node) => (node.dataset.old === undefined ? null : `${node.dataset.kind} ${node.dataset.old}`);
  const nodesOf = (svg) => svg.querySelectorAll('[data-kind]:not([data-ghost])');

  function centre(node) {
    const box = node.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }

  // Where the drawing and each node stand on screen.
  function snapshot(svg) {
    const box = svg.getBoundingClientRect();
    const view = svg.viewBox.baseVal;
    const nodes = new Map();
    const renamed = new Map();
    for (const node of nodesOf(svg)) {
      const at = { node, centre: centre(node) };
      nodes.set(nameOf(node), at);
      const old = oldNameOf(node);
      if (old) renamed.set(old, at);
    }
    return { svg, left: box.left, top: box.top, scale: box.width / Math.max(1, view.width), view, nodes, renamed };
  }

  // The node of `before` that `node` was: by its old key first, so that a
  // rewritten key moves from where that key stood.
  function formerOf(before, node, used) {
    const old = oldNameOf(node);
    const candidates = [old && before.nodes.get(old), before.nodes.get(nameOf(node)),
      before.renamed.get(nameOf(node))];
    return candidates.find((at) => at && !used.has(at)) || null;
  }

  const easing = 'cubic-bezier(0.4, 0, 0.2, 1)';

  function play(before, svg, { duration, growFrom = null }) {
    const now = snapshot(svg);
    const used = new Set();
    const scale = now.scale;
    const moves = [];
    // Where each node ends, by its data-at, for the edges to follow.
    const ends = new Map();
    for (const node of nodesOf(svg)) {
      const former = formerOf(before, node, used);
      if (former) used.add(former);
      const from = former ? former.centre : growFrom && before.nodes.has(growFrom)
        ? before.nodes.get(growFrom).centre : null;
      const to = centre(node);
      if (node.dataset.at !== undefined) ends.set(node.dataset.at, { node, to });
      const dx = from ? (from.x - to.x) / scale : 0;
      const dy = from ? (from.y - to.y) / scale : 0;
      if (former && Math.abs(dx) < 0.5 && Math.abs(dy) < 0.5) continue;
      node.style.transformBox = 'fill-box';
      node.style.transformOrigin = 'center';
      const start = `translate(${dx}px, ${dy}px)${former ? '' : ' scale(0.25)'}`;
      moves.push(node.animate([{ transform: start, opacity: former ? 1 : 0.2 },
        { transform: 'translate(0px, 0px)', opacity: 1 }], { duration, easing }));
    }
    followEdges(svg, ends, scale, moves);
    ghosts(before, now, used, duration);
    return moves;
  }

  // At each frame while `moves` run, each segment of the edges is drawn
  // from where it ends, moved as far as the nodes it joins stand from
  // their ends then; once the moves end, where the nodes end.
  function followEdges(svg, ends, scale, moves) {
    const paths = [...svg.querySelectorAll('[data-joins]')].map((path) => {
      const final = path.getAttribute('d');
      const points = (final.match(/-?[\d.e+-]+/g) || []).map(Number);
      const joins = path.dataset.joins ? path.dataset.joins.split(',').map((join) => join.split(' ')) : [];
      return { path, final, points, joins };
    });
    const offset = (at) => {
      const end = ends.get(at);
      if (!end) return { x: 0, y: 0 };
      const now = centre(end.node);
      return { x: (now.x - end.to.x) / scale, y: (now.y - end.to.y) / scale };
    };
    const redraw = () => {
      const offsets = new Map();
      const of = (at) => {
        if (!offsets.has(at)) offsets.set(at, offset(at));
        return offsets.get(at);
      };
      for (const { path, points, joins } of paths) {
        path.setAttribute('d', joins.map(([from, to], i) => {
          const [x1, y1, x2, y2] = points.slice(4 * i, 4 * i + 4);
          const a = of(from);
          const b = of(to);
          return `M${x1 + a.x} ${y1 + a.y}L${x2 + b.x} ${y2 + b.y}`;
        }).join(''));
      }
    };
    const running = () => moves.some((move) => move.playState === 'running' || move.playState === 'paused');
    const frame = () => {
      if (!svg.isConnected || !running()) {
        for (const { path, final } of paths) path.setAttribute('d', final);
        return;
      }
      redraw();
      requestAnimationFrame(frame);
    };
    if (moves.length) {
      redraw();
      requestAnimationFrame(frame);
    }
  }

  // The nodes of `before` that no longer stand, copied into the new drawing
  // where they stood, fading out; each is gone when its motion ends.
  function ghosts(before, now, used, duration) {
    const k = before.scale / now.scale;
    const view = now.view;
    const ex = (before.left - before.view.x * before.scale - now.left) / now.scale + view.x;
    const ey = (before.top - before.view.y * before.scale - now.top) / now.scale + view.y;
    const layer = document.createElementNS('http://www.w3.org/2000/svg', 'g');
    layer.setAttribute('transform', `matrix(${k} 0 0 ${k} ${ex} ${ey})`);
    layer.setAttribute('aria-hidden', 'true');
    for (const at of before.nodes.values()) {
      if (used.has(at)) continue;
      const ghost = at.node.cloneNode(true);
      for (const name of Object.keys(ghost.dataset)) delete ghost.dataset[name];
      ghost.dataset.ghost = nameOf(at.node);
      for (const title of ghost.querySelectorAll('title')) title.remove();
      layer.appendChild(ghost);
    }
    if (!layer.firstChild) return;
    now.svg.appendChild(layer);
    const fade = layer.animate([{ opacity: 0.9 }, { opacity: 0 }], { duration, easing, fill: 'forwards' });
    fade.onfinish = () => layer.remove();
    fade.oncancel = () => layer.remove();
  }

  // Ends the motion of a drawing at once: nodes at their places, no ghost.
  function stop(svg) {
    if (!svg) return;
    for (const animation of svg.getAnimations({ subtree: true })) animation.cancel();
  }

  global.BstsetMotion = { snapshot, play, stop };
})(globalThis);
