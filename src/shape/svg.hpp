// bstset-shape's drawing of the tree, in SVG. Leaves stand along the
// horizontal axis in ascending order and every node at the height of its
// depth; an inner node stands in the gap between its left subtree's largest
// value and its key, so nodes take the columns of an in-order walk. A tree
// too large to draw node by node is drawn as its silhouette: per pixel
// column, the span of depths of the leaves that fall into it. Asked for its
// top levels only, it draws those node by node and each subtree below them
// as one triangle, labelled with its leaves and height.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing.hpp"
#include "theory.hpp"
#include "walk.hpp"

namespace shape {
namespace svg {

// What the page draws alike, its colours, sizes and fonts, comes from the
// drawing's table (drawing.txt), as drawing::.

// Largest drawing area, and the most room one level gets.
constexpr double plotWidthLimit = 2400;
constexpr double plotHeightLimit = 1500;
// The top levels of a tree are asked for by number, so their drawing may be
// wider than a whole tree's, to keep every text written: wide enough for
// seven levels of a bushy tree.
constexpr double topLevelsWidthLimit = 8000;
constexpr double tallestLevel = 56;
// A column is this wide, or as wide as the widest label needs up to the
// most: that fits any 32-bit value at the largest font.
constexpr double usualColumn = 28;
constexpr double widestColumn = 52;
// Below these a tree is drawn as its silhouette instead of node by node.
constexpr double narrowestColumn = 2;
constexpr double shortestLevel = 3;
// The silhouette's plot, and the most pixel columns it bins leaves into.
constexpr double silhouetteWidth = 1600;
constexpr double silhouetteHeight = 800;
constexpr unsigned long long silhouetteBins = 1600;

constexpr double marginRight = 28;
// Wide enough for the balanced height's label, outside the plot.
constexpr double labelledMarginRight = 72;
constexpr double marginTop = 64;
constexpr double marginBottom = 40;
constexpr double narrowestPicture = 480;

// The smallest node text still written, and the gap, in ems of the font,
// that a text keeps from the next one on its level.
constexpr double smallestFont = 7;
constexpr double textGap = 0.5;

// Coordinates with one decimal at most, which keeps large files small.
inline std::string num(double value) {
  std::array<char, 32> digits{};
  const double rounded = std::round(value * 10) / 10;
  const auto result = std::to_chars(
      digits.data(), digits.data() + digits.size(), rounded,
      std::chars_format::fixed, rounded == std::floor(rounded) ? 0 : 1);
  return std::string(digits.data(), result.ptr);
}

// Thousands separated by commas, for the captions.
inline std::string grouped(unsigned long long value) {
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, ",");
  }
  return digits;
}

// The picture's size in whole pixels, so that every viewer shows it at the
// same size.
inline void openPicture(std::ostream& out, double width, double height) {
  const std::string wide = num(std::ceil(width));
  const std::string high = num(std::ceil(height));
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << wide
      << "\" height=\"" << high << "\" viewBox=\"0 0 " << wide << ' ' << high
      << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"" << drawing::paper
      << "\"/>\n";
}

// The note under the title takes a second line when it is too long for the
// picture's width, broken after a "; ".
inline void writeCaption(std::ostream& out, const std::string& title,
                         const std::string& note, double width) {
  constexpr double noteGlyph = 11 * 0.6;  // a little over DejaVu's average
  const auto fitting = static_cast<std::size_t>(
      std::max(1.0, (width - drawing::marginLeft - 8) / noteGlyph));
  std::string first = note;
  std::string second;
  const std::size_t breakAt = note.rfind("; ", fitting);
  if (note.size() > fitting && breakAt != std::string::npos) {
    first = note.substr(0, breakAt + 1);
    second = note.substr(breakAt + 2);
  }
  out << "<text x=\"" << num(drawing::marginLeft) << "\" y=\"28\" font-size=\""
      << num(drawing::titleFont) << "\" font-weight=\"bold\" fill=\""
      << drawing::ink << "\">" << title << "</text>\n"
      << "<text x=\"" << num(drawing::marginLeft) << "\" y=\"47\" font-size=\""
      << num(drawing::captionFont) << "\" fill=\"" << drawing::muted << "\">"
      << first;
  if (!second.empty()) {
    out << "<tspan x=\"" << num(drawing::marginLeft) << "\" dy=\"13\">"
        << second << "</tspan>";
  }
  out << "</text>\n";
}

