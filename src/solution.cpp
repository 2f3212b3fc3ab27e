// bstset: applies the ADD and DEL lines of a command file to an ordered
// multiset of ints kept in a leaf-oriented binary search tree that is never
// rebalanced, and reports after every command the depth of the value's leaf
// and how often the set holds the value. The run ends with the distinct values
// in ascending order.
//
// The whole program is this one file. Tests and the fuzzer include it with
// BSTSET_NO_MAIN defined, which leaves out `main` and nothing else, so they
// exercise exactly the code the executable runs.

// The tree's structural checks must stay on in every build, release included.
#undef NDEBUG
#include <cassert>
#include <climits>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class BSTSET {
  // Lets tests and the fuzzer look at the tree; defined only there.
  friend struct BSTSETAccess;

 public:
  class Node {
   public:
    int value;  // a leaf's value, or an inner node's routing key
    Node* parent;
    Node* left;   // owned
    Node* right;  // owned

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    virtual Node* add(int& v) = 0;
    virtual bool isLeaf() = 0;
    virtual int count() = 0;
    virtual bool decrease();
    virtual void replaceChild(Node* child, Node* replacement);
    virtual Node* removeOppositeChild(Node* child);

   protected:
    Node(int& value, Node* parent, Node* left, Node* right)
        : value(value), parent(parent), left(left), right(right) {}

   private:
    static void releaseSubtree(Node* top);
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
    int multiplicity;

    Leaf(int& value, Node* parent)
        : Node(value, parent, nullptr, nullptr), multiplicity(1) {}

    Node* add(int& v) override;
    bool isLeaf() override { return true; }
    int count() override { return multiplicity; }
    bool decrease() override;
    void replaceChild(Node* /*child*/, Node* /*replacement*/) override {}
    Node* removeOppositeChild(Node* /*child*/) override { return nullptr; }
  };

  class iterator {
   public:
    Node* current = nullptr;  // a leaf, or null past the end

    iterator() = default;  // past the end
    explicit iterator(BSTSET& set) : current(set.root) {
      if (current != nullptr) {
        bubbleDown();
      }
    }
    iterator(const iterator& other) = default;
    iterator& operator=(const iterator& other) = default;
    ~iterator() = default;

    int operator*() const;
    bool operator!=(const iterator& other) const {
      return current != other.current;
    }
    iterator& operator++();
    iterator operator++(int);

    void bubbleDown();
    void bubbleUp();
  };

  BSTSET() = default;
  BSTSET(const BSTSET&) = delete;
  BSTSET& operator=(const BSTSET&) = delete;
  ~BSTSET();

  BSTSET& operator<<(int& v);
  BSTSET& operator>>(int& v);
  int operator[](const int& v) const;
  int operator()(const int& v) const;

  // Adds one occurrence unless the value is already held as often as an int
  // can count; tells whether it added.
  bool tryAdd(int& v);

  iterator begin() { return iterator(*this); }
  static iterator end() { return {}; }

 private:
  // The path from the root to the leaf at which the last operation ended,
  // each node on it with the range of values that the routing rule sends
  // through it. The ranges nest, and a node whose range holds a value lies on
  // that value's own path from the root: an operation may therefore climb
  // from the remembered leaf only while its value is outside the range, and
  // descend from there, instead of walking from the root. Sorted and local
  // input then cost the distance between successive leaves, not their depth,
  // and the queries that follow a change find their leaf at once.
  // The path is that of the last value, ending at the leaf its route reaches
  // whether or not that leaf holds it; it is empty exactly when the tree is.
  class Finger {
    friend struct BSTSETAccess;

   public:
    // Moves the path onto v's route in the tree under `root` and returns the
    // leaf at its end, or null when the tree is empty.
    Node* reach(Node* root, int v);

    // The number of nodes on the path, its leaf included.
    int depth() const { return static_cast<int>(path.size()); }
    Node* nodeAt(int depth) const { return path[depth - 1].node; }

    // Depth of the last node on the path at which it turns right; 0 if it
    // never does. That node's key is the smallest value of its right
    // subtree, the value of the path's leaf.
    int lastRightTurn() const;

    // Forgets the nodes at `depth` and below, to be reached anew.
    void forgetFrom(int depth) { path.resize(depth - 1); }

   private:
    struct Step {
      Node* node;
      int low, high;  // the values sent to `node`: low <= v <= high

      bool holds(int v) const { return low <= v && v <= high; }
    };

    std::vector<Step> path;

    void descend(int v);
  };

  Node* root = nullptr;
  mutable Finger finger;  // the queries move it too

  Node** linkTo(Node* node);
  static bool insert(Node** link, Node* node, int& v);
  void remove(Node* node, int& v);
  static Node* find(Node* node, const int& v, int& depth);
  static void fixMinimum(Node* node, int& oldMinimum, int& newMinimum);
};

