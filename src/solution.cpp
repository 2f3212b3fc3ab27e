// bstset: applies the ADD and DEL lines of a command file to an ordered
// multiset of ints kept in a leaf-oriented binary search tree that is never
// rebalanced, and reports after every command the depth of the value's leaf
// and how often the set holds the value. The run ends with the distinct values
// in ascending order.
//
// The whole program is this one file. Tests and the fuzzer include it with
// BSTSET_NO_MAIN defined, which leaves out `main` and nothing else, so they
// exercise exactly the code the executable runs.
//
// The file, in order:
//   slots           storage for nodes and index blocks, one size a kind
//   index           LeafBPlusTree, the B+tree of the leaves beside the tree,
//                   in rooms: layout, queries, changes, prefetch, checks
//   BSTSET          the set's class, its nodes and its iterator declared
//   nodes, set operations, iterator    their definitions
//   operand stream  the one stream all operands are read from, given a
//                   policy that may follow where each operand came from
//   line reader     the command file in lines and pieces
//   report protocol what a report hears of each line (LineSeen, Command),
//                   bstset's policy (NoOrigins), every report's base (Report)
//   writer          lines to standard output, and bstset's own report
//   run loop        runLines, the closing listing, and `test`
//   program         how the programs fail, and `main`

// The tree's structural checks must stay on in every build, release included.
#undef NDEBUG
#if defined(__linux__)
#include <sys/mman.h>  // madvise(2), for the slots
#endif
#include <unistd.h>  // write(2), for standard output

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Under AddressSanitizer, the node slots that hold no node are marked
// unaddressable, so that a use of a freed node is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define BSTSET_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BSTSET_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef BSTSET_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define BSTSET_SLOTS_UNUSABLE(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define BSTSET_SLOTS_USABLE(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define BSTSET_SLOTS_UNUSABLE(at, size) static_cast<void>(0)
#define BSTSET_SLOTS_USABLE(at, size) static_cast<void>(0)
#endif

// Entries per block of the set's index, and children per branch above them;
// tests make them small to reach every case of the index with few values.
#ifndef BSTSET_INDEX_RUN_SIZE
#define BSTSET_INDEX_RUN_SIZE 64
#endif
#ifndef BSTSET_INDEX_FANOUT
#define BSTSET_INDEX_FANOUT 32
#endif
// Whether the index also keeps the greatest inner depth below each child of
// a branch, which gives the tree's height at any time. bstset never asks for
// it and leaves it out; its companion, which reports the height after every
// command, keeps it.
#ifndef BSTSET_INDEX_KEEPS_HEIGHT
#define BSTSET_INDEX_KEEPS_HEIGHT 0
#endif

// ---- slots ----------------------------------------------------------------

// Storage for things of one size that come and go by the million, the
// tree's nodes and the blocks of its index: slots cut from chunks that grow
// from a few slots to a huge page, a freed slot kept for the next. A node
// then costs a few instructions and no header, where the general allocator
// spends about a hundred instructions and 8 to 16 bytes on each. Every chunk
// goes back once the last slot of its size is free. For one thread, as the
// program is.
template <std::size_t bytesEach>
class Slots {
 public:
  static constexpr std::size_t slotSize = bytesEach;

  static void* take() {
    if (freed != nullptr) {
      Slot* slot = freed;
      BSTSET_SLOTS_USABLE(slot, slotSize);
      freed = slot->next;
      ++live;
      return slot;
    }
    if (unused == unusedEnd) {
      addChunk();  // throws std::bad_alloc, having changed nothing
    }
    void* slot = unused;
    BSTSET_SLOTS_USABLE(slot, slotSize);
    unused += slotSize;
    ++live;
    return slot;
  }

  static void give(void* pointer) noexcept {
    auto* slot = static_cast<Slot*>(pointer);
    slot->next = freed;
    BSTSET_SLOTS_UNUSABLE(slot, slotSize);
    freed = slot;
    if (--live == 0) {
      releaseChunks();
    }
  }

 private:
  struct Slot {
    Slot* next;
  };
  struct Chunk {
    Chunk* next;
    std::size_t size;  // in bytes, the header's included
  };
  // A chunk's header, padded so that its slots are aligned for any node.
  static constexpr std::size_t headerSize = alignof(std::max_align_t);
  static_assert(sizeof(Chunk) <= headerSize, "a chunk's header fits");
  static_assert(slotSize % headerSize == 0, "every slot is aligned");
  // The first chunk is small, as many sets are: 16 nodes, or one of the
  // index's larger blocks.
  static constexpr std::size_t firstChunkBytes = std::size_t{16} * 48;
  static constexpr std::size_t firstChunkSlots =
      std::max<std::size_t>(1, firstChunkBytes / slotSize);
  // The largest chunks are each a huge page of its own, which the system is
  // asked to back as one: the nodes of a large set then take few entries of
  // the processor's address translation cache, where with small pages
  // nearly every node reached anew missed it.
  static constexpr std::size_t hugePage = std::size_t{2} << 20;
  static constexpr std::size_t mostChunkSlots =
      (hugePage - headerSize) / slotSize;

  static inline Slot* freed = nullptr;
  static inline char* unused = nullptr;  // the newest chunk's unused slots
  static inline char* unusedEnd = nullptr;
  static inline Chunk* chunks = nullptr;
  static inline std::size_t live = 0;
  static inline std::size_t nextChunkSlots = firstChunkSlots;

  static void addChunk() {
    const std::size_t slotsSize = nextChunkSlots * slotSize;
    const bool huge = nextChunkSlots == mostChunkSlots;
    const std::size_t bytes = huge ? hugePage : headerSize + slotsSize;
    void* memory = huge ? ::operator new (bytes, std::align_val_t{hugePage})
                        : ::operator new(bytes);
#ifdef MADV_HUGEPAGE
    if (huge) {
      static_cast<void>(::madvise(memory, bytes, MADV_HUGEPAGE));  // a hint
    }
#endif
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->next = chunks;
    chunk->size = bytes;
    chunks = chunk;
    unused = static_cast<char*>(memory) + headerSize;
    unusedEnd = unused + slotsSize;
    BSTSET_SLOTS_UNUSABLE(unused, slotsSize);
    nextChunkSlots = std::min(2 * nextChunkSlots, mostChunkSlots);
  }

  static void releaseChunks() noexcept {
    while (chunks != nullptr) {
      Chunk* next = chunks->next;
      BSTSET_SLOTS_USABLE(chunks, chunks->size);
      if (chunks->size == hugePage) {
        ::operator delete (chunks, std::align_val_t{hugePage});
      } else {
        ::operator delete(chunks);
      }
      chunks = next;
    }
    freed = nullptr;
    unused = unusedEnd = nullptr;
    nextChunkSlots = firstChunkSlots;
  }
};

// The slots of the tree's nodes.
using NodeSlots = Slots<48>;

// The room a slot needs for an object of `size` bytes.
constexpr std::size_t slotFor(std::size_t size) {
  constexpr std::size_t alignment = alignof(std::max_align_t);
  return (size + alignment - 1) / alignment * alignment;
}

// Gives a class `Object` its own slots: `new` and `delete` of an Object take
// and give one slot of its size.
template <class Object>
struct InSlots {
  static void* operator new(std::size_t /*size*/) {
    return Slots<slotFor(sizeof(Object))>::take();
  }
  static void operator delete(void* object) noexcept {
    if (object != nullptr) {
      Slots<slotFor(sizeof(Object))>::give(object);
    }
  }
};

// ---- index: a B+tree of the tree's leaves ---------------------------------

// The tree is never rebalanced, so a path from its root can be as long as the
// set is large. Beside it the set keeps this index of its leaves in ascending
// order, a B+tree that answers every question a command asks in logarithmic
// time whatever the tree's shape. It holds the tree's nodes as opaque handles
// and never follows them.
//
// Read in order, the tree is leaf 1, inner 2, leaf 2, inner 3, ... where
// inner i is the node whose key is the value of leaf i (the nearest ancestor
// that has leaf i in its right subtree; the first leaf has none). The index
// holds one entry per leaf: its value, the leaf, inner i and that node's
// depth. A leaf hangs under the deeper of the two inner nodes beside it in
// that order, so its depth is one more than that one's. These fix the tree,
// and so:
//  - v's route ends at the entry with the largest value <= v, or at the
//    first entry;
//  - a split puts a new entry beside the old one;
//  - when a leaf L at depth d leaves, its sibling subtree, which is lifted by
//    one, is the stretch of entries beside L's parent whose inner depths are
//    at least d, ended by the first shallower inner node.
//
// Entries lie in runs (the blocks of level 0), runs under branches (the
// blocks above). A branch keeps for each child the smallest value below it,
// a depth offset added to every depth below it (so a lift of a long stretch
// costs one addition per level), and the least inner depth below it (so the
// end of a lifted subtree is found by climbing and descending once).
// Runs and branches keep their fields in parallel columns, one place per
// entry or child. The index of ADD 40, 7, 3, 12, 30, 95 and 52 laid out as
// one branch over two runs (Li is the leaf of value i, Ii the inner node
// keyed by i, - none; inner 40 is the root, at depth 1):
//
//   branch   smallest      3               40
//            depthOffset   0               0
//            leastDepth    2               1
//            child         |               |
//   runs     value         3   7   12  30  40  52  95
//            innerDepth    -   2   3   4   1   3   2
//            leaf          L3  L7  L12 L30 L40 L52 L95
//            inner         -   I7  I12 I30 I40 I52 I95
//
// A lift of a stretch that covers the second run whole adds -1 to that
// child's depthOffset and leastDepth and leaves its entries as they are.
// Where it keeps the height, a branch also keeps greatestDepth, the same as
// leastDepth for the greatest inner depth, changed in the same places and as
// lazily: the deepest inner node has two leaves below it, so the height is
// one more than the greatest inner depth of all.
//
// The class is in rooms, each its public part and then its helpers: the
// layout, the queries a command asks, the changes it makes, the prefetches
// that ready a coming route, and the checks of the invariants.
//
// Costs, for n entries, R entries a run and F children a branch (the height
// h is log_F(n / R) + 1):
//  - route: O(h log F + log R); leafDepth: O(1), O(h) at a run's end;
//  - addOnly, addAbove, addBelowAll: O(R + h F), amortised O(R + F);
//  - removeLeftChild, removeRightChild: O(R + h F), and every 2^26 removals
//    one O(n) pass that settles the depth offsets;
//  - removeOnly: O(1); treeHeight: O(F), O(R) while the top is a run;
//    checkInvariants: O(n).
// What cannot fail: reserve() takes every block that one addition may need,
// and may throw std::bad_alloc having changed nothing else; after it, and
// once the tree has changed, addOnly, addAbove and addBelowAll take no memory
// and cannot fail. No removal takes memory, so none can fail.
template <class NodeHandle>
class LeafBPlusTree {
  friend struct BSTSETAccess;

