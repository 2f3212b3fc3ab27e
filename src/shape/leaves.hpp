// bstset-shape's leaves format: each distinct value with the depth of its
// leaf and its count, tab-separated, for plotting and for scripts.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>

#include "walk.hpp"

namespace shape {

// The header, then one row per leaf in ascending order of value (the
// pre-order walk meets the leaves from left to right).
void writeLeaves(BSTSET& set, std::ostream& out) {
  out << "value\tdepth\tcount\n";
  walkPreorder(rootOf(set), [&out](const Visit& at) {
    if (at.node->isLeaf()) {
      out << at.node->value << '\t' << at.depth << '\t' << at.node->count()
          << '\n';
    }
  });
}

}  // namespace shape
