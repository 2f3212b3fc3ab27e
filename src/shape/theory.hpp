// What theory expects of a tree of n leaves had its n distinct values been
// added in random order: the standard deviation of a random leaf's depth,
// the expected height, the expected depth of the leaf of each rank, and the
// words that hold a tree against them. docs/design.md derives every formula.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "walk.hpp"

namespace shape {
namespace theory {

// 1 + 1/4 + ... + 1/n², summed for small n, else from its asymptotic series,
// whose error is then far below a double's.
inline double harmonicOfSquares(unsigned long long n) {
  constexpr unsigned long long summedUpTo = 1000;
  if (n <= summedUpTo) {
    double sum = 0;
    for (unsigned long long k = n; k >= 1; --k) {
      const auto x = static_cast<double>(k);
      sum += 1 / (x * x);
    }
    return sum;
  }
  const auto x = static_cast<double>(n);
  constexpr double zetaOfTwo = 1.6449340668482264;  // π² / 6
  return zetaOfTwo - 1 / x + 1 / (2 * x * x) - 1 / (6 * x * x * x) +
         1 / (30 * x * x * x * x * x);
}

// The standard deviation of the depth of a leaf picked at random, over the
// trees of n >= 1 values in random order: the variance is
// 2H(n) - 4H2(n) + 2.
inline double randomLeafDepthSd(unsigned long long n) {
  const double variance = 2 * harmonic(n) - 4 * harmonicOfSquares(n) + 2;
  return std::sqrt(std::max(variance, 0.0));
}

// The expected depth of the leaf of rank `rank` (1 for the smallest value)
// among n values added in random order: H(n) + H(n - rank) + rank/n - 1/2,
// and half a level less for the smallest; `whole` is H(n) and `rest`
// H(n - rank).
inline double depthOfRank(unsigned long long n, unsigned long long rank,
                          double whole, double rest) {
  const double share = static_cast<double>(rank) / static_cast<double>(n);
  return whole + rest + share - (rank == 1 ? 1.0 : 0.5);
}

inline double expectedDepthOfRank(unsigned long long n,
                                  unsigned long long rank) {
  return depthOfRank(n, rank, harmonic(n), harmonic(n - rank));
}

// The same expected depths for the ranks 1, 2, ..., n in turn, each in
// constant time: H(n - rank) goes down one term a rank.
class DepthsByRank {
 public:
  explicit DepthsByRank(unsigned long long n)
      : n_(n), whole_(harmonic(n)), rest_(whole_) {}

  double next() {
    rest_ -= 1 / static_cast<double>(n_ - rank_);
    ++rank_;
    return depthOfRank(n_, rank_, whole_, rest_);
  }