  // ---- layout: blocks, entries, places ------------------------------------

 public:
  // Entries per run and children per branch.
  static constexpr int runSize = BSTSET_INDEX_RUN_SIZE;
  static constexpr int fanout = BSTSET_INDEX_FANOUT;
  static_assert(runSize >= 2 && fanout >= 3, "blocks must be able to split");
  static constexpr bool keepsHeight = BSTSET_INDEX_KEEPS_HEIGHT != 0;

  struct Run;
  struct Branch;
  struct Block {
    Branch* up = nullptr;
    int size = 0;
    int position = 0;  // among the children of `up`
    int level = 0;     // runs are at level 0, their branches at 1, ...

    Run* asRun() {
      assert(level == 0);
      return static_cast<Run*>(this);
    }
    const Run* asRun() const {
      assert(level == 0);
      return static_cast<const Run*>(this);
    }
    Branch* asBranch() {
      assert(level > 0);
      return static_cast<Branch*>(this);
    }
    const Branch* asBranch() const {
      assert(level > 0);
      return static_cast<const Branch*>(this);
    }
  };
  // How full a block of `capacity` entries or children is.
  template <int capacity>
  struct Filled : Block {
    bool isEmpty() const { return this->size == 0; }
    bool isFull() const { return this->size == capacity; }
    bool hasRoom() const { return this->size < capacity; }
    bool sizeFits() const { return this->size >= 1 && this->size <= capacity; }
  };
  // Stored depths are relative: the true depth adds the depth offset of
  // every branch above, and the index's base offset.
  // A block keeps its entries in parallel columns, which columns() names
  // for the moves that shift every column alike.
  struct Run : Filled<runSize>, InSlots<Run> {
    int value[runSize];
    int innerDepth[runSize];  // noInner for the first leaf of the set
    NodeHandle leaf[runSize];
    NodeHandle inner[runSize];  // null for the first leaf of the set

    auto columns() { return std::tie(value, innerDepth, leaf, inner); }
  };
  struct Branch : Filled<fanout>, InSlots<Branch> {
    int smallest[fanout];     // the smallest value below each child
    int depthOffset[fanout];  // added to every depth below the child
    int leastDepth[fanout];   // depthOffset + the least inner depth below
    // depthOffset + the greatest inner depth below, where the height is kept
    int greatestDepth[keepsHeight ? fanout : 1];
    Block* child[fanout];

    auto columns() {
      if constexpr (keepsHeight) {
        return std::tie(smallest, depthOffset, leastDepth, greatestDepth,
                        child);
      } else {
        return std::tie(smallest, depthOffset, leastDepth, child);
      }
    }
  };
  // An entry, with the sum of the depth offsets above its run.
  struct Place {
    Run* run;
    int position;
    int depthOffset;

    NodeHandle leaf() const { return run->leaf[position]; }
    NodeHandle inner() const { return run->inner[position]; }
    int innerDepth() const { return run->innerDepth[position] + depthOffset; }
  };
  // One entry as a run stores it, or, as checkInvariants lists it, with its
  // true inner depth.
  struct Entry {
    int value;
    int innerDepth;
    NodeHandle leaf;
    NodeHandle inner;
  };

  LeafBPlusTree() = default;
  LeafBPlusTree(const LeafBPlusTree&) = delete;
  LeafBPlusTree& operator=(const LeafBPlusTree&) = delete;
  ~LeafBPlusTree() {
    if (top != nullptr) {
      release(top);
    }
    delete spareRun;
    for (Branch* spare : spareBranches) {
      delete spare;
    }
  }

 private:
  // The inner depth of the first entry: deeper than any node, so that no
  // search for a shallow inner node stops there.
  static constexpr int noInner = INT_MAX / 2;
  // The greatest inner depth of a block that has none, the first entry
  // alone: shallower than any.
  static constexpr int noGreatest = INT_MIN / 2;

  Block* top = nullptr;
  int baseOffset = 0;  // added to every depth
  unsigned liftsSinceSettled = 0;
  Run* spareRun = nullptr;
  std::vector<Branch*> spareBranches;
  // Blocks visited, for tests that bound the work of a command; counted
  // through visited().
  mutable unsigned long long visits = 0;

  // Counts `blocks` more blocks visited.
  void visited(int blocks = 1) const {
    visits += static_cast<unsigned long long>(blocks);
  }

  int height() const { return top == nullptr ? 0 : top->level; }

  // Recurses once per level of the index.
  static void release(Block* block) {
    if (block->level == 0) {
      delete block->asRun();
      return;
    }
    Branch* branch = block->asBranch();
    for (int c = 0; c < branch->size; ++c) {
      release(branch->child[c]);
    }
    delete branch;
  }

  // Entries [at, size) of every column one place on, leaving a gap at `at`.
  template <class Columns>
  static void openGap(Columns columns, int at, int size) {
    std::apply(
        [&](auto&... column) {
          (std::copy_backward(column + at, column + size, column + size + 1),
           ...);
        },
        columns);
  }
  // Entries (at, size) of every column one place back, over the one at `at`.
  template <class Columns>
  static void closeGap(Columns columns, int at, int size) {
    std::apply(
        [&](auto&... column) {
          (std::copy(column + at + 1, column + size, column + at), ...);
        },
        columns);
  }
  // Entries [begin, end) of every column of `from` to the start of `to`'s.
  template <class Columns>
  static void copyEntries(Columns from, int begin, int end, Columns to) {
    copyEntries(from, begin, end, to,
                std::make_index_sequence<std::tuple_size_v<Columns>>());
  }
  template <class Columns, std::size_t... column>
  static void copyEntries(Columns from, int begin, int end, Columns to,
                          std::index_sequence<column...> /*columns*/) {
    (std::copy(std::get<column>(from) + begin, std::get<column>(from) + end,
               std::get<column>(to)),
     ...);
  }

  // Puts `entry` in at position `p` of `run`, or takes the one there out,
  // the entries behind it moving along.
  static void putIn(Run* run, int p, const Entry& entry) {
    openGap(run->columns(), p, run->size);
    run->value[p] = entry.value;
    run->innerDepth[p] = entry.innerDepth;
    run->leaf[p] = entry.leaf;
    run->inner[p] = entry.inner;
    ++run->size;
  }

  static Entry takeOut(Run* run, int p) {
    const Entry entry{run->value[p], run->innerDepth[p], run->leaf[p],
                      run->inner[p]};
    closeGap(run->columns(), p, run->size);
    --run->size;
    return entry;
  }

  // Moves the entries of `from` from `begin` on to the empty run `to`.
  static void moveTail(Run* from, int begin, Run* to) {
    const int n = from->size;
    copyEntries(from->columns(), begin, n, to->columns());
    to->size = n - begin;
    from->size = begin;
  }

  // ---- queries ------------------------------------------------------------

 public:
  // The entry at the end of v's route; the index must not be empty.
  Place route(int v) const {
    Block* block = top;
    int offset = baseOffset;
    while (block->level > 0) {
      visited();
      Branch* branch = block->asBranch();
      const int c = lastAtMost(branch->smallest, branch->size, v);
      offset += branch->depthOffset[c];
      block = branch->child[c];
    }
    visited();
    Run* run = block->asRun();
    return {run, lastAtMost(run->value, run->size, v), offset};
  }

  // One more than the deeper of the inner nodes before and after the leaf in
  // order; the first leaf has none before it, the last none after it.
  int leafDepth(const Place& at) const {
    auto depthOf = [](const Run* run, int position, int offset) {
      const int depth = run->innerDepth[position];
      return depth == noInner ? 0 : depth + offset;
    };
    int deeper = depthOf(at.run, at.position, at.depthOffset);
    if (at.position + 1 < at.run->size) {
      deeper =
          std::max(deeper, depthOf(at.run, at.position + 1, at.depthOffset));
    } else if (Run* next = nextRun(at.run); next != nullptr) {
      deeper = std::max(deeper, depthOf(next, 0, offsetOf(next)));
    }
    return deeper + 1;
  }

  // The tree's height: its leaves' greatest depth, 0 when it is empty. Only
  // where the height is kept.
  int treeHeight() const {
    // Depends on NodeHandle, never void, so that it is checked only when
    // asked for.
    static_assert(keepsHeight || std::is_void_v<NodeHandle>,
                  "the index keeps no height");
    if (top == nullptr) {
      return 0;
    }
    return std::max(1, baseOffset + greatestOf(top) + 1);
  }

