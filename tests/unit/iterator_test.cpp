// The in-order walk over the leaves.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/tree_access.hpp"

namespace {

// Collects one value per leaf, so a value added several times shows up once. Steps with the
// postfix increment, while leafOf steps with the prefix one, so both forms get a full walk.
std::vector<int> walk(BSTSET& set) {
  std::vector<int> seen;
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); it++) {
    seen.push_back(*it);
  }
  return seen;
}

TEST(Iterator, WalksTheLeavesInAscendingOrder) {
  struct Case {
    std::initializer_list<int> added;
    std::vector<int> walked;
  };
  // The empty set must give an empty walk, with begin() already at the end. Ascending and
  // descending input grow lopsided trees, and INT_MIN beside INT_MAX would expose an order found
  // by subtracting, which overflows.
  const Case cases[] = {
      {{}, {}},
      {{4}, {4}},
      {{4, 4, 4}, {4}},
      {{2, 1, 3}, {1, 2, 3}},
      {{5, 3, 8, 1, 4}, {1, 3, 4, 5, 8}},
      {{10, 20, 30, 40, 50}, {10, 20, 30, 40, 50}},
      {{50, 40, 30, 20, 10}, {10, 20, 30, 40, 50}},
      {{2, -3}, {-3, 2}},
      {{INT_MAX, 0, INT_MIN, -1}, {INT_MIN, -1, 0, INT_MAX}},
  };
  for (const Case& c : cases) {
    BSTSET set;
    for (int v : c.added) {
      set << v;
    }
    EXPECT_EQ(walk(set), c.walked);
  }
}

TEST(Iterator, StepsFollowTheLinksOfTheTree) {
  BSTSET set;
  // This order of adds fixes the shape the links below rely on: inner 5 (left inner 3 (left leaf
  // 1, right inner 4 (left leaf 3, right leaf 4)), right inner 8 (left leaf 5, right leaf 8)).
  for (int v : {5, 3, 8, 1, 4}) {
    set << v;
  }
  BSTSET::Node* root = BSTSETAccess::root(set);
  BSTSET::iterator it = set.begin();
  EXPECT_EQ(it.current, root->left->left);  // leaf 1
  ++it;
  EXPECT_EQ(it.current, root->left->right->left);  // leaf 3
  ++it;
  EXPECT_EQ(it.current, root->left->right->right);  // leaf 4
  ++it;  // climbs two levels, then down the root's right side
  EXPECT_EQ(it.current, root->right->left);  // leaf 5
  ++it;
  EXPECT_EQ(it.current, root->right->right);  // leaf 8
  // Leaf 8 is the rightmost, so no ancestor has an unvisited right side and the position becomes
  // null.
  ++it;
  EXPECT_EQ(it.current, nullptr);
}

TEST(Iterator, PostIncrementReturnsThePositionBeforeTheStep) {
  BSTSET set;
  for (int v : {1, 2}) {
    set << v;
  }
  BSTSET::iterator it = set.begin();
  BSTSET::iterator before = it++;
  EXPECT_EQ(*before, 1);
  EXPECT_EQ(*it, 2);
}

TEST(Iterator, PastTheEndStaysThere) {
  BSTSET set;
  int v = 7;
  set << v;
  BSTSET::iterator it = set.begin();
  EXPECT_EQ(*it, 7);
  ++it;
  EXPECT_FALSE(it != BSTSET::end());
  // A further step from the null position must leave it null rather than follow a link.
  ++it;
  EXPECT_FALSE(it != BSTSET::end());
  BSTSET::iterator copy = it++;
  EXPECT_FALSE(copy != BSTSET::end());
  EXPECT_FALSE(it != BSTSET::end());
  BSTSET other;
  EXPECT_FALSE(it != other.begin());  // past the end of two different sets
  EXPECT_FALSE(other.begin() != BSTSET::end());
}

TEST(Iterator, ReadsAValueByCopy) {
  BSTSET set;
  int v = 3;
  set << v;
  int copy = *set.begin();
  copy = 99;
  EXPECT_EQ(*set.begin(), 3);
  EXPECT_EQ(copy, 99);
}

TEST(Iterator, SeesRemovals) {
  BSTSET set;
  for (int v : {5, 3, 3, 8}) {
    set << v;
  }
  int three = 3;
  // Lowers the multiplicity of 3 from 2 to 1, so its leaf stays in the walk; the second removal
  // takes the leaf out.
  set >> three;
  EXPECT_EQ(walk(set), (std::vector<int>{3, 5, 8}));
  set >> three;
  EXPECT_EQ(walk(set), (std::vector<int>{5, 8}));
  EXPECT_EQ(leafOf(set, 3), nullptr);
}

}  // namespace
