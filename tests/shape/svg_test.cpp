// bstset-shape --format svg: small trees must be drawn node by node with all
// their text (every value and key written, every multiplicity above one
// written, every node's text in a tooltip, no two nodes of a level
// overlapping), each node where its column and depth put it; large ones as
// a silhouette whose columns span the depths of their leaves; and with
// --levels, the top levels node by node and a triangle for each subtree
// below them.
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file
#include "tests/shape/describe.hpp"
#include "tests/tree_access.hpp"

namespace {

std::string drawing(const std::vector<int>& added) {
  BSTSET set;
  for (int v : added) {
    set << v;
  }
  std::ostringstream out;
  shape::writeSvg(set, shape::measureTree(set), added.size(), out);
  return out.str();
}

// The text between each `open` and the `close` after it.
std::vector<std::string> between(const std::string& svg,
                                 const std::string& open,
                                 const std::string& close) {
  std::vector<std::string> found;
  for (std::size_t at = svg.find(open); at != std::string::npos;
       at = svg.find(open, at)) {
    at += open.size();
    const std::size_t end = svg.find(close, at);
    found.push_back(svg.substr(at, end - at));
  }
  return found;
}

// The value of attribute `name` in the element text `element`.
std::string attribute(const std::string& element, const std::string& name) {
  return between(element, " " + name + "=\"", "\"").at(0);
}

struct Pill {
  double x;
  double width;
};

// The nodes' pills by their height in the picture (the background is the
// one rect without a position).
std::map<std::string, std::vector<Pill>> pillsByLevel(const std::string& svg) {
  std::map<std::string, std::vector<Pill>> levels;
  for (const std::string& rect : between(svg, "<rect x=", "/>")) {
    const std::string element = " x=" + rect;
    levels[attribute(element, "y")].push_back(
        {std::stod(attribute(element, "x")),
         std::stod(attribute(element, "width"))});
  }
  return levels;
}

void expectEveryTextDrawn(const std::vector<int>& added) {
  const std::string svg = drawing(added);
  std::vector<std::string> texts;
  for (const std::string& text : between(svg, "<text ", "</text>")) {
    texts.push_back(text.substr(text.rfind('>') + 1));
  }
  std::map<int, int> held;
  for (int v : added) {
    ++held[v];
  }
  for (const auto& [value, count] : held) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(value)),
              texts.end())
        << "value " << value << " not written";
    if (count > 1) {
      EXPECT_NE(std::find(texts.begin(), texts.end(),
                          "\u00d7" + std::to_string(count)),
                texts.end())
          << "multiplicity of " << value << " not written";
    }
  }
  // A leaf per distinct value and one inner node fewer.
  const std::size_t nodes = 2 * held.size() - 1;
  EXPECT_EQ(between(svg, "<title>", "</title>").size(), nodes);
  EXPECT_EQ(svg.find("<circle"), std::string::npos) << "a node left as a mark";
  EXPECT_EQ(svg.find("tooltip"), std::string::npos)
      << "the legend speaks of marks there are none of";
  for (auto& [y, pills] : pillsByLevel(svg)) {
    std::sort(pills.begin(), pills.end(),
              [](const Pill& a, const Pill& b) { return a.x < b.x; });
    EXPECT_GT(pills.front().x, shape::drawing::marginLeft - 8)
        << "a pill covers the depth axis at y " << y;
    for (std::size_t i = 1; i < pills.size(); ++i) {
      EXPECT_LT(pills[i - 1].x + pills[i - 1].width, pills[i].x)
          << "pills overlap at y " << y;
    }
  }
}

TEST(SvgText, SixDigitValues) {
  expectEveryTextDrawn({349523, 721429, 670665});
}

TEST(SvgText, ExtremeValues) {
  expectEveryTextDrawn({-12345, 100000, -2147483648, 2147483647, 0, 100001});
}

TEST(SvgText, Multiplicities) {
  std::vector<int> added(150, 5);
  added.insert(added.end(), {9, 12345, -1234, -1234, 2147483647});
  added.insert(added.end(), 1000, 2147483647);
  expectEveryTextDrawn(added);
}