 private:
  // The last position whose value is <= v, or 0 when there is none.
  static int lastAtMost(const int* values, int size, int v) {
    int low = 0;
    int high = size;  // values[high..] > v
    while (low < high) {
      const int middle = (low + high) / 2;
      if (values[middle] <= v) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low == 0 ? 0 : low - 1;
  }

  // A run's stored inner depths, or a branch's least depths.
  static const int* depthsOf(const Block* block) {
    return block->level == 0 ? block->asRun()->innerDepth
                             : block->asBranch()->leastDepth;
  }

  static int leastOf(const Block* block) {
    const int* depths = depthsOf(block);
    int least = INT_MAX;
    for (int i = 0; i < block->size; ++i) {
      least = std::min(least, depths[i]);
    }
    return least;
  }

  static int greatestOf(const Block* block) {
    int greatest = noGreatest;
    if (block->level > 0) {
      const Branch* branch = block->asBranch();
      for (int c = 0; c < branch->size; ++c) {
        greatest = std::max(greatest, branch->greatestDepth[c]);
      }
      return greatest;
    }
    const Run* run = block->asRun();
    for (int p = 0; p < run->size; ++p) {
      if (run->innerDepth[p] != noInner) {
        greatest = std::max(greatest, run->innerDepth[p]);
      }
    }
    return greatest;
  }

  // The greatest stored inner depth that the branch above records for
  // `run`; none (INT_MAX, which no depth reaches) at the top or where the
  // height is not kept.
  static int recordedGreatest(const Run* run) {
    if constexpr (keepsHeight) {
      if (const Branch* up = run->up; up != nullptr) {
        return up->greatestDepth[run->position] -
               up->depthOffset[run->position];
      }
    }
    return INT_MAX;
  }

  // Whether the stored inner depth `depth`, put in `run`, lies deeper than
  // the greatest recorded for it.
  static bool deeperThanRecorded(const Run* run, int depth) {
    return depth != noInner && depth > recordedGreatest(run);
  }

  // Whether the stored inner depth `depth`, taken out of `run`, may have
  // been the greatest recorded for it (never where the height is not kept:
  // a test against INT_MAX would still cost bstset a compare).
  static bool mayHaveBeenGreatest(const Run* run, int depth) {
    if constexpr (keepsHeight) {
      return depth != noInner && depth >= recordedGreatest(run);
    }
    return false;
  }

  static int smallestOf(const Block* block) {
    return block->level == 0 ? block->asRun()->value[0]
                             : block->asBranch()->smallest[0];
  }

  // The least stored inner depth that the branch above records for `run`;
  // none (INT_MAX) at the top.
  static int recordedLeast(const Run* run) {
    const Branch* up = run->up;
    return up == nullptr
               ? INT_MAX
               : up->leastDepth[run->position] - up->depthOffset[run->position];
  }

  // The sum of the depth offsets above `run`.
  int offsetOf(const Run* run) const {
    int offset = baseOffset;
    const Block* below = run;
    for (const Branch* up = run->up; up != nullptr; up = up->up) {
      visited();
      offset += up->depthOffset[below->position];
      below = up;
    }
    return offset;
  }

  Run* firstRun() const {
    Block* block = top;
    while (block->level > 0) {
      visited();
      block = block->asBranch()->child[0];
    }
    return block->asRun();
  }

  // The first entry.
  Place first() const {
    Block* block = top;
    int offset = baseOffset;
    while (block->level > 0) {
      visited();
      Branch* branch = block->asBranch();
      offset += branch->depthOffset[0];
      block = branch->child[0];
    }
    return {block->asRun(), 0, offset};
  }

  // The run after `run`, or null after the last.
  Run* nextRun(const Run* run) const {
    const Block* below = run;
    for (const Branch* up = run->up; up != nullptr; up = up->up) {
      visited();
      const int c = below->position;
      if (c + 1 < up->size) {
        Block* block = up->child[c + 1];
        while (block->level > 0) {
          visited();
          block = block->asBranch()->child[0];
        }
        return block->asRun();
      }
      below = up;
    }
    return nullptr;
  }

  // The entry after `at`, which must not be the last.
  Place after(const Place& at) const {
    if (at.position + 1 < at.run->size) {
      return {at.run, at.position + 1, at.depthOffset};
    }
    Run* next = nextRun(at.run);
    return {next, 0, offsetOf(next)};
  }

  // The first position from `from` on, going right (step 1) or left (step
  // -1), whose value is less than `bound`; -1 or `size` when there is none.
  // Looks at eight values at a time without a branch, which compilers
  // vectorise.
  static int seekBelow(const int* values, int size, int from, int step,
                       int bound) {
    constexpr int lanes = 8;
    int i = from;
    if (step > 0) {
      for (; i + lanes <= size; i += lanes) {
        bool any = false;
        for (int k = 0; k < lanes; ++k) {
          any |= values[i + k] < bound;
        }
        if (any) {
          break;
        }
      }
    } else {
      for (; i - lanes >= -1; i -= lanes) {
        bool any = false;
        for (int k = 0; k < lanes; ++k) {
          any |= values[i - k] < bound;
        }
        if (any) {
          break;
        }
      }
    }
    while (i >= 0 && i < size && values[i] >= bound) {
      i += step;
    }
    return i;
  }

  // The nearest entry past `from`, going right (step 1) or left (step -1),
  // whose inner depth is less than `depth`; none when there is none.
  std::optional<Place> shallowFrom(const Place& from, int step,
                                   int depth) const {
    Run* run = from.run;
    int offset = from.depthOffset;
    const int p = seekBelow(run->innerDepth, run->size, from.position + step,
                            step, depth - offset);
    if (p >= 0 && p < run->size) {
      return Place{run, p, offset};
    }
    for (const Block* below = run; below->up != nullptr; below = below->up) {
      visited();
      Branch* up = below->up;
      const int c = below->position;
      offset -= up->depthOffset[c];
      const int next =
          seekBelow(up->leastDepth, up->size, c + step, step, depth - offset);
      if (next >= 0 && next < up->size) {
        return shallowest(up, next, offset, depth, step);
      }
    }
    return std::nullopt;
  }

  // Below child `c` of `branch` (`offset` the sum of the depth offsets above
  // it) lies an entry with inner depth < `depth`: the first such entry (step
  // 1), or the last (step -1).
  Place shallowest(Branch* branch, int c, int offset, int depth,
                   int step) const {
    for (;;) {
      visited();
      offset += branch->depthOffset[c];
      Block* block = branch->child[c];
      const int i =
          seekBelow(depthsOf(block), block->size,
                    step > 0 ? 0 : block->size - 1, step, depth - offset);
      if (block->level == 0) {
        return {block->asRun(), i, offset};
      }
      branch = block->asBranch();
      c = i;
    }
  }

  // ---- changes ------------------------------------------------------------

 public:
  // Takes now the blocks that one addition may need: it splits at most one
  // block per level and may add a level.
  void reserve() {
    if (spareRun == nullptr) {
      spareRun = new Run;
    }
    const auto needed = static_cast<std::size_t>(height()) + 1;
    spareBranches.reserve(needed);
    while (spareBranches.size() < needed) {
      spareBranches.push_back(new Branch);
    }
  }

  // The set's first leaf.
  void addOnly(int v, NodeHandle leaf) {
    top = takeRun();
    baseOffset = 0;
    insert({top->asRun(), 0, 0}, {v, noInner, leaf, nullptr});
  }

  // `at`'s leaf, at `depth`, has split into `inner` over itself and `fresh`,
  // which holds v, greater than `at`'s value. The new inner node stands at
  // the old leaf's depth, and both leaves below it.
  void addAbove(const Place& at, int depth, int v, NodeHandle fresh,
                NodeHandle inner) {
    insert({at.run, at.position + 1, at.depthOffset}, {v, depth, fresh, inner});
  }

  // The same, v smaller than every value: `fresh` is on the left.
  void addBelowAll(const Place& at, int depth, int v, NodeHandle fresh,
                   NodeHandle inner) {
    at.run->innerDepth[at.position] = depth - at.depthOffset;
    at.run->inner[at.position] = inner;
    if (depth - at.depthOffset < recordedLeast(at.run) ||
        deeperThanRecorded(at.run, depth - at.depthOffset)) {
      refresh(at.run);
    }
    insert(at, {v, noInner, fresh, nullptr});
  }

  // `at`'s leaf, at depth d, has left the tree with its parent, and the
  // sibling subtree moved up. Here the leaf was a left child: the subtree
  // stood right of it, from the next entry up to the first inner node
  // shallower than the leaf. The leaf's parent is the next entry's inner
  // node; the removed leaf's own inner node, whose key is rewritten, now
  // stands before the next leaf. So the entry keeps its inner node and takes
  // the next entry's leaf, and the next entry goes.
  void removeLeftChild(const Place& at, int d) {
    const Place next = after(at);
    if (const std::optional<Place> end = shallowFrom(next, 1, d)) {
      addDepths(next, *end, -1);
    } else {
      // Everything from the next entry on: all entries but the ones before.
      --baseOffset;
      addDepths(first(), next, 1);
    }
    at.run->value[at.position] = next.run->value[next.position];
    at.run->leaf[at.position] = next.run->leaf[next.position];
    if (at.position == 0) {
      renewSmallest(at.run);
    }
    erase(next.run, next.position);
    lifted();
  }

  // The same for a right child: the sibling subtree stood left of the leaf,
  // back to the entry whose inner node is shallower than the leaf (that
  // inner node stays where it is); the leaf's parent was its own entry's
  // inner node.
  void removeRightChild(const Place& at, int d) {
    const std::optional<Place> shallower = shallowFrom(at, -1, d);
    const Place start = shallower ? *shallower : first();
    addDepths(start, at, -1);
    int& depth = start.run->innerDepth[start.position];
    if (depth != noInner) {
      const bool wasLeast = depth <= recordedLeast(start.run);
      ++depth;
      if (wasLeast || deeperThanRecorded(start.run, depth)) {
        refresh(start.run);
      }
    }
    erase(at.run, at.position);
    lifted();
  }

  // The set's last leaf has gone.
  void removeOnly() { erase(firstRun(), 0); }

 private:
  // Each lift adds -1 somewhere and stored depths drift the other way; every
  // so many lifts they are settled, long before an int could overflow or the
  // first entry's noInner could read as shallow.
  static constexpr unsigned settleEvery = 1U << 26;

  Run* takeRun() {
    Run* run = spareRun;
    spareRun = nullptr;
    run->up = nullptr;
    run->size = 0;
    run->level = 0;
    return run;
  }

  Branch* takeBranch(int level) {
    Branch* branch = spareBranches.back();
    spareBranches.pop_back();
    branch->up = nullptr;
    branch->size = 0;
    branch->level = level;
    return branch;
  }

  // Makes room in the full run of `at` for an entry at its position by
  // passing one entry to a neighbour under the same branch that has room,
  // which keeps runs fuller than splitting alone: the last entry to the
  // right neighbour (or the new entry itself, when it would be the last), or
  // the first to the left one. `at` then tells where the new entry goes, and
  // `renew` whether it changes that run's smallest value. False if neither
  // neighbour has room.
  bool shiftToSibling(Place& at, bool& renew) {
    Branch* up = at.run->up;
    if (up == nullptr) {
      return false;
    }
    visited();
    const int c = at.run->position;
    auto moved = [](Entry entry, int shift) {
      if (entry.innerDepth != noInner) {
        entry.innerDepth += shift;
      }
      return entry;
    };
    // Its neighbours under `up` are runs, as it is: their fill is read
    // before asRun() checks that.
    const auto hasRoom = [up](int i) {
      return static_cast<const Run*>(up->child[i])->hasRoom();
    };
    if (c + 1 < up->size && hasRoom(c + 1)) {
      Run* right = up->child[c + 1]->asRun();
      const int shift = up->depthOffset[c] - up->depthOffset[c + 1];
      if (at.position == runSize) {
        at = {right, 0, at.depthOffset - shift};
        renew = true;
        return true;
      }
      putIn(right, 0, moved(takeOut(at.run, runSize - 1), shift));
      renewSmallest(right);
      refresh(right);
      return true;
    }
    if (c > 0 && at.position > 0 && hasRoom(c - 1)) {
      Run* left = up->child[c - 1]->asRun();
      putIn(left, left->size,
            moved(takeOut(at.run, 0),
                  up->depthOffset[c] - up->depthOffset[c - 1]));
      refresh(left);
      --at.position;
      renew = true;
      return true;
    }
    return false;
  }

  // Puts an entry, its inner depth a true one, at `at`. A full run passes an
  // entry to a neighbour, or else splits in two: in the middle, or, when the
  // entry goes to an end, with the full part kept whole, so that the runs of
  // a chain stay full.
  void insert(Place at, Entry entry) {
    Run* fresh = nullptr;  // the right half of a split, linked below
    bool renew = at.position == 0;
    const bool full = at.run->isFull();
    if (full && !shiftToSibling(at, renew)) {
      const int split = at.position == runSize ? runSize
                        : at.position == 0     ? 0
                                               : runSize / 2;
      fresh = takeRun();
      moveTail(at.run, split, fresh);
    }
    Run* run = at.run;
    Run* target = run;
    int position = at.position;
    if (fresh != nullptr && (position > run->size || run->isFull())) {
      target = fresh;
      position -= run->size;
      renew = false;  // linking `fresh` records its smallest value
    }
    if (entry.innerDepth != noInner) {
      entry.innerDepth -= at.depthOffset;
    }
    putIn(target, position, entry);
    if (renew) {
      renewSmallest(target);
    }
    if (fresh != nullptr) {
      linkBeside(run, fresh);
      refresh(fresh, true);
      refresh(run, true);
    } else if (full || entry.innerDepth < recordedLeast(run) ||
               deeperThanRecorded(run, entry.innerDepth)) {
      // lost an entry to a neighbour, or got a shallower or deeper one
      refresh(run);
    }
  }

  // Puts the new block `fresh`, whose values follow those of `left`, beside
  // `left` in the branch above, splitting full branches up to the top and
  // adding a level when the top splits. It takes the same depth offset as
  // `left`, so every entry keeps its depth.
  void linkBeside(Block* left, Block* fresh) {
    for (;;) {
      visited();
      Branch* up = left->up;
      if (up == nullptr) {
        Branch* newTop = takeBranch(left->level + 1);
        newTop->size = 2;
        newTop->child[0] = left;
        newTop->child[1] = fresh;
        newTop->smallest[0] = smallestOf(left);
        newTop->smallest[1] = smallestOf(fresh);
        newTop->depthOffset[0] = newTop->depthOffset[1] = 0;
        record(newTop, 0);
        record(newTop, 1);
        left->up = fresh->up = newTop;
        left->position = 0;
        fresh->position = 1;
        top = newTop;
        return;
      }
      int c = left->position + 1;  // where `fresh` goes
      const int offset = up->depthOffset[c - 1];
      // `left` may have lost children to the split below, which the blocks
      // refreshed after the insertion need not pass.
      record(up, c - 1);
      Branch* target = up;
      Branch* freshUp = nullptr;
      if (up->isFull()) {
        const int split = c == fanout ? fanout : fanout / 2;
        freshUp = takeBranch(up->level);
        freshUp->size = fanout - split;
        copyEntries(up->columns(), split, fanout, freshUp->columns());
        for (int i = 0; i < freshUp->size; ++i) {
          freshUp->child[i]->up = freshUp;
          freshUp->child[i]->position = i;
        }
        up->size = split;
        if (c > split || split == fanout) {
          target = freshUp;
          c -= split;
        }
      }
      openGap(target->columns(), c, target->size);
      target->smallest[c] = smallestOf(fresh);
      target->depthOffset[c] = offset;
      target->child[c] = fresh;
      record(target, c);
      ++target->size;
      fresh->up = target;
      for (int i = c; i < target->size; ++i) {
        target->child[i]->position = i;
      }
      if (freshUp == nullptr) {
        return;
      }
      left = up;
      fresh = freshUp;
    }
  }

  void erase(Run* run, int position) {
    const int depth = takeOut(run, position).innerDepth;
    if (run->isEmpty()) {
      unlinkEmpty(run);
      return;
    }
    if (position == 0) {
      renewSmallest(run);
    }
    if (depth <= recordedLeast(run) || mayHaveBeenGreatest(run, depth)) {
      refresh(run);  // it may have been the least, or the greatest
    }
  }

  // Takes an empty block out of the branch above, and that branch too if it
  // is left empty.
  void unlinkEmpty(Block* block) {
    for (;;) {
      visited();
      Branch* up = block->up;
      const int c = block->position;
      if (block->level == 0) {
        delete block->asRun();
      } else {
        delete block->asBranch();
      }
      if (up == nullptr) {
        top = nullptr;
        return;
      }
      closeGap(up->columns(), c, up->size);
      --up->size;
      for (int i = c; i < up->size; ++i) {
        up->child[i]->position = i;
      }
      if (!up->isEmpty()) {
        if (c == 0) {
          renewSmallest(up);
        }
        refresh(up);
        return;
      }
      block = up;
    }
  }

  // After the smallest value of `block` changed: the branches above that
  // record it.
  void renewSmallest(Block* block) {
    for (Branch* up = block->up; up != nullptr; up = up->up) {
      visited();
      const int c = block->position;
      up->smallest[c] = smallestOf(block);
      if (c != 0) {
        return;
      }
      block = up;
    }
  }

  // After the depths in `block` changed: the least inner depth recorded for
  // it and for the branches above. Where only `block` changed, the climb
  // ends at the first record that stays as it was; after changes to the
  // records of the branches on the way (`whole`), it goes to the top.
  void refresh(Block* block, bool whole = false) {
    for (Branch* up = block->up; up != nullptr; up = up->up) {
      visited();
      const int c = block->position;
      const Records records = recordsOf(up, c);
      if (!whole && records.least == up->leastDepth[c] &&
          (!keepsHeight || records.greatest == greatestRecorded(up, c))) {
        return;
      }
      record(up, c, records);
      block = up;
    }
  }

  // What a branch records for a child: its least and, where the height is
  // kept, greatest inner depth, each with the child's depth offset.
  struct Records {
    int least;
    int greatest;
  };
  static Records recordsOf(const Branch* branch, int c) {
    const Block* block = branch->child[c];
    const int offset = branch->depthOffset[c];
    if constexpr (keepsHeight) {
      return {offset + leastOf(block), offset + greatestOf(block)};
    } else {
      return {offset + leastOf(block), 0};
    }
  }
  static void record(Branch* branch, int c, const Records& records) {
    branch->leastDepth[c] = records.least;
    if constexpr (keepsHeight) {
      branch->greatestDepth[c] = records.greatest;
    }
  }
  static void record(Branch* branch, int c) {
    record(branch, c, recordsOf(branch, c));
  }

  // The greatest inner depth `branch` records for child `c`; 0 where the
  // height is not kept.
  static int greatestRecorded(const Branch* branch, int c) {
    if constexpr (keepsHeight) {
      return branch->greatestDepth[c];
    } else {
      return 0;
    }
  }

  // Adds `delta` to the inner depths of the entries from `from` up to, not
  // including, `to`: each end's run entry by entry, between them whole
  // children at once.
  void addDepths(const Place& from, const Place& to, int delta) {
    auto addEntries = [delta](Run* run, int begin, int end) {
      for (int p = begin; p < end; ++p) {
        if (run->innerDepth[p] != noInner) {
          run->innerDepth[p] += delta;
        }
      }
    };
    // A run's record changes only where some entry has an inner node.
    auto onlyFirst = [](const Place& from, const Place& to) {
      return from.run == to.run && from.position == 0 && to.position <= 1 &&
             from.run->inner[0] == nullptr;
    };
    auto addChildren = [delta](Branch* branch, int begin, int end) {
      for (int c = begin; c < end; ++c) {
        branch->depthOffset[c] += delta;
        branch->leastDepth[c] += delta;
        if constexpr (keepsHeight) {
          branch->greatestDepth[c] += delta;
        }
      }
    };
    if (from.run == to.run) {
      addEntries(from.run, from.position, to.position);
      if (!onlyFirst(from, to)) {
        refresh(from.run);
      }
      return;
    }
    addEntries(from.run, from.position, from.run->size);
    addEntries(to.run, 0, to.position);
    const Block* left = from.run;
    const Block* right = to.run;
    for (;;) {
      visited(2);
      Branch* leftUp = left->up;
      Branch* rightUp = right->up;
      const int l = left->position;
      const int r = right->position;
      if (leftUp == rightUp) {
        addChildren(leftUp, l + 1, r);
        break;
      }
      addChildren(leftUp, l + 1, leftUp->size);
      addChildren(rightUp, 0, r);
      left = leftUp;
      right = rightUp;
    }
    refresh(from.run, true);
    refresh(to.run, true);
  }

  void lifted() {
    if (++liftsSinceSettled == settleEvery) {
      settle();
    }
  }

  // Moves every pending depth offset down into the stored depths, which are
  // then the true ones.
  void settle() {
    liftsSinceSettled = 0;
    if (top != nullptr) {
      settleBelow(top, baseOffset);
    }
    baseOffset = 0;
  }

  // Recurses once per level of the index.
  static void settleBelow(Block* block, int offset) {
    if (block->level == 0) {
      Run* run = block->asRun();
      for (int p = 0; p < run->size; ++p) {
        if (run->innerDepth[p] != noInner) {
          run->innerDepth[p] += offset;
        }
      }
      return;
    }
    Branch* branch = block->asBranch();
    for (int c = 0; c < branch->size; ++c) {
      settleBelow(branch->child[c], offset + branch->depthOffset[c]);
      branch->depthOffset[c] = 0;
      record(branch, c);
    }
  }

  // ---- prefetch -----------------------------------------------------------

 public:
  // Three steps that bring into the cache what a coming route to v will
  // read, each taking what the step before brought: the run where it ends
  // (whose values come next), the entry in it (its leaf, inner node and
  // depths), and the tree's nodes there (the leaf, and its parent, the
  // deeper of the inner nodes beside it). A hint only, which changes
  // nothing; the index must not change between the steps.
  // The run is not read here, only asked for: it is the one block of the
  // route that is seldom in the cache already.
  const Run* prefetchRun(int v) const {
    if (top->level == 0) {
      return top->asRun();
    }
    Branch* branch = top->asBranch();
    for (;;) {
      Block* child =
          branch->child[lastAtMost(branch->smallest, branch->size, v)];
      if (branch->level == 1) {
        const auto* run = static_cast<const Run*>(child);
        const auto* bytes = reinterpret_cast<const char*>(run);
        const auto* valuesEnd =
            reinterpret_cast<const char*>(run->value + runSize);
        for (const char* line = bytes; line < valuesEnd; line += cacheLine) {
          __builtin_prefetch(line);
        }
        return run;
      }
      branch = child->asBranch();
    }
  }
  static int prefetchEntry(const Run* run, int v) {
    const int p = lastAtMost(run->value, run->size, v);
    __builtin_prefetch(run->innerDepth + p);
    __builtin_prefetch(run->leaf + p);
    __builtin_prefetch(run->inner + p);
    return p;
  }
  // An entry, for a walk in order that only looks ahead; past the last
  // entry, no run.
  struct Cursor {
    const Run* run = nullptr;
    int position = 0;
  };
  Cursor firstEntry() const {
    return top == nullptr ? Cursor{} : Cursor{firstRun(), 0};
  }
  // Prefetches the leaf and inner node of `at`'s entry and moves it on.
  void prefetchAndStep(Cursor& at) const {
    if (at.run == nullptr) {
      return;
    }
    __builtin_prefetch(at.run->leaf[at.position]);
    __builtin_prefetch(at.run->inner[at.position]);
    if (++at.position == at.run->size) {
      at = {nextRun(at.run), 0};
    }
  }

  static void prefetchNodes(const Run* run, int p) {
    __builtin_prefetch(run->leaf[p]);
    __builtin_prefetch(run->inner[p]);
    if (p + 1 < run->size) {
      __builtin_prefetch(run->inner[p + 1]);
    }
  }

 private:
  static constexpr int cacheLine = 64;

  // ---- checks -------------------------------------------------------------

 public:
  // Checks every block: its size, its link up and level, and the smallest
  // value and least (and greatest) inner depth its branch records for it.
  // Returns an empty string when all hold, else the first that does not. Lists
  // the entries in order into `entries` when given, with their true inner
  // depths. Recurses once per level.
  std::string checkInvariants(std::vector<Entry>* entries = nullptr) const {
    if (top == nullptr) {
      return "";
    }
    if (top->up != nullptr) {
      return "a link up from the top";
    }
    std::vector<Entry> listed;
    Extremes extremes;
    std::string broken = checkBelow(top, baseOffset, &listed, &extremes);
    if (entries != nullptr) {
      *entries = std::move(listed);
    }
    return broken;
  }

 private:
  // A block's least and greatest stored inner depths.
  struct Extremes {
    int least = INT_MAX;
    int greatest = noGreatest;
  };

  // Checks the least (and greatest) inner depth that `branch` records for
  // child `c`, whose own are `below`, and takes them into `extremes`.
  static std::string checkRecords(const Branch* branch, int c,
                                  const Extremes& below, Extremes* extremes) {
    if (branch->leastDepth[c] != branch->depthOffset[c] + below.least) {
      return "wrong least inner depth";
    }
    extremes->least = std::min(extremes->least, branch->leastDepth[c]);
    if constexpr (keepsHeight) {
      if (branch->greatestDepth[c] != branch->depthOffset[c] + below.greatest) {
        return "wrong greatest inner depth";
      }
      extremes->greatest =
          std::max(extremes->greatest, branch->greatestDepth[c]);
    }
    return "";
  }

  // Checks `block` and everything below it for checkInvariants, `offset`
  // being the sum of the depth offsets above it; appends its entries and
  // sets `extremes` to its least and greatest stored inner depths, as the
  // branch above records them.
  static std::string checkBelow(const Block* block, int offset,
                                std::vector<Entry>* entries,
                                Extremes* extremes) {
    if (block->level == 0) {
      const Run* run = block->asRun();
      if (!run->sizeFits()) {
        return "a run of " + std::to_string(run->size) + " entries";
      }
      extremes->least = leastOf(run);
      if constexpr (keepsHeight) {
        extremes->greatest = greatestOf(run);
      }
      for (int p = 0; p < run->size; ++p) {
        const int depth = run->innerDepth[p];
        entries->push_back({run->value[p],
                            run->inner[p] == nullptr ? depth : depth + offset,
                            run->leaf[p], run->inner[p]});
      }
      return "";
    }
    const Branch* branch = block->asBranch();
    if (!branch->sizeFits()) {
      return "a branch of " + std::to_string(branch->size) + " children";
    }
    *extremes = Extremes();
    for (int c = 0; c < branch->size; ++c) {
      const Block* child = branch->child[c];
      const std::string at = " at child " + std::to_string(c) + " of level " +
                             std::to_string(branch->level);
      if (child->up != branch || child->position != c) {
        return "wrong link up" + at;
      }
      if (child->level != branch->level - 1) {
        return "a child of level " + std::to_string(child->level) + at;
      }
      const std::size_t firstEntry = entries->size();
      Extremes below;
      std::string broken =
          checkBelow(child, offset + branch->depthOffset[c], entries, &below);
      if (!broken.empty()) {
        return broken;
      }
      if (branch->smallest[c] != (*entries)[firstEntry].value) {
        return "wrong smallest value" + at;
      }
      broken = checkRecords(branch, c, below, extremes);
      if (!broken.empty()) {
        return broken + at;
      }
    }
    return "";
  }
};

// ---- BSTSET ---------------------------------------------------------------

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

