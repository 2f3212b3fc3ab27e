// The tree's height and leaves after every command, kept up to date at the
// cost of O(log n) a command, for the trace. A removal lifts a whole subtree
// one level, which may be most of the tree (a chain), so the depths are not
// kept per node but in a treap of the distinct values with a pending depth
// change per subtree.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "replay.hpp"

namespace shape {

// Read in order, the tree is leaf, inner, leaf, inner, ... and the inner node
// just before the leaf of value v is the one keyed v (the smallest value of
// its right subtree). So each distinct value stands for its leaf and, but
// for the smallest, for the inner node keyed with it; the treap keeps both
// depths per value. The subtree a removal lifts is a run of values: those
// beside the parent whose inner nodes lie deeper than it.
class TreeDepths {
 public:
  // Before a command on `v` changes `set`: what its route reaches.
  void before(const BSTSET& set, int v) {
    seen = Seen();
    ahead.reset();  // a guess is good for the command after it only
    seen.leaf = set.routeEnd(v, seen.depth);
    if (seen.leaf == nullptr) {
      return;
    }
    seen.value = seen.leaf->value;
    seen.last = seen.value == v && seen.leaf->count() == 1;
    const BSTSET::Node* const parent = seen.leaf->parent;
    seen.hasParent = parent != nullptr;
    if (seen.hasParent) {
      seen.onLeft = parent->left == seen.leaf;
      seen.parentKey = parent->value;
    }
  }

  // The value the next command will likely take: the next insertion walks
  // its path too, a node a step, so that both wait on memory at once.
  void expect(std::optional<int> next) { ahead = next; }

  // The depth of v's leaf before the command, -1 when it was not held.
  int depthBefore(int v) const {
    return seen.leaf != nullptr && seen.value == v ? seen.depth : -1;
  }

  // After an ADD of `v` that was applied.
  void added(int v) {
    if (seen.leaf == nullptr) {
      insert({v, none, 1}, v, [](Node& /*node*/) {});
      return;
    }
    if (seen.value == v) {
      return;  // only its count went up
    }
    // The leaf reached splits: both leaves one level down, the new inner
    // node keyed with the larger value where the leaf stood. A smaller v
    // reaches the leaf of the smallest value only, and takes over its want
    // of an inner node.
    const int deeper = seen.depth + 1;
    const int depth = seen.depth;
    if (v > seen.value) {
      insert({v, depth, deeper}, seen.value,
             [deeper](Node& node) { node.leaf = deeper; });
    } else {
      insert({v, none, deeper}, seen.value, [deeper, depth](Node& node) {
        node.leaf = deeper;
        node.inner = depth;
      });
    }
  }

  // After a DEL of `v` that was applied.
  void removed(int v) {
    if (seen.leaf == nullptr || seen.value != v || !seen.last) {
      return;  // not held, or only its count went down
    }
    const Entry gone = erase(v);
    if (!seen.hasParent) {
      return;
    }
    const int parentDepth = seen.depth - 1;
    if (seen.onLeft) {
      // The parent is the inner node keyed with the next value w; its right
      // subtree, from w on, rises. The key that named v now names w.
      liftFrom(seen.parentKey, parentDepth, gone.inner);
    } else {
      // The parent is the inner node keyed with v; its left subtree, which
      // ends just before v, rises.
      liftUpTo(v, parentDepth);
    }
  }

  int height() const { return root == nil ? 0 : nodes[root].deepestLeaf; }
  unsigned long long leafCount() const { return leaves; }

 private:
  static constexpr int nil = -1;
  static constexpr std::size_t noPlace = SIZE_MAX;
  // The depth of the inner node of the smallest value, which has none: as
  // shallow as can be, so that every search for a shallow inner node stops
  // at it.
  static constexpr int none = INT_MIN / 2;

  struct Entry {
    int value;
    int inner;
    int leaf;
  };
  // Two to a cache line, none across two: a descent reads a line a node.
  struct alignas(32) Node {
    int value;
    int inner;
    int leaf;
    int left = nil;
    int right = nil;
    int pending = 0;  // still to be added to every depth below this node
    int deepestLeaf;  // of this subtree, its own pending change included
    int shallowestInner;
  };

  struct Seen {
    BSTSET::Node* leaf = nullptr;
    int value = 0;
    int depth = 0;
    bool last = false;  // the leaf holds v once
    bool hasParent = false;
    bool onLeft = false;
    int parentKey = 0;
  } seen;

  std::vector<Node> nodes;
  std::vector<int> freed;
  int root = nil;
  unsigned long long leaves = 0;
  std::vector<int> path;
  std::optional<int> ahead;  // see expect
  int aheadReached = nil;    // where the walk for `ahead` got to

