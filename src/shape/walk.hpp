// bstset-shape's view of a BSTSET: the root, a walk over every node that
// needs no recursion, and the figures that describe the tree's shape.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "replay.hpp"

namespace shape {

using Node = BSTSET::Node;

// The root, reached from the smallest leaf by parent links; null when the
// set is empty.
inline Node* rootOf(BSTSET& set) {
  Node* node = set.begin().current;
  while (node != nullptr && node->parent != nullptr) {
    node = node->parent;
  }
  return node;
}

constexpr std::size_t noParent = std::numeric_limits<std::size_t>::max();

// One node as the pre-order walk meets it.
struct Visit {
  Node* node;
  int depth;           // the root has depth 1
  std::size_t index;   // position in pre-order, from 0
  std::size_t parent;  // the parent's index, noParent at the root
};

// Calls visit(const Visit&) on the nodes below `root` in pre-order: a node,
// then its left subtree, then its right one, going into a node's children
// only when descends(const Visit&) says so. Leaves thus come in ascending
// order. The explicit stack holds at most one pending right subtree per
// level.
template <class Visitor, class Descends>
void walkPreorderWhere(Node* root, Visitor&& visit, Descends&& descends) {
  struct Pending {
    Node* node;
    int depth;
    std::size_t parent;
  };
  std::vector<Pending> todo;
  if (root != nullptr) {
    todo.push_back({root, 1, noParent});
  }
  std::size_t index = 0;
  while (!todo.empty()) {
    const Pending at = todo.back();
    todo.pop_back();
    const Visit seen{at.node, at.depth, index, at.parent};
    visit(seen);
    if (!at.node->isLeaf() && descends(seen)) {
      todo.push_back({at.node->right, at.depth + 1, index});
      todo.push_back({at.node->left, at.depth + 1, index});
    }
    ++index;
  }
}

// Calls visit(const Visit&) on every node below `root` in pre-order.
template <class Visitor>
void walkPreorder(Node* root, Visitor&& visit) {
  walkPreorderWhere(root, visit, [](const Visit& /*at*/) { return true; });
}

// How often a leaf holds its value, as every format writes it after the
// value: " ×N", and nothing when N is 1.
inline std::string countMark(int count) {
  return count < 2 ? std::string() : " \u00d7" + std::to_string(count);
}

// A subtree that a drawing of the top levels leaves out.
struct LeftOut {
  unsigned long long leaves = 0;
  int height = 0;  // a single leaf has height 1
};

inline LeftOut measureSubtree(Node* top) {
  LeftOut figures;
  walkPreorder(top, [&figures](const Visit& at) {
    figures.height = std::max(figures.height, at.depth);
    if (at.node->isLeaf()) {
      ++figures.leaves;
    }
  });
  return figures;
}

// Walks the nodes of the top `levels` levels (every level when `levels` is
// 0) in pre-order, like walkPreorder, calling visit(const Visit&, const
// LeftOut*). A node just below those levels is visited once with the figures
// of the subtree it tops, which is then left out of the walk; every other
// node is visited with null.
template <class Visitor>
void walkTopLevels(Node* root, int levels, Visitor&& visit) {
  const auto drawn = [levels](const Visit& at) {
    return levels == 0 || at.depth <= levels;
  };
  walkPreorderWhere(
      root,
      [&visit, &drawn](const Visit& at) {
        if (drawn(at)) {
          visit(at, nullptr);
        } else {
          const LeftOut figures = measureSubtree(at.node);
          visit(at, &figures);
        }
      },
      drawn);
}

// The n-th harmonic number, 1 + 1/2 + ... + 1/n (0 for n = 0): summed for
// small n, else from its asymptotic series, whose error is then far below a
// double's.
inline double harmonic(unsigned long long n) {
  constexpr unsigned long long summedUpTo = 1000;
  if (n <= summedUpTo) {
    double sum = 0;
    for (unsigned long long k = n; k >= 1; --k) {
      sum += 1.0 / static_cast<double>(k);
    }
    return sum;
  }
  const double x = static_cast<double>(n);
  constexpr double eulerGamma = 0.57721566490153286;
  return std::log(x) + eulerGamma + 1 / (2 * x) - 1 / (12 * x * x) +
         1 / (120 * x * x * x * x);
}

// The total leaf depth expected when n distinct values arrive in random
// order, each splitting the leaf it reaches (docs/design.md derives it):
// 2nH(n) - n, and 0 for no value.
inline double expectedRandomLeafDepthSum(unsigned long long n) {
  const double x = static_cast<double>(n);
  return 2 * x * harmonic(n) - x;
}

// The shape of a tree in numbers.
struct TreeFigures {
  unsigned long long leaves = 0;  // as many as distinct values
  unsigned long long inner = 0;
  unsigned long long occurrences = 0;
  unsigned long long leafDepthSum = 0;
  int height = 0;        // 0 for the empty tree
  int minLeafDepth = 0;  // 0 for the empty tree
  // Element d - 1 counts the leaves at depth d.
  std::vector<unsigned long long> depthHistogram;

  // Height of a perfectly balanced tree with as many leaves:
  // ceil(log2(leaves)) + 1, and 0 for no leaf.
  int balancedHeight() const {
    int height = 0;
    for (unsigned long long reach = 1; leaves != 0; reach *= 2) {
      ++height;
      if (reach >= leaves) {
        break;
      }
    }
    return height;
  }
  // Only meaningful with at least one leaf.
  double meanLeafDepth() const {
    return static_cast<double>(leafDepthSum) / static_cast<double>(leaves);
  }
  // The mean leaf depth expected had the same distinct values arrived in
  // random order; only meaningful with at least one leaf.
  double randomMeanLeafDepth() const {
    return expectedRandomLeafDepthSum(leaves) / static_cast<double>(leaves);
  }
};

inline TreeFigures measureTree(BSTSET& set) {
  TreeFigures figures;
  walkPreorder(rootOf(set), [&figures](const Visit& at) {
    if (!at.node->isLeaf()) {
      ++figures.inner;
      return;
    }
    ++figures.leaves;
    figures.occurrences += static_cast<unsigned long long>(at.node->count());
    figures.leafDepthSum += static_cast<unsigned long long>(at.depth);
    if (figures.minLeafDepth == 0 || at.depth < figures.minLeafDepth) {
      figures.minLeafDepth = at.depth;
    }
    if (at.depth > figures.height) {
      figures.height = at.depth;
      figures.depthHistogram.resize(static_cast<std::size_t>(at.depth));
    }
    ++figures.depthHistogram[static_cast<std::size_t>(at.depth) - 1];
  });
  return figures;
}

}  // namespace shape