    static void* operator new(std::size_t size) {
      assert(size <= NodeSlots::slotSize);
      return NodeSlots::take();
    }
    static void operator delete(void* node) noexcept {
      if (node != nullptr) {
        NodeSlots::give(node);
      }
    }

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
  bool tryAdd(int v);

  iterator begin() { return iterator(*this); }
  static iterator end() { return {}; }

  // For the companion that describes the tree: the leaf at the end of v's
  // route (whether or not it holds v) with its depth, or null and 0 when the
  // set is empty; and the inner node whose key is v with its depth, or null
  // and 0 when no key is v.
  Node* routeEnd(int v, int& depth) const;
  Node* innerWithKey(int v, int& depth) const;
#if BSTSET_INDEX_KEEPS_HEIGHT
  // The depth of the deepest leaf, 0 when the set is empty.
  int height() const { return index.treeHeight(); }
#endif

  // Readies the route of a value that a coming command will take, a step at
  // a time (see LeafBPlusTree::prefetchRun); the set must not change
  // between the steps. Changes nothing that anything reads.
  class RouteAhead {
   public:
    explicit RouteAhead(int v = 0) : value(v) {}
    int value;

   private:
    friend class BSTSET;
    int stepsTaken = 0;
    const LeafBPlusTree<Node*>::Run* run = nullptr;
    int position = 0;
  };
  void prefetchStep(RouteAhead& ahead) const;