inline std::string title(const TreeFigures& tree) {
  return grouped(tree.leaves) + (tree.leaves == 1 ? " leaf" : " leaves") +
         ", height " + grouped(static_cast<unsigned>(tree.height)) +
         " (balanced: " +
         grouped(static_cast<unsigned>(tree.balancedHeight())) + ")";
}

// Below the drawing, two lines hold the tree against a random order's and
// a balanced tree's: its height, and its mean leaf depth.
constexpr double theoryRoom = 20;

inline std::array<std::string, 2> theoryLines(const TreeFigures& tree) {
  const std::string spread =
      " (a leaf's sd " +
      theory::fixed(theory::randomLeafDepthSd(tree.leaves), 2) + ")";
  return {"height " + theory::comparedHeight(tree),
          "mean leaf depth " + theory::comparedMeanDepth(tree, spread)};
}

// The picture's width, widened where the lines below it need more.
inline double widthForTheory(const TreeFigures& tree, double width) {
  constexpr double glyph = 11 * 0.6;  // a little over DejaVu's average
  std::size_t longest = 0;
  for (const std::string& line : theoryLines(tree)) {
    // Characters, not bytes: × takes two.
    longest = std::max<std::size_t>(
        longest, static_cast<std::size_t>(
                     std::count_if(line.begin(), line.end(),
                                   [](char c) { return (c & 0xc0) != 0x80; })));
  }
  return std::max(
      width, drawing::marginLeft + 8 + glyph * static_cast<double>(longest));
}

inline void writeTheoryLines(std::ostream& out, const TreeFigures& tree,
                             double pictureHeight) {
  const std::array<std::string, 2> lines = theoryLines(tree);
  out << "<g data-theory=\"\" font-size=\"" << num(drawing::captionFont)
      << "\" fill=\"" << drawing::muted << "\">\n";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out << "<text x=\"" << num(drawing::marginLeft) << "\" y=\""
        << num(pictureHeight - 19 + 13 * static_cast<double>(i)) << "\">"
        << lines[i] << "</text>\n";
  }
  out << "</g>\n";
}

inline std::string linesRead(unsigned long long lines) {
  return "after " + grouped(lines) + (lines == 1 ? " line" : " lines");
}

// Whether the picture draws the height of a balanced tree: only when the
// tree is deeper than that.
inline bool showsBalanced(const TreeFigures& tree) {
  return tree.height > tree.balancedHeight();
}

inline double rightMarginFor(const TreeFigures& tree) {
  return showsBalanced(tree) ? labelledMarginRight : marginRight;
}

// A step between depth ticks from 1, 2, 5 times a power of ten that gives
// at most about `ticks` of them.
inline int tickStep(int height, int ticks) {
  for (int scale = 1;; scale *= 10) {
    for (const int step : {1, 2, 5}) {
      if (height / (step * scale) <= ticks) {
        return step * scale;
      }
    }
  }
}

// Grid lines and labels at depth 1 and every `step` levels, with `y` giving
// the height of a depth.
template <class DepthToY>
void writeDepthAxis(std::ostream& out, int height, int step, double right,
                    DepthToY y) {
  out << "<g font-size=\"" << num(drawing::axisFont) << "\" fill=\""
      << drawing::muted << "\" text-anchor=\"end\">\n";
  std::string lines;
  for (int depth = 1; depth <= height;
       depth = depth == 1 && step > 1 ? step : depth + step) {
    const std::string at = num(y(depth));
    lines += "M" + num(drawing::marginLeft - drawing::gridReach) + " " + at +
             "H" + num(right);
    out << "<text x=\"" << num(drawing::marginLeft - drawing::axisGap)
        << "\" y=\"" << at << "\" dy=\"" << num(drawing::axisBaseline) << "\">"
        << depth << "</text>\n";
  }
  out << "</g>\n<path d=\"" << lines << "\" stroke=\"" << drawing::grid
      << "\" stroke-width=\"1\" fill=\"none\"/>\n";
  out << "<text x=\"14\" y=\"" << num(y(1)) << "\" font-size=\""
      << num(drawing::axisFont) << "\" fill=\"" << drawing::muted
      << "\" transform=\"rotate(-90 "
      << "14 " << num(y(1)) << ")\" text-anchor=\"end\">depth</text>\n";
}

