// The set's operations, pinned by the exact shape of the tree they leave.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <random>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/tree_access.hpp"

namespace {

void addAll(BSTSET& set, std::initializer_list<int> values) {
  for (int v : values) {
    set << v;
  }
}

void removeAll(BSTSET& set, std::initializer_list<int> values) {
  for (int v : values) {
    set >> v;
  }
}

std::string toString(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) {
    out += std::to_string(v) + " ";
  }
  return out;
}

TEST(SetAdd, EachAdditionReportsItsDepthAndCount) {
  struct Case {
    std::initializer_list<int> added;
    std::vector<int> depths, counts;
    const char* tree;
  };
  const Case cases[] = {
      {{5, 3, 8, 3},
       {1, 2, 3, 2},
       {1, 1, 1, 2},
       "inner 5 (left leaf 3 x2, right inner 8 (left leaf 5, right leaf 8))"},
      {{10, 30, 20, 25, 22},
       {1, 2, 3, 4, 5},
       {1, 1, 1, 1, 1},
       "inner 30 (left inner 20 (left leaf 10, right inner 25 (left inner 22 "
       "(left leaf 20, right leaf 22), right leaf 25)), right leaf 30)"},
      // A value equal to a key goes right.
      {{5, 3, 5},
       {1, 2, 2},
       {1, 1, 2},
       "inner 5 (left leaf 3, right leaf 5 x2)"},
      {{5, 5}, {1, 1}, {1, 2}, "leaf 5 x2"},
      {{1, 2, 3, 4},
       {1, 2, 3, 4},
       {1, 1, 1, 1},
       "inner 2 (left leaf 1, right inner 3 (left leaf 2, right inner 4 (left "
       "leaf 3, right leaf 4)))"},
      {{4, 3, 2, 1},
       {1, 2, 3, 4},
       {1, 1, 1, 1},
       "inner 4 (left inner 3 (left inner 2 (left leaf 1, right leaf 2), right "
       "leaf 3), right leaf 4)"},
      {{-3, 0, -7},
       {1, 2, 3},
       {1, 1, 1},
       "inner 0 (left inner -3 (left leaf -7, right leaf -3), right leaf 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.added));
    BSTSET set;
    std::size_t i = 0;
    for (int v : c.added) {
      set << v;
      EXPECT_EQ(checkIndex(set), "") << "after adding " << v;
      EXPECT_EQ(set[v], c.depths[i]) << "depth after adding " << v;
      EXPECT_EQ(set(v), c.counts[i]) << "count after adding " << v;
      ++i;
    }
    EXPECT_EQ(render(set), c.tree);
  }
}

TEST(SetQueries, MissingValuesGiveMinusOneAndZero) {
  BSTSET set;
  EXPECT_EQ(set[4], -1);
  EXPECT_EQ(set(4), 0);
  addAll(set, {5, 3, 8, 3});
  EXPECT_EQ(set[5], 3);
  EXPECT_EQ(set(5), 1);
  EXPECT_EQ(set[8], 3);
  EXPECT_EQ(set[3], 2);
  EXPECT_EQ(set(3), 2);
  // 4 routes to leaf 3 and 6 to leaf 5: a leaf reached is not a leaf found.
  for (int missing : {4, 6, 9, 2, INT_MIN, INT_MAX}) {
    EXPECT_EQ(set[missing], -1) << missing;
    EXPECT_EQ(set(missing), 0) << missing;
  }
}

TEST(SetRemove, LiftsTheSiblingAndRewritesTheKeyThatNamedTheValue) {
  struct Case {
    std::initializer_list<int> added, removed;
    const char* tree;
  };
  const Case cases[] = {
      // One of two occurrences: the shape stays.
      {{5, 3, 8, 3},
       {3},
       "inner 5 (left leaf 3, right inner 8 (left leaf 5, right leaf 8))"},
      // Leaf 5 and inner 8 go; the root's key becomes 8.
      {{5, 3, 8, 3}, {5}, "inner 8 (left leaf 3 x2, right leaf 8)"},
      // The rewritten key stands two levels above the freed inner node.
      {{10, 30, 20, 25, 22},
       {20},
       "inner 30 (left inner 22 (left leaf 10, right inner 25 (left leaf 22, "
       "right leaf 25)), right leaf 30)"},
      // The smallest value: no key names it.
      {{10, 20, 5}, {5}, "inner 20 (left leaf 10, right leaf 20)"},
      // A right child under the root: its sibling becomes the root.
      {{5, 3}, {5}, "leaf 3"},
      {{5, 3}, {3}, "leaf 5"},
      {{7}, {7}, "null"},
      {{7}, {7, 7}, "null"},
      {{5, 5}, {5}, "leaf 5"},
      {{5, 5}, {5, 5, 5}, "null"},
      // Values not held, including on an empty set.
      {{}, {1}, "null"},
      {{5, 3}, {4, 6}, "inner 5 (left leaf 3, right leaf 5)"},
      // Removing a right-chain from its top.
      {{1, 2, 3, 4}, {1, 2}, "inner 4 (left leaf 3, right leaf 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("add " + toString(c.added) + "remove " + toString(c.removed));
    BSTSET set;
    addAll(set, c.added);
    for (int v : c.removed) {
      set >> v;
      EXPECT_EQ(checkIndex(set), "") << "after removing " << v;
    }
    EXPECT_EQ(render(set), c.tree);
    if (BSTSETAccess::root(set) != nullptr) {
      EXPECT_EQ(BSTSETAccess::root(set)->parent, nullptr);
    }
  }
}

TEST(SetRemove, DepthsAfterARemovalFollowTheLiftedSubtree) {
  BSTSET set;
  addAll(set, {10, 30, 20, 25, 22});
  removeAll(set, {20});
  EXPECT_EQ(set[20], -1);
  EXPECT_EQ(set(20), 0);
  EXPECT_EQ(set[10], 3);
  EXPECT_EQ(set[22], 4);
  EXPECT_EQ(set[25], 4);
  EXPECT_EQ(set[30], 2);
}

// Each query starts where the one before ended, so the depths are asked in
// orders that climb over a rewritten key, into a lifted subtree and back.
TEST(SetRemove, DepthsAreExactWhereverTheLastOperationEnded) {
  struct Case {
    std::initializer_list<int> added, removed;
    std::vector<std::pair<int, int>> depths;  // value, depth, in this order
  };
  const Case cases[] = {
      // Key 20 becomes 22: 21 now routes to leaf 10, 22 below the new key.
      {{10, 30, 20, 25, 22},
       {20},
       {{21, -1}, {22, 4}, {21, -1}, {10, 3}, {25, 4}, {20, -1}, {22, 4}}},
      // The root's key 5 becomes 8, leaf 8 is lifted beside leaf 3.
      {{5, 3, 8, 3}, {5}, {{8, 2}, {5, -1}, {3, 2}, {7, -1}, {8, 2}}},
      // The root leaf goes, then the set fills again.
      {{7}, {7}, {{7, -1}, {6, -1}}},
      // A chain loses its bottom, then its top.
      {{4, 3, 2, 1}, {1, 4}, {{2, 2}, {3, 2}, {1, -1}, {4, -1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("add " + toString(c.added) + "remove " + toString(c.removed));
    BSTSET set;
    addAll(set, c.added);
    removeAll(set, c.removed);
    for (auto [v, depth] : c.depths) {
      EXPECT_EQ(set[v], depth) << "value " << v;
    }
  }
}

TEST(SetOperators, ReturnTheSetAndLeaveTheOperandAlone) {
  BSTSET set;
  int v = 6;
  EXPECT_EQ(&(set << v), &set);
  EXPECT_EQ(&(set >> v), &set);
  EXPECT_EQ(v, 6);
}

}  // namespace

namespace {

// The companion's two lookups, on inner 30 (left inner 20 (left leaf 10,
// right inner 25 (left inner 22 (left leaf 20, right leaf 22), right leaf
// 25)), right leaf 30).
TEST(SetLookups, RouteEndAndTheInnerNodeKeyedByAValue) {
  BSTSET set;
  int depth = -5;
  EXPECT_EQ(set.routeEnd(7, depth), nullptr);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(set.innerWithKey(7, depth), nullptr);
  addAll(set, {10, 30, 20, 25, 22});
  struct Case {
    int v;
    int leaf, leafDepth;  // where v's route ends
    int innerDepth;       // depth of the inner node keyed v, 0 if none
  };
  const Case cases[] = {
      {21, 20, 5, 0},  // not held: its route's leaf, and no key
      {20, 20, 5, 2}, {22, 22, 5, 4}, {25, 25, 4, 3},
      {30, 30, 2, 1}, {10, 10, 3, 0},  // the smallest value is no key
      {-1, 10, 3, 0}, {99, 30, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    BSTSET::Node* leaf = set.routeEnd(c.v, depth);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->isLeaf());
    EXPECT_EQ(leaf->value, c.leaf);
    EXPECT_EQ(depth, c.leafDepth);
    BSTSET::Node* inner = set.innerWithKey(c.v, depth);
    EXPECT_EQ(depth, c.innerDepth);
    if (c.innerDepth == 0) {
      EXPECT_EQ(inner, nullptr);
    } else {
      ASSERT_NE(inner, nullptr);
      EXPECT_FALSE(inner->isLeaf());
      EXPECT_EQ(inner->value, c.v);
    }
  }
}

}  // namespace

namespace {

struct SetCommand {
  bool add;
  int value;
};

// `before`, then the values, each added or removed.
std::vector<SetCommand> commandsOf(const std::vector<int>& values, bool add,
                                   std::vector<SetCommand> before = {}) {
  before.reserve(before.size() + values.size());
  for (int v : values) {
    before.push_back({add, v});
  }
  return before;
}

std::vector<int> valuesOf(int n, const std::function<int(int)>& value) {
  std::vector<int> values;
  values.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    values.push_back(value(i));
  }
  return values;
}

// The workloads of SetWork, each on about n values.
std::vector<std::pair<const char*, std::vector<SetCommand>>> workloads(int n) {
  std::mt19937 random(14);
  auto shuffled = [&random](std::vector<int> values) {
    std::shuffle(values.begin(), values.end(), random);
    return values;
  };
  const std::vector<int> ascending = valuesOf(n, [](int i) { return i; });
  const std::vector<int> descending(ascending.rbegin(), ascending.rend());
  const std::vector<int> zigzag =  // 0, 1, -1, 2, -2, ...
      valuesOf(n, [](int i) { return i % 2 == 1 ? (i + 1) / 2 : -(i / 2); });
  const std::vector<int> even = valuesOf(n, [](int i) { return 2 * i; });
  const std::vector<int> odd = valuesOf(
      n, [&](int /*i*/) { return 2 * static_cast<int>(random() % n) + 1; });
  std::vector<SetCommand> local;
  std::vector<SetCommand> uniform;
  const std::size_t length = 2 * static_cast<std::size_t>(n);
  local.reserve(length);
  uniform.reserve(length);
  int v = 0;
  for (int i = 0; i < 2 * n; ++i) {
    const bool add = random() % 10 < 7;
    v += static_cast<int>(random() % 7) - 3;
    local.push_back({add, v});
    uniform.push_back({add, static_cast<int>(random() % length)});
  }
  return {
      {"ascending, removed ascending",
       commandsOf(ascending, false, commandsOf(ascending, true))},
      {"descending, removed ascending",
       commandsOf(ascending, false, commandsOf(descending, true))},
      {"local steps", local},
      {"uniform", uniform},
      {"zigzag, removed at random",
       commandsOf(shuffled(zigzag), false, commandsOf(zigzag, true))},
      {"chain, removed at random",
       commandsOf(shuffled(ascending), false, commandsOf(ascending, true))},
      {"even chain, odd values into it",
       commandsOf(odd, true, commandsOf(even, true))},
  };
}

// Whatever the tree's shape, a command (its change and the two queries that
// follow) visits a number of index blocks that grows with the logarithm of
// the set's size. A command that walked the tree from its root, or an index
// that fell back to such walks, would pay the depth, which in most of these
// runs grows far beyond that bound.
TEST(SetWork, EveryCommandVisitsLogarithmicallyManyIndexBlocks) {
  const int n = 20000;
  const double bound = 4 * std::log2(2.0 * n) + 4;
  for (auto& [name, commands] : workloads(n)) {
    BSTSET set;
    unsigned long long most = 0;
    int deepest = 0;
    for (SetCommand command : commands) {
      const unsigned long long before = BSTSETAccess::visits(set);
      if (command.add) {
        set << command.value;
      } else {
        set >> command.value;
      }
      deepest = std::max(deepest, set[command.value]);
      static_cast<void>(set(command.value));
      most = std::max(most, BSTSETAccess::visits(set) - before);
    }
    EXPECT_LE(static_cast<double>(most), bound) << name;
    EXPECT_EQ(checkIndex(set), "") << name;
    std::cout << name << ": at most " << most << " blocks, depth up to "
              << deepest << "\n";
  }
}

}  // namespace