TEST(SvgText, ThirtyRandomSevenDigitValues) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(-9999999, 9999999);
  std::vector<int> added(30);
  std::generate(added.begin(), added.end(), [&] { return value(random); });
  expectEveryTextDrawn(added);
}

TEST(SvgText, ChainOfTenDigitValues) {
  std::vector<int> added(20);
  std::iota(added.begin(), added.end(), -2147483647);
  expectEveryTextDrawn(added);
}

// Past what fits, a node becomes a mark but keeps its text in a tooltip,
// and the legend says so.
TEST(SvgText, MarksKeepTheirTextInTooltips) {
  std::mt19937 random(12);
  std::uniform_int_distribution<int> value(-2147483647, 2147483647);
  std::vector<int> added(3, 77);
  for (int i = 0; i < 400; ++i) {
    added.push_back(value(random));
  }
  const std::string svg = drawing(added);
  ASSERT_NE(svg.find("<circle"), std::string::npos);
  EXPECT_NE(svg.find("tooltip"), std::string::npos);
  EXPECT_NE(svg.find("<title>leaf 77 \u00d73, depth "), std::string::npos);
}

// ---- where the nodes stand ----------------------------------------------

// A node as the drawing shows it: what its data attributes say, and the
// centre of its pill or mark.
struct Drawn {
  std::string kind;
  int depth;
  long long value;  // a key, a value, or a subtree's leaves
  long long count;  // a leaf's count, or a subtree's height
  double x, y;
  std::string element;  // all of its <g>
};

std::vector<Drawn> drawnNodes(const std::string& svg) {
  std::vector<Drawn> nodes;
  for (const std::string& g : between(svg, "<g data-kind=", "</g>")) {
    const std::string element = " data-kind=" + g;
    Drawn node{attribute(element, "data-kind"),
               std::stoi(attribute(element, "data-depth")),
               0,
               0,
               0,
               0,
               element};
    if (node.kind == "subtree") {
      node.value = std::stoll(attribute(element, "data-leaves"));
      node.count = std::stoll(attribute(element, "data-height"));
    } else {
      node.value = std::stoll(attribute(element, "data-value"));
      if (node.kind == "leaf") {
        node.count = std::stoll(attribute(element, "data-count"));
      }
    }
    if (element.find("<rect ") != std::string::npos) {
      const std::string rect = element.substr(element.find("<rect "));
      node.x = std::stod(attribute(rect, "x")) +
               std::stod(attribute(rect, "width")) / 2;
      node.y = std::stod(attribute(rect, "y")) +
               std::stod(attribute(rect, "height")) / 2;
    } else if (element.find("<circle ") != std::string::npos) {
      const std::string circle = element.substr(element.find("<circle "));
      node.x = std::stod(attribute(circle, "cx"));
      node.y = std::stod(attribute(circle, "cy"));
    } else if (element.find("<path d=\"M") != std::string::npos) {
      // A triangle, its apex 4 pixels above the level: "Mx y-4L...".
      std::istringstream apex(between(element, "<path d=\"M", "L").at(0));
      apex >> node.x >> node.y;
      node.y += 4;
    }
    nodes.push_back(node);
  }
  return nodes;
}

// The depth axis: each label's depth and height in the picture.
std::map<int, double> axisLabels(const std::string& svg) {
  std::map<int, double> labels;
  const std::string axis = between(svg, "text-anchor=\"end\">\n", "</g>").at(0);
  for (const std::string& text : between(axis, "<text ", "</text>")) {
    const std::string element = " " + text;
    labels[std::stoi(text.substr(text.rfind('>') + 1))] =
        std::stod(attribute(element, "y"));
  }
  return labels;
}

// A set built by adding values, as the invariant checker walks it.
struct CheckedSet {
  BSTSET set;
  std::vector<std::pair<int, int>> leaves;  // (value, count), ascending
  std::map<int, int> depths;

  explicit CheckedSet(const std::vector<int>& added) {
    for (int v : added) {
      set << v;
    }
    EXPECT_EQ(checkInvariants(set, &leaves, &depths), "");
  }
};