 private:
  unsigned long long n_;
  unsigned long long rank_ = 0;
  double whole_;  // H(n)
  double rest_;   // H(n - rank)
};

// The expected heights of random binary search trees of 0 .. keys keys, in
// levels of keys (an empty tree 0, one key 1), from the recurrence of the
// height's distribution: P(H(0) <= h) = 1, and for m >= 1
//   P(H(m) <= h) = (1/m) sum over k of P(H(k-1) <= h-1) P(H(m-k) <= h-1),
// the root being the k-th smallest key with chance 1/m. E[H(m)] sums
// P(H(m) > h) over h, until that is below a double's reach.
inline std::vector<double> randomSearchTreeHeights(std::size_t keys) {
  std::vector<double> atMost(keys + 1, 0.0);  // P(H(m) <= h), for this h
  std::vector<double> next(keys + 1, 0.0);
  std::vector<double> heights(keys + 1, 0.0);
  atMost[0] = 1;
  for (std::size_t m = 1; m <= keys; ++m) {
    heights[m] = 1;  // P(H(m) > 0)
  }
  constexpr double negligible = 1e-17;
  while (1 - atMost[keys] > negligible) {
    next[0] = 1;
    for (std::size_t m = 1; m <= keys; ++m) {
      // The sum is symmetric in k and m - 1 - k: each pair once.
      double sum = 0;
      for (std::size_t k = 0; k < m / 2; ++k) {
        sum += atMost[k] * atMost[m - 1 - k];
      }
      sum *= 2;
      if (m % 2 == 1) {
        sum += atMost[m / 2] * atMost[m / 2];
      }
      next[m] = sum / static_cast<double>(m);
      heights[m] += 1 - next[m];
    }
    atMost.swap(next);
  }
  return heights;
}

// Up to this many leaves the expected height is exact; beyond, it is
// Reed's asymptotic form alpha ln n - beta ln ln n with the two terms that
// follow it, c + d / ln n, fitted to the exact heights at 512 and 1,024
// leaves. Against exact heights up to 8,192 leaves it is within 0.002.
constexpr unsigned long long exactHeightUpTo = 1024;

// The expected height of a tree of n leaves whose values came in random
// order: one more than a random search tree's of n - 1 keys, since the
// leaves are its empty subtrees.
inline double randomHeight(unsigned long long n) {
  if (n == 0) {
    return 0;
  }
  if (n <= exactHeightUpTo) {
    // The heights of every smaller tree come with it, and are kept for the
    // next call, which a fuzzer or a test makes many times.
    static std::vector<double> known;
    if (n > known.size()) {
      known = randomSearchTreeHeights(static_cast<std::size_t>(n - 1));
    }
    return known[static_cast<std::size_t>(n - 1)] + 1;
  }
  constexpr double alpha = 4.311070407001004;  // alpha ln(2e/alpha) = 1
  constexpr double beta = 1.953025703358154;   // 3 alpha / (2 alpha - 2)
  constexpr double c = -3.7024216427251124;
  constexpr double d = 5.0611483208086527;
  const double logN = std::log(static_cast<double>(n));
  return alpha * logN - beta * std::log(logN) + c + d / logN;
}

// `value` with `places` decimals, whatever the locale.
inline std::string fixed(double value, int places) {
  std::array<char, 64> digits{};
  const auto result =
      std::to_chars(digits.data(), digits.data() + digits.size(), value,
                    std::chars_format::fixed, places);
  return std::string(digits.data(), result.ptr);
}

// How far a figure of this tree is from a random order's and a balanced
// tree's height: "1000: 41.7× a random order's 24.0, 90.9× balanced", with
// `aside` after the random order's figure.
inline std::string comparedFigure(const std::string& shown, double figure,
                                  double random, int randomPlaces,
                                  int balancedHeight,
                                  const std::string& aside = "") {
  return shown + ": " + fixed(figure / random, 1) + "\u00d7 a random order's " +
         fixed(random, randomPlaces) + aside + ", " +
         fixed(figure / balancedHeight, 1) + "\u00d7 balanced";
}

// The height against theory, for a tree with at least one leaf.
inline std::string comparedHeight(const TreeFigures& tree) {
  return comparedFigure(std::to_string(tree.height), tree.height,
                        randomHeight(tree.leaves), 1, tree.balancedHeight());
}

// The mean leaf depth against theory, for a tree with at least one leaf,
// with `aside` after the random order's mean.
inline std::string comparedMeanDepth(const TreeFigures& tree,
                                     const std::string& aside = "") {
  return comparedFigure(fixed(tree.meanLeafDepth(), 2), tree.meanLeafDepth(),
                        tree.randomMeanLeafDepth(), 2, tree.balancedHeight(),
                        aside);
}

// The expected heights of random-order trees as the page's plot reads
// them: "n height" lines, every n up to the exact ones, then sizes a
// sixteenth of an octave apart up to 2^31, between which the plot
// interpolates in ln n.
inline std::string randomHeightTable() {
  std::string table;
  randomHeight(exactHeightUpTo);  // finds every smaller one with it
  const auto row = [&table](unsigned long long n) {
    table += std::to_string(n) + ' ' + fixed(randomHeight(n), 4) + '\n';
  };
  for (unsigned long long n = 1; n <= exactHeightUpTo; ++n) {
    row(n);
  }
  constexpr int stepsAnOctave = 16;
  unsigned long long last = exactHeightUpTo;
  for (int step = 1; step <= 21 * stepsAnOctave; ++step) {
    const auto n = static_cast<unsigned long long>(
        std::llround(static_cast<double>(exactHeightUpTo) *
                     std::exp2(static_cast<double>(step) / stepsAnOctave)));
    if (n > last) {
      row(n);
      last = n;
    }
  }
  return table;
}

}  // namespace theory
}  // namespace shape
