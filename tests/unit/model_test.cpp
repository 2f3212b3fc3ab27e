// Long runs of additions and removals, random, local and sorted, each checked
// after every operation against a std::map model, the tree's invariants and
// the index that must describe the tree and its height. The index's blocks are
// made tiny, so that a few hundred values split, empty and relink blocks on
// every level.
#define BSTSET_NO_MAIN
#define BSTSET_INDEX_RUN_SIZE 4
#define BSTSET_INDEX_FANOUT 3
#define BSTSET_INDEX_KEEPS_HEIGHT 1
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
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

struct Operation {
  bool add;
  int value;
};

// Applies the operations one by one; after each, the index must describe
// the tree, and the set must agree with the model.
void runModel(const std::vector<Operation>& operations) {
  BSTSET set;
  std::map<int, int> model;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    int v = operations[i].value;
    const bool add = operations[i].add;
    if (add) {
      set << v;
      ++model[v];
    } else {
      set >> v;
      auto it = model.find(v);
      if (it != model.end() && --it->second == 0) {
        model.erase(it);
      }
    }
    SCOPED_TRACE("operation " + std::to_string(i) + (add ? " add " : " del ") +
                 std::to_string(v));
    ASSERT_EQ(checkIndex(set), "") << render(set);
    expectAgrees(set, model, v);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

struct RandomRun {
  std::uint32_t seed;
  int low, high;  // values drawn from [low, high]
  int addPercent;
  int operations;
  // 0: each value drawn uniformly; else a step of at most this much from the
  // one before, kept within [low, high].
  int maxStep = 0;
};

std::vector<Operation> randomOperations(const RandomRun& run) {
  std::mt19937 random(run.seed);
  std::uniform_int_distribution<int> value(run.low, run.high);
  std::uniform_int_distribution<int> step(-run.maxStep, run.maxStep);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<Operation> operations;
  std::vector<int> added;  // uniform removals mostly pick values once added
  int previous = value(random);
  for (int i = 0; i < run.operations; ++i) {
    const bool add = percent(random) < run.addPercent;
    int v = 0;
    if (run.maxStep != 0) {
      v = static_cast<int>(std::clamp(
          static_cast<long long>(previous) + step(random),
          static_cast<long long>(run.low), static_cast<long long>(run.high)));
    } else if (!add && !added.empty() && percent(random) < 80) {
      v = added[std::uniform_int_distribution<std::size_t>(
          0, added.size() - 1)(random)];
    } else {
      v = value(random);
    }
    if (add) {
      added.push_back(v);
    }
    operations.push_back({add, v});
    previous = v;
  }
  return operations;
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
      // Local steps: each operation starts near where the last one ended.
      {10, -200, 200, 70, 6000, 3},
      {11, -200, 200, 50, 6000, 3},
      {12, 0, 30, 45, 4000, 1},
      {13, INT_MAX - 40, INT_MAX, 60, 3000, 5},
      {14, INT_MIN, INT_MIN + 40, 60, 3000, 5},
  };
  for (const RandomRun& run : runs) {
    SCOPED_TRACE("seed " + std::to_string(run.seed));
    runModel(randomOperations(run));
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

// Chains: each value added at one end of the tree, then the values removed
// from either end or from the middle out, then some removed once more.
TEST(Model, SortedRunsAgreeWithAMapAfterEveryOperation) {
  enum Order { ascending, descending, middleOut };
  struct Case {
    Order added, removed;
  };
  const Case cases[] = {
      {ascending, ascending},   {ascending, descending},
      {ascending, middleOut},   {descending, ascending},
      {descending, descending}, {descending, middleOut},
      {middleOut, ascending},   {middleOut, descending},
  };
  const int n = 120;
  auto ordered = [n](Order order) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
      const int fromMiddle = i % 2 == 0 ? n / 2 + i / 2 : n / 2 - 1 - i / 2;
      values.push_back(order == ascending    ? i
                       : order == descending ? n - 1 - i
                                             : fromMiddle);
    }
    return values;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("orders " + std::to_string(c.added) + " " +
                 std::to_string(c.removed));
    std::vector<Operation> operations;
    for (int v : ordered(c.added)) {
      operations.push_back({true, v});
    }
    for (int v : ordered(c.removed)) {
      operations.push_back({false, v});
    }
    for (int v : ordered(c.added)) {
      operations.push_back({false, v});  // no longer held
    }
    runModel(operations);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

// After many lifts the index moves its pending adds into its entries; the
// set must be the same before and after, wherever that happens.
TEST(Model, SettlingTheIndexChangesNothingItShows) {
  const std::vector<Operation> operations =
      randomOperations({15, -300, 300, 60, 3000});
  BSTSET set;
  for (std::size_t i = 0; i < operations.size(); ++i) {
    int v = operations[i].value;
    if (operations[i].add) {
      set << v;
    } else {
      set >> v;
    }
    if (i % 7 == 0) {
      const std::string before = render(set);
      std::vector<int> depths;
      for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); it++) {
        depths.push_back(set[*it]);
      }
      BSTSETAccess::settle(set);
      ASSERT_EQ(checkIndex(set), "") << "operation " << i;
      ASSERT_EQ(render(set), before);
      std::size_t at = 0;
      for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); it++) {
        ASSERT_EQ(set[*it], depths[at++]) << "value " << *it;
      }
    }
  }
}