// Coordinates are written with one decimal: a difference of two is off by
// up to a tenth, a depth read back by the axis by a tenth of a pixel.
constexpr double written = 0.101;
constexpr double depthRead = 0.2;

// Leaves stand in ascending order two columns apart, an inner node with key
// k midway between the leaf just below k and the leaf k itself, and every
// node at the height its depth gives on the axis.
TEST(SvgPositions, EveryNodeInItsColumnAtItsDepth) {
  std::mt19937 random(21);
  std::uniform_int_distribution<int> value(0, 99);
  std::vector<int> added(60);
  std::generate(added.begin(), added.end(), [&] { return value(random); });
  const CheckedSet checked(added);
  const auto& leaves = checked.leaves;
  const auto& depths = checked.depths;

  const std::string svg = drawing(added);
  const std::vector<Drawn> nodes = drawnNodes(svg);
  ASSERT_EQ(nodes.size(), 2 * leaves.size() - 1);
  std::map<long long, const Drawn*> leafAt;
  for (const Drawn& node : nodes) {
    if (node.kind == "leaf") {
      leafAt[node.value] = &node;
      EXPECT_EQ(node.depth, depths.at(static_cast<int>(node.value)));
    }
  }
  ASSERT_EQ(leafAt.size(), leaves.size());
  std::size_t i = 0;
  for (const auto& [value, count] : leaves) {
    const Drawn& leaf = *leafAt.at(value);
    EXPECT_EQ(leaf.count, count) << "leaf " << value;
    if (i > 0) {
      const Drawn& before = *leafAt.at(leaves[i - 1].first);
      const Drawn& first = *leafAt.at(leaves[0].first);
      const Drawn& second = *leafAt.at(leaves[1].first);
      EXPECT_NEAR(leaf.x - before.x, second.x - first.x, written)
          << "leaf " << value << " out of its column";
      EXPECT_GT(leaf.x, before.x);
    }
    ++i;
  }
  const std::map<int, double> axis = axisLabels(svg);
  ASSERT_EQ(static_cast<int>(axis.size()), axis.rbegin()->first);
  for (const Drawn& node : nodes) {
    EXPECT_NEAR(node.y, axis.at(node.depth), written)
        << node.kind << " " << node.value << " off its level";
    if (node.kind != "inner") {
      continue;
    }
    const auto right = leafAt.find(node.value);
    ASSERT_NE(right, leafAt.end()) << "key " << node.value << " not held";
    ASSERT_NE(right, leafAt.begin());
    const Drawn& left = *std::prev(right)->second;
    EXPECT_NEAR(node.x, (left.x + right->second->x) / 2, written)
        << "key " << node.value << " not between its leaves";
  }
}

// One silhouette column: its x and the depths its span covers, read back
// through the axis, which must be linear in depth.
struct Column {
  double x;
  double shallowest, deepest;
};

std::vector<Column> silhouetteColumns(const std::string& svg) {
  const std::map<int, double> axis = axisLabels(svg);
  EXPECT_GE(axis.size(), 3U);
  const auto first = axis.begin();
  const auto last = std::prev(axis.end());
  const double perLevel =
      (last->second - first->second) / (last->first - first->first);
  for (const auto& [depth, y] : axis) {
    EXPECT_NEAR(y, first->second + (depth - first->first) * perLevel, written)
        << "axis label " << depth << " out of place";
  }
  const auto depthAt = [&](double y) {
    return first->first + (y - first->second) / perLevel;
  };
  const std::size_t end = svg.find("\" shape-rendering=\"crispEdges\"");
  const std::size_t start = svg.rfind("<path d=\"", end) + 9;
  const std::string spans = svg.substr(start, end - start);
  std::vector<Column> columns;
  std::istringstream read(spans);
  char letter = 0;
  double x = 0;
  double top = 0;
  double bottom = 0;
  while (read >> letter >> x >> top >> letter >> bottom) {
    // A span reaches one pixel past the depths it covers.
    columns.push_back({x, depthAt(top + 1), depthAt(bottom - 1)});
  }
  return columns;
}