  // A node's priority, a hash of where it is kept rather than a field of
  // it, which would not leave it room in half a cache line. The hash mixes
  // every bit, so that slots taken in order give priorities in no order.
  static std::uint32_t priorityOf(int at) {
    auto hash = static_cast<std::uint32_t>(at);
    hash ^= hash >> 16U;
    hash *= 0x85ebca6bU;
    hash ^= hash >> 13U;
    hash *= 0xc2b2ae35U;
    hash ^= hash >> 16U;
    return hash;
  }

  void shift(int at, int by) {
    if (at == nil) {
      return;
    }
    Node& node = nodes[static_cast<std::size_t>(at)];
    node.inner += by;
    node.leaf += by;
    node.deepestLeaf += by;
    node.shallowestInner += by;
    node.pending += by;
  }

  void pushDown(int at) {
    Node& node = nodes[static_cast<std::size_t>(at)];
    if (node.pending != 0) {
      shift(node.left, node.pending);
      shift(node.right, node.pending);
      node.pending = 0;
    }
  }

  // Sums up the node's subtree again; tells whether its figures changed.
  bool pull(int at) {
    Node& node = nodes[static_cast<std::size_t>(at)];
    const int deepestBefore = node.deepestLeaf;
    const int shallowestBefore = node.shallowestInner;
    node.deepestLeaf = node.leaf;
    node.shallowestInner = node.inner;
    for (const int child : {node.left, node.right}) {
      if (child != nil) {
        const Node& below = nodes[static_cast<std::size_t>(child)];
        node.deepestLeaf = std::max(node.deepestLeaf, below.deepestLeaf);
        node.shallowestInner =
            std::min(node.shallowestInner, below.shallowestInner);
      }
    }
    return node.deepestLeaf != deepestBefore ||
           node.shallowestInner != shallowestBefore;
  }

  // Pulls the nodes of `path`, each above the next, after a change below
  // its end, and drops them. A node whose figures come out as they were
  // leaves those above it as they were too, unless one of those changed
  // itself: `changedItself` is the place on `path` of such a node. Stopping
  // there spares reading the other child of every node up to the root.
  void pullChanges(std::size_t changedItself = noPlace) {
    while (!path.empty()) {
      const std::size_t place = path.size() - 1;
      const bool changed = pull(path.back());
      path.pop_back();
      if (!changed && (changedItself == noPlace || changedItself >= place)) {
        path.clear();
        return;
      }
    }
  }

  // Pulls the nodes of `path` from its end back to `from`, deepest first,
  // and drops them from it.
  void pullPath(std::size_t from = 0) {
    while (path.size() > from) {
      pull(path.back());
      path.pop_back();
    }
  }

  // Splits `tree` into the values below `key` (or up to it, with
  // `orEqual`) and the rest.
  std::pair<int, int> split(int tree, int key, bool orEqual) {
    const std::size_t from = path.size();
    const auto parts = splitUnpulled(tree, key, orEqual);
    pullPath(from);
    return parts;
  }

  // split, leaving the nodes it changed on `path` for the caller to pull.
  std::pair<int, int> splitUnpulled(int tree, int key, bool orEqual) {
    int low = nil;
    int high = nil;
    int* lowHook = &low;
    int* highHook = &high;
    while (tree != nil) {
      pushDown(tree);
      path.push_back(tree);
      Node& node = nodes[static_cast<std::size_t>(tree)];
      if (node.value < key || (orEqual && node.value == key)) {
        *lowHook = tree;
        lowHook = &node.right;
        tree = node.right;
      } else {
        *highHook = tree;
        highHook = &node.left;
        tree = node.left;
      }
    }
    *lowHook = nil;
    *highHook = nil;
    return {low, high};
  }

  // Joins two treaps, every value of `low` below every value of `high`.
  int merge(int low, int high) {
    const std::size_t from = path.size();
    int joined = nil;
    int* hook = &joined;
    while (low != nil && high != nil) {
      Node& a = nodes[static_cast<std::size_t>(low)];
      Node& b = nodes[static_cast<std::size_t>(high)];
      if (priorityOf(low) > priorityOf(high)) {
        pushDown(low);
        path.push_back(low);
        *hook = low;
        hook = &a.right;
        low = a.right;
      } else {
        pushDown(high);
        path.push_back(high);
        *hook = high;
        hook = &b.left;
        high = b.left;
      }
    }
    *hook = low != nil ? low : high;
    pullPath(from);
    return joined;
  }

