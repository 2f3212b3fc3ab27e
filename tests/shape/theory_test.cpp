// What theory expects of a random order, held against the tree itself: the
// height, the spread of leaf depths and the depth by rank, over every order
// of a few values and over random orders of a thousand, and the ranks
// format's rows.
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file
#include "tests/shape/describe.hpp"

namespace {

using shape::theory::expectedDepthOfRank;
using shape::theory::randomHeight;
using shape::theory::randomLeafDepthSd;

// The depths of the leaves, smallest value first, after adding `values` in
// that order to the set.
std::vector<int> leafDepthsAfterAdding(const std::vector<int>& values,
                                       int& height) {
  BSTSET set;
  for (int v : values) {  // the set takes a reference
    set << v;
  }
  std::vector<int> depths;
  shape::walkPreorder(shape::rootOf(set), [&depths](const shape::Visit& at) {
    if (at.node->isLeaf()) {
      depths.push_back(at.depth);
    }
  });
  height = *std::max_element(depths.begin(), depths.end());
  return depths;
}

// Sums over trees, each tree's leaves in order of rank.
struct Tally {
  double trees = 0;
  double heights = 0;
  double depthSum = 0;
  double squaredDepths = 0;
  std::vector<double> byRank;

  void add(const std::vector<int>& depths, int height) {
    byRank.resize(depths.size());
    trees += 1;
    heights += height;
    for (std::size_t r = 0; r < depths.size(); ++r) {
      depthSum += depths[r];
      squaredDepths += static_cast<double>(depths[r]) * depths[r];
      byRank[r] += depths[r];
    }
  }
};

// Every one of the n! orders of 1..n, for n up to 8, replayed through the
// set: their average is what the formulas give, to rounding.
TEST(RandomOrderTheory, IsTheAverageOverEveryOrderOfUpToEightValues) {
  for (int n = 1; n <= 8; ++n) {
    std::vector<int> values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), 1);
    Tally tally;
    do {
      int height = 0;
      const std::vector<int> depths = leafDepthsAfterAdding(values, height);
      tally.add(depths, height);
    } while (std::next_permutation(values.begin(), values.end()));
    const auto leaves = static_cast<unsigned long long>(n);
    const double picks = tally.trees * n;  // a random leaf of a random tree
    const double mean = tally.depthSum / picks;
    const double variance = tally.squaredDepths / picks - mean * mean;
    EXPECT_NEAR(randomHeight(leaves), tally.heights / tally.trees, 1e-9) << n;
    EXPECT_NEAR(randomLeafDepthSd(leaves), std::sqrt(variance), 1e-9) << n;
    for (int r = 1; r <= n; ++r) {
      EXPECT_NEAR(expectedDepthOfRank(leaves, static_cast<unsigned>(r)),
                  tally.byRank[static_cast<std::size_t>(r) - 1] / tally.trees,
                  1e-9)
          << "rank " << r << " of " << n;
    }
  }
}

// The depth by rank from the recurrence the tree's rules give, which the
// closed form solves. A tree of n values in random order has at its root
// the larger of the first two, of rank k with chance 2(k-1) / (n(n-1)); its
// left subtree is a random order of the k-1 values below, its right one a
// tree of the n-k+1 others whose first value is their smallest. Such a tree
// has at its root its second value, of rank j from 2 to n alike, and both
// its subtrees are again first-smallest trees.
TEST(RandomOrderTheory, DepthByRankSolvesTheRecurrenceOfTheRules) {
  constexpr std::size_t most = 60;
  // [n][r]: depth of rank r among n, random, and first-smallest.
  std::vector<std::vector<double>> random(most + 1);
  std::vector<std::vector<double>> smallestFirst(most + 1);
  for (std::size_t n = 1; n <= most; ++n) {
    random[n].assign(n + 1, 1.0);
    smallestFirst[n].assign(n + 1, 1.0);
    for (std::size_t r = 1; r <= n && n > 1; ++r) {
      const auto right = [&](std::size_t root) {
        return smallestFirst[n - root + 1][r - root + 1];
      };
      for (std::size_t k = 2; k <= n; ++k) {
        const double chance =
            2.0 * static_cast<double>(k - 1) / static_cast<double>(n * (n - 1));
        random[n][r] += chance * (r < k ? random[k - 1][r] : right(k));
        smallestFirst[n][r] += (r < k ? smallestFirst[k - 1][r] : right(k)) /
                               static_cast<double>(n - 1);
      }
    }
  }
  for (std::size_t n = 1; n <= most; ++n) {
    for (std::size_t r = 1; r <= n; ++r) {
      EXPECT_NEAR(expectedDepthOfRank(n, r), random[n][r], 1e-9)
          << "rank " << r << " of " << n;
    }
  }
}

