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
#include <algorithm>
#include <cassert>
#include <charconv>
#include <climits>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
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

  // For the companion that describes the tree: the leaf at the end of v's
  // route (whether or not it holds v) with its depth, or null and 0 when the
  // set is empty; and the inner node whose key is v with its depth, or null
  // and 0 when no key is v.
  Node* routeEnd(int v, int& depth) const;
  Node* innerWithKey(int v, int& depth) const;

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
  // whether or not that leaf holds it. It is always empty when the tree is;
  // an empty path over a tree (left by an allocation that failed while it
  // grew) only means that the next operation starts at the root.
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
  Node** link = linkTo(leaf);
  const bool added = insert(link, leaf, v);
  if (*link != leaf) {
    // The leaf split: an inner node stands in its place now, and the path
    // goes on from there to v's new leaf.
    finger.forgetFrom(finger.depth());
    finger.reach(root, v);
  }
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

BSTSET::Node* BSTSET::routeEnd(int v, int& depth) const {
  Node* leaf = finger.reach(root, v);
  depth = leaf == nullptr ? 0 : finger.depth();
  return leaf;
}

// Every key is the smallest value of its right subtree, so the key that is v
// stands where v's route last turned right, and only a held value is a key.
BSTSET::Node* BSTSET::innerWithKey(int v, int& depth) const {
  Node* leaf = finger.reach(root, v);
  depth = 0;
  if (leaf == nullptr || leaf->value != v) {
    return nullptr;
  }
  depth = finger.lastRightTurn();
  return depth == 0 ? nullptr : finger.nodeAt(depth);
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

// How every program of the project fails: a message on standard error and
// status -1 (255 to a shell). Outside the unnamed namespace below, as builds
// without `main` may leave it unused.
constexpr int failureStatus = -1;

inline int failWith(const char* message, const char* detail = "") {
  std::cerr << message << detail << std::endl;
  return failureStatus;
}

// How one extraction of an operand went: it read a number, found no text
// left, stopped at a character that cannot begin a number, read a sign with
// no digit after it, or read digits whose value does not fit an int.
// (Outside the unnamed namespace, as tests keep these facts in their own
// types.)
enum class Extraction { number, nothing, notANumber, signOnly, outOfRange };

// A place in the command file: its line from 1 and its column from 1,
// counting the bytes of the line, the command's included. Line 0: no place.
struct TextPosition {
  unsigned long long line = 0;
  unsigned long long column = 0;
};

namespace {

constexpr std::size_t commandLength = 3;

// Lines are read in pieces of at most this many bytes, so that no line,
// however long, is ever held whole.
constexpr std::size_t linePieceSize = 4096;
// The first piece of a line, which its report sees as the line's text, is
// no longer than this.
constexpr std::size_t lineHeadSize = 128;
static_assert(lineHeadSize >= commandLength, "a line's head holds its command");

// A failure other than reaching the end of the file.
bool readFailed(const std::istream& in) {
  return in.bad() || (in.fail() && !in.eof());
}

// A stream operation catches whatever its buffer throws and only sets badbit,
// so an allocation failure inside a read would pass for a read error. Here
// `read` runs on `in` (whose exception mask is empty) with badbit in the
// mask: the stream then rethrows the buffer's exception, and a std::bad_alloc
// goes on to the caller while any other exception stays a read error.
template <class Read>
void readLettingAllocationFailuresOut(std::istream& in, Read read) {
  try {
    in.exceptions(std::ios::badbit);
    read();
  } catch (const std::bad_alloc&) {
    in.exceptions(std::ios::goodbit);
    throw;
  } catch (...) {
    // A read error; the stream has set badbit, as it does on its own.
  }
  in.exceptions(std::ios::goodbit);
}

// Runs `program`, which gives the exit status, and ends it as every program
// of the project ends: on an allocation failure anywhere with "Out of
// memory", and after a failed write to standard output with "Can't write
// standard output" (a program stops writing at its first failed write; the
// lines written before it stay written, as each line is flushed).
template <class Program>
int runReportingFailures(Program program) {
  try {
    const int status = program();
    if (std::cout.fail()) {
      return failWith("Can't write standard output");
    }
    return status;
  } catch (const std::bad_alloc&) {
    return failWith("Out of memory");
  }
}

// Where the text an operand stream keeps came from. Each run of bytes that
// was copied from the file in one go is kept as the offset of its first
// byte in the stream, counted over all text ever kept (dropped text
// included), and the file position of that byte. Runs wholly before the
// read position are forgotten.
class OperandOrigins {
 public:
  // Bytes copied from file position `from` on were written at offset `at` of
  // the stream's current text.
  void wrote(std::streamoff at, TextPosition from) {
    const unsigned long long offset =
        base + static_cast<unsigned long long>(at);
    if (!runs.empty()) {
      const Run& last = runs.back();
      if (last.from.line == from.line &&
          last.from.column + (offset - last.offset) == from.column) {
        return;  // goes straight on from the last run
      }
    }
    runs.push_back({offset, from});
  }

  // The file position of the byte at offset `at` of the stream's text.
  TextPosition at(std::streamoff at) const {
    const unsigned long long offset =
        base + static_cast<unsigned long long>(at);
    auto run = std::upper_bound(
        runs.begin(), runs.end(), offset,
        [](unsigned long long o, const Run& r) { return o < r.offset; });
    assert(run != runs.begin());
    --run;
    return {run->from.line, run->from.column + (offset - run->offset)};
  }

  // The stream's text now starts at what was offset `start`.
  void dropBefore(std::streamoff start) {
    base += static_cast<unsigned long long>(start);
    forgetBefore(0);
  }

  // No byte before offset `at` will be asked for again.
  void forgetBefore(std::streamoff at) {
    const unsigned long long offset =
        base + static_cast<unsigned long long>(at);
    while (runs.size() > 1 && runs[1].offset <= offset) {
      runs.pop_front();
    }
  }

 private:
  struct Run {
    unsigned long long offset;
    TextPosition from;
  };
  unsigned long long base = 0;  // the offset of the text's first byte
  std::deque<Run> runs;
};

// What an operand stream that does not keep origins keeps of them.
struct NoOrigins {};

// The one stream all operands of a run are read from, with the standard
// formatted extraction: a line's operand text is appended behind whatever
// earlier lines left unread, and each extraction goes on where the last one
// stopped. Only text that an extraction may still read is kept:
//  - text before the read position is dropped;
//  - a run of white space reads like one white-space character, so one is
//    kept;
//  - an extraction never consumes a character that is neither white space,
//    a digit nor a sign, so nothing behind the first such character is kept
//    (the stream is sealed), and once the read position stands at it (the
//    stream is stuck) that character is all the stream holds.
// Memory thus follows the numbers that are still to be read, not the length
// of the file or of a line.
//
// With `keepsOrigins`, the stream also tells after each extraction how it
// went, where in the file the text it met began, and where the next text
// still to be read stands (see OperandOrigins); without, it does nothing of
// the kind.
template <bool keepsOrigins = false>
class OperandStream {
 public:
  OperandStream() : ctype(std::use_facet<std::ctype<char>>(operands.getloc())) {
    // An allocation failure while text is appended must not pass for a
    // failed extraction.
    operands.exceptions(std::ios::badbit);
  }

  // Before a line's operand text: forgets the last extraction's failure and
  // drops the text it consumed.
  void startLine() {
    operands.clear();
    if (!stuck) {
      dropConsumedText();
    }
  }

  // Whether operand text appended now could ever be read.
  bool takesText() const { return !sealed; }

  // Appends operand text, keeping only what an extraction could still read;
  // `from` is the file position of its first byte.
  void append(const char* text, std::size_t size,
              [[maybe_unused]] TextPosition from = {}) {
    if (sealed) {
      return;
    }
    const char* kept = text;  // start of the run of text to keep
    const char* const end = text + size;
    const auto keep = [&](const char* to) {
      if constexpr (keepsOrigins) {
        if (kept != to) {
          origins.wrote(
              operands.tellp(),
              {from.line,
               from.column + static_cast<unsigned long long>(kept - text)});
        }
      }
      write(kept, to);
    };
    for (const char* c = text; c != end; ++c) {
      if (ctype.is(std::ctype_base::digit, *c)) {
        lastKeptIsSpace = false;
        if (!keepsDigit(*c)) {
          keep(c);
          kept = c + 1;
        }
      } else if (ctype.is(std::ctype_base::space, *c)) {
        digits.open = false;
        if (lastKeptIsSpace) {
          keep(c);
          kept = c + 1;
        }
        lastKeptIsSpace = true;
      } else {
        digits.open = false;
        lastKeptIsSpace = false;
        sealed = !mayBeConsumed(*c);
        if (sealed) {
          keep(c + 1);
          return;
        }
      }
    }
    keep(end);
  }

  // Extracts one int into `operand`; tells whether the extraction succeeded.
  bool extract(int& operand) {
    [[maybe_unused]] Unread before;
    if constexpr (keepsOrigins) {
      if (!stuck) {
        before = firstUnread();
      }
    }
    operands >> operand;
    const bool extracted = !operands.fail();
    if (!stuck) {
      operands.clear();
      if constexpr (keepsOrigins) {
        noteOrigins(before, extracted);
      }
      noteIfStuck();
      blank = !stuck && Traits::eq_int_type(firstUnread().first, Traits::eof());
      digits.open = digits.open && !blank;  // unless it was read
    } else if constexpr (keepsOrigins) {
      // No origin is looked up again: every extraction meets the stopper.
      how = Extraction::notANumber;
      origin = leftover;
    }
    return extracted;
  }

  // Takes a whole line's operand text, `from` being the file position of its
  // first byte, and extracts one int from it into `operand`, as startLine,
  // append and extract would, reading the number straight from the text
  // when that is plain: nothing but white space waits in the stream, and the
  // text holds, after optional white space, an optional sign and digits
  // whose value fits an int. What follows the digits goes to the stream.
  // False, having changed nothing, when the text is not plain.
  bool readPlain(const char* text, std::size_t size,
                 [[maybe_unused]] TextPosition from, int& operand) {
    if (!blank) {
      return false;
    }
    const char* const end = text + size;
    const char* const start = skipSpace(text, end);
    const char* c = start;
    const bool negative = c != end && *c == '-';
    c += c != end && (*c == '-' || *c == '+') ? 1 : 0;
    const char* const digits = c;
    constexpr long long largestMagnitude = 1LL + INT_MAX;
    long long magnitude = 0;
    for (; c != end && ctype.is(std::ctype_base::digit, *c); ++c) {
      magnitude = magnitude * 10 + (*c - '0');
      if (magnitude > largestMagnitude) {
        return false;
      }
    }
    if (c == digits || (!negative && magnitude > INT_MAX)) {
      return false;
    }
    operand = static_cast<int>(negative ? -magnitude : magnitude);
    const char* const rest = skipSpace(c, end);
    if constexpr (keepsOrigins) {
      how = Extraction::number;
      origin = {from.line,
                from.column + static_cast<unsigned long long>(start - text)};
      leftover =
          rest == end
              ? TextPosition{}
              : TextPosition{
                    from.line,
                    from.column + static_cast<unsigned long long>(rest - text)};
    }
    if (rest != end) {  // more to read later: the stream takes it
      const auto at = static_cast<unsigned long long>(c - text);
      startAfresh();
      append(c, static_cast<std::size_t>(end - c),
             {from.line, from.column + at});
      blank = false;
      noteIfStuck();
    }
    return true;
  }

  // Stuck for the rest of the run: no operand text will ever be read again.
  bool isStuck() const { return stuck; }
  // In the stuck state, the character that stops every extraction.
  char stopper() const { return stopChar; }

  // After an extraction (only when keeping origins): how it went; the file
  // position of the text it met past white space (the number, the sign or
  // the character that stopped it; none when it found nothing); and the file
  // position of the first text that is still to be read, none if there is
  // none.
  Extraction lastExtraction() const { return how; }
  TextPosition lastOrigin() const { return origin; }
  TextPosition lastLeftover() const { return leftover; }

 private:
  // Dead text is dropped once it is both sizeable and at least half of what
  // the stream holds, which keeps the copying linear in the input.
  static constexpr std::streamoff minimumDeadText = 4096;
  using Traits = std::char_traits<char>;

  std::stringstream operands{std::ios::out | std::ios::in};
  const std::ctype<char>& ctype;
  bool lastKeptIsSpace = false;
  // The run of digits the kept text ends with, while it is still to be read.
  // A number is bounded by what it means, not by how it is written: of its
  // leading zeros one is kept, and of its other digits the first
  // mostSignificantDigits, more than any int has. The digits dropped change
  // neither the value read nor, past the range of an int, the failure.
  struct DigitRun {
    bool open = false;
    int significant = 0;  // digits kept after the leading zeros
  } digits;
  static constexpr int mostSignificantDigits =
      std::numeric_limits<int>::digits10 + 2;
  bool sealed = false;
  bool stuck = false;
  // Nothing but white space is left to read (so nothing at all, as far as
  // an extraction is concerned).
  bool blank = true;
  char stopChar = 0;
  std::conditional_t<keepsOrigins, OperandOrigins, NoOrigins> origins;
  Extraction how = Extraction::nothing;
  TextPosition origin;
  TextPosition leftover;

  // Whether digit `c`, appended behind the kept text, must be kept.
  bool keepsDigit(char c) {
    const bool zero = c == '0';
    if (!digits.open) {
      digits = {true, zero ? 0 : 1};
      return true;
    }
    if ((zero && digits.significant == 0) ||
        digits.significant == mostSignificantDigits) {
      return false;
    }
    ++digits.significant;
    return true;
  }

  const char* skipSpace(const char* c, const char* end) const {
    while (c != end && ctype.is(std::ctype_base::space, *c)) {
      ++c;
    }
    return c;
  }

  // Forgets all the stream holds, as if nothing had ever been written.
  void startAfresh() {
    operands.clear();  // a peek at the end may have set eofbit
    if constexpr (keepsOrigins) {
      origins.dropBefore(operands.tellp());
    }
    replaceContent(std::string());
    lastKeptIsSpace = false;
    digits.open = false;
  }

  bool mayBeConsumed(char c) const {
    return ctype.is(std::ctype_base::space | std::ctype_base::digit, c) ||
           c == '+' || c == '-';
  }

  void write(const char* from, const char* to) {
    if (from != to) {
      operands.write(from, to - from);
    }
  }

  // The text at the read position: where it stands (the read position
  // itself), and the offset and value of its first character that is not
  // white space, Traits::eof() when there is none. As no two white-space
  // characters are kept in a row, that is the first or the second one.
  struct Unread {
    std::streamoff readPosition = 0;
    std::streamoff offset = 0;
    Traits::int_type first = Traits::eof();
  };

  Unread firstUnread() {
    std::streambuf& text = *operands.rdbuf();
    Unread unread;
    unread.readPosition = text.pubseekoff(0, std::ios::cur, std::ios::in);
    unread.offset = unread.readPosition;
    unread.first = text.sgetc();
    if (!Traits::eq_int_type(unread.first, Traits::eof()) &&
        ctype.is(std::ctype_base::space, Traits::to_char_type(unread.first))) {
      ++unread.offset;
      unread.first = text.snextc();
      text.pubseekpos(unread.readPosition, std::ios::in);
    }
    return unread;
  }

  // After an extraction that started at `before`: tells how it went from
  // how far it read, and where its text and the text after it came from.
  void noteOrigins(const Unread& before, bool extracted) {
    const Unread after = firstUnread();
    const bool metText = !Traits::eq_int_type(before.first, Traits::eof());
    const std::streamoff consumed = after.readPosition - before.offset;
    if (extracted) {
      how = Extraction::number;
    } else if (!metText) {
      how = Extraction::nothing;
    } else if (consumed <= 0) {
      how = Extraction::notANumber;
    } else if (consumed == 1 && !ctype.is(std::ctype_base::digit,
                                          Traits::to_char_type(before.first))) {
      how = Extraction::signOnly;
    } else {
      how = Extraction::outOfRange;
    }
    origin = metText ? origins.at(before.offset) : TextPosition{};
    leftover = Traits::eq_int_type(after.first, Traits::eof())
                   ? TextPosition{}
                   : origins.at(after.offset);
    origins.forgetBefore(after.offset);
  }

  void dropConsumedText() {
    const std::streamoff consumed = operands.tellg();
    const std::streamoff written = operands.tellp();
    if (consumed < minimumDeadText || consumed * 2 < written) {
      return;
    }
    if constexpr (keepsOrigins) {
      origins.dropBefore(consumed);
    }
    replaceContent(operands.str().substr(static_cast<std::size_t>(consumed)));
  }

  // After an extraction, successful or not: a character that cannot begin a
  // number stops every later extraction right there, whatever is appended
  // behind it. (A number directly followed by one is still read, as in 5.7.)
  // Then that character is all the stream needs to keep.
  void noteIfStuck() {
    const auto next = operands.peek();
    if (next == Traits::eof()) {
      return;
    }
    const char c = Traits::to_char_type(next);
    if (mayBeConsumed(c)) {
      return;
    }
    stuck = true;
    sealed = true;
    stopChar = c;
    replaceContent(std::string(1, c));
  }

  // The read position goes to the start of `text`, the write position to
  // its end, as if `text` alone had ever been written.
  void replaceContent(const std::string& text) {
    operands.str(text);
    operands.seekp(0, std::ios::end);
  }
};

// Reads the command file line by line through a block of its own. A block
// takes only what the stream already holds (at least one byte, waiting for
// it if need be), so that a program that writes the commands one by one
// gets each answer before it writes the next. A line is handed over in
// pieces of at most linePieceSize bytes, so that no line, however long, is
// ever held whole. The first piece of a line, at most lineHeadSize bytes,
// stays in `text` until the next line; the later ones are read in place in
// the block.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in(in), block(blockSize) {}

  // Reads the first piece of the next line into `text`; false when the file
  // holds no further line or the read failed.
  bool startLine() {
    text.clear();
    goesOn = false;
    bool ended = false;  // by its line feed
    while (text.size() < lineHeadSize && !ended && (next != end || fill())) {
      const std::size_t most = std::min(lineHeadSize - text.size(), end - next);
      ended = takeUpToLineFeed(most);
      text.append(piecePointer, pieceSize);
    }
    if (!ended && text.size() == lineHeadSize && (next != end || fill())) {
      goesOn = block[next] != '\n';
      next += goesOn ? 0 : 1;
      ended = !goesOn;
    }
    return !readFailed(in) && (!text.empty() || ended);
  }

  // Reads the next piece of the line; false when the line has ended (or the
  // read failed).
  bool nextPiece() {
    if (!goesOn) {
      return false;
    }
    if (next == end && !fill()) {
      goesOn = false;
      return false;
    }
    goesOn = !takeUpToLineFeed(std::min(linePieceSize, end - next));
    return pieceSize != 0 || goesOn;
  }

  // Skips the rest of the line unread.
  void skipLine() {
    while (goesOn && (next != end || fill())) {
      goesOn = !takeUpToLineFeed(end - next);
    }
    goesOn = false;
  }

  // Whether the line goes on behind the current piece.
  bool lineGoesOn() const { return goesOn; }
  bool failed() const { return readFailed(in); }

  const std::string& firstPiece() const { return text; }
  const char* piece() const { return piecePointer; }
  std::size_t size() const { return pieceSize; }

 private:
  static constexpr std::size_t blockSize = 16384;

  std::istream& in;
  std::vector<char> block;
  std::size_t next = 0;  // the first unread byte of the block
  std::size_t end = 0;   // behind the last byte read into it
  std::string text;
  const char* piecePointer = nullptr;
  std::size_t pieceSize = 0;
  bool goesOn = false;

  // Makes the next at most `most` bytes up to the line feed the piece, and
  // reads past the line feed; true when it was met.
  bool takeUpToLineFeed(std::size_t most) {
    piecePointer = block.data() + next;
    const void* lineFeed = std::memchr(piecePointer, '\n', most);
    if (lineFeed == nullptr) {
      pieceSize = most;
      next += most;
      return false;
    }
    pieceSize = static_cast<std::size_t>(static_cast<const char*>(lineFeed) -
                                         piecePointer);
    next += pieceSize + 1;
    return true;
  }

  // Refills the empty block with what the stream holds; false at the end of
  // the file or on a read error.
  bool fill() {
    next = 0;
    end = 0;
    readLettingAllocationFailuresOut(in, [this] {
      if (Traits::eq_int_type(in.peek(), Traits::eof())) {
        return;  // the end of the file, or a read error
      }
      const auto room = static_cast<std::streamsize>(block.size());
      std::streamsize got = in.readsome(block.data(), room);
      if (got == 0) {  // a stream that says nothing of what it holds
        got = in.get(block[0]) ? 1 : 0;
      }
      end = static_cast<std::size_t>(got);
    });
    return end != 0;
  }

  using Traits = std::char_traits<char>;
};

// Carries out one command whose operand was read; false if it cannot be.
bool apply(BSTSET& set, bool isAdd, int& operand) {
  if (isAdd) {
    return set.tryAdd(operand);
  }
  set >> operand;
  return true;
}

// How far a run goes: every line of the file, or only its first `lines`.
struct LineLimit {
  unsigned long long lines = std::numeric_limits<unsigned long long>::max();
};

// One line of the command file as the run saw it: its number (from 1), its
// text (its first lineHeadSize bytes, all of a shorter line), whether the
// line goes on behind that text, and its command. For a report that keeps
// origins (see TracksOrigins), also how the line's extraction went, where
// the text it met stands in the file (the number or sign it read, the
// character that stopped it; no place when it found nothing) and where the
// first text left for later lines stands (a number, or the character the
// stream is stuck on; no place when there is none).
struct LineSeen {
  unsigned long long number = 0;
  const std::string* text = nullptr;
  bool textCut = false;
  bool isAdd = false;
  bool isDel = false;
  Extraction extraction = Extraction::nothing;
  TextPosition origin;
  TextPosition leftover;
};

// Whether a report wants to know where operands came from: it says so with
// `static constexpr bool tracksOrigins = true;`. Other reports cost the run
// nothing for it.
template <class Report, class = void>
struct TracksOrigins : std::false_type {};
template <class Report>
struct TracksOrigins<Report, std::void_t<decltype(Report::tracksOrigins)>>
    : std::bool_constant<Report::tracksOrigins> {};

// Whether a report wants to hear of lines too short to hold a command, with
// `void skipped(const LineSeen&)`.
template <class Report, class = void>
struct HearsSkippedLines : std::false_type {};
template <class Report>
struct HearsSkippedLines<Report,
                         std::void_t<decltype(std::declval<Report&>().skipped(
                             std::declval<const LineSeen&>()))>>
    : std::true_type {};

// Writes lines to `out` as `<<` and std::endl would, each line gathered
// first and handed over in one piece, then flushed. After a failed write it
// writes nothing more, and `out` tells of the failure.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out(out) {}

  LineWriter& operator<<(const char* text) {
    for (; *text != '\0'; ++text) {
      line[size++] = *text;
    }
    return *this;
  }
  LineWriter& operator<<(int number) {
    size = static_cast<std::size_t>(
        std::to_chars(line + size, line + sizeof line, number).ptr - line);
    return *this;
  }
  // Ends the line, writes it and flushes it.
  void endLine() {
    line[size++] = '\n';
    const auto length = static_cast<std::streamsize>(size);
    size = 0;
    if (!out.good()) {
      return;
    }
    std::streambuf& buffer = *out.rdbuf();
    if (buffer.sputn(line, length) != length || buffer.pubsync() == -1) {
      out.setstate(std::ios::badbit);
    }
  }
  bool failed() const { return out.fail(); }

 private:
  std::ostream& out;
  // The longest line: "b[-2147483648] == -2147483648" and its line feed.
  char line[64] = {};
  std::size_t size = 0;
};

