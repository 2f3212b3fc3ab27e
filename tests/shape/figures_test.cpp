// bstset-shape against a model: random command files are applied to a
// std::map, the tree is checked and walked by the invariant checker, and
// what the program prints must be what these give, at random points of each
// run: the JSON figures, each value's final depth (leaves), and the depth
// of each command's value before and after it (trace).
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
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

// A run of well-formed lines, whose outcome the model knows: every ADD and
// DEL line is applied, every other command rejected.
struct Script {
  std::string file;
  std::vector<std::string> commands;
  std::vector<int> values;
};

Script randomScript(std::mt19937& random, int lines, int low, int high) {
  std::uniform_int_distribution<int> value(low, high);
  std::uniform_int_distribution<int> percent(0, 99);
  Script script;
  for (int i = 0; i < lines; ++i) {
    const int roll = percent(random);
    const char* command = roll < 60 ? "ADD" : roll < 95 ? "DEL" : "FOO";
    script.commands.emplace_back(command);
    script.values.push_back(value(random));
    script.file +=
        command + (" " + std::to_string(script.values.back())) + "\n";
  }
  return script;
}

std::string decimal(double value) {
  std::array<char, 32> digits{};
  const auto result =
      std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), result.ptr);
}

// Applies line i of the script to the set and the model; tells whether the
// line is a command that bstset applies.
bool applyLine(const Script& script, std::size_t i, BSTSET& set,
               std::map<int, int>& model) {
  int v = script.values[i];
  if (script.commands[i] == "ADD") {
    ++model[v];
    set << v;
    return true;
  }
  if (script.commands[i] == "DEL") {
    auto held = model.find(v);
    if (held != model.end() && --held->second == 0) {
      model.erase(held);
    }
    set >> v;
    return true;
  }
  return false;
}

// The checker's walk of the set: each value's (value, count) from left to
// right and its depth; the leaves must be the model's.
struct Walked {
  std::vector<std::pair<int, int>> leaves;
  std::map<int, int> depths;
};

Walked walkChecked(BSTSET& set, const std::map<int, int>& model) {
  Walked walked;
  EXPECT_EQ(checkInvariants(set, &walked.leaves, &walked.depths), "");
  const std::vector<std::pair<int, int>> held(model.begin(), model.end());
  EXPECT_EQ(walked.leaves, held);
  return walked;
}

// The JSON the figures of the model and the checker's walk call for.
std::string expectedJson(const Script& script, std::size_t lines) {
  std::map<int, int> model;
  unsigned long long applied = 0;
  BSTSET set;
  for (std::size_t i = 0; i < lines; ++i) {
    applied += applyLine(script, i, set, model) ? 1 : 0;
  }
  const std::map<int, int> depths = walkChecked(set, model).depths;

  unsigned long long occurrences = 0;
  for (const auto& held : model) {
    occurrences += static_cast<unsigned long long>(held.second);
  }
  int height = 0;
  int shallowest = 0;
  unsigned long long depthSum = 0;
  std::vector<unsigned long long> histogram;
  for (const auto& at : depths) {
    height = std::max(height, at.second);
    shallowest = shallowest == 0 ? at.second : std::min(shallowest, at.second);
    depthSum += static_cast<unsigned long long>(at.second);
    histogram.resize(static_cast<std::size_t>(height));
    ++histogram[static_cast<std::size_t>(at.second) - 1];
  }
  int balanced = 0;
  while (!model.empty() &&
         (1ULL << static_cast<unsigned>(balanced)) <
             2 * static_cast<unsigned long long>(model.size())) {
    ++balanced;  // smallest b with 2^(b-1) >= leaves
  }
  const bool empty = model.empty();
  std::ostringstream json;
  json << "{\n  \"lines\": " << lines << ",\n  \"applied\": " << applied
       << ",\n  \"rejected\": " << lines - applied
       << ",\n  \"stuck_line\": null,\n  \"distinct\": " << model.size()
       << ",\n  \"occurrences\": " << occurrences
       << ",\n  \"leaves\": " << depths.size()
       << ",\n  \"inner\": " << (empty ? 0 : depths.size() - 1)
       << ",\n  \"height\": " << height << ",\n  \"min_leaf_depth\": "
       << (empty ? "null" : std::to_string(shallowest))
       << ",\n  \"total_leaf_depth\": " << depthSum
       << ",\n  \"mean_leaf_depth\": "
       << (empty ? "null"
                 : decimal(static_cast<double>(depthSum) /
                           static_cast<double>(depths.size())))
       << ",\n  \"random_mean_leaf_depth\": "
       << (empty ? "null"
                 : decimal(shape::expectedRandomLeafDepthSum(depths.size()) /
                           static_cast<double>(depths.size())))
       << ",\n  \"random_height\": "
       << (empty ? "null" : decimal(shape::theory::randomHeight(depths.size())))
       << ",\n  \"random_leaf_depth_sd\": "
       << (empty ? "null"
                 : decimal(shape::theory::randomLeafDepthSd(depths.size())))
       << ",\n  \"balanced_height\": " << balanced
       << ",\n  \"depth_histogram\": [";
  for (std::size_t d = 0; d < histogram.size(); ++d) {
    json << (d == 0 ? "" : ", ") << histogram[d];
  }
  json << "]\n}\n";
  return json.str();
}