  // For a walk over the values in order: prefetches the nodes that an
  // iterator will reach a few values ahead, one value a call.
  using LeavesAhead = LeafBPlusTree<Node*>::Cursor;
  LeavesAhead leavesAhead() const { return index.firstEntry(); }
  void prefetchAhead(LeavesAhead& ahead) const { index.prefetchAndStep(ahead); }

 private:
  // The index of the tree's leaves, which answers every question a command
  // asks in logarithmic time whatever the tree's shape.
  using Index = LeafBPlusTree<Node*>;

  // The answer to the queries on the value that the last change was about,
  // which the driver asks right after it.
  struct Answer {
    bool known = false;
    int value = 0;
    Node* leaf = nullptr;  // null when the value is not held
    int depth = -1;
  };

  Node* root = nullptr;
  Index index;
  Answer last;

  void remember(int v, Node* leaf, int depth) { last = {true, v, leaf, depth}; }
  Node* leafHolding(int v, int& depth) const;
  Node** linkTo(Node* node);
  static bool insert(Node** link, Node* node, int& v);
  void remove(const Index::Place& at, int& v);
  static void fixMinimum(Node* node, int& oldMinimum, int& newMinimum);
};

// ---- nodes ----------------------------------------------------------------

static_assert(sizeof(BSTSET::Leaf) <= NodeSlots::slotSize &&
                  sizeof(BSTSET::Inner) <= NodeSlots::slotSize,
              "every node fits a slot");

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

// The index gets what it needs before the tree changes, and the tree's own
// change (Leaf::add) either completes or leaves the tree as it was, so a
// failed allocation leaves the two agreeing.
bool BSTSET::tryAdd(int v) {
  last.known = false;
  if (root == nullptr) {
    index.reserve();
    root = new Leaf(v, nullptr);
    index.addOnly(v, root);
    remember(v, root, 1);
    return true;
  }
  const Index::Place at = index.route(v);
  Node* leaf = at.leaf();
  const int depth = index.leafDepth(at);
  if (leaf->value == v) {
    const bool added = insert(linkTo(leaf), leaf, v);
    remember(v, leaf, depth);
    return added;
  }
  index.reserve();
  Node** link = linkTo(leaf);
  insert(link, leaf, v);
  Node* inner = *link;
  if (v > leaf->value) {
    index.addAbove(at, depth, v, inner->right, inner);
    remember(v, inner->right, depth + 1);
  } else {
    index.addBelowAll(at, depth, v, inner->left, inner);
    remember(v, inner->left, depth + 1);
  }
  return true;
}

