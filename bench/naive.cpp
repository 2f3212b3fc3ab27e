// The naive peer: the program as a plain reading of its description would
// write it, with nothing done for speed. Every command descends from the
// root, every line goes through std::cout and std::endl, and every operand
// text is appended to one string stream that is never trimmed. The walks are
// loops, so that chains a million deep do not exhaust the stack. bench/run.py
// runs it beside bstset and checks that both print the same.
#undef NDEBUG
#include <cassert>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Keeps a multiset of ints in a binary tree: leaves hold the values, and inner nodes hold keys
// that steer smaller values left and equal or larger ones right. Each key equals the smallest
// value in its right subtree, which removal has to restore. The test function feeds ADD and DEL
// lines into the set, asks for depth and count after each, and at the end walks the leaves in
// ascending order. The iterator, the removal and the destructor climb through parent links, so
// each change to the tree has to keep those in step with the child links.
class BSTSET {
 public:
  class Node {
   public:
    int value;
    Node* parent;
    Node* left;
    Node* right;

    Node(int& value, Node* parent, Node* left, Node* right)
        : value(value), parent(parent), left(left), right(right) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Does not free the children, so remove can delete a parent whose other subtree lives on.
    virtual ~Node() = default;

    // Returns the node that must now stand in this node's place; the caller stores it in the link
    // it came through.
    virtual Node* add(int& v) = 0;
    virtual bool isLeaf() = 0;
    virtual int count() = 0;
    // Takes off one occurrence and returns true, or returns false when it was the last and the
    // leaf itself must go.
    virtual bool decrease() {
      assert(!"decrease on an inner node");
      return false;
    }
    virtual void replaceChild(Node* child, Node* replacement) {
      assert(child == left || child == right);
      (child == left ? left : right) = replacement;
      replacement->parent = this;
      child->parent = nullptr;
    }
    // Hands over the other subtree with its parent link cleared, which is already right if it
    // becomes the root.
    virtual Node* removeOppositeChild(Node* child) {
      assert(child == left || child == right);
      Node*& link = child == left ? right : left;
      Node* other = link;
      link = nullptr;
      other->parent = nullptr;
      return other;
    }
  };

  class Inner : public Node {
   public:
    Inner(int& key, Node* parent, Node* left, Node* right)
        : Node(key, parent, left, right) {}
    Node* add(int& /*v*/) override { return this; }
    bool isLeaf() override { return false; }
    int count() override { return 0; }
  };

  class Leaf : public Node {
   public:
    int multiplicity = 1;

    Leaf(int& value, Node* parent) : Node(value, parent, nullptr, nullptr) {}
    Node* add(int& v) override {
      if (v == value) {
        ++multiplicity;
        return this;
      }
      Leaf* fresh = new Leaf(v, nullptr);
      Leaf* smaller = v < value ? fresh : this;
      Leaf* larger = v < value ? this : fresh;
      // The larger value becomes the key because equal values go right: adding 3 to leaf 5 gives
      // key 5 over 3 and 5. This comes before the two assignments below, since it takes over this
      // leaf's old parent.
      Inner* inner = new Inner(larger->value, parent, smaller, larger);
      smaller->parent = inner;
      larger->parent = inner;
      return inner;
    }
    bool isLeaf() override { return true; }
    int count() override { return multiplicity; }
    bool decrease() override {
      if (multiplicity < 2) {
        return false;
      }
      --multiplicity;
      return true;
    }
  };

  class iterator {
   public:
    Node* current;
    explicit iterator(Node* leaf) : current(leaf) {}
    int operator*() const { return current->value; }
    bool operator!=(const iterator& other) const {
      return current != other.current;
    }
    // Climbs while the node is a right child, then takes the leftmost leaf of the next right
    // subtree. Climbing to the root this way means the last leaf was passed, and null marks the
    // end. Must not be called on the end iterator.
    iterator operator++(int) {
      iterator before = *this;
      Node* node = current;
      while (node->parent != nullptr && node->parent->right == node) {
        node = node->parent;
      }
      if (node->parent == nullptr) {
        current = nullptr;
      } else {
        node = node->parent->right;
        while (!node->isLeaf()) {
          node = node->left;
        }
        current = node;
      }
      return before;
    }
  };

  Node* root = nullptr;

  BSTSET() = default;
  BSTSET(const BSTSET&) = delete;
  BSTSET& operator=(const BSTSET&) = delete;
  ~BSTSET() {
    // Frees the tree without recursion: each node is unlinked from its
    // parent before it is deleted.
    Node* node = root;
    while (node != nullptr) {
      if (node->left != nullptr) {
        node = node->left;
      } else if (node->right != nullptr) {
        node = node->right;
      } else {
        // Read before the delete; the root's null parent ends the loop.
        Node* parent = node->parent;
        if (parent != nullptr) {
          (parent->left == node ? parent->left : parent->right) = nullptr;
        }
        delete node;
        node = parent;
      }
    }
    root = nullptr;
  }