std::string programOutput(const Script& script, std::size_t lines,
                          shape::Format format) {
  shape::Options options;
  options.format = format;
  options.afterLines = lines;
  return describeText(script.file, options);
}

std::string programJson(const Script& script, std::size_t lines) {
  return programOutput(script, lines, shape::Format::json);
}

struct RandomRun {
  std::uint32_t seed;
  int lines, low, high;
};
const RandomRun runs[] = {
    {1, 300, 0, 7},      // few values: repeats, empty sets
    {2, 2000, 0, 1000},  // bushy
    {3, 1500, -40, 40},  // negatives
    {4, 800, INT_MIN, INT_MAX},
};

// The ends of the run and a dozen random points in between.
std::vector<std::size_t> somePoints(const RandomRun& run,
                                    std::mt19937& random) {
  std::uniform_int_distribution<int> point(0, run.lines);
  std::vector<std::size_t> points{0, static_cast<std::size_t>(run.lines)};
  for (int i = 0; i < 12; ++i) {
    points.push_back(static_cast<std::size_t>(point(random)));
  }
  return points;
}

// Calls check(script, lines) on each random run's script at some points.
template <class Check>
void atSomePoints(Check check) {
  for (const RandomRun& run : runs) {
    std::mt19937 random(run.seed);
    const Script script = randomScript(random, run.lines, run.low, run.high);
    for (const std::size_t lines : somePoints(run, random)) {
      SCOPED_TRACE("seed " + std::to_string(run.seed) + " after " +
                   std::to_string(lines));
      check(script, lines);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
}

TEST(JsonFigures, AgreeWithTheModelAndTheCheckersWalk) {
  atSomePoints([](const Script& script, std::size_t lines) {
    ASSERT_EQ(programJson(script, lines), expectedJson(script, lines));
  });
}

// A chain is the worst shape: leaf i of an ascending run of n values ends
// at depth i + 1, the largest at depth n.
TEST(JsonFigures, ADeepChainNeedsNoDeepStack) {
  Script script;
  const int n = 20000;
  for (int i = 1; i <= n; ++i) {
    script.commands.emplace_back("ADD");
    script.values.push_back(i);
    script.file += "ADD " + std::to_string(i) + "\n";
  }
  const std::string json = programJson(script, n);
  EXPECT_NE(json.find("\"height\": 20000,"), std::string::npos);
  EXPECT_EQ(json, expectedJson(script, n));
}

// After any number of lines, one row per value held, ascending: its depth
// as the checker's walk finds it, and the model's count.
TEST(Leaves, AreTheCheckersLeavesWithTheirDepths) {
  atSomePoints([](const Script& script, std::size_t lines) {
    BSTSET set;
    std::map<int, int> model;
    for (std::size_t i = 0; i < lines; ++i) {
      applyLine(script, i, set, model);
    }
    const Walked walked = walkChecked(set, model);
    std::string expected = "value\tdepth\tcount\n";
    for (const auto& [value, count] : walked.leaves) {
      expected += std::to_string(value) + "\t" +
                  std::to_string(walked.depths.at(value)) + "\t" +
                  std::to_string(count) + "\n";
    }
    ASSERT_EQ(programOutput(script, lines, shape::Format::leaves), expected);
  });
}

// Ascending additions, a chain, then random removals and additions of the
// same values, each of which lifts or splits deep in it.
Script chainScript(std::mt19937& random, int values, int lines) {
  Script script;
  std::uniform_int_distribution<int> value(1, values);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int i = 0; i < values + lines; ++i) {
    const char* command = i < values             ? "ADD"
                          : percent(random) < 60 ? "DEL"
                                                 : "ADD";
    script.commands.emplace_back(command);
    script.values.push_back(i < values ? i + 1 : value(random));
    script.file +=
        command + (" " + std::to_string(script.values.back())) + "\n";
  }
  return script;
}

// Each command's row: the depth of its value after it and, then, before
// it, both as the checker's walk finds them (-1 when not held); a rejected
// line leaves them empty. Every row ends with the height and the leaves of
// the checker's walk after the line. Cut by --after, the trace is the same
// rows up to that line.
TEST(TraceDepths, AreTheCheckersDepthsBeforeAndAfterEachCommand) {
  std::vector<std::pair<RandomRun, Script>> scripts;
  for (const RandomRun& run : runs) {
    std::mt19937 random(run.seed);
    scripts.emplace_back(run,
                         randomScript(random, run.lines, run.low, run.high));
  }
  std::mt19937 chainRandom(5);
  scripts.emplace_back(RandomRun{5, 700, 1, 300},
                       chainScript(chainRandom, 300, 400));
  // Many small trees, where every kind of lift and rewrite comes up.
  for (std::uint32_t seed = 100; seed < 300; ++seed) {
    std::mt19937 random(seed);
    scripts.emplace_back(RandomRun{seed, 60, 0, 20},
                         randomScript(random, 60, 0, 20));
  }
  for (const auto& [run, script] : scripts) {
    std::mt19937 random(run.seed);
    BSTSET set;
    std::map<int, int> model;
    // rows[0] is the header, rows[i] the row of line i.
    std::vector<std::string> rows{
        "line\tcommand\toperand\tdepth\tcount\tresult\tdepth_before\theight\t"
        "leaves\n"};
    const auto depthIn = [](const Walked& walked, int v) {
      const auto found = walked.depths.find(v);
      return std::to_string(found == walked.depths.end() ? -1 : found->second);
    };
    for (std::size_t i = 0; i < script.values.size(); ++i) {
      const int v = script.values[i];
      const std::string before = depthIn(walkChecked(set, model), v);
      std::string row = std::to_string(i + 1) + "\t" + script.commands[i];
      const bool applied = applyLine(script, i, set, model);
      const Walked after = walkChecked(set, model);
      if (applied) {
        const auto held = model.find(v);
        row += "\t" + std::to_string(v) + "\t" + depthIn(after, v) + "\t" +
               std::to_string(held == model.end() ? 0 : held->second) +
               "\tapplied\t" + before;
      } else {
        row += "\t\t\t\trejected\t";
      }
      int height = 0;
      for (const auto& at : after.depths) {
        height = std::max(height, at.second);
      }
      rows.push_back(row + "\t" + std::to_string(height) + "\t" +
                     std::to_string(after.depths.size()) + "\n");
    }
    for (const std::size_t lines : somePoints(run, random)) {
      SCOPED_TRACE("seed " + std::to_string(run.seed) + " after " +
                   std::to_string(lines));
      std::string expected;
      for (std::size_t i = 0; i <= lines; ++i) {
        expected += rows[i];
      }
      ASSERT_EQ(programOutput(script, lines, shape::Format::trace), expected);
    }
  }
}

// ---- the depth random order gives ------------------------------------------

// The mean leaf depth of the set after adding `values` in that order.
double meanDepthAfterAdding(const std::vector<int>& values) {
  BSTSET set;
  for (int v : values) {
    set << v;
  }
  return shape::measureTree(set).meanLeafDepth();
}

// Over all n! orders of n distinct values, the total leaf depth averages
// exactly what the formula gives.
TEST(RandomOrderDepth, IsTheAverageOverEveryOrderOfFewValues) {
  for (int n = 1; n <= 7; ++n) {
    std::vector<int> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 1);
    double sum = 0;
    double orders = 0;
    do {
      sum += meanDepthAfterAdding(values) * n;
      orders += 1;
    } while (std::next_permutation(values.begin(), values.end()));
    EXPECT_NEAR(shape::expectedRandomLeafDepthSum(static_cast<unsigned>(n)),
                sum / orders, 1e-9)
        << n << " values";
  }
}