// A dashed line at the height a balanced tree would have, when the tree is
// deeper than that, and beside it a dotted one at the mean leaf depth that
// as many values in random order would give, when that lies on the axis.
template <class DepthToY>
void writeBalancedLine(std::ostream& out, const TreeFigures& tree, double right,
                       DepthToY y) {
  if (!showsBalanced(tree)) {
    return;
  }
  const int balanced = tree.balancedHeight();
  const double balancedY = y(balanced);
  const std::string at = num(balancedY);
  const std::string x = num(right + 6);
  out << "<path d=\"M" << num(drawing::marginLeft) << ' ' << at << "H"
      << num(right) << "\" stroke=\"" << drawing::accent
      << "\" stroke-width=\"1\" stroke-dasharray=\"5 4\" fill=\"none\"/>\n"
      << "<text y=\"" << at << "\" font-size=\"10\" fill=\"" << drawing::accent
      << "\"><tspan x=\"" << x << "\" dy=\"-2\">balanced</tspan><tspan x=\""
      << x << "\" dy=\"11\">height " << balanced << "</tspan></text>\n";
  const double mean = tree.randomMeanLeafDepth();
  if (mean > tree.height) {
    return;
  }
  // Depths are evenly spaced, so a depth between two levels lies between
  // their heights.
  const auto level = static_cast<int>(mean);
  const double meanY = y(level) + (mean - level) * (y(level + 1) - y(level));
  // Two labels of two lines each need this much room between them.
  constexpr double labelRoom = 26;
  const double labelY =
      std::abs(meanY - balancedY) >= labelRoom
          ? meanY
          : balancedY + (meanY >= balancedY ? labelRoom : -labelRoom);
  std::ostringstream shown;
  shown.imbue(std::locale::classic());
  shown.setf(std::ios::fixed);
  shown.precision(1);
  shown << mean;
  out << "<path data-line=\"random-mean\" d=\"M" << num(drawing::marginLeft)
      << ' ' << num(meanY) << "H" << num(right) << "\" stroke=\""
      << drawing::muted
      << "\" stroke-width=\"1\" stroke-dasharray=\"1.5 3\" fill=\"none\"/>\n"
      << "<text y=\"" << num(labelY) << "\" font-size=\"10\" fill=\""
      << drawing::muted << "\"><tspan x=\"" << x
      << "\" dy=\"-2\">random</tspan><tspan x=\"" << x << "\" dy=\"11\">mean "
      << gathered(shown) << "</tspan></text>\n";
}

// ---- node by node ---------------------------------------------------------

struct Placed {
  long long column;  // in-order position among all nodes
  int depth;
  int value;
  int count;           // 0 for an inner node
  std::size_t parent;  // index in pre-order, noParent at the root
  LeftOut below;       // a subtree drawn as a triangle: its leaves (else 0)

  bool isLeftOut() const { return below.leaves != 0; }
  bool isLeaf() const { return count != 0 && !isLeftOut(); }
  // A left-out subtree that is a single leaf.
  bool isLeafTop() const { return count != 0; }
  // A leaf or a left-out subtree: what takes an even column.
  bool takesEvenColumn() const { return count != 0 || isLeftOut(); }
};

// Every node in pre-order with its column: leaves take the even columns in
// ascending order, and an inner node the odd column right after its left
// subtree's largest leaf. With `levels` other than 0, only the top `levels`
// levels are placed, and each subtree below them takes one even column as
// a leaf would.
inline std::vector<Placed> placeNodes(BSTSET& set, int levels = 0) {
  std::vector<Placed> placed;
  std::vector<long long> leavesBefore;
  long long leavesSeen = 0;
  walkTopLevels(rootOf(set), levels, [&](const Visit& at, const LeftOut* cut) {
    placed.push_back({0, at.depth, at.node->value, at.node->count(), at.parent,
                      cut == nullptr ? LeftOut{} : *cut});
    leavesBefore.push_back(leavesSeen);
    if (at.node->isLeaf() || cut != nullptr) {
      ++leavesSeen;
    }
  });
  // Leaves under each node, children before parents.
  std::vector<long long> leavesUnder(placed.size(), 0);
  for (std::size_t i = placed.size(); i-- > 0;) {
    if (placed[i].takesEvenColumn()) {
      ++leavesUnder[i];
    }
    if (placed[i].parent != noParent) {
      leavesUnder[placed[i].parent] += leavesUnder[i];
    }
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // An inner node's left child follows it in pre-order.
    placed[i].column = placed[i].takesEvenColumn()
                           ? 2 * leavesBefore[i]
                           : 2 * (leavesBefore[i] + leavesUnder[i + 1]) - 1;
  }
  return placed;
}