// The bstset report: the echo, depth and count lines of each command and
// "Omitting input line!" for each rejected one, each line flushed.
class StreamReport {
 public:
  explicit StreamReport(std::ostream& out) : lines(out) {}

  void echo(const LineSeen& seen, int operand) {
    (lines << (seen.isAdd ? "ADD " : "DEL ") << operand).endLine();
  }
  void applied(const LineSeen& /*seen*/, const BSTSET& set, int& operand) {
    (lines << "b[" << operand << "] == " << set[operand]).endLine();
    (lines << "b(" << operand << ") == " << set(operand)).endLine();
  }
  void rejected(const LineSeen& /*seen*/, int /*operand*/) {
    (lines << "Omitting input line!").endLine();
  }
  void stuck(const LineSeen& /*seen*/, char /*stopper*/) {}
  // A failed write ends the run: nothing more could be reported.
  bool stopped() const { return lines.failed(); }

 private:
  LineWriter lines;
};

// Passes the operand text of line `lineNumber`, which `lines` has started,
// to `operands`, piece by piece, or skips it unread once no text can be read
// any more.
template <class Operands>
void feedOperandText(LineReader& lines, Operands& operands,
                     unsigned long long lineNumber) {
  const std::string& text = lines.firstPiece();
  operands.startLine();
  operands.append(text.data() + commandLength, text.size() - commandLength,
                  {lineNumber, commandLength + 1});
  unsigned long long column = text.size() + 1;  // of the next piece
  while (lines.lineGoesOn()) {
    if (!operands.takesText()) {
      lines.skipLine();
    } else if (lines.nextPiece()) {
      operands.append(lines.piece(), lines.size(), {lineNumber, column});
      column += lines.size();
    }
  }
}