// The harmonic numbers, summed where n is small and from a series past
// that: against exact fractions where those fit in 64 bits (n <= 42), and
// far past the summed range against sums in long double, whose error there
// is below 1e-12. The random-order mean of 1,001 leaves is the first that
// the series gives.
TEST(RandomOrderDepth, HarmonicNumbersHoldPastTheSummedRange) {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;
  for (std::uint64_t n = 1; n <= 42; ++n) {
    const std::uint64_t common = std::lcm(denominator, n);
    numerator = numerator * (common / denominator) + common / n;
    denominator = common;
    EXPECT_NEAR(
        shape::harmonic(n),
        static_cast<double>(numerator) / static_cast<double>(denominator),
        1e-14)
        << "H(" << n << ")";
  }
  for (const unsigned long long n : {1001ULL, 1002ULL, 4321ULL, 1000000ULL}) {
    long double sum = 0;
    for (unsigned long long k = n; k >= 1; --k) {
      sum += 1.0L / static_cast<long double>(k);
    }
    const auto beside = [n, sum](unsigned long long m) {
      return m == n + 1 ? sum + 1.0L / static_cast<long double>(m)
                        : sum - 1.0L / static_cast<long double>(n);
    };
    EXPECT_NEAR(shape::harmonic(n), static_cast<double>(sum), 1e-12)
        << "H(" << n << ")";
    const long double x = n;
    const long double total =
        2 * (x + 1) * beside(n + 1) - 2 * beside(n - 1) - x - 2 - 2 / x;
    EXPECT_NEAR(shape::expectedRandomLeafDepthSum(n) / static_cast<double>(n),
                static_cast<double>(total / x), 1e-11)
        << n << " leaves";
  }
}