// The longest texts among the nodes, in glyphs: a value or key, and a
// multiplicity's digits (0 when every leaf holds its value once).
struct Widest {
  std::size_t value = 1;
  std::size_t count = 0;
};

inline std::size_t digitsOf(long long value) {
  return std::to_string(value).size();
}

// A left-out subtree's two lines of text under its triangle.
inline std::string leavesLine(const LeftOut& below) {
  return grouped(below.leaves);
}
inline std::string heightLine(const LeftOut& below) {
  return "h " + grouped(static_cast<unsigned>(below.height));
}
inline std::size_t glyphsOf(const Placed& node) {
  if (node.isLeftOut()) {
    return std::max(leavesLine(node.below).size(),
                    heightLine(node.below).size());
  }
  return digitsOf(node.value);
}

inline Widest widestTexts(const std::vector<Placed>& nodes) {
  Widest widest;
  for (const Placed& node : nodes) {
    widest.value = std::max(widest.value, glyphsOf(node));
    if (node.isLeaf() && node.count > 1) {
      widest.count = std::max(widest.count, digitsOf(node.count));
    }
  }
  return widest;
}

// The room a text takes on its level, its gap to the next one included:
// perFont * font + fixed.
struct Span {
  double perFont;
  double fixed;

  double at(double font) const { return perFont * font + fixed; }
  double largestFontWithin(double room) const {
    return (room - fixed) / perFont;
  }
};

// The pill around a value, and a leaf's multiplicity written under it
// ("×" is wider than a digit).
inline Span pillSpan(std::size_t glyphs) {
  return {static_cast<double>(glyphs) * drawing::glyphWidth +
              drawing::pillPadding + textGap,
          drawing::pillEdge};
}
inline Span countSpan(std::size_t digits) {
  return {(static_cast<double>(digits) + 1.4) * drawing::badgeScale *
                  drawing::glyphWidth +
              textGap,
          0};
}
inline double pillWidth(std::size_t glyphs, double font) {
  return pillSpan(glyphs).at(font) - textGap * font;
}

// Sizes of the node-by-node drawing.
struct Grid {
  double column;  // width of one column
  double level;   // height of one level
  double offset;  // left edge of column 0, less half a column
  double width;
  double height;

  double x(long long column) const {
    return offset + (static_cast<double>(column) + 1) * this->column;
  }
  double y(int depth) const { return marginTop + (depth - 0.5) * level; }
  // The largest font the levels leave room for: a pill, drawing::pillRise
  // taller than its font, takes at most about 60 % of a level.
  double font() const {
    return std::min(drawing::largestFont, (level - drawing::pillRise) * 0.6);
  }
  // Two nodes on one level are at least two columns apart.
  double room() const { return 2 * column; }
};

// What the node-by-node drawing lays out: the leaves (or left-out subtrees)
// along the axis, the levels it takes, and the right margin.
struct Extent {
  unsigned long long leaves;
  int levels;
  double rightMargin;
  double widthLimit;  // of the plot
};

inline Extent wholeTree(const TreeFigures& tree) {
  return {tree.leaves, tree.height, rightMarginFor(tree), plotWidthLimit};
}

// The top `levels` levels, and two more for the triangles and their text.
inline Extent topLevels(const std::vector<Placed>& nodes, int levels) {
  unsigned long long units = 0;
  for (const Placed& node : nodes) {
    units += node.takesEvenColumn() ? 1 : 0;
  }
  return {units, levels + 2, marginRight, topLevelsWidthLimit};
}