// ---- nodes ----------------------------------------------------------------

BSTSET::Node::~Node() {
  releaseSubtree(left);
  releaseSubtree(right);
}

// Frees a whole subtree in constant stack space, however deep it is: while
// the top has a left child, that child is rotated up; a top without one is
// freed and its right subtree goes next. Every node of a left subtree is thus
// freed before any node of the right one. Each node is deleted with both links
// already cleared, so its own destructor frees nothing more.
void BSTSET::Node::releaseSubtree(Node* top) {
  while (top != nullptr) {
    if (top->left != nullptr) {
      Node* lifted = top->left;
      top->left = lifted->right;
      lifted->right = top;
      top = lifted;
    } else {
      Node* next = top->right;
      top->right = nullptr;
      delete top;
      top = next;
    }
  }
}

bool BSTSET::Node::decrease() { return true; }

void BSTSET::Node::replaceChild(Node* child, Node* replacement) {
  assert(child == left || child == right);
  replacement->parent = this;
  child->parent = nullptr;
  if (left == child) {
    left = replacement;
  } else {
    right = replacement;
  }
}

BSTSET::Node* BSTSET::Node::removeOppositeChild(Node* child) {
  assert(child == left || child == right);
  Node* sibling = nullptr;
  if (left == child) {
    sibling = right;
    right = nullptr;
  } else {
    sibling = left;
    left = nullptr;
  }
  sibling->parent = nullptr;
  return sibling;
}

BSTSET::Node* BSTSET::Leaf::add(int& v) {
  if (v == value) {
    // A full count stays as it is, which callers see as no change.
    if (multiplicity < INT_MAX) {
      ++multiplicity;
    }
    return this;
  }
  // The new leaf is held until the inner node exists, so a failed second
  // allocation leaks nothing and leaves the tree as it was.
  std::unique_ptr<Leaf> fresh(new Leaf(v, nullptr));
  Node* inner = v < value ? new Inner(value, parent, fresh.get(), this)
                          : new Inner(v, parent, this, fresh.get());
  static_cast<void>(fresh.release());  // the inner node owns it now
  inner->left->parent = inner;
  inner->right->parent = inner;
  return inner;
}

bool BSTSET::Leaf::decrease() {
  if (multiplicity > 1) {
    --multiplicity;
    return true;
  }
  return false;
}

// ---- set operations -------------------------------------------------------

BSTSET::~BSTSET() {
  delete root;
  root = nullptr;
}

bool BSTSET::tryAdd(int& v) {
  if (root == nullptr) {
    root = new Leaf(v, nullptr);
    finger.reach(root, v);
    return true;
  }
  Node* leaf = finger.reach(root, v);
  const bool added = insert(linkTo(leaf), leaf, v);
  // If the leaf split, an inner node stands in its place now: the path is
  // reached again from the node above.
  finger.forgetFrom(finger.depth());
  finger.reach(root, v);
  return added;
}

BSTSET& BSTSET::operator<<(int& v) {
  tryAdd(v);
  return *this;
}

BSTSET& BSTSET::operator>>(int& v) {
  if (root != nullptr) {
    remove(finger.reach(root, v), v);
  }
  return *this;
}

int BSTSET::operator[](const int& v) const {
  Node* leaf = finger.reach(root, v);
  int depth = finger.depth() - 1;  // the nodes above the leaf
  find(leaf, v, depth);
  return depth;
}

int BSTSET::operator()(const int& v) const {
  int depth = 0;  // not needed here
  Node* leaf = find(finger.reach(root, v), v, depth);
  return leaf == nullptr ? 0 : leaf->count();
}

// The link that holds `node`: the root, or its parent's left or right.
BSTSET::Node** BSTSET::linkTo(Node* node) {
  Node* parent = node->parent;
  if (parent == nullptr) {
    return &root;
  }
  return parent->left == node ? &parent->left : &parent->right;
}

// Descends to the leaf the routing rule gives (equal to a key goes right) and
// lets it count the value or split; the result replaces the leaf in `link`.
// Tells whether an occurrence was added: a leaf whose count is full neither
// splits nor counts.
bool BSTSET::insert(Node** link, Node* node, int& v) {
  while (!node->isLeaf()) {
    link = v < node->value ? &node->left : &node->right;
    node = *link;
  }
  const int countBefore = node->count();
  *link = node->add(v);
  return *link != node || node->count() != countBefore;
}