BSTSET& BSTSET::operator<<(int& v) {
  tryAdd(v);
  return *this;
}

BSTSET& BSTSET::operator>>(int& v) {
  last.known = false;
  if (root != nullptr) {
    remove(index.route(v), v);
  }
  return *this;
}

BSTSET::Node* BSTSET::leafHolding(int v, int& depth) const {
  if (last.known && last.value == v) {
    depth = last.depth;
    return last.leaf;
  }
  depth = -1;
  if (root == nullptr) {
    return nullptr;
  }
  const Index::Place at = index.route(v);
  if (at.leaf()->value != v) {
    return nullptr;
  }
  depth = index.leafDepth(at);
  return at.leaf();
}

int BSTSET::operator[](const int& v) const {
  int depth = 0;
  leafHolding(v, depth);
  return depth;
}

int BSTSET::operator()(const int& v) const {
  int depth = 0;  // not needed here
  Node* leaf = leafHolding(v, depth);
  return leaf == nullptr ? 0 : leaf->count();
}

BSTSET::Node* BSTSET::routeEnd(int v, int& depth) const {
  depth = 0;
  if (root == nullptr) {
    return nullptr;
  }
  const Index::Place at = index.route(v);
  depth = index.leafDepth(at);
  return at.leaf();
}

// Only a held value is a key, and its entry names the inner node keyed by it.
BSTSET::Node* BSTSET::innerWithKey(int v, int& depth) const {
  depth = 0;
  if (root == nullptr) {
    return nullptr;
  }
  const Index::Place at = index.route(v);
  if (at.leaf()->value != v || at.inner() == nullptr) {
    return nullptr;
  }
  depth = at.innerDepth();
  return at.inner();
}