  // Goes down to where the new node's priority puts it and splits the
  // subtree found there between the node's two sides: one descent, which
  // also meets the values just before and after the new one, so that it
  // changes the node of `neighbour`, one of them, by `change(Node&)`.
  template <class Change>
  void insert(const Entry& entry, int neighbour, Change change) {
    const int at = newNode(entry);
    const std::uint32_t priority = priorityOf(at);
    int* hook = &root;
    int walk = ahead.has_value() ? root : nil;
    const int target = ahead.value_or(0);
    while (*hook != nil && priorityOf(*hook) > priority) {
      pushDown(*hook);
      path.push_back(*hook);
      Node& node = nodes[static_cast<std::size_t>(*hook)];
      hook = entry.value < node.value ? &node.left : &node.right;
      if (walk != nil) {
        const Node& passed = nodes[static_cast<std::size_t>(walk)];
        walk = target < passed.value ? passed.left : passed.right;
      }
    }
    aheadReached = walk;  // kept, so that the walk is not optimised away
    ahead.reset();
    const std::size_t above = path.size();
    const auto [low, high] = splitUnpulled(*hook, entry.value, false);
    std::size_t changedAt = noPlace;
    for (std::size_t place = 0; place < path.size(); ++place) {
      Node& node = nodes[static_cast<std::size_t>(path[place])];
      if (node.value == neighbour) {
        change(node);
        changedAt = place;
        break;
      }
    }
    pullPath(above);
    Node& node = nodes[static_cast<std::size_t>(at)];
    node.left = low;
    node.right = high;
    pull(at);
    *hook = at;
    pullChanges(changedAt < above ? changedAt : noPlace);
    ++leaves;
  }

  int newNode(const Entry& entry) {
    int at = 0;
    if (freed.empty()) {
      at = static_cast<int>(nodes.size());
      nodes.emplace_back();
    } else {
      at = freed.back();
      freed.pop_back();
    }
    nodes[static_cast<std::size_t>(at)] =
        Node{entry.value, entry.inner, entry.leaf, nil,
             nil,         0,           entry.leaf, entry.inner};
    return at;
  }

  // Takes the node of `v`, which must be there, out: its two sides are
  // merged in its place. Returns what it held.
  Entry erase(int v) {
    int* hook = &root;
    for (;;) {
      pushDown(*hook);
      Node& node = nodes[static_cast<std::size_t>(*hook)];
      if (node.value == v) {
        break;
      }
      path.push_back(*hook);
      hook = v < node.value ? &node.left : &node.right;
    }
    const int at = *hook;
    const Node& node = nodes[static_cast<std::size_t>(at)];
    const Entry gone{node.value, node.inner, node.leaf};
    *hook = merge(node.left, node.right);
    pullChanges();
    freed.push_back(at);
    --leaves;
    return gone;
  }

  // Changes the node of `v` by `change(Node&)`.
  template <class Change>
  void update(int v, Change change) {
    for (int at = root; at != nil;) {
      pushDown(at);
      path.push_back(at);
      Node& node = nodes[static_cast<std::size_t>(at)];
      if (node.value == v) {
        change(node);
        break;
      }
      at = v < node.value ? node.left : node.right;
    }
    pullChanges();  // the node found, then those above it
  }

  // The first node of `tree` (from the left, or with `fromRight` from the
  // right) whose inner node lies no deeper than `depth`; nil if none.
  int firstShallow(int tree, int depth, bool fromRight) {
    while (tree != nil) {
      pushDown(tree);
      const Node& node = nodes[static_cast<std::size_t>(tree)];
      const int nearSide = fromRight ? node.right : node.left;
      if (nearSide != nil &&
          nodes[static_cast<std::size_t>(nearSide)].shallowestInner <= depth) {
        tree = nearSide;
      } else if (node.inner <= depth) {
        return tree;
      } else {
        tree = fromRight ? node.left : node.right;
      }
    }
    return nil;
  }

  // Lifts the right subtree of the parent at `parentDepth` by one level:
  // the run of values from `first` up to the next one whose inner node is no
  // deeper than the parent. The parent, the inner node of `first`, goes; the
  // one above that named the removed value names `first` now, at
  // `innerAfter`.
  void liftFrom(int first, int parentDepth, int innerAfter) {
    const auto [low, high] = split(root, first, false);
    const auto [single, later] = split(high, first, true);
    const int stop = firstShallow(later, parentDepth, false);
    const auto [inside, outside] =
        stop == nil
            ? std::pair<int, int>{later, nil}
            : split(later, nodes[static_cast<std::size_t>(stop)].value, false);
    shift(inside, -1);
    Node& node = nodes[static_cast<std::size_t>(single)];
    node.leaf -= 1;
    node.inner = innerAfter;
    pull(single);
    root = merge(merge(low, single), merge(inside, outside));
  }

  // Lifts the left subtree of the parent at `parentDepth`, which ends just
  // before `end`, by one level: the run back to the last earlier value whose
  // inner node is no deeper than the parent. That inner node lies outside
  // the subtree and stays.
  void liftUpTo(int end, int parentDepth) {
    const auto [low, high] = split(root, end, false);
    const int first =
        nodes[static_cast<std::size_t>(firstShallow(low, parentDepth, true))]
            .value;
    const auto [before, inside] = split(low, first, false);
    shift(inside, -1);
    root = merge(merge(before, inside), high);
    update(first, [](Node& node) { ++node.inner; });
  }
};

}  // namespace shape
