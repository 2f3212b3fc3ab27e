// Test-side view of a BSTSET: its root and its index, a one-line rendering
// of a tree, and checkers of the tree's invariants and of the index. Include
// after src/solution.cpp.
#pragma once

#include <algorithm>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct BSTSETAccess {
  using Index = BSTSET::Index;

  static BSTSET::Node*& root(BSTSET& set) { return set.root; }
  // Blocks of the index visited so far.
  static unsigned long long visits(const BSTSET& set) {
    return set.index.visits;
  }
  static int height(BSTSET& set) { return set.index.height(); }
  static Index::Run* firstRun(BSTSET& set) { return set.index.firstRun(); }
  // Moves the index's pending adds into its entries, as it does itself
  // after many lifts.
  static void settle(BSTSET& set) { set.index.settle(); }
  // The index's scan for the first value below `bound` from `from` on.
  static int seekBelow(const int* values, int size, int from, int step,
                       int bound) {
    return Index::seekBelow(values, size, from, step, bound);
  }

  static std::string checkIndex(BSTSET& set);

 private:
  struct Entry {
    int value;
    BSTSET::Node* leaf;
    int leafDepth;
    BSTSET::Node* inner;  // null for the first leaf
    int innerDepth;
  };
  static std::vector<Entry> entriesOfTree(BSTSET::Node* root);
};

// Renders a subtree as, e.g.,
//   inner 5 (left leaf 3 x2, right inner 8 (left leaf 5, right leaf 8))
// A multiplicity of 1 is not shown. Walks with an explicit stack, so any
// depth is fine.
inline std::string render(BSTSET::Node* top) {
  struct Item {
    BSTSET::Node* node;
    const char* text;  // written as is when node is null
  };
  std::string out;
  std::vector<Item> todo{{top, top == nullptr ? "null" : nullptr}};
  while (!todo.empty()) {
    const Item item = todo.back();
    todo.pop_back();
    if (item.node == nullptr) {
      out += item.text;
      continue;
    }
    BSTSET::Node* node = item.node;
    if (node->isLeaf()) {
      out += "leaf " + std::to_string(node->value);
      if (node->count() != 1) {
        out += " x" + std::to_string(node->count());
      }
      continue;
    }
    out += "inner " + std::to_string(node->value) + " (left ";
    todo.push_back({nullptr, ")"});
    todo.push_back({node->right, node->right == nullptr ? "null" : nullptr});
    todo.push_back({nullptr, ", right "});
    todo.push_back({node->left, node->left == nullptr ? "null" : nullptr});
  }
  return out;
}

inline std::string render(BSTSET& set) {
  return render(BSTSETAccess::root(set));
}

// The leaf holding v, found by walking the set; null if v is not held.
inline BSTSET::Node* leafOf(BSTSET& set, int v) {
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); ++it) {
    if (*it == v) {
      return it.current;
    }
  }
  return nullptr;
}

namespace invariants {

// A node to visit, with what its place in the tree demands of it.
struct Visit {
  BSTSET::Node* node;
  BSTSET::Node* expectedParent;
  int depth;
  // From the keys above: lower <= value (if hasLower), value < upper (if
  // hasUpper).
  bool hasLower;
  int lower;
  bool hasUpper;
  int upper;
};

inline std::string describe(const char* what, int value) {
  return std::string(what) + " " + std::to_string(value);
}

inline std::string checkPlace(const Visit& at) {
  BSTSET::Node* n = at.node;
  if (n->parent != at.expectedParent) {
    return describe("parent link wrong at node", n->value);
  }
  if ((at.hasLower && n->value < at.lower) ||
      (at.hasUpper && n->value >= at.upper)) {
    return describe("out of its subtree's range:", n->value);
  }
  return "";
}

inline std::string checkLeaf(BSTSET::Node* leaf,
                             const std::vector<std::pair<int, int>>& before) {
  if (leaf->left != nullptr || leaf->right != nullptr) {
    return describe("a child under leaf", leaf->value);
  }
  if (leaf->count() < 1) {
    return describe("multiplicity below 1 in leaf", leaf->value);
  }
  if (!before.empty() && before.back().first >= leaf->value) {
    return describe("leaves not strictly ascending at", leaf->value);
  }
  return "";
}

inline std::string checkInner(BSTSET::Node* inner) {
  if (inner->left == nullptr || inner->right == nullptr) {
    return describe("a child missing under inner node", inner->value);
  }
  BSTSET::Node* leftmost = inner->right;
  while (!leftmost->isLeaf() && leftmost->left != nullptr) {
    leftmost = leftmost->left;
  }
  if (leftmost->value != inner->value) {
    return describe("not the smallest value on its right: key", inner->value);
  }
  return "";
}

}  // namespace invariants

