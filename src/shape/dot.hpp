// bstset-shape's dot format: the tree as Graphviz input.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>

#include "walk.hpp"

namespace shape {

void writeDot(BSTSET& set, std::ostream& out) {
  out << "digraph bstset {\n"
         "  graph [ordering=out, nodesep=0.2, ranksep=0.35];\n"
         "  node [fontname=\"Helvetica\", fontsize=11, height=0.3, "
         "width=0.3, margin=\"0.05,0.02\"];\n"
         "  edge [arrowhead=none, color=\"#64748b\"];\n";
  walkPreorder(rootOf(set), [&out](const Visit& at) {
    out << "  n" << at.index;
    if (at.node->isLeaf()) {
      out << " [shape=box, style=\"rounded,filled\", fillcolor=\"#ccfbf1\", "
             "label=\""
          << at.node->value << "\\n\u00d7" << at.node->count() << "\"];\n";
    } else {
      out << " [shape=ellipse, label=\"" << at.node->value << "\"];\n";
    }
    if (at.parent != noParent) {
      // The left child comes first, so ordering=out draws it on the left.
      out << "  n" << at.parent << " -> n" << at.index << ";\n";
    }
  });
  out << "}\n";
}

}  // namespace shape