// Removes one occurrence; `node` is where the finger reached v's route. The
// last occurrence takes its leaf and the leaf's parent out of the tree: the
// sibling moves up into the parent's place, and the one key that named the
// removed value is given the parent's key.
void BSTSET::remove(Node* node, int& v) {
  while (!node->isLeaf()) {
    node = v < node->value ? node->left : node->right;
  }
  if (node->value != v || node->decrease()) {
    return;
  }
  if (node == root) {
    delete root;
    root = nullptr;
    finger.forgetFrom(1);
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
  // The key naming v stands at the path's last right turn. When that is the
  // parent, it leaves the tree with it and nothing is rewritten.
  const int parentDepth = finger.depth() - 1;
  const int turn = finger.lastRightTurn();
  const bool renames = turn != 0 && turn != parentDepth;
  fixMinimum(renames ? finger.nodeAt(turn) : nullptr, node->value,
             parent->value);
  // Below the rewritten key v now goes left; elsewhere the path is good down
  // to the grandparent, under which the sibling now stands.
  finger.forgetFrom(renames ? turn + 1 : parentDepth);
  delete parent;  // takes the removed leaf with it
  finger.reach(root, v);
}

// Finds the leaf holding v, adding the length of the path to `depth`; on a
// miss `depth` becomes -1.
BSTSET::Node* BSTSET::find(Node* node, const int& v, int& depth) {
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

// Rewrites the first key on oldMinimum's path that equals it.
void BSTSET::fixMinimum(Node* node, int& oldMinimum, int& newMinimum) {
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

// ---- finger ---------------------------------------------------------------

BSTSET::Node* BSTSET::Finger::reach(Node* root, int v) {
  if (path.empty()) {
    if (root == nullptr) {
      return nullptr;
    }
    path.push_back({root, INT_MIN, INT_MAX});
  }
  // The root holds every value, so the climb ends there at the latest.
  while (!path.back().holds(v)) {
    path.pop_back();
  }
  while (!path.back().node->isLeaf()) {
    descend(v);
  }
  return path.back().node;
}

// One step down by the routing rule. Left of key k lie the values below k;
// k is never INT_MIN, since the left subtree holds something smaller.
void BSTSET::Finger::descend(int v) {
  const Step at = path.back();
  const int key = at.node->value;
  if (v < key) {
    path.push_back({at.node->left, at.low, key - 1});
  } else {
    path.push_back({at.node->right, key, at.high});
  }
}

// A right turn at key k raises the lower bound to k, above every value of
// the left subtree; a left turn keeps it. So the nodes below the last right
// turn share the leaf's lower bound, and the root's is INT_MIN, which no key
// can be. The removal that asks forgets the nodes this passes, so each costs
// no more than the descent that put it on the path.
int BSTSET::Finger::lastRightTurn() const {
  int below = depth();
  const int low = path.back().low;
  if (low == INT_MIN) {
    return 0;
  }
  while (path[below - 2].low == low) {
    --below;
  }
  return below - 1;
}

// ---- iterator -------------------------------------------------------------

int BSTSET::iterator::operator*() const {
  assert(current != nullptr);
  return current->value;
}

BSTSET::iterator& BSTSET::iterator::operator++() {
  // From a leaf, one step is the climb to the next right subtree.
  if (current != nullptr) {
    bubbleUp();
  }
  return *this;
}

BSTSET::iterator BSTSET::iterator::operator++(int) {
  iterator before(*this);
  ++*this;
  return before;
}

void BSTSET::iterator::bubbleDown() {
  while (current->left != nullptr && !current->isLeaf()) {
    current = current->left;
  }
}

void BSTSET::iterator::bubbleUp() {
  for (;;) {
    Node* up = current->parent;
    if (up == nullptr) {
      current = nullptr;
      return;
    }
    if (up->left == current) {
      current = up->right;
      bubbleDown();
      return;
    }
    current = up;
  }
}

// ---- driver ---------------------------------------------------------------

namespace {

constexpr std::size_t commandLength = 3;

// The one stream all operands of a run are read from, with the standard
// formatted extraction: a line's operand text is appended behind whatever
// earlier lines left unread, and each extraction goes on where the last one
// stopped. Text before the read position can never be read again, so it is
// dropped, and once the stream is stuck nothing is appended any more; memory
// thus follows the text that is still readable, not the file's length.
class OperandStream {
 public:
  // Appends the operand text of `line` (all after the command) and extracts
  // one int into `operand`; tells whether the extraction succeeded.
  bool extract(const std::string& line, int& operand) {
    operands.clear();
    if (!stuck) {
      dropConsumedText();
      operands.write(line.data() + commandLength,
                     static_cast<std::streamsize>(line.size() - commandLength));
    }
    operands >> operand;
    const bool extracted = !operands.fail();
    if (!stuck) {
      operands.clear();
      noteIfStuck();
    }
    return extracted;
  }

  // Stuck for the rest of the run: no operand text will ever be read again.
  bool isStuck() const { return stuck; }

 private:
  // Dead text is dropped once it is both sizeable and at least half of what
  // the stream holds, which keeps the copying linear in the input.
  static constexpr std::streamoff minimumDeadText = 4096;

  std::stringstream operands{std::ios::out | std::ios::in};
  bool stuck = false;

  void dropConsumedText() {
    const std::streamoff consumed = operands.tellg();
    const std::streamoff written = operands.tellp();
    if (consumed < minimumDeadText || consumed * 2 < written) {
      return;
    }
    replaceContent(operands.str().substr(static_cast<std::size_t>(consumed)));
  }

  // After an extraction, successful or not: a character that cannot begin a
  // number stops every later extraction right there, whatever is appended
  // behind it. (A number directly followed by one is still read, as in 5.7.)
  // Then that character is all the stream needs to keep.
  void noteIfStuck() {
    const auto next = operands.peek();
    if (next == std::char_traits<char>::eof()) {
      return;
    }
    const char c = std::char_traits<char>::to_char_type(next);
    const std::locale& locale = operands.getloc();
    if (std::isspace(c, locale) || std::isdigit(c, locale) || c == '+' ||
        c == '-') {
      return;
    }
    stuck = true;
    replaceContent(std::string(1, c));
  }

  // The read position goes to the start of `text`, the write position to
  // its end, as if `text` alone had ever been written.
  void replaceContent(const std::string& text) {
    operands.str(text);
    operands.seekp(0, std::ios::end);
  }
};

// Reads the next line into `line` as std::getline does or, with `headOnly`,
// only up to its first three characters, skipping the rest of the line
// unread so that its length costs no memory.
void readLine(std::istream& in, std::string& line, bool headOnly) {
  if (!headOnly) {
    std::getline(in, line);
    return;
  }
  line.clear();
  char c = 0;
  while (line.size() < commandLength && in.get(c) && c != '\n') {
    line += c;
  }
  if (line.size() == commandLength) {
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
}

// A failure other than reaching the end of the file.
bool readFailed(const std::istream& in) {
  return in.bad() || (in.fail() && !in.eof());
}

// Carries out one command whose operand was read; false if it cannot be.
bool apply(BSTSET& set, bool isAdd, int& operand) {
  if (isAdd) {
    return set.tryAdd(operand);
  }
  set >> operand;
  return true;
}

void writeReport(std::ostream& out, const BSTSET& set, int& operand) {
  out << "b[" << operand << "] == " << set[operand] << std::endl;
  out << "b(" << operand << ") == " << set(operand) << std::endl;
}

// Applies every command line of `commands` to `set`, writing the report
// lines to `out`.
void runCommands(std::istream& commands, BSTSET& set, std::ostream& out) {
  std::string line;
  OperandStream operands;
  int operand = 0;

  while (!commands.eof()) {
    readLine(commands, line, operands.isStuck());
    if (readFailed(commands)) {
      break;  // ends the run as the end of the file would
    }
    if (line.size() < commandLength) {
      continue;
    }
    const bool extracted = operands.extract(line, operand);
    const bool isAdd = line.compare(0, commandLength, "ADD") == 0;
    const bool isDel = !isAdd && line.compare(0, commandLength, "DEL") == 0;
    if (isAdd || isDel) {
      out << (isAdd ? "ADD " : "DEL ") << operand << std::endl;
      if (extracted && apply(set, isAdd, operand)) {
        writeReport(out, set, operand);
        continue;
      }
    }
    out << "Omitting input line!" << std::endl;
  }
}

void writeListing(BSTSET& set, std::ostream& out) {
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); it++) {
    out << *it << std::endl;
  }
}

}  // namespace

void test(std::ifstream& commands) {
  auto* set = new BSTSET;
  runCommands(commands, *set, std::cout);
  writeListing(*set, std::cout);
  delete set;
}

#ifndef BSTSET_NO_MAIN
int main(int argc, char** argv) {
  // Nothing here uses C stdio; unsynchronised streams write each flushed line
  // in one call.
  std::ios::sync_with_stdio(false);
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
  if (readFailed(commands)) {
    std::cerr << "Can't read command file: " << argv[1] << std::endl;
    return -1;
  }
  return 0;
}
#endif
