// The heap a run takes, counted by a replacement of the global operator new
// and operator delete: a run's peak heap growth follows only the operand
// text that can still be read, every block taken is returned, and an
// allocation that fails anywhere in a run ends it with std::bad_alloc,
// the output so far a prefix of the full run's and the tree intact.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/tree_access.hpp"

namespace heap {

std::size_t liveBytes = 0;
std::size_t peakBytes = 0;
std::size_t liveBlocks = 0;
std::size_t allocations = 0;
// The allocation that is to fail, counted from 1 since it was set; 0: none.
std::size_t failingAllocation = 0;

// Each block carries its size in front of it.
constexpr std::size_t header = alignof(std::max_align_t);

void* take(std::size_t size) {
  ++allocations;
  if (failingAllocation != 0 && --failingAllocation == 0) {
    throw std::bad_alloc();
  }
  auto* block = static_cast<char*>(std::malloc(size + header));
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *reinterpret_cast<std::size_t*>(block) = size;
  liveBytes += size;
  peakBytes = std::max(peakBytes, liveBytes);
  ++liveBlocks;
  return block + header;
}

void give(void* pointer) noexcept {
  if (pointer == nullptr) {
    return;
  }
  char* block = static_cast<char*>(pointer) - header;
  liveBytes -= *reinterpret_cast<std::size_t*>(block);
  --liveBlocks;
  std::free(block);
}

}  // namespace heap

void* operator new(std::size_t size) { return heap::take(size); }
void* operator new[](std::size_t size) { return heap::take(size); }
void operator delete(void* pointer) noexcept { heap::give(pointer); }
void operator delete[](void* pointer) noexcept { heap::give(pointer); }
void operator delete(void* pointer, std::size_t /*size*/) noexcept {
  heap::give(pointer);
}
void operator delete[](void* pointer, std::size_t /*size*/) noexcept {
  heap::give(pointer);
}

namespace {

// Takes all output and keeps none of it.
class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char* /*text*/, std::streamsize size) override {
    return size;
  }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// Keeps output in room taken before the run, so that writing allocates
// nothing; fails once that room is full.
class RoomBuffer : public std::streambuf {
 public:
  explicit RoomBuffer(std::size_t room) : room(room) {
    setp(this->room.data(), this->room.data() + this->room.size());
  }
  std::string text() const { return {pbase(), pptr()}; }

 private:
  std::vector<char> room;
};

struct Growth {
  std::size_t peak;        // the heap's peak during the run, above its start
  std::size_t blocksLeft;  // blocks still taken once the run is over
};

// Runs `file` with a null output, the set destroyed at the end.
Growth runCounted(const std::string& file) {
  std::istringstream in(file);
  NullBuffer sink;
  std::ostream out(&sink);
  const std::size_t blocksBefore = heap::liveBlocks;
  const std::size_t bytesBefore = heap::liveBytes;
  heap::peakBytes = bytesBefore;
  {
    BSTSET set;
    StreamReport report(out);
    runLines(in, set, report);
    writeListing(set, out);
  }
  return {heap::peakBytes - bytesBefore, heap::liveBlocks - blocksBefore};
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

struct MemoryCase {
  const char* name;
  std::function<std::string()> file;
  std::size_t mostGrowth;
};

constexpr std::size_t kib = 1024;
constexpr std::size_t hugeLine = 16 * kib * kib;

// Far below what a run takes that keeps consumed text, a whole line, a run
// of white space, or the text behind a character that sticks.
const std::size_t bounded = 64 * kib;

TEST(PeakHeap, FollowsOnlyTheTextThatCanStillBeRead) {
  const std::string numbers = repeated(" 7", 100000);
  const MemoryCase cases[] = {
      {"many padded lines",
       [] { return repeated("ADD 7" + std::string(40, ' ') + "\n", 100000); },
       bounded},
      {"lines far longer than a piece",
       [] {
         return repeated("ADD 7" + std::string(64 * linePieceSize, ' ') + "\n",
                         40);
       },
       bounded},
      {"padded lines after the stuck state",
       [] {
         return "ADD 2.5\n" +
                repeated("DEL 7" + std::string(64 * linePieceSize, ' ') + "\n",
                         40) +
                repeated("DEL 7" + std::string(40, ' ') + "\n", 100000);
       },
       bounded},
      {"one huge line before the stuck state",
       [] { return "ADD 1" + std::string(hugeLine, '\0') + "\nDEL 1\n"; },
       bounded},
      {"one huge line after it",
       [] { return "ADD x\nADD 1" + std::string(hugeLine, '1') + "\n"; },
       bounded},
      // A number is bounded by what it means, not by how it is written.
      {"leading zeros far longer than a piece",
       [] { return "ADD -" + std::string(hugeLine, '0') + "5\nDEL -5\n"; },
       bounded},
      {"digits far past the range of an int",
       [] { return "ADD 9" + std::string(hugeLine, '9') + "\nADD 4\n"; },
       bounded},
      {"a run of digits over many lines, read at their end",
       [] {
         return "ADD 1 0" +
                repeated("\nADD" + std::string(64 * linePieceSize, '0'), 40) +
                "\nDEL7\n";
       },
       bounded},
      {"white space far longer than a piece, then a number",
       [] { return "ADD" + std::string(hugeLine, ' ') + " 7\nDEL 7\n"; },
       bounded},
      // 200 KB of numbers, taken one by one by the bare lines after them:
      // kept once in the stream, not also as a line.
      {"a long line of numbers that must be kept",
       [&numbers] { return "ADD" + numbers + "\n" + repeated("ADD\n", 99999); },
       3 * numbers.size()},
  };
  for (const MemoryCase& c : cases) {
    const std::string file = c.file();
    const Growth growth = runCounted(file);
    EXPECT_LE(growth.peak, c.mostGrowth) << c.name;
    EXPECT_EQ(growth.blocksLeft, 0U) << c.name;
  }
}

TEST(PeakHeap, TheSetReturnsEveryBlockItTook) {
  std::mt19937 random(9);
  std::vector<int> values(3000);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<int>(i);
  }
  std::vector<std::vector<int>> orders{values,
                                       {values.rbegin(), values.rend()}};
  std::shuffle(values.begin(), values.end(), random);
  orders.push_back(values);
  for (std::vector<int>& order : orders) {
    const std::size_t blocksBefore = heap::liveBlocks;
    const std::size_t bytesBefore = heap::liveBytes;
    {
      BSTSET set;
      for (int& v : order) {
        set << v << v;
      }
      for (std::size_t i = 0; i < order.size(); i += 3) {
        set >> order[i] >> order[i];
      }
      // Two nodes a value: a leaf and the inner node above it.
      EXPECT_GT(heap::liveBytes,
                bytesBefore + 2 * order.size() * sizeof(BSTSET::Inner));
      // Nodes of another set, made and freed while this one lives, leave
      // it whole.
      {
        BSTSET other;
        for (int& v : order) {
          other << v;
        }
      }
      std::vector<std::pair<int, int>> leaves;
      std::map<int, int> depths;
      EXPECT_EQ(checkInvariants(set, &leaves, &depths), "");
      EXPECT_EQ(set(order[1]), 2);
      EXPECT_EQ(set(order[0]), 0);
    }
    EXPECT_EQ(heap::liveBlocks, blocksBefore);
  }
}

