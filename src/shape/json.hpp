// bstset-shape's json format: the run and the tree in figures, for scripts.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <array>
#include <charconv>
#include <ostream>
#include <string>
#include <utility>

#include "replay.hpp"
#include "theory.hpp"
#include "walk.hpp"

namespace shape {

// Without a precision argument, std::to_chars gives the fewest digits that read back as the same
// double, with a point in every locale: 2.5 becomes "2.5" and 3.0 becomes "3". The longest such
// text for a double is 24 characters, so the 32 here always suffice and the error code needs no
// check.
std::string shortestDecimal(double value) {
  std::array<char, 32> digits{};
  const auto result =
      std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), result.ptr);
}

// Only numbers, null and one array of numbers: nothing to escape.
void writeJson(const RunFacts& run, const TreeFigures& tree,
               std::ostream& out) {
  // A set without leaves has no depths or means, so those members become null while the plain
  // counts stay 0.
  const bool empty = tree.leaves == 0;
  const auto number = [](unsigned long long n) { return std::to_string(n); };
  // The argument is built before this runs, so it can't keep a figure from being computed; the
  // means below therefore test `empty` themselves first.
  const auto orNull = [empty](const std::string& text) {
    return empty ? std::string("null") : text;
  };
  std::string histogram = "[";
  for (const unsigned long long leaves : tree.depthHistogram) {
    // A size of 1 means that only "[" is there, so the first entry gets no comma: 0 and 2 give
    // "[0, 2]", no entries "[]".
    histogram += (histogram.size() == 1 ? "" : ", ") + number(leaves);
  }
  histogram += "]";
  const std::pair<const char*, std::string> members[] = {
      {"lines", number(run.lines)},
      {"applied", number(run.applied)},
      {"rejected", number(run.rejected)},
      {"stuck_line", run.stuckLine == 0 ? "null" : number(run.stuckLine)},
      {"distinct", number(tree.leaves)},
      {"occurrences", number(tree.occurrences)},
      {"leaves", number(tree.leaves)},
      {"inner", number(tree.inner)},
      {"height", std::to_string(tree.height)},
      {"min_leaf_depth", orNull(std::to_string(tree.minLeafDepth))},
      {"total_leaf_depth", number(tree.leafDepthSum)},
      {"mean_leaf_depth",
       orNull(empty ? "" : shortestDecimal(tree.meanLeafDepth()))},
      {"random_mean_leaf_depth",
       orNull(empty ? "" : shortestDecimal(tree.randomMeanLeafDepth()))},
      {"random_height",
       orNull(empty ? "" : shortestDecimal(theory::randomHeight(tree.leaves)))},
      {"random_leaf_depth_sd",
       orNull(empty ? ""
                    : shortestDecimal(theory::randomLeafDepthSd(tree.leaves)))},
      {"balanced_height", std::to_string(tree.balancedHeight())},
      {"depth_histogram", histogram},
  };
  out << "{";
  const char* separator = "\n";
  for (const auto& member : members) {
    out << separator << "  \"" << member.first << "\": " << member.second;
    // Set after the first member, so no comma follows the last.
    separator = ",\n";
  }
  out << "\n}\n";
}

}  // namespace shape