// 3,200 leaves fall two to a column of the 1,600, in ascending order: each
// column spans the depths of its two leaves as the checker finds them.
TEST(SvgPositions, SilhouetteColumnsSpanTheDepthsOfTheirLeaves) {
  std::vector<int> added(3200);
  std::iota(added.begin(), added.end(), 0);
  std::shuffle(added.begin(), added.end(), std::mt19937(22));
  const CheckedSet checked(added);
  const auto& leaves = checked.leaves;
  const auto& depths = checked.depths;
  const std::string svg = drawing(added);
  ASSERT_EQ(svg.find("data-kind"), std::string::npos) << "not a silhouette";
  const std::vector<Column> columns = silhouetteColumns(svg);
  ASSERT_EQ(columns.size(), 1600U);
  for (std::size_t b = 0; b < columns.size(); ++b) {
    const int one = depths.at(leaves[2 * b].first);
    const int other = depths.at(leaves[2 * b + 1].first);
    EXPECT_NEAR(columns[b].shallowest, std::min(one, other), depthRead) << b;
    EXPECT_NEAR(columns[b].deepest, std::max(one, other), depthRead) << b;
    if (b > 0) {
      EXPECT_NEAR(columns[b].x - columns[b - 1].x, 1.0, written) << b;
    }
  }
}

// The depths the axis labels, in order.
std::vector<int> labelledDepths(const std::string& svg) {
  std::vector<int> depths;
  for (const auto& label : axisLabels(svg)) {
    depths.push_back(label.first);
  }
  return depths;
}

// The height of the dashed line that marks the balanced height.
double balancedLineY(const std::string& svg) {
  const std::size_t dashed = svg.find("stroke-dasharray");
  const std::size_t path = svg.rfind("<path d=\"M", dashed);
  EXPECT_NE(dashed, std::string::npos);
  // The path's data: "M" x " " y "H" x.
  return std::stod(between(svg.substr(path + 9), " ", "H").at(0));
}

// The height of the dotted line at the mean leaf depth of random order.
double randomMeanLineY(const std::string& svg) {
  const std::size_t line = svg.find("data-line=\"random-mean\" d=\"M");
  EXPECT_NE(line, std::string::npos);
  return std::stod(between(svg.substr(line + 27), " ", "H").at(0));
}

// A chain 700 deep: 700 columns, leaf i at depth i + 2 but the last two,
// both at the bottom; the axis labels depth 1 and every hundredth; the
// balanced height and the mean depth of random order on that axis.
TEST(SvgPositions, SilhouetteOfAChain) {
  std::vector<int> added(700);
  std::iota(added.begin(), added.end(), 1);
  const std::string svg = drawing(added);
  EXPECT_EQ(labelledDepths(svg),
            (std::vector<int>{1, 100, 200, 300, 400, 500, 600, 700}));
  // 700 leaves, balanced: ceil(log2 700) + 1 = 11 levels.
  const std::map<int, double> axis = axisLabels(svg);
  const double perLevel = (axis.at(700) - axis.at(1)) / 699;
  EXPECT_NEAR(balancedLineY(svg), axis.at(1) + 10 * perLevel, written);
  // (2 * 701 * H(701) - 2 * H(699) - 700 - 2 - 2 / 700) / 700 = 13.258
  EXPECT_NEAR(randomMeanLineY(svg), axis.at(1) + (13.258 - 1) * perLevel,
              written);
  const std::vector<Column> columns = silhouetteColumns(svg);
  ASSERT_EQ(columns.size(), 700U);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const double depth = std::min<double>(static_cast<double>(i) + 2, 700);
    EXPECT_NEAR(columns[i].shallowest, depth, depthRead) << i;
    EXPECT_NEAR(columns[i].deepest, depth, depthRead) << i;
  }
}