// Columns widen, within reason, until the widest text fits at the font the
// levels allow; a wide tree narrows them again to fit the plot.
inline Grid gridFor(const Extent& tree, const Widest& widest) {
  // The nodes' columns, and half a column on either side for the pills of
  // the outermost ones, which may be wider than a column.
  const auto columns = static_cast<double>(2 * tree.leaves);
  Grid grid{};
  grid.level = std::min(tallestLevel, plotHeightLimit / tree.levels);
  double wanted = pillSpan(widest.value).at(grid.font()) / 2;
  if (widest.count != 0) {
    wanted = std::max(wanted, countSpan(widest.count).at(grid.font()) / 2);
  }
  wanted = std::clamp(wanted, usualColumn, widestColumn);
  grid.column = std::min(wanted, tree.widthLimit / columns);
  const double plotWidth = columns * grid.column;
  const double margins = drawing::marginLeft + tree.rightMargin;
  grid.width = std::max(narrowestPicture, margins + plotWidth);
  grid.offset = drawing::marginLeft + (grid.width - margins - plotWidth) / 2;
  grid.height = marginTop + tree.levels * grid.level + marginBottom;
  return grid;
}

inline bool fitsNodeByNode(const Extent& tree) {
  const Grid grid = gridFor(tree, Widest{});
  return grid.column >= narrowestColumn && grid.level >= shortestLevel;
}

// The text in the nodes: one font for all, shrunk until the widest text
// fits but not below the smallest legible one, where a node whose text
// still does not fit is drawn as a mark.
struct NodeText {
  double font;
  double room;
  double pillHeight;

  // With a hair of slack, since the font is worked out to fill the room.
  bool fits(const Placed& node) const {
    const double slack = room + 1e-6;
    return font >= smallestFont && pillSpan(glyphsOf(node)).at(font) <= slack &&
           (!node.isLeaf() || node.count <= 1 ||
            countSpan(digitsOf(node.count)).at(font) <= slack);
  }
};

inline NodeText textFor(const Grid& grid, const Widest& widest) {
  NodeText text{};
  text.room = grid.room();
  double fitting = pillSpan(widest.value).largestFontWithin(text.room);
  if (widest.count != 0) {
    fitting =
        std::min(fitting, countSpan(widest.count).largestFontWithin(text.room));
  }
  const double largest = grid.font();
  text.font = fitting >= largest
                  ? largest
                  : std::max(fitting, std::min(largest, smallestFont));
  text.pillHeight = text.font + drawing::pillRise;
  return text;
}

// What the tooltip says, in the tree format's words.
inline std::string describe(const Placed& node) {
  if (node.isLeftOut()) {
    // A single leaf is named.
    return "a subtree of " + grouped(node.below.leaves) +
           (node.isLeafTop() ? " leaf (" + std::to_string(node.value) +
                                   countMark(node.count) + ")"
                             : std::string(" leaves")) +
           ", height " + grouped(static_cast<unsigned>(node.below.height)) +
           ", from depth " + std::to_string(node.depth);
  }
  std::string text = node.count == 0 ? "inner " : "leaf ";
  text += std::to_string(node.value) + countMark(node.count);
  return text + ", depth " + std::to_string(node.depth);
}

// What a node is, for programs that read the drawing.
inline std::string dataAttributes(const Placed& node) {
  std::string data = " data-kind=\"";
  data += node.isLeftOut() ? "subtree" : node.count == 0 ? "inner" : "leaf";
  data += "\" data-depth=\"" + std::to_string(node.depth) + "\"";
  if (node.isLeftOut()) {
    return data + " data-leaves=\"" + std::to_string(node.below.leaves) +
           "\" data-height=\"" + std::to_string(node.below.height) + "\"";
  }
  data += " data-value=\"" + std::to_string(node.value) + "\"";
  if (node.count != 0) {
    data += " data-count=\"" + std::to_string(node.count) + "\"";
  }
  return data;
}

