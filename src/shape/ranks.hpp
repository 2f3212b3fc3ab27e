// bstset-shape's ranks format: each distinct value by rank with the depth of
// its leaf and the depth that leaf is expected at had the same values been
// added in random order, tab-separated, for plotting the lean of the tree.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>

#include "theory.hpp"
#include "walk.hpp"

namespace shape {

// The header, then one row per leaf in ascending order of value (the
// pre-order walk meets the leaves from left to right).
void writeRanks(BSTSET& set, const TreeFigures& tree, std::ostream& out) {
  out << "rank\tvalue\tdepth\texpected_depth\n";
  unsigned long long rank = 0;
  theory::DepthsByRank expected(tree.leaves);
  walkPreorder(rootOf(set), [&](const Visit& at) {
    if (at.node->isLeaf()) {
      ++rank;
      out << rank << '\t' << at.node->value << '\t' << at.depth << '\t'
          << theory::fixed(expected.next(), 4) << '\n';
    }
  });
}

}  // namespace shape
