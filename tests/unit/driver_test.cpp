// The command loop: the count guard, a read error, and the operand stream
// that drops dead text, checked against a literal never-trimmed stream.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/literal_driver.hpp"
#include "tests/tree_access.hpp"

namespace {

std::string run(BSTSET& set, const std::string& file) {
  std::istringstream in(file);
  std::ostringstream out;
  runCommands(in, set, out);
  writeListing(set, out);
  return out.str();
}

std::string run(const std::string& file) {
  BSTSET set;
  return run(set, file);
}

BSTSET::Leaf* heldLeaf(BSTSET& set, int v) {
  return static_cast<BSTSET::Leaf*>(leafOf(set, v));
}

TEST(CountGuard, AFullCountRejectsTheAdditionAndKeepsTheSet) {
  BSTSET set;
  for (int v : {5, 3, 8}) {
    set << v;
  }
  heldLeaf(set, 8)->multiplicity = INT_MAX;
  const std::string before = render(set);
  EXPECT_EQ(run(set, "ADD 8\nADD 8\nDEL 8\nADD 8\n"),
            "ADD 8\nOmitting input line!\n"
            "ADD 8\nOmitting input line!\n"
            "DEL 8\nb[8] == 3\nb(8) == 2147483646\n"
            "ADD 8\nb[8] == 3\nb(8) == 2147483647\n"
            "3\n5\n8\n");
  EXPECT_EQ(render(set), before);
}

TEST(CountGuard, TheLeafItselfNeverOverflows) {
  int v = 4;
  BSTSET::Leaf leaf(v, nullptr);
  leaf.multiplicity = INT_MAX;
  EXPECT_EQ(leaf.add(v), &leaf);
  EXPECT_EQ(leaf.multiplicity, INT_MAX);
  BSTSET set;
  set << v;
  heldLeaf(set, 4)->multiplicity = INT_MAX;
  EXPECT_FALSE(set.tryAdd(v));
  EXPECT_EQ(checkFinger(set, 4), "");
  set << v;
  EXPECT_EQ(set(4), INT_MAX);
}

// Yields its text, then fails as a broken device would.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text(std::move(text)) {
    setg(this->text.data(), this->text.data(),
         this->text.data() + this->text.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string text;
};

TEST(ReadError, EndsTheRunAfterTheCompleteLines) {
  FailingBuffer buffer("ADD 5\nADD 6\nADD 7");
  std::istream in(&buffer);
  BSTSET set;
  std::ostringstream out;
  runCommands(in, set, out);
  writeListing(set, out);
  EXPECT_TRUE(readFailed(in));
  // The line cut short by the error is not carried out.
  EXPECT_EQ(out.str(),
            "ADD 5\nb[5] == 1\nb(5) == 1\nADD 6\nb[6] == 2\nb(6) == 1\n"
            "5\n6\n");
}

TEST(ReadError, TheEndOfTheFileIsNone) {
  std::istringstream in("ADD 5");
  BSTSET set;
  std::ostringstream out;
  runCommands(in, set, out);
  EXPECT_FALSE(readFailed(in));
}

// Random command files whose operand text piles up and drains: runs of
// numbers on one line, bare commands, long white space, signs, overflows
// and, now and then, a character that sticks.
std::string randomFile(std::mt19937& random) {
  auto pick = [&random](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  const char* const commands[] = {"ADD", "DEL", "XYZ", "ADD", "DEL", "ADD"};
  const char* const spaces[] = {" ", "\t", "\r", "\v", "\f", "  "};
  std::string file;
  const int lines = 50 + pick(400);
  const bool mayStick = pick(3) == 0;
  for (int i = 0; i < lines; ++i) {
    if (pick(20) == 0) {
      file += std::string(static_cast<std::size_t>(pick(3)), 'A') + "\n";
      continue;
    }
    file += commands[pick(6)];
    const int tokens = pick(10) == 0 ? pick(400) : pick(3);
    for (int t = 0; t < tokens; ++t) {
      const int kind = pick(40);
      if (kind < 28) {
        file += spaces[pick(6)] + std::to_string(pick(30) - 10);
      } else if (kind < 32) {
        file += std::string(static_cast<std::size_t>(pick(3000)), ' ');
      } else if (kind < 34) {
        const char* const signs[] = {" +", " -", " --", " +-", " -+", "+"};
        file += signs[pick(6)];
      } else if (kind < 36) {
        file += " 99999999999";
      } else if (kind < 38) {
        file += " -00" + std::to_string(pick(9));
      } else if (mayStick && pick(30) == 0) {
        file += pick(2) == 0 ? ".5" : " x";
      }
    }
    file += "\n";
  }
  return file;
}

TEST(OperandStream, DroppingDeadTextChangesNoOutput) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string file = randomFile(random);
    ASSERT_EQ(run(file), literalRun(file)) << "seed " << seed;
  }
}

TEST(OperandStream, ManyNumbersOnOneLineFeedLaterBareLines) {
  std::string file = "ADD";
  std::string expected;
  const int numbers = 20000;  // far more text than is kept once read
  for (int i = 1; i <= numbers; ++i) {
    file += " " + std::to_string(i % 2 == 0 ? 7 : -7);
  }
  file += "\n";
  for (int i = 1; i < numbers; ++i) {
    file += i % 2 == 0 ? "ADD\n" : "DEL\n";
  }
  file += "ADD 8.5\nADD 9\n";
  EXPECT_EQ(run(file), literalRun(file));
}

}  // namespace
