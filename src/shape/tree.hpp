// bstset-shape's tree format: one node a line in pre-order.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>

#include "walk.hpp"

namespace shape {

// Past this depth lines are indented no further; the depth number at the
// start of each line still tells where a node stands.
constexpr int deepestIndent = 32;

void writeNodeLines(BSTSET& set, std::ostream& out) {
  walkPreorder(rootOf(set), [&out](const Visit& at) {
    const int indent = std::min(at.depth, deepestIndent) - 1;
    out << std::string(2 * static_cast<std::size_t>(indent), ' ') << at.depth
        << (at.node->isLeaf() ? " leaf " : " inner ") << at.node->value;
    if (at.node->isLeaf()) {
      out << countMark(at.node->count());
    }
    out << "\n";
  });
}

}  // namespace shape