// Random orders of 1,000 values through the set: each average within four
// standard errors of what theory expects, the errors from the spread
// between the trees.
TEST(RandomOrderTheory, AgreesWithRandomOrdersOfAThousandValues) {
  constexpr int n = 1000;
  constexpr int trees = 300;
  constexpr int bands = 10;  // ranks averaged 100 at a time
  constexpr int band = n / bands;
  std::mt19937 random(27);
  std::vector<int> values(n);
  std::iota(values.begin(), values.end(), 1);
  // Per tree: its height, the mean square of its leaves' depths, and the
  // mean depth of each band of ranks, then the smallest's and the largest's.
  std::vector<std::vector<double>> samples(3 + bands);
  for (int t = 0; t < trees; ++t) {
    std::shuffle(values.begin(), values.end(), random);
    int height = 0;
    const std::vector<int> depths = leafDepthsAfterAdding(values, height);
    samples[0].push_back(height);
    double squares = 0;
    for (const int d : depths) {
      squares += static_cast<double>(d) * d;
    }
    samples[1].push_back(squares / n);
    for (int b = 0; b < bands; ++b) {
      const auto from = depths.begin() + std::ptrdiff_t{b} * band;
      samples[2 + static_cast<std::size_t>(b)].push_back(
          std::accumulate(from, from + band, 0.0) / band);
    }
    samples[2 + bands].push_back(depths.front());
  }
  const double mean = 2 * shape::harmonic(n) - 1;
  std::vector<double> expected = {
      randomHeight(n), std::pow(randomLeafDepthSd(n), 2) + mean * mean};
  for (int b = 0; b < bands; ++b) {
    double sum = 0;
    for (int r = b * band + 1; r <= (b + 1) * band; ++r) {
      sum += expectedDepthOfRank(n, static_cast<unsigned>(r));
    }
    expected.push_back(sum / band);
  }
  expected.push_back(expectedDepthOfRank(n, 1));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::vector<double>& sample = samples[i];
    const double average =
        std::accumulate(sample.begin(), sample.end(), 0.0) / trees;
    double spread = 0;
    for (const double x : sample) {
      spread += (x - average) * (x - average);
    }
    const double standardError = std::sqrt(spread / (trees - 1) / trees);
    EXPECT_NEAR(average, expected[i], 4 * standardError) << "figure " << i;
  }
}

// The ranks format takes the depths by rank one after another; they stay
// the formula's over a million ranks.
TEST(RandomOrderTheory, DepthsByRankInTurnAreTheFormulas) {
  for (const unsigned long long n : {1ULL, 2ULL, 1000ULL, 1000000ULL}) {
    shape::theory::DepthsByRank inTurn(n);
    double worst = 0;
    for (unsigned long long r = 1; r <= n; ++r) {
      worst =
          std::max(worst, std::abs(inTurn.next() - expectedDepthOfRank(n, r)));
    }
    EXPECT_LT(worst, 1e-8) << n << " values";
  }
}

// Beyond the exact heights the asymptotic form takes over without a step,
// and stays near the exact height well past the switch.
TEST(RandomOrderTheory, TheAsymptoticHeightStaysNearTheExactOne) {
  constexpr unsigned long long last = shape::theory::exactHeightUpTo;
  const std::vector<double> exact =
      shape::theory::randomSearchTreeHeights(2 * last);
  for (const unsigned long long n : {last + 1, 2 * last + 1}) {
    EXPECT_NEAR(randomHeight(n), exact[n - 1] + 1, 0.002) << n << " leaves";
  }
  EXPECT_LT(randomHeight(1'000'000), 4.4 * std::log(1e6));
}

// The ranks format: a row per distinct value ascending, counts and removals
// aside, with its depth and the depth its rank expects.
TEST(RanksFormat, IsOneRowPerValueWithItsDepthAndItsRanksExpectation) {
  shape::Options options;
  options.format = shape::Format::ranks;
  options.path = "-";
  EXPECT_EQ(
      describeText("ADD 10\nADD 30\nADD 20\nADD 20\nADD 7\nDEL 7\n", options),
      "rank\tvalue\tdepth\texpected_depth\n"
      "1\t10\t3\t2.6667\n"
      "2\t20\t3\t3.0000\n"
      "3\t30\t2\t2.3333\n");
  EXPECT_EQ(describeText("DEL 1\n", options),
            "rank\tvalue\tdepth\texpected_depth\n");
}

}  // namespace