inline void writePill(std::ostream& out, double x, double y,
                      const NodeText& text, const Placed& node) {
  const bool leaf = node.count != 0;
  const std::string value = std::to_string(node.value);
  const double width =
      std::max(text.pillHeight, pillWidth(value.size(), text.font));
  out << "<rect x=\"" << num(x - width / 2) << "\" y=\""
      << num(y - text.pillHeight / 2) << "\" width=\"" << num(width)
      << "\" height=\"" << num(text.pillHeight) << "\" rx=\""
      << num(text.pillHeight / 2) << "\" fill=\""
      << (leaf ? drawing::leaf : drawing::paper) << "\" stroke=\""
      << (leaf ? drawing::leaf : drawing::ink) << "\" stroke-width=\""
      << num(drawing::nodeStroke) << "\"/>\n"
      << "<text x=\"" << num(x) << "\" y=\"" << num(y) << "\" dy=\""
      << num(text.font * drawing::baselineShift) << "\" font-size=\""
      << num(text.font) << "\" fill=\""
      << (leaf ? drawing::paper : drawing::ink) << "\" text-anchor=\"middle\">"
      << value << "</text>\n";
  if (node.count > 1) {
    const double font = text.font * drawing::badgeScale;
    out << "<text x=\"" << num(x) << "\" y=\""
        << num(y + text.pillHeight / 2 + font) << "\" font-size=\"" << num(font)
        << "\" font-weight=\"bold\" fill=\"" << drawing::leaf
        << "\" text-anchor=\"middle\">\u00d7" << node.count << "</text>\n";
  }
}

// A node too narrow for its text: a dot for a leaf, with a ring around it
// when it holds its value more than once, and a ring for an inner node.
inline void writeMark(std::ostream& out, const Grid& grid, double x, double y,
                      const Placed& node) {
  const bool leaf = node.count != 0;
  const double radius = std::max(
      1.0,
      std::min({grid.column * 0.7, grid.level * 0.22, drawing::largestMark}));
  out << "<circle cx=\"" << num(x) << "\" cy=\"" << num(y) << "\" r=\""
      << num(radius) << "\" fill=\"" << (leaf ? drawing::leaf : drawing::paper)
      << "\" stroke=\"" << (leaf ? drawing::leaf : drawing::ink)
      << "\" stroke-width=\"" << num(drawing::markStroke) << "\"/>\n";
  if (node.count > 1) {
    out << "<circle cx=\"" << num(x) << "\" cy=\"" << num(y) << "\" r=\""
        << num(radius + drawing::ringGap) << "\" fill=\"none\" stroke=\""
        << drawing::leaf << "\" stroke-width=\"" << num(drawing::markStroke)
        << "\"/>\n";
  }
}

// A left-out subtree: a triangle hanging from where its top node would
// stand, its leaves and height written under it when they fit.
inline void writeTriangle(std::ostream& out, const Grid& grid,
                          const NodeText& text, double x, double y,
                          const Placed& node) {
  const double halfBase = grid.column * 0.8;
  const double base = y + grid.level * 0.8;
  out << "<path d=\"M" << num(x) << ' ' << num(y - 4) << "L"
      << num(x + halfBase) << ' ' << num(base) << "H" << num(x - halfBase)
      << "Z\" fill=\"" << drawing::leafLight << "\" stroke=\"" << drawing::leaf
      << "\" stroke-width=\"1\" stroke-linejoin=\"round\"/>\n";
  if (!text.fits(node)) {
    return;
  }
  const double font = text.font * drawing::badgeScale;
  out << "<text x=\"" << num(x) << "\" y=\"" << num(base + font * 1.2)
      << "\" font-size=\"" << num(font) << "\" fill=\"" << drawing::ink
      << "\" text-anchor=\"middle\"><tspan>" << leavesLine(node.below)
      << "</tspan><tspan x=\"" << num(x) << "\" dy=\"" << num(font * 1.15)
      << "\">" << heightLine(node.below) << "</tspan></text>\n";
}

inline void writeNode(std::ostream& out, const Grid& grid, const NodeText& text,
                      const Placed& node) {
  const double x = grid.x(node.column);
  const double y = grid.y(node.depth);
  out << "<g" << dataAttributes(node) << "><title>" << describe(node)
      << "</title>\n";
  if (node.isLeftOut()) {
    writeTriangle(out, grid, text, x, y, node);
  } else if (text.fits(node)) {
    writePill(out, x, y, text, node);
  } else {
    writeMark(out, grid, x, y, node);
  }
  out << "</g>\n";
}

