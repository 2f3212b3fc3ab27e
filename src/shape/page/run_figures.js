// A run's figures after every line, for the plot that holds several runs,
// and what a random order of as many values would give. Pure: no DOM; node
// loads it as a module.
// Offers, as globalThis.BstsetRunFigures (and module.exports):
//   figuresOf(run, budget)   { height: Int32Array, meanDepth: Float64Array,
//       leaves (the run's leavesAfter), known } after each line 0..run.lineCount, from
//       the run's recorded changes: the depths of the leaves are counted as
//       the changes move them. A removal lifts its sibling's subtree, whose
//       leaves are visited: past `budget` visits in all (by default fifty
//       million) the figures stop, and `known` is the last line they reach
//       (else run.lineCount). The run is left at the line it was at.
//   expectedHeights(text)    a function of n, the expected height of a tree
//       of n leaves whose values came in random order, read from the page's
//       table of them (bstset-shape writes it from its own figures): pairs
//       "n height", one a line, n ascending, between which it interpolates
//       in ln n
'use strict';

(function (global) {
  const defaultBudget = 5e7;

  // The count of leaves at each depth, and from it the height and the sum
  // of the depths.
  class DepthCounts {
    constructor() {
      this.counts = new Float64Array(64);
      this.height = 0;
      this.sum = 0;
      this.leaves = 0;
    }

    add(depth, by) {
      if (depth >= this.counts.length) {
        const grown = new Float64Array(Math.max(depth + 1, this.counts.length * 2));
        grown.set(this.counts);
        this.counts = grown;
      }
      this.counts[depth] += by;
      this.sum += depth * by;
      this.leaves += by;
      if (by > 0 && depth > this.height) this.height = depth;
      while (this.height > 0 && this.counts[this.height] === 0) this.height--;
    }
  }

  // The node a lift's sibling names, in the tree after its line.
  const siblingNode = (run, sibling) => (sibling.kind === 'leaf' ? run.leafOf(sibling.value) : run.innerOf(sibling.value));

  // The leaves of `top`'s subtree, each one level higher than it stood:
  // their depths from `depth` (top's new depth) down. The visits made.
  function liftLeaves(counts, top, depth) {
    const nodes = [top];
    const depths = [depth];
    let visits = 0;
    while (nodes.length) {
      const node = nodes.pop();
      const at = depths.pop();
      visits++;
      if (node.kind === 'inner') {
        nodes.push(node.left, node.right);
        depths.push(at + 1, at + 1);
      } else {
        counts.add(at + 1, -1);
        counts.add(at, 1);
      }
    }
    return visits;
  }

  function figuresOf(run, budget = defaultBudget) {
    const lines = run.lineCount;
    const height = new Int32Array(lines + 1);
    const meanDepth = new Float64Array(lines + 1);
    const counts = new DepthCounts();
    const start = run.position;
    let spent = 0;
    let known = lines;
    for (let n = 1; n <= lines; n++) {
      const change = run.change(n);
      switch (change && change.type) {
        case 'root':
          counts.add(1, 1);
          break;
        case 'unroot':
          counts.add(1, -1);
          break;
        case 'split':
          counts.add(change.depth, -1);
          counts.add(change.depth + 1, 2);
          break;
        case 'lift': {
          counts.add(change.depth, -1);
          run.seek(n);
          spent += liftLeaves(counts, siblingNode(run, change.sibling), change.depth - 1);
          break;
        }
        default:
          break;
      }
      if (spent > budget) {
        known = n - 1;
        break;
      }
      height[n] = counts.height;
      meanDepth[n] = counts.leaves ? counts.sum / counts.leaves : 0;
    }
    if (run.position !== start) run.seek(start);
    // The leaves after each line the run already holds.
    return { height, meanDepth, leaves: run.leavesAfter, known };
  }

  function expectedHeights(text) {
    const sizes = [];
    const heights = [];
    for (const line of text.split('\n')) {
      const [n, h] = line.trim().split(/\s+/).map(Number);
      if (Number.isFinite(n) && Number.isFinite(h)) {
        sizes.push(n);
        heights.push(h);
      }
    }
    return (n) => {
      if (n <= 0 || sizes.length === 0) return 0;
      // The last table entry at or below n.
      let low = 0;
      let high = sizes.length - 1;
      if (n >= sizes[high]) return heights[high];
      while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (sizes[middle] <= n) low = middle;
        else high = middle - 1;
      }
      if (sizes[low] === n || low + 1 >= sizes.length) return heights[low];
      const share = Math.log(n / sizes[low]) / Math.log(sizes[low + 1] / sizes[low]);
      return heights[low] + share * (heights[low + 1] - heights[low]);
    };
  }

  const offered = { figuresOf, expectedHeights };
  global.BstsetRunFigures = offered;
  if (typeof module !== 'undefined' && module.exports) module.exports = offered;
})(globalThis);