// A chain 200 deep, node by node on levels too short to label each: the
// axis labels depth 1 and every twentieth, each node stands at its depth's
// height on that axis, and the balanced height (9 for 200 leaves) too.
TEST(SvgPositions, AxisOfATallTreeDrawnNodeByNode) {
  std::vector<int> added(200);
  std::iota(added.begin(), added.end(), 1);
  const std::string svg = drawing(added);
  ASSERT_NE(svg.find("data-kind"), std::string::npos);
  EXPECT_EQ(labelledDepths(svg), (std::vector<int>{1, 20, 40, 60, 80, 100, 120,
                                                   140, 160, 180, 200}));
  const std::map<int, double> axis = axisLabels(svg);
  const double perLevel = (axis.at(200) - axis.at(1)) / 199;
  for (const Drawn& node : drawnNodes(svg)) {
    EXPECT_NEAR(node.y, axis.at(1) + (node.depth - 1) * perLevel, written)
        << node.kind << " " << node.value;
  }
  EXPECT_NEAR(balancedLineY(svg), axis.at(1) + 8 * perLevel, written);
  EXPECT_NEAR(randomMeanLineY(svg),
              axis.at(1) +
                  (shape::expectedRandomLeafDepthSum(200) / 200 - 1) * perLevel,
              written);
}

// The silhouette says what it spans: the smallest value under its left
// end, the largest under its right one, and in its caption how many leaves
// a column holds at most (1,600 columns).
TEST(SvgPositions, SilhouetteEndsAndCaption) {
  const struct {
    int leaves;
    const char* perColumn;
  } cases[] = {{601, "one leaf"},
               {1600, "one leaf"},
               {1601, "up to 2 leaves"},
               {3200, "up to 2 leaves"},
               {4801, "up to 4 leaves"}};
  for (const auto& each : cases) {
    SCOPED_TRACE(std::to_string(each.leaves) + " leaves");
    std::vector<int> added(static_cast<std::size_t>(each.leaves));
    std::iota(added.begin(), added.end(), -700);
    std::shuffle(added.begin(), added.end(), std::mt19937(25));
    const std::string svg = drawing(added);
    ASSERT_EQ(svg.find("data-kind"), std::string::npos) << "not a silhouette";
    EXPECT_NE(svg.find("each column spans the depths of " +
                       std::string(each.perColumn) + ", "),
              std::string::npos);
    const std::size_t group = svg.rfind("<g font-size=\"10\"");
    const std::string ends = svg.substr(group, svg.find("</g>", group) - group);
    const std::vector<std::string> texts = between(ends, "<text ", "</text>");
    ASSERT_EQ(texts.size(), 3U);
    const auto shown = [](const std::string& text) {
      return text.substr(text.find('>') + 1);
    };
    EXPECT_EQ(shown(texts[0]), "-700");
    EXPECT_EQ(attribute(" " + texts[0], "x"), "56");  // the left margin
    EXPECT_EQ(shown(texts[1]), std::to_string(each.leaves - 701));
    EXPECT_NE(texts[1].find("text-anchor=\"end\""), std::string::npos);
  }
}

// The depth axis labels depth 1 and every multiple of a step of 1, 2 or 5
// times a power of ten: the least step with at most 10 multiples up to the
// height on a silhouette, and at most 12 on levels too short to label each;
// tried on both sides of where one step gives way to the next.
TEST(SvgPositions, DepthTickSteps) {
  const struct {
    int chain;  // leaves of a chain, as deep as it has leaves
    int step;
  } cases[] = {{259, 20},  {260, 50},   {499, 50},   {549, 50},
               {550, 100}, {1099, 100}, {1100, 200}, {2200, 500}};
  for (const auto& each : cases) {
    SCOPED_TRACE("a chain of " + std::to_string(each.chain));
    std::vector<int> added(static_cast<std::size_t>(each.chain));
    std::iota(added.begin(), added.end(), 1);
    std::vector<int> labelled{1};
    for (int depth = each.step; depth <= each.chain; depth += each.step) {
      labelled.push_back(depth);
    }
    EXPECT_EQ(labelledDepths(drawing(added)), labelled);
  }
}

// Width and height are whole pixels, whatever the drawing.
TEST(SvgPositions, WholePixelSizes) {
  std::vector<int> chain(200);
  std::iota(chain.begin(), chain.end(), 1);
  for (const std::vector<int>& added :
       {std::vector<int>{}, std::vector<int>{7, 3}, chain}) {
    const std::string svg = drawing(added);
    const std::string head = svg.substr(0, svg.find('>', svg.find("<svg")));
    for (const char* size : {"width", "height"}) {
      const std::string value = attribute(head, size);
      EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos)
          << size << "=\"" << value << "\"";
    }
  }
}