// The legend under the title says only what the picture shows.
inline std::string legend(const std::vector<Placed>& nodes,
                          const NodeText& text) {
  bool written = false;
  bool marked = false;
  bool multiple = false;
  bool multipleMarked = false;
  bool leftOut = false;
  for (const Placed& node : nodes) {
    if (node.isLeftOut()) {
      leftOut = true;
      continue;
    }
    const bool fits = text.fits(node);
    written = written || fits;
    marked = marked || !fits;
    multiple = multiple || (fits && node.count > 1);
    multipleMarked = multipleMarked || (!fits && node.count > 1);
  }
  std::string says;
  if (written) {
    says = "keys in white, values in green";
    if (multiple) {
      says += ", \u00d7 how often a value is held";
    }
  }
  if (marked) {
    says += written ? "; where the text does not fit, a ring is a key and a "
                      "dot a value"
                    : "a ring is a key and a dot a value";
    if (multipleMarked) {
      says += ", ringed when held more than once";
    }
    says += "; every node's text is in its tooltip";
  }
  if (leftOut) {
    says += "; each triangle a subtree left out: its leaves, and h its height";
  }
  return says;
}

// Draws `nodes` as placed: the whole tree, or with `levels` other than 0 its
// top levels and the subtrees below them as triangles.
inline void writeNodeByNode(std::ostream& out, const std::vector<Placed>& nodes,
                            const TreeFigures& tree, unsigned long long lines,
                            int levels) {
  const Extent extent =
      levels == 0 ? wholeTree(tree) : topLevels(nodes, levels);
  const Widest widest = widestTexts(nodes);
  const Grid grid = gridFor(extent, widest);
  const NodeText text = textFor(grid, widest);
  openPicture(out, widthForTheory(tree, grid.width), grid.height + theoryRoom);
  writeCaption(out, title(tree),
               linesRead(lines) + " \u00b7 " + legend(nodes, text), grid.width);
  const double right = grid.width - extent.rightMargin;
  const auto y = [&grid](int depth) { return grid.y(depth); };
  // Drawn in part, the levels end with the triangles' tops.
  const int deepest = levels == 0 ? tree.height : levels + 1;
  writeDepthAxis(out, deepest, grid.level >= 14 ? 1 : tickStep(deepest, 12),
                 right, y);
  if (levels == 0) {
    writeBalancedLine(out, tree, right, y);
  }
  std::string edges;
  for (const Placed& node : nodes) {
    if (node.parent == noParent) {
      continue;
    }
    const Placed& parent = nodes[node.parent];
    edges += "M" + num(grid.x(parent.column)) + " " +
             num(grid.y(parent.depth)) + "L" + num(grid.x(node.column)) + " " +
             num(grid.y(node.depth));
  }
  out << "<path d=\"" << edges << "\" stroke=\"" << drawing::edge
      << "\" stroke-width=\"" << num(drawing::nodeStroke)
      << "\" fill=\"none\"/>\n";
  for (const Placed& node : nodes) {
    writeNode(out, grid, text, node);
  }
  writeTheoryLines(out, tree, grid.height + theoryRoom);
  out << "</svg>\n";
}

// ---- silhouette -----------------------------------------------------------

// The leaves that fall into one pixel column.
struct Bin {
  int shallowest = 0;  // 0 while the bin has no leaf
  int deepest = 0;
  unsigned long long leaves = 0;
  unsigned long long depthSum = 0;
};

inline std::vector<Bin> binLeaves(BSTSET& set, const TreeFigures& tree,
                                  int& smallest, int& largest) {
  const unsigned long long bins = std::min(tree.leaves, silhouetteBins);
  std::vector<Bin> binned(static_cast<std::size_t>(bins));
  unsigned long long index = 0;
  walkPreorder(rootOf(set), [&](const Visit& at) {
    if (!at.node->isLeaf()) {
      return;
    }
    if (index == 0) {
      smallest = at.node->value;
    }
    largest = at.node->value;
    Bin& bin = binned[static_cast<std::size_t>(index * bins / tree.leaves)];
    ++index;
    if (bin.leaves == 0 || at.depth < bin.shallowest) {
      bin.shallowest = at.depth;
    }
    bin.deepest = std::max(bin.deepest, at.depth);
    ++bin.leaves;
    bin.depthSum += static_cast<unsigned long long>(at.depth);
  });
  return binned;
}