void BSTSET::prefetchStep(RouteAhead& ahead) const {
  if (root == nullptr) {
    return;
  }
  switch (ahead.stepsTaken++) {
    case 0:
      ahead.run = index.prefetchRun(ahead.value);
      break;
    case 1:
      ahead.position = Index::prefetchEntry(ahead.run, ahead.value);
      break;
    case 2:
      Index::prefetchNodes(ahead.run, ahead.position);
      break;
    default:
      break;
  }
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

// Removes one occurrence; `at` is the entry where v's route ends. The last
// occurrence takes its leaf and the leaf's parent out of the tree: the
// sibling moves up into the parent's place, and the one key that named the
// removed value (the entry's inner node, when the leaf was a left child;
// otherwise that is the parent itself) is given the parent's key.
void BSTSET::remove(const Index::Place& at, int& v) {
  Node* leaf = at.leaf();
  if (leaf->value != v) {
    remember(v, nullptr, -1);
    return;
  }
  const int depth = index.leafDepth(at);
  if (leaf->decrease()) {
    remember(v, leaf, depth);
    return;
  }
  remember(v, nullptr, -1);
  if (leaf == root) {
    delete root;
    root = nullptr;
    index.removeOnly();
    return;
  }
  Node* parent = leaf->parent;
  Node* grandparent = parent->parent;
  const bool leftChild = parent->left == leaf;
  Node* sibling = parent->removeOppositeChild(leaf);
  if (grandparent != nullptr) {
    grandparent->replaceChild(parent, sibling);
  } else {
    root = sibling;
  }
  if (leftChild) {
    fixMinimum(at.inner(), leaf->value, parent->value);
    index.removeLeftChild(at, depth);
  } else {
    index.removeRightChild(at, depth);
  }
  delete parent;  // takes the removed leaf with it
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

// ---- operand stream -------------------------------------------------------

// The text at an operand stream's read position: where it stands (the read
// position itself), and the offset and value of its first character that is
// not white space, Traits::eof() when there is none. As no two white-space
// characters are kept in a row, that is the first or the second one.
// (Outside the unnamed namespace, as the companion's policy keeps one.)
struct UnreadText {
  std::streamoff readPosition = 0;
  std::streamoff offset = 0;
  std::char_traits<char>::int_type first = std::char_traits<char>::eof();
};

namespace {

constexpr std::size_t commandLength = 3;

// The one stream all operands of a run are read from, with the standard
// formatted extraction: a line's operand text is appended behind whatever
// earlier lines left unread, and each extraction goes on where the last one
// stopped. Only text that an extraction may still read is kept:
//  - text before the read position is dropped;
//  - a stretch of white space reads like one white-space character, so one
//    is kept;
//  - an extraction never consumes a character that is neither white space,
//    a digit nor a sign, so nothing behind the first such character is kept
//    (the stream is sealed), and once the read position stands at it (the
//    stream is stuck) that character is all the stream holds.
// Memory thus follows the numbers that are still to be read, not the length
// of the file or of a line.
//
// `Origins` is told of the text as the stream takes and reads it, so that
// it can follow where each operand came from. NoOrigins, in the report
// protocol below, lists its hooks; it is bstset's, and they do nothing.
template <class Origins>
class OperandStream {
 public:
  OperandStream() : ctype(std::use_facet<std::ctype<char>>(operands.getloc())) {
    // An allocation failure while text is appended must not pass for a
    // failed extraction.
    operands.exceptions(std::ios::badbit);
  }

  // Before the operand text of line `lineNumber`: forgets the last
  // extraction's failure and drops the text it consumed.
  void startLine(unsigned long long lineNumber) {
    origins.startsLine(lineNumber);
    operands.clear();
    if (!stuck) {
      dropConsumedText();
    }
  }

  // Whether operand text appended now could ever be read.
  bool takesText() const { return !sealed; }

  // Appends the line's next piece of operand text, keeping only what an
  // extraction could still read.
  void append(const char* text, std::size_t size) {
    origins.appends(text, size);
    keepReadable(text, size);
  }

  // Extracts one int into `operand`; tells whether the extraction succeeded.
  bool extract(int& operand) {
    origins.extracting(*this);
    operands >> operand;
    const bool extracted = !operands.fail();
    if (!stuck) {
      operands.clear();
      origins.extracted(*this, extracted);
      noteIfStuck();
      blank = !stuck && Traits::eq_int_type(firstUnread().first, Traits::eof());
      digits.open = digits.open && !blank;  // unless it was read
    } else {
      origins.extractedWhileStuck();
    }
    return extracted;
  }

  // Takes line `lineNumber`'s whole operand text and extracts one int from
  // it into `operand`, as startLine, append and extract would, reading the
  // number straight from the text when that is plain: nothing but white
  // space waits in the stream, and the text holds, after optional white
  // space, an optional sign and digits whose value fits an int. What
  // follows the digits goes to the stream. False, having changed nothing,
  // when the text is not plain.
  bool readPlain(const char* text, std::size_t size,
                 unsigned long long lineNumber, int& operand) {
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
    origins.readPlain(lineNumber, text, size, start, c, rest);
    if (rest != end) {  // more to read later: the stream takes it
      startAfresh();
      keepReadable(c, static_cast<std::size_t>(end - c));
      blank = false;
      noteIfStuck();
    }
    return true;
  }

  // Stuck for the rest of the run: no operand text will ever be read again.
  bool isStuck() const { return stuck; }
  // In the stuck state, the character that stops every extraction.
  char stopper() const { return stopChar; }

  // Tells `seen` what `Origins` learnt of the last extraction.
  void describe(typename Origins::Line& seen) const { origins.describe(seen); }

  // For `Origins`: the offset behind the text the stream holds, and the text
  // at its read position.
  std::streamoff writePosition() const {
    return operands.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out);
  }
  UnreadText firstUnread() const {
    std::streambuf& text = *operands.rdbuf();
    UnreadText unread;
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

 private:
  // Dead text is dropped once it is both sizeable and at least half of what
  // the stream holds, which keeps the copying linear in the input.
  static constexpr std::streamoff minimumDeadText = 4096;
  using Traits = std::char_traits<char>;

  std::stringstream operands{std::ios::out | std::ios::in};
  const std::ctype<char>& ctype;
  bool lastKeptIsSpace = false;
  // The string of digits the kept text ends with, while it is still to be
  // read.
  // A number is bounded by what it means, not by how it is written: of its
  // leading zeros one is kept, and of its other digits the first
  // mostSignificantDigits, more than any int has. The digits dropped change
  // neither the value read nor, past the range of an int, the failure.
  struct DigitString {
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
  Origins origins;

  // Appends `text`, of which only what an extraction could still read is
  // kept, each stretch kept and each digit passed over told to `Origins`.
  void keepReadable(const char* text, std::size_t size) {
    if (sealed) {
      return;
    }
    const char* kept = text;  // start of the stretch of text to keep
    const char* const end = text + size;
    const auto keep = [&](const char* to) {
      if (kept != to) {
        origins.wrote(*this, kept);
        write(kept, to);
      }
    };
    for (const char* c = text; c != end; ++c) {
      if (ctype.is(std::ctype_base::digit, *c)) {
        lastKeptIsSpace = false;
        if (!keepsDigit(*c)) {
          keep(c);
          kept = c + 1;
          origins.passed(*this, c);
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
    origins.dropsAll(*this);
    replaceContent(std::string());
    lastKeptIsSpace = false;
    digits.open = false;
  }

  bool mayBeConsumed(char c) const {
    return ctype.is(std::ctype_base::space | std::ctype_base::digit, c) ||
           c == '+' || c == '-';
  }

  void write(const char* from, const char* to) {
    operands.write(from, to - from);
  }

  void dropConsumedText() {
    const std::streamoff consumed = operands.tellg();
    const std::streamoff written = operands.tellp();
    if (consumed < minimumDeadText || consumed * 2 < written) {
      return;
    }
    origins.dropsBefore(consumed);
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

}  // namespace

// ---- line reader ----------------------------------------------------------

namespace {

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
void readLettingAllocationFailuresOut([[maybe_unused]] std::istream& in,
                                      Read read) {
#if !defined(__cpp_exceptions)
  // Built without exceptions (the page's WebAssembly), a failed allocation
  // ends the program where it happens.
  read();
#else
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
#endif
}

// Reads the command file line by line through a buffer of its own. A fill
// takes only what the stream already holds (at least one byte, waiting for
// it if need be), so that a program that writes the commands one by one
// gets each answer before it writes the next. A line is handed over in
// pieces of at most linePieceSize bytes, so that no line, however long, is
// ever held whole. The first piece of a line, at most lineHeadSize bytes,
// stays in `text` until the next line; the later ones are read in place in
// the buffer.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in(in), buffer(bufferSize) {}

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
      goesOn = buffer[next] != '\n';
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

  // The number that the next line, if the buffer holds it whole, seems to
  // give its command: after its first three bytes, blanks, a sign and
  // digits. A guess, for a look ahead that changes nothing.
  std::optional<int> nextNumberGuess() const {
    if (end - next <= commandLength) {
      return std::nullopt;
    }
    const char* c = buffer.data() + next + commandLength;
    const char* const stop = buffer.data() + end;
    while (c < stop && (*c == ' ' || *c == '\t')) {
      ++c;
    }
    const bool negative = c < stop && *c == '-';
    c += c < stop && (*c == '-' || *c == '+') ? 1 : 0;
    const char* const digits = c;
    long long magnitude = 0;
    for (; c < stop && c - digits < 10 && *c >= '0' && *c <= '9'; ++c) {
      magnitude = magnitude * 10 + (*c - '0');
    }
    if (c == digits || c == stop || magnitude > INT_MAX) {
      return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
  }

  const std::string& firstPiece() const { return text; }
  const char* piece() const { return piecePointer; }
  std::size_t size() const { return pieceSize; }

 private:
  static constexpr std::size_t bufferSize = 16384;

  std::istream& in;
  std::vector<char> buffer;
  std::size_t next = 0;  // the first unread byte of the buffer
  std::size_t end = 0;   // behind the last byte read into it
  std::string text;
  const char* piecePointer = nullptr;
  std::size_t pieceSize = 0;
  bool goesOn = false;

  // Makes the next at most `most` bytes up to the line feed the piece, and
  // reads past the line feed; true when it was met.
  bool takeUpToLineFeed(std::size_t most) {
    piecePointer = buffer.data() + next;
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

  // Refills the empty buffer with what the stream holds; false at the end of
  // the file or on a read error.
  bool fill() {
    next = 0;
    end = 0;
    readLettingAllocationFailuresOut(in, [this] {
      if (Traits::eq_int_type(in.peek(), Traits::eof())) {
        return;  // the end of the file, or a read error
      }
      const auto room = static_cast<std::streamsize>(buffer.size());
      std::streamsize got = in.readsome(buffer.data(), room);
      if (got == 0) {
        got = readToLineEnd(room);
      }
      end = static_cast<std::size_t>(got);
    });
    return end != 0;
  }

  // A stream that tells nothing of what it holds (std::cin kept in step
  // with C's stdio) is read up to the end of the line, which the run waits
  // for anyway, or at most `room` bytes.
  std::streamsize readToLineEnd(std::streamsize room) {
    std::streamsize got = 0;
    for (char c = 0; got < room && in.get(c);) {
      buffer[static_cast<std::size_t>(got++)] = c;
      if (c == '\n') {
        break;
      }
    }
    return got;
  }

  using Traits = std::char_traits<char>;
};

}  // namespace

// ---- report protocol ------------------------------------------------------

// What the run loop tells a report, and the base every report derives from.
// (Outside the unnamed namespace, as the companion's reports derive from
// these.)

// What a line asks for: its first three characters are ADD, DEL, or
// anything else (a line too short to hold a command counts as that too).
enum class Command { add, del, other };

// One line of the command file as the run saw it: its number (from 1), its
// text (its first lineHeadSize bytes, all of a shorter line), whether the
// line goes on behind that text, and its command.
struct LineSeen {
  unsigned long long number = 0;
  const std::string* text = nullptr;
  bool textCut = false;
  Command command = Command::other;
};

// What the operand stream is told of its text so that it could follow where
// each operand came from, and bstset's choice: to follow nothing. Every hook
// does nothing, so the stream's calls cost nothing. (bstset-shape's
// policy, which does follow, lives with the companion.)
struct NoOrigins {
  // What a report hears of each line.
  using Line = LineSeen;

  // The operand text of line `number` starts, at the column behind its
  // command.
  void startsLine(unsigned long long /*number*/) {}
  // The line's next piece of operand text, which the stream then takes in.
  void appends(const char* /*text*/, std::size_t /*size*/) {}
  // The stream keeps the piece's text from `from` on, behind what it holds;
  // or passes over the digit at `digit`, which a number it holds ends with.
  template <class Stream>
  void wrote(const Stream& /*stream*/, const char* /*from*/) {}
  template <class Stream>
  void passed(const Stream& /*stream*/, const char* /*digit*/) {}
  // The stream drops the text before offset `start`, or all of it.
  void dropsBefore(std::streamoff /*start*/) {}
  template <class Stream>
  void dropsAll(const Stream& /*stream*/) {}
  // An extraction starts, ends (reading a number or not) or meets the
  // stopper of a stuck stream.
  template <class Stream>
  void extracting(const Stream& /*stream*/) {}
  template <class Stream>
  void extracted(const Stream& /*stream*/, bool /*number*/) {}
  void extractedWhileStuck() {}
  // Line `number`'s operand text, `text` to `text + size`, was read at once:
  // its number from `start` to `digitsEnd`, and what is left for later lines
  // from `rest` on (`text + size`: nothing).
  void readPlain(unsigned long long /*number*/, const char* /*text*/,
                 std::size_t /*size*/, const char* /*start*/,
                 const char* /*digitsEnd*/, const char* /*rest*/) {}
  // Tells `seen` what was found of the last extraction.
  void describe(Line& /*seen*/) const {}
};
static_assert(std::is_empty_v<NoOrigins>,
              "bstset's operand stream keeps nothing of where text came from");

// The base of every report handed to the run loop (runLines). Each hook the
// loop calls does nothing here, so that a report defines only those it has
// something to do in, and its other hooks are these. `Origins` is the
// policy given to the operand stream; a report that wants to know where each
// operand came from names its own, whose Line its hooks then hear.
class Report {
 public:
  using Origins = NoOrigins;

  // A line too short to hold a command.
  void skipped(const LineSeen& /*seen*/) {}
  // An ADD or DEL line, before its operand is applied or rejected.
  void echo(const LineSeen& /*seen*/, int /*operand*/) {}
  // After a change and before `applied`: the number the next command seems
  // to take, for a report that readies its route while it writes.
  void upcoming(const BSTSET& /*changed*/, std::optional<int> /*guess*/) {}
  void applied(const LineSeen& /*seen*/, const BSTSET& /*set*/,
               int /*operand*/) {}
  void rejected(const LineSeen& /*seen*/, int /*operand*/) {}
  // The line whose operand text leaves the stream stuck on `stopper`.
  void stuck(const LineSeen& /*seen*/, char /*stopper*/) {}
  // Whether the run should end here.
  static bool stopped() { return false; }
};

namespace {

Command commandOf(const std::string& line) {
  if (std::memcmp(line.data(), "ADD", commandLength) == 0) {
    return Command::add;
  }
  if (std::memcmp(line.data(), "DEL", commandLength) == 0) {
    return Command::del;
  }
  return Command::other;
}

// How far a run goes: every line of the file, or only its first `lines`.
struct LineLimit {
  unsigned long long lines = std::numeric_limits<unsigned long long>::max();
};

}  // namespace

// ---- writer ---------------------------------------------------------------

namespace {

// An int in decimal, written out once for the lines that repeat it.
class Decimal {
 public:
  // Takes `number`, unless it holds it already.
  void take(int number) {
    if (number != value || length == 0) {
      value = number;
      length = static_cast<std::size_t>(
          std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    }
  }
  const char* text() const { return digits; }
  std::size_t size() const { return length; }
  static constexpr std::size_t room = std::numeric_limits<int>::digits10 + 2;

 private:
  int value = 0;
  std::size_t length = 0;
  char digits[room] = {};  // the digits and a sign
};

// The file descriptor of standard output, which bstset writes to directly.
constexpr int standardOutput = 1;
// No descriptor: lines go through the stream.
constexpr int throughTheStream = -1;

// Writes lines to `out` as `<<` and std::endl would, each line gathered
// first and handed over in one piece, then flushed: to the stream's buffer,
// or, given the descriptor of the file behind `out` (whose buffer then must
// hold nothing), with one write(2) straight to that file. After a failed
// write it writes nothing more, and `out` tells of the failure.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out, int descriptor = throughTheStream)
      : out(out), descriptor(descriptor) {}

  template <std::size_t length>
  LineWriter& operator<<(const char (&text)[length]) {
    std::memcpy(line + size, text, length - 1);  // without the final NUL
    size += length - 1;
    return *this;
  }
  LineWriter& operator<<(int number) {
    size = static_cast<std::size_t>(
        std::to_chars(line + size, line + sizeof line, number).ptr - line);
    return *this;
  }
  LineWriter& operator<<(const Decimal& number) {
    // All the room it has, a copy of fixed size, of which its digits count.
    std::memcpy(line + size, number.text(), Decimal::room);
    size += number.size();
    return *this;
  }
  // Ends the line, writes it and flushes it.
  void endLine() {
    line[size++] = '\n';
    const std::size_t length = size;
    size = 0;
    if (out.good() && !handOver(length)) {
      out.setstate(std::ios::badbit);
    }
  }
  bool failed() const { return out.fail(); }

 private:
  std::ostream& out;
  int descriptor;
  // The longest line: "b[-2147483648] == -2147483648" and its line feed,
  // with room behind for a Decimal's fixed-size copy.
  char line[64] = {};
  std::size_t size = 0;

  bool handOver(std::size_t length) const {
    if (descriptor == throughTheStream) {
      std::streambuf& buffer = *out.rdbuf();
      const auto count = static_cast<std::streamsize>(length);
      return buffer.sputn(line, count) == count && buffer.pubsync() != -1;
    }
    for (const char* next = line; length != 0;) {
      const ssize_t written = ::write(descriptor, next, length);
      if (written < 0 && errno != EINTR) {
        return false;
      }
      if (written > 0) {
        next += written;
        length -= static_cast<std::size_t>(written);
      }
    }
    return true;
  }
};

// The bstset report: the echo, depth and count lines of each command and
// "Omitting input line!" for each rejected one, each line flushed.
class StreamReport : public Report {
 public:
  explicit StreamReport(std::ostream& out, int descriptor = throughTheStream)
      : lines(out, descriptor) {}

  // The number the next command seems to take, told after a change and
  // before `applied`: each of the writes that follow readies a step of its
  // route, while the write waits on the system.
  void upcoming(const BSTSET& changed, std::optional<int> guess) {
    setAhead = &changed;
    ahead = BSTSET::RouteAhead(guess.value_or(0));
    hasAhead = guess.has_value();
  }
  void echo(const LineSeen& seen, int operand) {
    if (hasAhead && ahead.value == operand) {
      setAhead->prefetchStep(ahead);
    }
    hasAhead = false;
    named.take(operand);
    (lines << (seen.command == Command::add ? "ADD " : "DEL ") << named)
        .endLine();
  }
  void applied(const LineSeen& /*seen*/, const BSTSET& set, int operand) {
    named.take(operand);
    const int depth = set[operand];
    const int count = set(operand);
    prepareAhead();
    (lines << "b[" << named << "] == " << depth).endLine();
    prepareAhead();
    (lines << "b(" << named << ") == " << count).endLine();
  }
  void rejected(const LineSeen& /*seen*/, int /*operand*/) {
    (lines << "Omitting input line!").endLine();
  }
  // A failed write ends the run: nothing more could be reported.
  bool stopped() const { return lines.failed(); }

 private:
  LineWriter lines;
  Decimal named;  // the operand, named by all three lines of a command
  const BSTSET* setAhead = nullptr;  // whose route `ahead` readies
  BSTSET::RouteAhead ahead;
  bool hasAhead = false;

  void prepareAhead() {
    if (hasAhead) {
      setAhead->prefetchStep(ahead);
    }
  }
};

}  // namespace

// ---- run loop -------------------------------------------------------------

namespace {

// Carries out one ADD or DEL whose operand was read; false if it cannot be.
bool apply(BSTSET& set, Command command, int operand) {
  if (command == Command::add) {
    return set.tryAdd(operand);
  }
  set >> operand;
  return true;
}

// Passes the operand text of line `lineNumber`, which `lines` has started,
// to `operands`, piece by piece, or skips it unread once no text can be read
// any more.
template <class Operands>
void feedOperandText(LineReader& lines, Operands& operands,
                     unsigned long long lineNumber) {
  const std::string& text = lines.firstPiece();
  operands.startLine(lineNumber);
  operands.append(text.data() + commandLength, text.size() - commandLength);
  while (lines.lineGoesOn()) {
    if (!operands.takesText()) {
      lines.skipLine();
    } else if (lines.nextPiece()) {
      operands.append(lines.piece(), lines.size());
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
                         text.size() - commandLength, lineNumber, operand)) {
    return Taken::number;
  }
  feedOperandText(lines, operands, lineNumber);
  if (lines.failed()) {
    return Taken::readError;
  }
  return operands.extract(operand) ? Taken::number : Taken::noNumber;
}

// The run loop and the state it keeps from line to line: the operand
// stream, the line last seen and the last operand extracted. Kept in an
// object rather than on the loop's stack, so that a run paused at a line
// boundary goes on later with the lines behind it, read by another
// LineReader (over the same text, or over another that begins with the same
// lines). A reader reads ahead, so each call is handed a new one that starts
// where the line after the last one starts.
template <class Origins>
class LineRun {
 public:
  // Applies the command lines `lines` reads to `set` until the run has read
  // `limit` lines in all, telling `report` what each line did: `echo` and
  // then `applied` or `rejected` for an ADD or DEL line, `rejected` alone for
  // any other command of three or more characters, `upcoming` between a
  // change and its `applied`, `stuck` once, after the line whose operand text
  // leaves the stream stuck, and `skipped` for each line too short to hold a
  // command. The report's Origins policy follows the operands, and each line
  // past the short ones tells what it found. The run ends early once
  // `report.stopped()`. True when it stopped at `limit`; false when the
  // file ended first, a read failed (a line cut short by a read error is
  // not one) or the report stopped it.
  template <class AnyReport>
  bool run(LineReader& lines, BSTSET& set, AnyReport& report,
           LineLimit limit = {}) {
    static_assert(std::is_base_of_v<Report, AnyReport>,
                  "a report derives from Report, which gives it every hook of "
                  "the run loop as one that does nothing");
    static_assert(std::is_same_v<typename AnyReport::Origins, Origins>,
                  "the stream follows the origins its report hears of");
    seen.text = &lines.firstPiece();
    while (seen.number < limit.lines) {
      if (!lines.startLine()) {
        return false;
      }
      seen.textCut = lines.lineGoesOn();
      const std::string& line = lines.firstPiece();
      if (line.size() < commandLength) {
        ++seen.number;
        seen.command = Command::other;
        report.skipped(seen);
        continue;
      }
      const bool wasStuck = operands.isStuck();
      const Taken taken =
          takeOperand(lines, operands, seen.number + 1, operand);
      if (taken == Taken::readError) {
        return false;  // ends the run as the end of the file would
      }
      ++seen.number;
      const bool extracted = taken == Taken::number;
      operands.describe(seen);
      seen.command = commandOf(line);
      if (seen.command != Command::other) {
        report.echo(seen, operand);
        if (extracted && apply(set, seen.command, operand)) {
          report.upcoming(set, lines.nextNumberGuess());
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
        return false;
      }
    }
    return true;
  }

  // The lines read so far.
  unsigned long long linesRead() const { return seen.number; }

 private:
  OperandStream<Origins> operands;
  int operand = 0;
  typename Origins::Line seen;
};

// Applies every command line of `commands` to `set` (up to `limit` lines),
// telling `report` what each line did (see LineRun::run). Returns the number
// of lines read.
template <class AnyReport>
unsigned long long runLines(std::istream& commands, BSTSET& set,
                            AnyReport& report, LineLimit limit = {}) {
  LineReader lines(commands);
  LineRun<typename AnyReport::Origins> run;
  run.run(lines, set, report, limit);
  return run.linesRead();
}

// Applies every command line of `commands` to `set`, writing the report
// lines to `out` (see LineWriter for `descriptor`); stops at the first failed
// write.
void runCommands(std::istream& commands, BSTSET& set, std::ostream& out,
                 int descriptor = throughTheStream) {
  StreamReport report(out, descriptor);
  runLines(commands, set, report);
}

// Lists the distinct values in ascending order; stops at the first failed
// write.
void writeListing(BSTSET& set, std::ostream& out,
                  int descriptor = throughTheStream) {
  LineWriter lines(out, descriptor);
  // Each write waits on the system while the nodes of a later value come
  // into the cache.
  constexpr int valuesAhead = 4;
  BSTSET::LeavesAhead ahead = set.leavesAhead();
  for (int i = 0; i < valuesAhead; ++i) {
    set.prefetchAhead(ahead);
  }
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end() && !out.fail();
       it++) {
    set.prefetchAhead(ahead);
    (lines << *it).endLine();
  }
}

}  // namespace

void test(std::ifstream& commands) {
  const std::unique_ptr<BSTSET> set(new BSTSET);
  // Nothing waits in std::cout's buffer: every line written is flushed.
  runCommands(commands, *set, std::cout, standardOutput);
  if (!std::cout.fail()) {
    writeListing(*set, std::cout, standardOutput);
  }
}

// ---- program --------------------------------------------------------------

// How every program of the project fails: a message on standard error and
// status -1 (255 to a shell). Outside the unnamed namespace below, as builds
// without `main` may leave it unused.
constexpr int failureStatus = -1;

inline int failWith(const char* message, const char* detail = "") {
  std::cerr << message << detail << std::endl;
  return failureStatus;
}

// "Out of memory", written with no memory and no stream: std::cerr is left
// without a buffer when memory ran out while sync_with_stdio rebuilt the
// standard streams.
inline int failOutOfMemory() {
  constexpr char message[] = "Out of memory\n";
  [[maybe_unused]] const ssize_t written =
      ::write(STDERR_FILENO, message, sizeof message - 1);
  return failureStatus;
}

namespace {

// Runs `program`, which gives the exit status, and ends it as every program
// of the project ends: on an allocation failure anywhere with "Out of
// memory", and after a failed write to standard output with "Can't write
// standard output" (a program stops writing at its first failed write; the
// lines written before it stay written, as each line is flushed).
template <class Program>
int runReportingFailures(Program program) {
#if !defined(__cpp_exceptions)
  const int status = program();
  return std::cout.fail() ? failWith("Can't write standard output") : status;
#else
  try {
    const int status = program();
    if (std::cout.fail()) {
      return failWith("Can't write standard output");
    }
    return status;
  } catch (const std::bad_alloc&) {
    return failOutOfMemory();
  }
#endif
}

}  // namespace

#ifndef BSTSET_NO_MAIN

#include <csignal>  // signal(3), for SIGXFSZ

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
  errno = 0;
  commands.open(argv[1], std::ios::in);
  if (!commands.is_open()) {
    if (errno == ENOMEM) {
      return failOutOfMemory();  // the file is there; memory is not
    }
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
  // A failed allocation ends the run at once rather than throwing: when
  // memory runs out before the runtime could set its reserve aside, no
  // std::bad_alloc can be thrown.
  std::set_new_handler([] { std::_Exit(failOutOfMemory()); });
  // Past a file size limit a write then fails with EFBIG and is reported as
  // every failed write is, rather than killing the program unannounced.
  std::signal(SIGXFSZ, SIG_IGN);
  return runReportingFailures([argc, argv] { return runBstset(argc, argv); });
}
#endif