// Node by node up to 600 leaves and 500 levels, a silhouette past either.
TEST(SvgPositions, NodesUpToSixHundredLeavesAndFiveHundredLevels) {
  const auto nodeByNode = [](const std::vector<int>& added) {
    return drawing(added).find("data-kind") != std::string::npos;
  };
  std::vector<int> bushy(601);
  std::iota(bushy.begin(), bushy.end(), 0);
  std::shuffle(bushy.begin(), bushy.end(), std::mt19937(23));
  EXPECT_FALSE(nodeByNode(bushy));
  bushy.pop_back();
  EXPECT_TRUE(nodeByNode(bushy));
  std::vector<int> chain(501);
  std::iota(chain.begin(), chain.end(), 0);
  EXPECT_FALSE(nodeByNode(chain));
  chain.pop_back();
  EXPECT_TRUE(nodeByNode(chain));
}

// ---- --levels -------------------------------------------------------------

// What a drawing of the top `levels` levels must hold, in pre-order: each
// node down to that depth, then one subtree per node just below it.
std::vector<Drawn> expectedTopLevels(BSTSET& set, int levels) {
  std::vector<Drawn> expected;
  std::vector<std::pair<BSTSET::Node*, int>> todo;
  if (BSTSETAccess::root(set) != nullptr) {
    todo.emplace_back(BSTSETAccess::root(set), 1);
  }
  while (!todo.empty()) {
    const auto [node, depth] = todo.back();
    todo.pop_back();
    if (depth > levels) {
      const shape::LeftOut below = shape::measureSubtree(node);
      expected.push_back({"subtree", depth,
                          static_cast<long long>(below.leaves), below.height, 0,
                          0, ""});
    } else if (node->isLeaf()) {
      expected.push_back({"leaf", depth, node->value, node->count(), 0, 0, ""});
    } else {
      expected.push_back({"inner", depth, node->value, 0, 0, 0, ""});
      todo.emplace_back(node->right, depth + 1);
      todo.emplace_back(node->left, depth + 1);
    }
  }
  return expected;
}

std::string describeFile(const std::string& file, shape::Format format,
                         int levels) {
  shape::Options options;
  options.format = format;
  options.levels = levels;
  return describeText(file, options);
}

// Where the nodes of a drawing of the top levels stand: the leaves and the
// triangles (which stand for a leaf's column each) in pre-order, so left to
// right, the same distance apart; an inner node midway between the last of
// its left subtree and the first of its right one.
void expectInColumns(const std::vector<Drawn>& drawn) {
  std::vector<std::size_t> bottoms;  // indices in pre-order
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i].kind != "inner") {
      bottoms.push_back(i);
    }
  }
  ASSERT_GE(bottoms.size(), 2U);
  const double step = drawn[bottoms[1]].x - drawn[bottoms[0]].x;
  ASSERT_GT(step, 0);
  for (std::size_t b = 1; b < bottoms.size(); ++b) {
    EXPECT_NEAR(drawn[bottoms[b]].x - drawn[bottoms[b - 1]].x, step, written)
        << drawn[bottoms[b]].kind << " " << drawn[bottoms[b]].value
        << " out of its column, node " << bottoms[b];
  }
  // The subtree of node i: i and every node after it that is deeper.
  const auto subtreeEnd = [&drawn](std::size_t i) {
    std::size_t end = i + 1;
    while (end < drawn.size() && drawn[end].depth > drawn[i].depth) {
      ++end;
    }
    return end;
  };
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i].kind != "inner") {
      continue;
    }
    const std::size_t leftEnd = subtreeEnd(i + 1);
    const auto lastBottom =
        *std::prev(std::lower_bound(bottoms.begin(), bottoms.end(), leftEnd));
    const auto firstBottom =
        *std::lower_bound(bottoms.begin(), bottoms.end(), leftEnd);
    EXPECT_NEAR(drawn[i].x, (drawn[lastBottom].x + drawn[firstBottom].x) / 2,
                written)
        << "key " << drawn[i].value << " at depth " << drawn[i].depth
        << " not between its subtrees";
  }
}