inline void writeSilhouette(std::ostream& out, BSTSET& set,
                            const TreeFigures& tree, unsigned long long lines) {
  int smallest = 0;
  int largest = 0;
  const std::vector<Bin> bins = binLeaves(set, tree, smallest, largest);
  const double width =
      drawing::marginLeft + silhouetteWidth + rightMarginFor(tree);
  const double height =
      marginTop + silhouetteHeight + marginBottom + theoryRoom;
  const double right = drawing::marginLeft + silhouetteWidth;
  const double binWidth = silhouetteWidth / static_cast<double>(bins.size());
  const double perLevel =
      silhouetteHeight / static_cast<double>(std::max(tree.height - 1, 1));
  const auto y = [perLevel](int depth) {
    return marginTop + (depth - 1) * perLevel;
  };
  openPicture(out, width, height);
  const unsigned long long perBin =
      (tree.leaves + bins.size() - 1) / bins.size();
  writeCaption(
      out, title(tree),
      linesRead(lines) + " \u00b7 each column spans the depths of " +
          (perBin == 1 ? std::string("one leaf")
                       : "up to " + grouped(perBin) + " leaves") +
          ", in ascending order of value; the dark line is their mean depth",
      width);
  writeDepthAxis(out, tree.height, tickStep(tree.height, 10), right, y);
  std::string spans;
  std::string means;
  for (std::size_t b = 0; b < bins.size(); ++b) {
    const Bin& bin = bins[b];
    const double x =
        drawing::marginLeft + (static_cast<double>(b) + 0.5) * binWidth;
    // A single depth still gets a visible mark.
    const double top = y(bin.shallowest) - 1;
    const double bottom = y(bin.deepest) + 1;
    spans += "M" + num(x) + " " + num(top) + "V" + num(bottom);
    const double mean =
        static_cast<double>(bin.depthSum) / static_cast<double>(bin.leaves);
    means += (b == 0 ? "M" : "L") + num(x) + " " +
             num(marginTop + (mean - 1) * perLevel);
  }
  out << "<path d=\"" << spans << "\" shape-rendering=\"crispEdges\" stroke=\""
      << drawing::leafLight << "\" stroke-width=\""
      << num(std::max(binWidth, 1.0)) << "\" fill=\"none\"/>\n"
      << "<path d=\"" << means << "\" stroke=\"" << drawing::leaf
      << "\" stroke-width=\"1.2\" fill=\"none\" stroke-linejoin=\"round\"/>\n";
  writeBalancedLine(out, tree, right, y);
  const std::string base = num(height - theoryRoom - marginBottom + 18);
  out << "<g font-size=\"10\" fill=\"" << drawing::muted << "\">\n"
      << "<text x=\"" << num(drawing::marginLeft) << "\" y=\"" << base << "\">"
      << smallest << "</text>\n"
      << "<text x=\"" << num(right) << "\" y=\"" << base
      << "\" text-anchor=\"end\">" << largest << "</text>\n"
      << "<text x=\"" << num(drawing::marginLeft + silhouetteWidth / 2)
      << "\" y=\"" << base
      << "\" text-anchor=\"middle\">leaves in ascending order"
      << "</text>\n</g>\n";
  writeTheoryLines(out, tree, height);
  out << "</svg>\n";
}

inline void writeEmpty(std::ostream& out, unsigned long long lines) {
  openPicture(out, narrowestPicture, 120);
  writeCaption(out, "the set is empty", linesRead(lines), narrowestPicture);
  out << "</svg>\n";
}

}  // namespace svg

// Draws the tree of `set`, whose figures are `tree`, after `lines` lines:
// with `levels` other than 0 and a tree deeper than that, only its top
// `levels` levels node by node, each subtree below them as a triangle (or
// the silhouette, when even those levels are too wide).
inline void writeSvg(BSTSET& set, const TreeFigures& tree,
                     unsigned long long lines, std::ostream& out,
                     int levels = 0) {
  if (tree.leaves == 0) {
    svg::writeEmpty(out, lines);
    return;
  }
  if (levels != 0 && tree.height > levels) {
    const std::vector<svg::Placed> nodes = svg::placeNodes(set, levels);
    if (svg::fitsNodeByNode(svg::topLevels(nodes, levels))) {
      svg::writeNodeByNode(out, nodes, tree, lines, levels);
      return;
    }
  } else if (svg::fitsNodeByNode(svg::wholeTree(tree))) {
    svg::writeNodeByNode(out, svg::placeNodes(set), tree, lines, 0);
    return;
  }
  svg::writeSilhouette(out, set, tree, lines);
}

}  // namespace shape