// A set that stays small while values come and go stays small on the heap
// too: the room of each removed node serves the nodes added after it.
TEST(PeakHeap, NodesThatComeAndGoReuseTheirRoom) {
  std::string churn = "ADD 1\nADD 9\n";
  for (int i = 0; i < 100000; ++i) {
    const std::string v = std::to_string(2 + i % 7) + "\n";
    for (const char* command : {"ADD ", "ADD ", "DEL ", "DEL "}) {
      churn += command;
      churn += v;
    }
  }
  const Growth growth = runCounted(churn);
  EXPECT_LE(growth.peak, bounded);
  EXPECT_EQ(growth.blocksLeft, 0U);
}

// A run that splits and removes leaves, reads lines in several pieces,
// drops consumed text and ends stuck.
std::string runWithEveryKindOfAllocation() {
  return "ADD 5\nADD 3 8 1\nDEL\nADD" + std::string(3 * linePieceSize, ' ') +
         " 9\nADD" + repeated(" 4 -4", 1500) + "\n" + repeated("DEL\n", 1600) +
         "ADD 6.5\nADD 7\n";
}

TEST(OutOfMemory, EveryFailedAllocationEndsTheRunCleanly) {
  const std::string file = runWithEveryKindOfAllocation();
  const std::size_t room = 1 << 20;
  std::string full;
  std::size_t allocationsInARun = 0;
  {
    std::istringstream in(file);
    RoomBuffer buffer(room);
    std::ostream out(&buffer);
    BSTSET set;
    StreamReport report(out);
    const std::size_t before = heap::allocations;
    runLines(in, set, report);
    allocationsInARun = heap::allocations - before;
    full = buffer.text();
  }
  ASSERT_GT(allocationsInARun, 10U);
  for (std::size_t k = 1; k <= allocationsInARun; ++k) {
    std::istringstream in(file);
    RoomBuffer buffer(room);
    std::ostream out(&buffer);
    const std::size_t blocksBefore = heap::liveBlocks;
    bool outOfMemory = false;
    {
      BSTSET set;
      StreamReport report(out);
      heap::failingAllocation = k;
      try {
        runLines(in, set, report);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
      heap::failingAllocation = 0;
      const std::string written = buffer.text();
      EXPECT_TRUE(outOfMemory) << "allocation " << k;
      EXPECT_EQ(full.compare(0, written.size(), written), 0)
          << "allocation " << k;
      std::vector<std::pair<int, int>> leaves;
      std::map<int, int> depths;
      EXPECT_EQ(checkInvariants(set, &leaves, &depths), "")
          << "allocation " << k;
      EXPECT_EQ(checkIndex(set), "") << "allocation " << k;
    }
    EXPECT_EQ(heap::liveBlocks, blocksBefore) << "allocation " << k;
  }
}

}  // namespace