// The total leaf depth after adding 0 .. n-1 in the order `values`, by
// the rule alone: a new value splits the leaf of the largest value below
// it, or the smallest leaf when there is none, and both leaves lie one
// level deeper than it did. Each value's neighbours at the time it came are
// found backwards, deleting from a list of all values in order, so a tree
// costs O(n).
unsigned long long simulatedDepthSum(const std::vector<int>& values) {
  const std::size_t n = values.size();
  std::vector<int> below(n);
  std::vector<int> above(n);
  std::vector<int> reached(n);
  for (std::size_t v = 0; v < n; ++v) {
    below[v] = static_cast<int>(v) - 1;
    above[v] = v + 1 < n ? static_cast<int>(v) + 1 : -1;
  }
  for (std::size_t i = n; i-- > 0;) {
    const auto v = static_cast<std::size_t>(values[i]);
    reached[v] = below[v] >= 0 ? below[v] : above[v];
    if (below[v] >= 0) {
      above[static_cast<std::size_t>(below[v])] = above[v];
    }
    if (above[v] >= 0) {
      below[static_cast<std::size_t>(above[v])] = below[v];
    }
  }
  std::vector<unsigned long long> depth(n, 0);
  unsigned long long sum = 1;
  depth[static_cast<std::size_t>(values[0])] = 1;
  for (std::size_t i = 1; i < n; ++i) {
    const auto v = static_cast<std::size_t>(values[i]);
    const auto leaf = static_cast<std::size_t>(reached[v]);
    sum += depth[leaf] + 2;
    depth[v] = depth[leaf] = depth[leaf] + 1;
  }
  return sum;
}

// The simulation is the tree's own rule: on random orders it gives the
// total leaf depth of the set itself.
TEST(RandomOrderDepth, TheSimulationIsTheTreesRule) {
  std::mt19937 random(18);
  std::vector<int> values(1000);
  std::iota(values.begin(), values.end(), 0);
  for (int t = 0; t < 20; ++t) {
    std::shuffle(values.begin(), values.end(), random);
    BSTSET set;
    for (int v : values) {
      set << v;
    }
    EXPECT_EQ(simulatedDepthSum(values), shape::measureTree(set).leafDepthSum);
  }
}

// Random orders of many values: the mean leaf depth of simulated trees is
// within 1 % of the formula's (the spread of one tree's mean is about 0.65,
// so the trees' average is well within that).
TEST(RandomOrderDepth, IsWithinOnePercentOfSimulatedTrees) {
  std::mt19937 random(19);
  for (const auto& [n, trees] :
       {std::pair<int, int>{1000, 2000}, std::pair<int, int>{100000, 200}}) {
    std::vector<int> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 0);
    double sum = 0;
    for (int t = 0; t < trees; ++t) {
      std::shuffle(values.begin(), values.end(), random);
      sum += static_cast<double>(simulatedDepthSum(values)) / n;
    }
    shape::TreeFigures figures;
    figures.leaves = static_cast<unsigned long long>(n);
    const double expected = figures.randomMeanLeafDepth();
    EXPECT_NEAR(sum / trees, expected, expected / 100) << n << " values";
  }
}

}  // namespace
