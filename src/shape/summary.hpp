// bstset-shape's summary format: the run and the tree in figures, for a person,
// with a histogram of leaf depths.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <cstring>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "replay.hpp"
#include "theory.hpp"
#include "walk.hpp"

namespace shape {

// Rows of the leaf-depth histogram: depths are grouped so that the rows stay
// at most about this many, however tall the tree.
constexpr int histogramRows = 30;
// Length in marks of the bar for the fullest row; the other bars are scaled against that row.
constexpr unsigned long long longestBar = 40;

struct HistogramRow {
  std::string depths;  // "7" or "7-9"
  unsigned long long leaves;
};

// Walks from the shallowest leaf depth to the height in equal steps, so a range of depths without
// leaves still gets its row. The tree must have a leaf.
std::vector<HistogramRow> groupDepths(const TreeFigures& tree) {
  std::vector<HistogramRow> rows;
  const int span = tree.height - tree.minLeafDepth + 1;
  // Rounds up, so that the rows never exceed histogramRows: depths 5 to 49 span 45, which gives
  // (45 + 29) / 30 = 2 depths a row and 23 rows, the last one holding 49 alone.
  const int group = (span + histogramRows - 1) / histogramRows;
  for (int first = tree.minLeafDepth; first <= tree.height; first += group) {
    const int last = std::min(first + group - 1, tree.height);
    HistogramRow row{std::to_string(first), 0};
    if (last != first) {
      row.depths += "-" + std::to_string(last);
    }
    for (int d = first; d <= last; ++d) {
      // Depths count from 1 and the histogram's indexes from 0.
      row.leaves += tree.depthHistogram[static_cast<std::size_t>(d) - 1];
    }
    rows.push_back(row);
  }
  return rows;
}

// Text already as wide as the column comes back whole; the comparison keeps the unsigned
// subtraction from wrapping.
std::string padLeft(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Goes over the rows twice: column widths and the fullest row must be known before the first line
// is written.
void writeHistogram(const TreeFigures& tree, std::ostream& out) {
  const std::vector<HistogramRow> rows = groupDepths(tree);
  std::size_t depthWidth = std::string("depth").size();
  std::size_t countWidth = std::string("leaves").size();
  unsigned long long most = 0;
  for (const HistogramRow& row : rows) {
    depthWidth = std::max(depthWidth, row.depths.size());
    countWidth = std::max(countWidth, std::to_string(row.leaves).size());
    most = std::max(most, row.leaves);
  }
  out << "leaf depths\n  " << padLeft("depth", depthWidth) << "  "
      << padLeft("leaves", countWidth) << "\n";
  // Rounds to the nearest mark: with 1000 leaves in the fullest row, a row of 500 gets (20000 +
  // 500) / 1000 = 20 marks, and one of 10 rounds to 0 and is raised to 1. The test for zero leaves
  // also keeps the division away from a `most` of 0.
  for (const HistogramRow& row : rows) {
    // Every row with a leaf gets at least one mark.
    const unsigned long long bar =
        row.leaves == 0
            ? 0
            : std::max(1ULL, (row.leaves * longestBar + most / 2) / most);
    out << "  " << padLeft(row.depths, depthWidth) << "  "
        << padLeft(std::to_string(row.leaves), countWidth)
        << (bar == 0 ? "" : "  ") << std::string(bar, '#') << "\n";
  }
}

// A name must not be longer than nameWidth, or the unsigned padding length wraps; the longest one
// used here, "random-order depth sd", takes 21 and leaves one space.
void writeFigure(std::ostream& out, const char* name,
                 const std::string& value) {
  constexpr std::size_t nameWidth = 22;
  out << name << std::string(nameWidth - std::strlen(name), ' ') << value
      << "\n";
}

// Where the operand stream got stuck: at the line whose extraction first
// met the stopper, which may stand on an earlier line behind white space.
std::string describeStuckState(const RunFacts& run) {
  if (run.stuckLine == 0) {
    return "never stuck";
  }
  std::string text = "stuck at line " + std::to_string(run.stuckLine) + " on " +
                     describeStopper(run.stopper);
  if (run.stopperLine != 0 && run.stopperLine != run.stuckLine) {
    text += " of line " + std::to_string(run.stopperLine);
  }
  return text;
}

void writeRunPart(const RunFacts& run, std::ostream& out) {
  writeFigure(out, "lines read", std::to_string(run.lines));
  writeFigure(out, "commands applied", std::to_string(run.applied));
  writeFigure(out, "lines rejected", std::to_string(run.rejected));
  // Tally does not count skipped lines, so they are what remains. It does not set `lines` either:
  // that has to be filled in before this runs, or the subtraction wraps.
  writeFigure(out, "short lines skipped",
              std::to_string(run.lines - run.applied - run.rejected));
  writeFigure(out, "operand stream", describeStuckState(run));
  if (run.firstRejected.empty()) {
    return;
  }
  // The list holds at most rejectedLinesKept lines, so 25 rejections are headed "first 10 rejected
  // lines".
  out << (run.rejected > run.firstRejected.size()
              ? "first " + std::to_string(run.firstRejected.size()) +
                    " rejected lines\n"
              : std::string("rejected lines\n"));
  for (const RejectedLine& line : run.firstRejected) {
    out << "  line " << line.number << ": " << readableUtf8(line.text)
        << (line.cut ? "\u2026" : "") << "\n";
  }
}

std::string twoDecimals(double value) {
  std::ostringstream text;
  // Keeps the decimal point and leaves out digit grouping, whatever the global locale is.
  text.imbue(std::locale::classic());
  text.setf(std::ios::fixed);
  text.precision(2);
  text << value;
  return gathered(text);
}

void writeSummary(const RunFacts& run, const TreeFigures& tree,
                  std::ostream& out) {
  writeRunPart(run, out);
  // Without leaves there is no mean or expected depth; the conditionals below then print "-" and
  // never call the theory functions.
  const bool empty = tree.leaves == 0;
  writeFigure(out, "distinct values", std::to_string(tree.leaves));
  writeFigure(out, "occurrences", std::to_string(tree.occurrences));
  writeFigure(out, "leaves", std::to_string(tree.leaves));
  writeFigure(out, "inner nodes", std::to_string(tree.inner));
  writeFigure(out, "height", std::to_string(tree.height));
  writeFigure(out, "min leaf depth",
              empty ? "-" : std::to_string(tree.minLeafDepth));
  writeFigure(out, "total leaf depth", std::to_string(tree.leafDepthSum));
  writeFigure(out, "mean leaf depth",
              empty ? "-" : twoDecimals(tree.meanLeafDepth()));
  writeFigure(out, "random-order mean",
              empty ? "-" : twoDecimals(tree.randomMeanLeafDepth()));
  writeFigure(
      out, "random-order depth sd",
      empty ? "-" : twoDecimals(theory::randomLeafDepthSd(tree.leaves)));
  writeFigure(out, "random-order height",
              empty ? "-" : twoDecimals(theory::randomHeight(tree.leaves)));
  writeFigure(out, "balanced height", std::to_string(tree.balancedHeight()));
  writeFigure(out, "height vs theory",
              empty ? "-" : theory::comparedHeight(tree));
  writeFigure(out, "mean vs theory",
              empty ? "-" : theory::comparedMeanDepth(tree));
  // Returns before writeHistogram, whose grouping needs at least one leaf.
  if (empty) {
    writeFigure(out, "leaf depths", "none");
    return;
  }
  writeHistogram(tree, out);
}

}  // namespace shape