// 100,000 random commands: at each number of levels, every node of those
// levels is drawn with its text (key, value, ×count from 2), every subtree
// below them is one triangle with its leaves and height written, and the
// triangles hold every leaf not drawn.
TEST(SvgLevels, TopLevelsWholeAndEverySubtreeBelowThemATriangle) {
  std::mt19937 random(24);
  std::uniform_int_distribution<int> value(0, 999999);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string file;
  BSTSET set;
  for (int i = 0; i < 100000; ++i) {
    int v = value(random) / (percent(random) < 5 ? 1000 : 1);  // some repeats
    const bool add = percent(random) < 80;
    file += (add ? "ADD " : "DEL ") + std::to_string(v) + "\n";
    if (add) {
      set << v;
    } else {
      set >> v;
    }
  }
  const shape::TreeFigures tree = shape::measureTree(set);
  for (const int levels : {1, 2, 3, 6, 7}) {
    SCOPED_TRACE("--levels " + std::to_string(levels));
    const std::string svg = describeFile(file, shape::Format::svg, levels);
    if (levels == 6) {
      EXPECT_LT(svg.size(), 100000U);
    }
    const std::vector<Drawn> drawn = drawnNodes(svg);
    const std::vector<Drawn> expected = expectedTopLevels(set, levels);
    ASSERT_EQ(drawn.size(), expected.size());
    unsigned long long leavesSeen = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Drawn& node = drawn[i];
      ASSERT_EQ(node.kind, expected[i].kind) << "node " << i;
      ASSERT_EQ(node.depth, expected[i].depth) << "node " << i;
      ASSERT_EQ(node.value, expected[i].value) << "node " << i;
      ASSERT_EQ(node.count, expected[i].count) << "node " << i;
      // Every run of text between two tags.
      const std::vector<std::string> texts = between(node.element, ">", "<");
      const auto writes = [&texts](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
      };
      if (node.kind == "subtree") {
        leavesSeen += static_cast<unsigned long long>(node.value);
        EXPECT_TRUE(writes(
            shape::svg::grouped(static_cast<unsigned long long>(node.value))))
            << node.element;
        EXPECT_TRUE(writes("h " + std::to_string(node.count))) << node.element;
        continue;
      }
      leavesSeen += node.kind == "leaf" ? 1 : 0;
      EXPECT_TRUE(writes(std::to_string(node.value))) << node.element;
      if (node.count > 1) {
        EXPECT_TRUE(writes("\u00d7" + std::to_string(node.count)))
            << node.element;
      }
    }
    EXPECT_EQ(leavesSeen, tree.leaves);
    expectInColumns(drawn);
  }
}

// The dot format's boxes are the same subtrees: in the tour's first six
// lines, below key 25 at depth 3, key 22 over two leaves and the leaf 25.
// A tree no deeper than the levels asked for is drawn as without --levels.
TEST(SvgLevels, DotBoxesAndShallowTrees) {
  const std::string tour = "ADD 10\nADD 30\nADD 20\nADD 25\nADD 22\nADD 22\n";
  const std::string dot = describeFile(tour, shape::Format::dot, 3);
  EXPECT_NE(dot.find("label=\"25\"];\n  n1 -> n3;\n  n4 [shape=box, "
                     "style=dashed, color=\"#64748b\", label=\"2 leaves\\n"
                     "height 2\"];\n  n3 -> n4;\n  n5 [shape=box, "
                     "style=dashed, color=\"#64748b\", label=\"1 leaf\\n"
                     "height 1\"];\n  n3 -> n5;"),
            std::string::npos)
      << dot;
  for (const shape::Format format : {shape::Format::dot, shape::Format::svg}) {
    EXPECT_EQ(describeFile(tour, format, 5), describeFile(tour, format, 0));
    EXPECT_NE(describeFile(tour, format, 4), describeFile(tour, format, 0));
  }
}

}  // namespace
