// Test-side view of a BSTSET: its root, a one-line rendering of a tree, and a
// checker of the tree's invariants. Include after src/solution.cpp.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct BSTSETAccess {
  static BSTSET::Node*& root(BSTSET& set) { return set.root; }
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

// Checks the whole tree against the invariants the set keeps:
//  1. inner nodes have two children, leaves none;
//  2. each value held has one leaf with multiplicity >= 1;
//  3. left of key k lies only what is below k, right of it only k or more;
//  4. k is the smallest value in its right subtree;
//  5. parent links are exact, null at the root.
// Returns an empty string when all hold, else a description of the first
// violation. Fills `leaves` with (value, multiplicity) in left-to-right order
// and `depths` with each value's depth.
inline std::string checkInvariants(BSTSET& set,
                                   std::vector<std::pair<int, int>>* leaves,
                                   std::map<int, int>* depths) {
  struct Frame {
    BSTSET::Node* node;
    BSTSET::Node* expectedParent;
    int depth;
    // Bounds from the keys above: lowerBound <= value < upperBound.
    bool hasLower;
    int lower;
    bool hasUpper;
    int upper;
  };
  BSTSET::Node* root = BSTSETAccess::root(set);
  if (root == nullptr) {
    return "";
  }
  std::ostringstream error;
  std::vector<Frame> stack{{root, nullptr, 1, false, 0, false, 0}};
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    BSTSET::Node* n = f.node;
    if (n->parent != f.expectedParent) {
      error << "parent link wrong at node " << n->value;
      return error.str();
    }
    if ((f.hasLower && n->value < f.lower) ||
        (f.hasUpper && n->value >= f.upper)) {
      error << "value " << n->value << " out of its subtree's range";
      return error.str();
    }
    if (n->isLeaf()) {
      if (n->left != nullptr || n->right != nullptr) {
        error << "leaf " << n->value << " has a child";
        return error.str();
      }
      if (n->count() < 1) {
        error << "leaf " << n->value << " has multiplicity " << n->count();
        return error.str();
      }
      if (!leaves->empty() && leaves->back().first >= n->value) {
        error << "leaves not strictly ascending at " << n->value;
        return error.str();
      }
      leaves->emplace_back(n->value, n->count());
      (*depths)[n->value] = f.depth;
      continue;
    }
    if (n->left == nullptr || n->right == nullptr) {
      error << "inner node " << n->value << " lacks a child";
      return error.str();
    }
    BSTSET::Node* leftmost = n->right;
    while (!leftmost->isLeaf() && leftmost->left != nullptr) {
      leftmost = leftmost->left;
    }
    if (leftmost->value != n->value) {
      error << "key " << n->value << " is not the smallest value on its right"
            << " (that is " << leftmost->value << ")";
      return error.str();
    }
    // Right pushed first so that leaves come out left to right.
    stack.push_back(
        {n->right, n, f.depth + 1, true, n->value, f.hasUpper, f.upper});
    stack.push_back(
        {n->left, n, f.depth + 1, f.hasLower, f.lower, true, n->value});
  }
  return "";
}