// Checks the whole tree against the invariants the set keeps:
//  1. inner nodes have two children, leaves none;
//  2. each value held has one leaf with multiplicity >= 1;
//  3. left of key k lies only what is below k, right of it only k or more;
//  4. k is the smallest value in its right subtree;
//  5. parent links are exact, null at the root.
// Returns an empty string when all hold, else a description of the first
// violation. Fills `leaves` with (value, multiplicity) in left-to-right order
// and `depths` with each value's depth. Walks with an explicit stack.
inline std::string checkInvariants(BSTSET& set,
                                   std::vector<std::pair<int, int>>* leaves,
                                   std::map<int, int>* depths) {
  using invariants::Visit;
  BSTSET::Node* root = BSTSETAccess::root(set);
  if (root == nullptr) {
    return "";
  }
  std::vector<Visit> stack{{root, nullptr, 1, false, 0, false, 0}};
  while (!stack.empty()) {
    const Visit at = stack.back();
    stack.pop_back();
    BSTSET::Node* n = at.node;
    std::string broken = invariants::checkPlace(at);
    if (broken.empty()) {
      broken = n->isLeaf() ? invariants::checkLeaf(n, *leaves)
                           : invariants::checkInner(n);
    }
    if (!broken.empty()) {
      return broken;
    }
    if (n->isLeaf()) {
      leaves->emplace_back(n->value, n->count());
      (*depths)[n->value] = at.depth;
      continue;
    }
    // Right pushed first so that leaves come out left to right.
    stack.push_back(
        {n->right, n, at.depth + 1, true, n->value, at.hasUpper, at.upper});
    stack.push_back(
        {n->left, n, at.depth + 1, at.hasLower, at.lower, true, n->value});
  }
  return "";
}

// The entries the index must hold for the tree under `root`: its leaves in
// order, each with its depth and the inner node just before it in order.
inline std::vector<BSTSETAccess::Entry> BSTSETAccess::entriesOfTree(
    BSTSET::Node* root) {
  std::vector<Entry> entries;
  std::vector<std::pair<BSTSET::Node*, int>> stack;  // nodes whose left is next
  BSTSET::Node* inner = nullptr;
  int innerDepth = 0;
  BSTSET::Node* node = root;
  int depth = 1;
  while (node != nullptr || !stack.empty()) {
    if (node != nullptr) {
      if (node->isLeaf()) {
        entries.push_back({node->value, node, depth, inner, innerDepth});
        node = nullptr;
      } else {
        stack.emplace_back(node, depth);
        node = node->left;
        ++depth;
      }
      continue;
    }
    std::tie(inner, innerDepth) = stack.back();
    stack.pop_back();
    node = inner->right;
    depth = innerDepth + 1;
  }
  return entries;
}

// Checks that the set's index holds exactly the tree: one entry per leaf in
// order, with the leaf, its depth, the inner node before it and that node's
// depth, in blocks whose records are right, and, where it keeps it, the
// tree's height. Returns an empty string when it does, else the first
// difference.
inline std::string BSTSETAccess::checkIndex(BSTSET& set) {
  const Index& index = set.index;
  if ((index.top == nullptr) != (set.root == nullptr)) {
    return "the index is empty and the tree is not, or the other way";
  }
  std::vector<Index::Entry> held;
  std::string broken = index.checkInvariants(&held);
  if (!broken.empty()) {
    return broken;
  }
  const std::vector<Entry> expected = entriesOfTree(set.root);
  if (held.size() != expected.size()) {
    return std::to_string(held.size()) + " entries for " +
           std::to_string(expected.size()) + " leaves";
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    const Index::Entry& h = held[i];
    const Entry& e = expected[i];
    const std::string at = " at entry " + std::to_string(i);
    if (h.value != e.value || h.leaf != e.leaf) {
      return "another leaf" + at;
    }
    const int leafDepth = set.index.leafDepth(set.index.route(h.value));
    if (leafDepth != e.leafDepth) {
      return "leaf depth " + std::to_string(leafDepth) + ", not " +
             std::to_string(e.leafDepth) + at;
    }
    if (h.inner != e.inner) {
      return "another inner node" + at;
    }
    if (i == 0 ? h.innerDepth != Index::noInner
               : h.innerDepth != e.innerDepth) {
      return "inner depth " + std::to_string(h.innerDepth) + ", not " +
             std::to_string(e.innerDepth) + at;
    }
  }
  if constexpr (Index::keepsHeight) {
    int height = 0;
    for (const Entry& e : expected) {
      height = std::max(height, e.leafDepth);
    }
    if (index.treeHeight() != height) {
      return "height " + std::to_string(index.treeHeight()) + ", not " +
             std::to_string(height);
    }
  }
  return "";
}

inline std::string checkIndex(BSTSET& set) {
  return BSTSETAccess::checkIndex(set);
}
