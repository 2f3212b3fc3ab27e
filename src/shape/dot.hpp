// bstset-shape's dot format: the tree as Graphviz input, whole or its top
// levels with each subtree below them as one box.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>
#include <string>

#include "drawing.hpp"
#include "walk.hpp"

namespace shape {

inline std::string leavesAndHeight(const LeftOut& subtree) {
  return std::to_string(subtree.leaves) +
         (subtree.leaves == 1 ? " leaf" : " leaves") + "\\nheight " +
         std::to_string(subtree.height);
}

// With `levels` other than 0, only the nodes of the top `levels` levels are
// drawn, and every subtree below them is a dashed box with its leaf count and
// height.
void writeDot(BSTSET& set, int levels, std::ostream& out) {
  out << "digraph bstset {\n"
         "  graph [ordering=out, nodesep=0.2, ranksep=0.35];\n"
         "  node [fontname=\"Helvetica\", fontsize=11, height=0.3, "
         "width=0.3, margin=\"0.05,0.02\"];\n"
         "  edge [arrowhead=none, color=\""
      << drawing::muted << "\"];\n";
  Node* root = rootOf(set);
  if (root == nullptr) {
    out << "  empty [shape=note, label=\"the set is empty\"];\n";
  }
  walkTopLevels(root, levels, [&out](const Visit& at, const LeftOut* cut) {
    out << "  n" << at.index;
    if (cut != nullptr) {
      out << " [shape=box, style=dashed, color=\"" << drawing::muted
          << "\", label=\"" << leavesAndHeight(*cut) << "\"];\n";
    } else if (at.node->isLeaf()) {
      out << " [shape=box, style=\"rounded,filled\", fillcolor=\""
          << drawing::leafPale << "\", label=\"" << at.node->value
          << countMark(at.node->count()) << "\"];\n";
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