  BSTSET& operator<<(int& v) {
    if (root == nullptr) {
      root = new Leaf(v, nullptr);
    } else {
      // The address of root is passed because a root that is a leaf may be replaced by an inner
      // node.
      insert(&root, root, v);
    }
    return *this;
  }

  BSTSET& operator>>(int& v) {
    if (root != nullptr) {
      remove(root, v);
    }
    return *this;
  }

  // Depth counts nodes from the root, which is 1; an absent value gives -1.
  int operator[](const int& v) const {
    int depth = 0;
    find(root, v, depth);
    return depth;
  }

  int operator()(const int& v) const {
    int depth = 0;
    Node* leaf = find(root, v, depth);
    return leaf == nullptr ? 0 : leaf->count();
  }

  iterator begin() const {
    Node* node = root;
    while (node != nullptr && !node->isLeaf()) {
      node = node->left;
    }
    return iterator(node);
  }
  static iterator end() { return iterator(nullptr); }

 private:
  void insert(Node** link, Node* node, int& v) {
    while (!node->isLeaf()) {
      link = v < node->value ? &node->left : &node->right;
      node = *link;
    }
    *link = node->add(v);
  }

  void remove(Node* node, int& v) {
    while (!node->isLeaf()) {
      node = v < node->value ? node->left : node->right;
    }
    // decrease runs only when the value matches, so removing an absent value changes nothing.
    if (node->value != v || node->decrease()) {
      return;
    }
    if (node == root) {
      delete node;
      root = nullptr;
      return;
    }
    Node* parent = node->parent;
    Node* grandparent = parent->parent;
    Node* sibling = parent->removeOppositeChild(node);
    if (grandparent != nullptr) {
      grandparent->replaceChild(parent, sibling);
    } else {
      root = sibling;
    }
    // Adding 3, 5, 8 gives root 5 over leaf 3 and inner 8 over 5 and 8. Removing 5 lifts leaf 8 to
    // the root's right, and the root's key 5 becomes 8. Both values are read from the detached
    // nodes, so the deletes come after.
    fixMinimum(root, node->value, parent->value);
    delete node;
    delete parent;
  }

  // Finds the one inner node keyed by the removed value, if there is one; reaching a leaf means no
  // key needs changing.
  static void fixMinimum(Node* node, int& oldMinimum, int& newMinimum) {
    while (node != nullptr && !node->isLeaf()) {
      if (oldMinimum < node->value) {
        node = node->left;
      } else if (oldMinimum > node->value) {
        node = node->right;
      } else {
        node->value = newMinimum;
        return;
      }
    }
  }

  static Node* find(Node* node, const int& v, int& depth) {
    while (node != nullptr && !node->isLeaf()) {
      ++depth;
      node = v < node->value ? node->left : node->right;
    }
    if (node == nullptr || node->value != v) {
      depth = -1;
      return nullptr;
    }
    ++depth;
    return node;
  }
};

void test(std::ifstream& commands) {
  BSTSET* set = new BSTSET;
  std::string line;
  std::stringstream operands(std::ios::out | std::ios::in);
  int operand = 0;
  while (!commands.eof()) {
    std::getline(commands, line);
    if (commands.bad()) {
      break;  // a read error ends the run as the end of the file does
    }
    // Reading up to the end of the text sets eofbit, and the next append would fail without this.
    // Only the flags are reset: unread text stays, so after "ADD 5q" the q makes the next
    // extraction fail.
    operands.clear();
    // Also covers the empty line read after a final newline, and keeps substr(3) within range.
    if (line.size() <= 2) {
      continue;
    }
    operands << line.substr(3);
    operands >> operand;
    const std::string command = line.substr(0, 3);
    if (command == "ADD" || command == "DEL") {
      std::cout << command << " " << operand << std::endl;
      // The echo above is printed even when extraction failed; such a line then falls through to
      // the omission message.
      if (!operands.fail()) {
        if (command == "ADD") {
          *set << operand;
        } else {
          *set >> operand;
        }
        std::cout << "b[" << operand << "] == " << (*set)[operand] << std::endl;
        std::cout << "b(" << operand << ") == " << (*set)(operand) << std::endl;
        continue;
      }
    }
    std::cout << "Omitting input line!" << std::endl;
  }
  // Prints each distinct value once, whatever its multiplicity.
  for (BSTSET::iterator it = set->begin(); it != BSTSET::end(); it++) {
    std::cout << *it << std::endl;
  }
  delete set;
}

int main(int argc, char** argv) {
  std::ifstream commands;
  if (argc != 2) {
    std::cout << "You need get command file as first argument." << std::endl;
    return 0;
  }
  commands.open(argv[1], std::ios::in);
  if (!commands.is_open()) {
    std::cerr << "Can't open command file: " << argv[1] << std::endl;
    return -1;
  }
  test(commands);
  return 0;
}
