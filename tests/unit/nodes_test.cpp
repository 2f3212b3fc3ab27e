// The node classes on their own: counting, splitting, relinking, release.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/tree_access.hpp"

namespace {

using Node = BSTSET::Node;
using Inner = BSTSET::Inner;
using Leaf = BSTSET::Leaf;

// Builds inner k (left leaf a, right leaf b) with exact parent links.
Inner* makePair(int a, int k, int b) {
  auto* left = new Leaf(a, nullptr);
  auto* right = new Leaf(b, nullptr);
  auto* inner = new Inner(k, nullptr, left, right);
  left->parent = inner;
  right->parent = inner;
  return inner;
}

TEST(LeafAdd, OwnValueCountsWithoutMakingANode) {
  int five = 5;
  Leaf leaf(five, nullptr);
  EXPECT_EQ(leaf.add(five), &leaf);
  EXPECT_EQ(leaf.multiplicity, 2);
  EXPECT_EQ(leaf.count(), 2);
}

TEST(LeafAdd, NewValueSplitsTheLeafUnderAnInnerNodeKeyedByTheLarger) {
  struct Case {
    int held, added;
    const char* tree;
    bool newLeafLeft;
  };
  const Case cases[] = {
      {5, 3, "inner 5 (left leaf 3, right leaf 5)", true},
      {5, 7, "inner 7 (left leaf 5, right leaf 7)", false},
      {1, -1, "inner 1 (left leaf -1, right leaf 1)", true},
      {-1, 1, "inner 1 (left leaf -1, right leaf 1)", false},
      {INT_MAX, INT_MIN,
       "inner 2147483647 (left leaf -2147483648, right leaf 2147483647)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " + " + std::to_string(c.added));
    int added = c.added;
    // The leaf hangs under a parent whose link must stay untouched.
    Inner* parent = makePair(0, 0, c.held);
    Node* old = parent->right;
    Node* inner = old->add(added);
    ASSERT_NE(inner, old);
    EXPECT_EQ(render(inner), c.tree);
    EXPECT_EQ(inner->parent, parent);
    EXPECT_EQ(parent->right, old) << "the caller stores the result";
    EXPECT_EQ(inner->left->parent, inner);
    EXPECT_EQ(inner->right->parent, inner);
    EXPECT_EQ(c.newLeafLeft ? inner->right : inner->left, old);
    EXPECT_EQ(old->count(), 1);
    parent->right = inner;
    delete parent;
  }
}

TEST(LeafAdd, OnTheRootLeafTheInnerNodeHasNoParent) {
  int five = 5;
  int three = 3;
  auto* leaf = new Leaf(five, nullptr);
  Node* inner = leaf->add(three);
  EXPECT_EQ(inner->parent, nullptr);
  delete inner;
}

TEST(LeafDecrease, StopsAtOne) {
  int v = 4;
  Leaf leaf(v, nullptr);
  EXPECT_FALSE(leaf.decrease());
  EXPECT_EQ(leaf.multiplicity, 1);
  leaf.multiplicity = 3;
  EXPECT_TRUE(leaf.decrease());
  EXPECT_EQ(leaf.multiplicity, 2);
}

TEST(InnerNode, CountsNothingAndIgnoresAddAndDecrease) {
  Inner* inner = makePair(1, 2, 2);
  int v = 2;
  EXPECT_FALSE(inner->isLeaf());
  EXPECT_EQ(inner->count(), 0);
  EXPECT_TRUE(inner->decrease());
  EXPECT_EQ(inner->add(v), inner);
  EXPECT_EQ(render(inner), "inner 2 (left leaf 1, right leaf 2)");
  delete inner;
}

TEST(RemoveOppositeChild, DetachesTheSiblingAndKeepsTheChild) {
  Inner* inner = makePair(1, 2, 2);
  Node* left = inner->left;
  Node* right = inner->right;
  EXPECT_EQ(inner->removeOppositeChild(left), right);
  EXPECT_EQ(right->parent, nullptr);
  EXPECT_EQ(inner->right, nullptr);
  EXPECT_EQ(inner->left, left);
  EXPECT_EQ(left->parent, inner);
  // Deleting the inner node frees only the child still linked.
  delete inner;
  EXPECT_EQ(render(right), "leaf 2");
  delete right;
}

TEST(RemoveOppositeChild, WithTheRightChildReturnsTheLeft) {
  Inner* inner = makePair(1, 2, 2);
  Node* left = inner->left;
  EXPECT_EQ(inner->removeOppositeChild(inner->right), left);
  EXPECT_EQ(inner->left, nullptr);
  delete inner;
  delete left;
}

TEST(ReplaceChild, PutsTheReplacementInTheChildsLink) {
  Inner* top = makePair(1, 5, 5);
  Inner* replacement = makePair(7, 8, 8);
  Node* old = top->right;
  top->replaceChild(old, replacement);
  EXPECT_EQ(top->right, replacement);
  EXPECT_EQ(replacement->parent, top);
  EXPECT_EQ(old->parent, nullptr);
  EXPECT_EQ(render(top),
            "inner 5 (left leaf 1, right inner 8 (left leaf 7, right leaf 8))");
  delete top;
  delete old;
}

TEST(LeafRelinking, DoesNothing) {
  int v = 3;
  Leaf leaf(v, nullptr);
  Leaf other(v, nullptr);
  leaf.replaceChild(&other, &other);
  EXPECT_EQ(leaf.removeOppositeChild(&other), nullptr);
  EXPECT_EQ(other.parent, nullptr);
  EXPECT_EQ(leaf.left, nullptr);
  EXPECT_EQ(leaf.right, nullptr);
}

// The report names the expression, the file by its project path and the
// function.
TEST(RelinkingDeathTest, AStrangerChildFailsTheAssertion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Inner* inner = makePair(1, 2, 2);
  int v = 9;
  Leaf stranger(v, nullptr);
  EXPECT_DEATH(inner->replaceChild(&stranger, &stranger),
               ": src/solution\\.cpp:[0-9]+: virtual void "
               "BSTSET::Node::replaceChild\\(BSTSET::Node ?\\*, "
               "BSTSET::Node ?\\*\\): Assertion `child == left \\|\\| "
               "child == right' failed");
  EXPECT_DEATH(inner->removeOppositeChild(&stranger),
               ": src/solution\\.cpp:[0-9]+: virtual BSTSET::Node ?\\* ?"
               "BSTSET::Node::removeOppositeChild\\(BSTSET::Node ?\\*\\): "
               "Assertion `child == left \\|\\| child == right' failed");
  // Nothing changed before the assertion.
  EXPECT_EQ(render(inner), "inner 2 (left leaf 1, right leaf 2)");
  delete inner;
}

// Nodes share blocks of slots; a freed slot is kept for the next node. A
// node read after it is freed must still be caught where the sanitizer
// runs, and the slot then serves the next node.
#ifdef BSTSET_ADDRESS_SANITIZER
TEST(NodeSlotsDeathTest, AFreedNodeIsUnaddressable) {
  int one = 1;
  int two = 2;
  auto* leaf = new Leaf(one, nullptr);
  auto* kept = new Leaf(two, nullptr);  // the block stays
  delete leaf;
  EXPECT_DEATH(static_cast<void>(*static_cast<volatile int*>(&leaf->value)),
               "use-after-poison");
  auto* next = new Leaf(two, nullptr);
  EXPECT_EQ(static_cast<Node*>(next), static_cast<Node*>(leaf));
  EXPECT_EQ(next->count(), 1);
  delete next;
  delete kept;
}

// A read past the newest node, into room no node has held yet, is caught
// as it would be past a node of its own.
TEST(NodeSlotsDeathTest, RoomNotYetHandedOutIsUnaddressable) {
  int one = 1;
  auto* leaf = new Leaf(one, nullptr);
  const volatile char* past =
      reinterpret_cast<const char*>(leaf) + NodeSlots::slotSize;
  EXPECT_DEATH(static_cast<void>(*past), "use-after-poison");
  delete leaf;
}
#endif

}  // namespace