enum class Taken { number, noNumber, readError };

// Passes the operand text of line `lineNumber`, which `lines` has started, to
// `operands` and extracts one int from it into `operand`, straight from the
// line when it is plain. Tells whether a number was extracted, or the line
// could not be read to its end.
template <class Operands>
Taken takeOperand(LineReader& lines, Operands& operands,
                  unsigned long long lineNumber, int& operand) {
  const std::string& text = lines.firstPiece();
  if (!lines.lineGoesOn() &&
      operands.readPlain(text.data() + commandLength,
                         text.size() - commandLength,
                         {lineNumber, commandLength + 1}, operand)) {
    return Taken::number;
  }
  feedOperandText(lines, operands, lineNumber);
  if (lines.failed()) {
    return Taken::readError;
  }
  return operands.extract(operand) ? Taken::number : Taken::noNumber;
}

// Tells a report that hears of them of the short line `seen`.
template <class Report>
void reportSkipped([[maybe_unused]] Report& report,
                   [[maybe_unused]] LineSeen& seen) {
  if constexpr (HearsSkippedLines<Report>::value) {
    seen.isAdd = false;
    seen.isDel = false;
    report.skipped(seen);
  }
}

// Copies what `operands`, which keep origins, found of the extraction just
// made into `seen`.
template <class Operands>
void noteOrigins(LineSeen& seen, const Operands& operands) {
  seen.extraction = operands.lastExtraction();
  seen.origin = operands.lastOrigin();
  seen.leftover = operands.lastLeftover();
}

