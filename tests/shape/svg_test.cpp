// bstset-shape --format svg on small trees, which must be drawn node by
// node with all their text: every value and key written, every multiplicity
// above one written, every node's text in a tooltip, and no two nodes of a
// level overlapping.
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "src/shape.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file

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

std::vector<std::string> all(const std::string& svg, const std::regex& what) {
  std::vector<std::string> found;
  for (auto at = std::sregex_iterator(svg.begin(), svg.end(), what);
       at != std::sregex_iterator(); ++at) {
    found.push_back((*at)[1]);
  }
  return found;
}

struct Pill {
  double x;
  double width;
};

// The nodes' pills by their height in the picture (the background is the
// one rect without a position).
std::map<std::string, std::vector<Pill>> pillsByLevel(const std::string& svg) {
  static const std::regex rect(
      R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)")re");
  std::map<std::string, std::vector<Pill>> levels;
  for (auto at = std::sregex_iterator(svg.begin(), svg.end(), rect);
       at != std::sregex_iterator(); ++at) {
    levels[(*at)[2]].push_back({std::stod((*at)[1]), std::stod((*at)[3])});
  }
  return levels;
}

void expectEveryTextDrawn(const std::vector<int>& added) {
  const std::string svg = drawing(added);
  const std::vector<std::string> texts =
      all(svg, std::regex(">([^<>]+)</text>"));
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
  EXPECT_EQ(all(svg, std::regex("<title>([^<]+)</title>")).size(), nodes);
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
  std::vector<int> added;
  for (int i = 0; i < 30; ++i) {
    added.push_back(value(random));
  }
  expectEveryTextDrawn(added);
}

TEST(SvgText, ChainOfTenDigitValues) {
  std::vector<int> added;
  for (int i = 0; i < 20; ++i) {
    added.push_back(-2147483647 + i);
  }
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
