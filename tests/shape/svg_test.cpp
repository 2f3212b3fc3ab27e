// bstset-shape --format svg on small trees, which must be drawn node by
// node with all their text: every value and key written, every multiplicity
// above one written, every node's text in a tooltip, and no two nodes of a
// level overlapping.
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
    EXPECT_GT(pills.front().x, shape::svg::marginLeft - 8)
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

}  // namespace
