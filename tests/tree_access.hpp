// Test-side view of a BSTSET: its root and its finger, a one-line rendering
// of a tree, and checkers of the tree's invariants and of the finger. Include
// after src/solution.cpp.
#pragma once

#include <algorithm>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct BSTSETAccess {
  static BSTSET::Node*& root(BSTSET& set) { return set.root; }
  // The remembered path: each step's node, low and high, from the root down.
  static auto& path(BSTSET& set) { return set.finger.path; }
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

// Checks that the set's finger holds exactly v's route: from the root, each
// node the routing rule sends v to, down to a leaf, each with the range of
// values that the keys above it let through (at least the largest key passed
// on the right, below the smallest key passed on the left). Returns an empty
// string when it does, else the first difference.
inline std::string checkFinger(BSTSET& set, int v) {
  const auto& path = BSTSETAccess::path(set);
  BSTSET::Node* node = BSTSETAccess::root(set);
  int low = INT_MIN;
  int high = INT_MAX;
  std::size_t depth = 0;
  for (; node != nullptr; ++depth) {
    auto at = [depth] { return " at depth " + std::to_string(depth + 1); };
    if (depth == path.size()) {
      return "the path ends above the leaf," + at();
    }
    if (path[depth].node != node) {
      return "another node on the path" + at();
    }
    if (path[depth].low != low || path[depth].high != high) {
      return "range [" + std::to_string(path[depth].low) + ", " +
             std::to_string(path[depth].high) + "]" + at() + ", not [" +
             std::to_string(low) + ", " + std::to_string(high) + "]";
    }
    if (node->isLeaf()) {
      node = nullptr;
    } else if (v < node->value) {
      high = std::min(high, node->value - 1);
      node = node->left;
    } else {
      low = std::max(low, node->value);
      node = node->right;
    }
  }
  if (depth != path.size()) {
    return "the path goes on below the leaf, to depth " +
           std::to_string(path.size());
  }
  return "";
}
