// Long random runs of additions and removals, each checked after every
// operation against a std::map model and the tree's invariants.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/tree_access.hpp"

namespace {

// Length of the path from a leaf up to the root by parent links, both ends
// counted.
int depthByParents(BSTSET::Node* leaf) {
  int depth = 0;
  for (BSTSET::Node* n = leaf; n != nullptr; n = n->parent) {
    ++depth;
  }
  return depth;
}

// Everything the set shows must agree with the model.
void expectAgrees(BSTSET& set, const std::map<int, int>& model, int touched) {
  std::vector<std::pair<int, int>> leaves;
  std::map<int, int> depths;
  const std::string broken = checkInvariants(set, &leaves, &depths);
  ASSERT_EQ(broken, "") << render(set);
  const std::vector<std::pair<int, int>> expected(model.begin(), model.end());
  ASSERT_EQ(leaves, expected);

  auto held = model.find(touched);
  ASSERT_EQ(set(touched), held == model.end() ? 0 : held->second);
  if (held == model.end()) {
    ASSERT_EQ(set[touched], -1);
  }

  std::vector<int> walked;
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); it++) {
    walked.push_back(*it);
    ASSERT_EQ(set[*it], depthByParents(it.current)) << "value " << *it;
    ASSERT_EQ(set[*it], depths[*it]) << "value " << *it;
    ASSERT_EQ(set(*it), model.at(*it)) << "value " << *it;
  }
  ASSERT_EQ(walked.size(), model.size());
}

struct RandomRun {
  std::uint32_t seed;
  int low, high;  // values drawn uniformly from [low, high]
  int addPercent;
  int operations;
};

void runModel(const RandomRun& run) {
  std::mt19937 random(run.seed);
  std::uniform_int_distribution<int> value(run.low, run.high);
  std::uniform_int_distribution<int> percent(0, 99);
  BSTSET set;
  std::map<int, int> model;
  std::vector<int> added;  // removals mostly pick values once added
  for (int i = 0; i < run.operations; ++i) {
    const bool add = percent(random) < run.addPercent;
    int v = value(random);
    if (!add && !added.empty() && percent(random) < 80) {
      v = added[std::uniform_int_distribution<std::size_t>(
          0, added.size() - 1)(random)];
    }
    if (add) {
      set << v;
      ++model[v];
      added.push_back(v);
    } else {
      set >> v;
      auto it = model.find(v);
      if (it != model.end() && --it->second == 0) {
        model.erase(it);
      }
    }
    SCOPED_TRACE("operation " + std::to_string(i) + (add ? " add " : " del ") +
                 std::to_string(v));
    expectAgrees(set, model, v);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

// The checker the random runs rely on must see a broken tree.
TEST(InvariantChecker, ReportsEachKindOfDamage) {
  BSTSET set;
  for (int v : {5, 3, 8}) {
    set << v;
  }
  BSTSET::Node* root = BSTSETAccess::root(set);
  auto check = [&set] {
    std::vector<std::pair<int, int>> leaves;
    std::map<int, int> depths;
    return checkInvariants(set, &leaves, &depths);
  };
  ASSERT_EQ(check(), "");
  root->value = 4;  // no longer the smallest value on its right
  EXPECT_NE(check(), "");
  root->value = 5;
  root->left->parent = nullptr;
  EXPECT_NE(check(), "");
  root->left->parent = root;
  root->right->right->value = 4;  // a leaf below its subtree's lower bound
  EXPECT_NE(check(), "");
  root->right->right->value = 8;
  ASSERT_EQ(check(), "");
}

TEST(Model, RandomRunsAgreeWithAMapAfterEveryOperation) {
  const RandomRun runs[] = {
      {1, 0, 7, 55, 4000},  // few values, many repeats and empties
      {2, 0, 7, 45, 4000},
      {3, -50, 50, 60, 6000},  // negatives, moderate depth
      {4, -50, 50, 50, 6000},
      {5, INT_MIN, INT_MAX, 70, 3000},  // the full range, mostly distinct
      {6, INT_MIN, INT_MAX, 55, 3000},
      {7, 0, 1000, 65, 8000},
      {8, INT_MAX - 5, INT_MAX, 50, 2000},  // the edges of the range
      {9, INT_MIN, INT_MIN + 5, 50, 2000},
  };
  for (const RandomRun& run : runs) {
    SCOPED_TRACE("seed " + std::to_string(run.seed));
    runModel(run);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

}  // namespace