// Where a plain scan from `from` stops: at the first value below `bound`, or
// at -1 or the size when there is none.
int plainScan(const std::vector<int>& values, int from, int step, int bound) {
  const int size = static_cast<int>(values.size());
  int i = from;
  while (i >= 0 && i < size && values[i] >= bound) {
    i += step;
  }
  return i;
}

// The scan that finds where a lifted subtree ends looks at eight values at a
// time, which blocks of four never reach: on a block of 27, with no value,
// one or two values below the bound at any places, from any start and either
// way, it must stop where a plain scan stops.
TEST(IndexScan, StopsWhereAPlainScanStops) {
  const int size = 27;
  const int bound = 5;
  std::vector<std::vector<int>> blocks{std::vector<int>(size, bound)};
  for (int first = 0; first < size; ++first) {
    for (int second = first; second < size; ++second) {
      std::vector<int> values(size, bound);
      values[first] = bound - 1;
      values[second] = INT_MIN;
      blocks.push_back(values);
    }
  }
  for (const std::vector<int>& values : blocks) {
    for (int step : {1, -1}) {
      // Going right a scan starts at 0 to the size, going left at -1 to the
      // last place.
      for (int from = std::min(0, step); from <= size + std::min(0, step);
           ++from) {
        ASSERT_EQ(
            BSTSETAccess::seekBelow(values.data(), size, from, step, bound),
            plainScan(values, from, step, bound))
            << "from " << from << " step " << step;
      }
    }
  }
}

// The index checker the runs rely on must see each kind of damage.
TEST(IndexChecker, ReportsEachKindOfDamage) {
  BSTSET set;
  for (int v = 10; v <= 200; v += 10) {
    set << v;  // a chain: full runs of 4, three levels of branches
  }
  ASSERT_GE(BSTSETAccess::height(set), 2);
  ASSERT_EQ(checkIndex(set), "");
  using Index = BSTSETAccess::Index;
  Index::Run* run = BSTSETAccess::firstRun(set);
  Index::Branch* up = run->up;
  const Index::Run runIntact = *run;
  const Index::Branch upIntact = *up;
  const std::vector<std::function<void()>> damages = {
      [run] { --run->innerDepth[1]; },
      [up] {
        ++up->depthOffset[0];
      },  // every depth below it, its least depth kept
      [up] { --up->leastDepth[1]; },
      [up] { ++up->greatestDepth[1]; },
      [up] { --up->greatestDepth[0]; },
      [up] { --up->smallest[1]; },
      [up] { up->child[1]->up = nullptr; },
      [up] { up->child[1]->position = 0; },
      [run] { std::swap(run->leaf[1], run->leaf[2]); },
      [run] { run->inner[3] = run->inner[2]; },
      [run] { --run->size; },  // an entry lost
      [up] { ++up->child[1]->level; },
  };
  for (std::size_t i = 0; i < damages.size(); ++i) {
    damages[i]();
    EXPECT_NE(checkIndex(set), "") << "damage " << i;
    *run = runIntact;
    up->child[1]->up = up;
    up->child[1]->position = 1;
    up->child[1]->level = 0;
    *up = upIntact;
  }
  ASSERT_EQ(checkIndex(set), "");
}

}  // namespace