// Applies every command line of `commands` to `set` (up to `limit` lines),
// telling `report` what each line did: `echo` and then `applied` or
// `rejected` for an ADD or DEL line, `rejected` alone for any other command
// of three or more characters, and `stuck` once, after the line whose
// operand text leaves the stream stuck. Short lines are counted, and
// reported only to a report with `skipped`. A report that tracks origins
// finds the extraction's facts in the LineSeen of every line past the short
// ones. The run ends early once `report.stopped()`. Returns the number of
// lines read; a line cut short by a read error is not one.
template <class Report>
unsigned long long runLines(std::istream& commands, BSTSET& set, Report& report,
                            LineLimit limit = {}) {
  constexpr bool tracksOrigins = TracksOrigins<Report>::value;
  LineReader lines(commands);
  OperandStream<tracksOrigins> operands;
  int operand = 0;
  LineSeen seen;
  seen.text = &lines.firstPiece();

  while (seen.number < limit.lines && lines.startLine()) {
    seen.textCut = lines.lineGoesOn();
    const std::string& line = lines.firstPiece();
    if (line.size() < commandLength) {
      ++seen.number;
      reportSkipped(report, seen);
      continue;
    }
    const bool wasStuck = operands.isStuck();
    const Taken taken = takeOperand(lines, operands, seen.number + 1, operand);
    if (taken == Taken::readError) {
      break;  // ends the run as the end of the file would
    }
    ++seen.number;
    const bool extracted = taken == Taken::number;
    if constexpr (tracksOrigins) {
      noteOrigins(seen, operands);
    }
    seen.isAdd = line.compare(0, commandLength, "ADD") == 0;
    seen.isDel = !seen.isAdd && line.compare(0, commandLength, "DEL") == 0;
    if (seen.isAdd || seen.isDel) {
      report.echo(seen, operand);
      if (extracted && apply(set, seen.isAdd, operand)) {
        report.applied(seen, set, operand);
      } else {
        report.rejected(seen, operand);
      }
    } else {
      report.rejected(seen, operand);
    }
    if (!wasStuck && operands.isStuck()) {
      report.stuck(seen, operands.stopper());
    }
    if (report.stopped()) {
      break;
    }
  }
  return seen.number;
}

// Applies every command line of `commands` to `set`, writing the report
// lines to `out`; stops at the first failed write.
void runCommands(std::istream& commands, BSTSET& set, std::ostream& out) {
  StreamReport report(out);
  runLines(commands, set, report);
}

// Lists the distinct values in ascending order; stops at the first failed
// write.
void writeListing(BSTSET& set, std::ostream& out) {
  LineWriter lines(out);
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end() && !out.fail();
       it++) {
    (lines << *it).endLine();
  }
}

}  // namespace

void test(std::ifstream& commands) {
  const std::unique_ptr<BSTSET> set(new BSTSET);
  runCommands(commands, *set, std::cout);
  if (!std::cout.fail()) {
    writeListing(*set, std::cout);
  }
}

#ifndef BSTSET_NO_MAIN
namespace {

int runBstset(int argc, char** argv) {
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
    return failWith("Can't open command file: ", argv[1]);
  }
  test(commands);
  if (readFailed(commands)) {
    return failWith("Can't read command file: ", argv[1]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return runReportingFailures([argc, argv] { return runBstset(argc, argv); });
}
#endif
