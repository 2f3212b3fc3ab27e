// The command loop: the count guard, read and write errors, the text each
// line shows its report, and the operand stream that keeps only readable
// text, checked against a literal never-trimmed stream.
#define BSTSET_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

// bstset, and the companion's policy that follows where operands came from.
#include "src/shape/origins.hpp"
#include "tests/first_difference.hpp"
#include "tests/literal_driver.hpp"
#include "tests/literal_origins.hpp"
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
  EXPECT_EQ(checkIndex(set), "");
  set << v;
  EXPECT_EQ(set(4), INT_MAX);
}

// Yields its text, then fails as a broken device would, or as a buffer
// that cannot get the memory for more.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text, bool outOfMemory = false)
      : text(std::move(text)), outOfMemory(outOfMemory) {
    setg(this->text.data(), this->text.data(),
         this->text.data() + this->text.size());
  }

 protected:
  int_type underflow() override {
    if (outOfMemory) {
      throw std::bad_alloc();
    }
    throw std::runtime_error("read error");
  }

 private:
  std::string text;
  bool outOfMemory;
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

TEST(ReadError, AnAllocationFailureInsideAReadIsNone) {
  // Within a line's first piece and within a later one.
  for (const std::string& text :
       {std::string("ADD 5\nADD 6"),
        "ADD 5\nADD" + std::string(3 * linePieceSize, ' ')}) {
    FailingBuffer buffer(text, true);
    std::istream in(&buffer);
    BSTSET set;
    std::ostringstream out;
    EXPECT_THROW(runCommands(in, set, out), std::bad_alloc);
    EXPECT_EQ(out.str(), "ADD 5\nb[5] == 1\nb(5) == 1\n");
  }
}

// Hands out its text one byte at a time without a buffer, as a stream kept
// in step with C's stdio does: it never tells that it holds anything.
class UnbufferedSource : public std::streambuf {
 public:
  explicit UnbufferedSource(std::string text) : text(std::move(text)) {}

 protected:
  int_type underflow() override {
    return at < text.size() ? traits_type::to_int_type(text[at])
                            : traits_type::eof();
  }
  int_type uflow() override {
    const int_type c = underflow();
    at += traits_type::eq_int_type(c, traits_type::eof()) ? 0 : 1;
    return c;
  }

 private:
  std::string text;
  std::size_t at = 0;
};

TEST(ReadError, AStreamThatTellsNothingOfWhatItHoldsIsReadToTheEnd) {
  const std::string file = "ADD 5\nADD 3 8\nDEL\nADD" +
                           std::string(2 * linePieceSize, ' ') + "4\nDEL 5";
  UnbufferedSource source(file);
  std::istream in(&source);
  BSTSET set;
  std::ostringstream out;
  runCommands(in, set, out);
  writeListing(set, out);
  EXPECT_FALSE(readFailed(in));
  EXPECT_EQ(firstDifference(literalRun(file), out.str()), "");
}

TEST(ReadError, TheEndOfTheFileIsNone) {
  std::istringstream in("ADD 5");
  BSTSET set;
  std::ostringstream out;
  runCommands(in, set, out);
  EXPECT_FALSE(readFailed(in));
}

// Takes the first `room` bytes written to it, then fails as a full device
// does.
class LimitedSink : public std::streambuf {
 public:
  explicit LimitedSink(std::size_t room) : room(room) {}
  const std::string& taken() const { return kept; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    if (kept.size() == room) {
      return traits_type::eof();
    }
    kept += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::size_t room;
  std::string kept;
};

TEST(WriteError, StopsTheRunAfterTheLineWhoseWriteFailed) {
  const std::string file = "ADD 5\nADD 6\nDEL 5\nADD 7\n";
  const std::string full = run(file);
  const std::size_t perLine = 26;  // each line writes three lines, 26 bytes
  for (const std::size_t room : {std::size_t{0}, perLine - 1, perLine,
                                 2 * perLine + 7, 4 * perLine + 2}) {
    LimitedSink sink(room);
    std::ostream out(&sink);
    std::istringstream in(file);
    BSTSET set;
    StreamReport report(out);
    EXPECT_EQ(runLines(in, set, report),
              std::min<std::size_t>(room / perLine + 1, 4))
        << "room " << room;
    writeListing(set, out);
    EXPECT_EQ(sink.taken(), full.substr(0, room)) << "room " << room;
    EXPECT_TRUE(report.stopped());
  }
}

// Hands each line of three or more characters to `Keeper::keep`, once.
template <class Keeper>
struct EachLineReport : Report {
  template <class Line>
  void echo(const Line& seen, int /*operand*/) {
    keeper().keep(seen);
  }
  template <class Line>
  void rejected(const Line& seen, int /*operand*/) {
    if (seen.command == Command::other) {
      keeper().keep(seen);
    }
  }

 private:
  Keeper& keeper() { return static_cast<Keeper&>(*this); }
};

// Keeps the text and the cut flag that each line of three or more
// characters shows its report.
struct TextReport : EachLineReport<TextReport> {
  std::vector<std::pair<std::string, bool>> texts;

  void keep(const LineSeen& seen) {
    texts.emplace_back(*seen.text, seen.textCut);
  }
};

TEST(LineSeen, HoldsTheFirst80BytesOrMoreBeforeAndAfterTheStuckState) {
  std::vector<std::string> lines;
  for (const char* command : {"ADD", "XYZ"}) {
    for (const std::size_t length :
         {std::size_t{3}, std::size_t{79}, std::size_t{80}, std::size_t{81},
          lineHeadSize, lineHeadSize + 1, linePieceSize + 1,
          3 * linePieceSize + 5}) {
      std::string line = command;
      for (int i = 0; line.size() < length; ++i) {
        line += " " + std::to_string(i);
      }
      lines.push_back(line.substr(0, length));
    }
    lines.emplace_back("ADD x");  // sticks
  }
  std::string file;
  for (const std::string& line : lines) {
    file += line + "\n";
  }
  std::istringstream in(file);
  BSTSET set;
  TextReport report;
  ASSERT_EQ(runLines(in, set, report), lines.size());
  ASSERT_EQ(report.texts.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = report.texts[i].first;
    const std::string& line = lines[i];
    EXPECT_EQ(text, line.substr(0, text.size())) << "line " << i + 1;
    EXPECT_GE(text.size(), std::min<std::size_t>(line.size(), 80))
        << "line " << i + 1;
    EXPECT_EQ(report.texts[i].second, text.size() < line.size())
        << "line " << i + 1;
  }
}

// One token of operand text: mostly a small number, else white space in a
// run up to several pieces long, signs, an overflow, leading zeros, a run of
// zeros or nines longer than a piece or, when `mayStick`, now and then a
// character that sticks.
template <class Pick>
std::string randomToken(Pick& pick, bool mayStick) {
  const char* const spaces[] = {" ", "\t", "\r", "\v", "\f", "  "};
  const int kind = pick(40);
  if (kind < 28) {
    return spaces[pick(6)] + std::to_string(pick(30) - 10);
  }
  if (kind < 32) {
    const int longest =
        pick(8) == 0 ? 3 * static_cast<int>(linePieceSize) : 3000;
    return std::string(static_cast<std::size_t>(pick(longest)),
                       spaces[pick(6)][0]);
  }
  if (kind < 34) {
    const char* const signs[] = {" +", " -", " --", " +-", " -+", "+"};
    return signs[pick(6)];
  }
  if (kind < 36) {
    return " 99999999999";
  }
  if (kind < 38) {
    return " -00" + std::to_string(pick(9));
  }
  if (kind == 38 && pick(4) == 0) {  // a run of digits longer than a piece
    return " " +
           std::string(static_cast<std::size_t>(pick(9000)),
                       pick(2) == 0 ? '0' : '9') +
           std::to_string(pick(10));
  }
  if (mayStick && pick(30) == 0) {
    return pick(2) == 0 ? ".5" : " x";
  }
  return "";
}

// Random command files whose operand text piles up and drains: runs of
// numbers on one line, bare commands, short lines, lines far longer than a
// piece, digits right after the command that join those ending the line
// before, and the tokens of randomToken.
std::string randomFile(std::mt19937& random) {
  auto pick = [&random](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  const char* const commands[] = {"ADD", "DEL", "XYZ", "ADD", "DEL", "ADD"};
  std::string file;
  const int lines = 50 + pick(400);
  const bool mayStick = pick(3) == 0;
  for (int i = 0; i < lines; ++i) {
    if (pick(20) == 0) {
      file += std::string(static_cast<std::size_t>(pick(3)), 'A') + "\n";
      continue;
    }
    file += commands[pick(6)];
    if (pick(15) == 0) {
      file += std::to_string(pick(10));
    }
    const int tokens = pick(10) == 0 ? pick(600) : pick(3);
    for (int t = 0; t < tokens; ++t) {
      file += randomToken(pick, mayStick);
    }
    file += "\n";
  }
  return file;
}

TEST(OperandStream, DroppingDeadTextChangesNoOutput) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string file = randomFile(random);
    ASSERT_EQ(firstDifference(literalRun(file), run(file)), "")
        << "seed " << seed;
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
  EXPECT_EQ(firstDifference(literalRun(file), run(file)), "");
}

// Keeps the extraction facts of every line that reaches its extraction,
// and the numbers of the lines too short to hold a command.
struct OriginsReport : EachLineReport<OriginsReport> {
  using Origins = shape::RecordedOrigins;
  std::vector<LiteralOrigins> lines;
  std::vector<unsigned long long> skippedLines;

  void skipped(const LineSeen& seen) { skippedLines.push_back(seen.number); }
  void keep(const shape::TracedLine& seen) {
    lines.push_back({seen.number, seen.extraction, seen.origin, seen.leftover});
  }
};

std::string shown(const shape::TextPosition& at) {
  return at.line == 0
             ? std::string("-")
             : std::to_string(at.line) + ":" + std::to_string(at.column);
}

// One line's facts as text, for readable comparisons.
std::vector<std::string> shown(const std::vector<LiteralOrigins>& lines) {
  const char* const names[] = {"number", "nothing", "notANumber", "signOnly",
                               "outOfRange"};
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const LiteralOrigins& line : lines) {
    texts.push_back("line " + std::to_string(line.line) + ": " +
                    names[static_cast<int>(line.extraction)] + " at " +
                    shown(line.origin) + ", left " + shown(line.leftover));
  }
  return texts;
}

OriginsReport originsOf(const std::string& file) {
  std::istringstream in(file);
  BSTSET set;
  OriginsReport report;
  runLines(in, set, report);
  return report;
}

TEST(Origins, EachExtractionTellsWhereItsTextAndTheRestStand) {
  using E = shape::Extraction;
  const std::string head = std::string(117, ' ') + "0000000000000042 -";
  const struct {
    std::string file;
    std::vector<LiteralOrigins> expected;
  } cases[] = {
      {"ADD 1 2\nDEL\n",
       {{1, E::number, {1, 5}, {1, 7}}, {2, E::number, {1, 7}, {}}}},
      {" ADD 5\nADD 6\n",  // the operand text starts with the D
       {{1, E::notANumber, {1, 4}, {1, 4}},
        {2, E::notANumber, {1, 4}, {1, 4}}}},
      {"ADD 5.7\nADD 6\n",
       {{1, E::number, {1, 5}, {1, 6}}, {2, E::notANumber, {1, 6}, {1, 6}}}},
      {"ADD 5 x\nFOO 6\n",
       {{1, E::number, {1, 5}, {1, 7}}, {2, E::notANumber, {1, 7}, {1, 7}}}},
      {"ADD -\nADD 3\n",
       {{1, E::signOnly, {1, 5}, {}}, {2, E::number, {2, 5}, {}}}},
      {"ADD 99999999999\nDEL -0004\n",
       {{1, E::outOfRange, {1, 5}, {}}, {2, E::number, {2, 5}, {}}}},
      // The 2 and the 3 join into 23, which starts on line 1.
      {"ADD 1 2\nADD3\nDEL\n",
       {{1, E::number, {1, 5}, {1, 7}},
        {2, E::number, {1, 7}, {}},
        {3, E::nothing, {}, {}}}},
      {"ADD" + std::string(5000, ' ') + "7" + std::string(9000, ' ') +
           "8\nDEL\n",
       {{1, E::number, {1, 5004}, {1, 14005}}, {2, E::number, {1, 14005}, {}}}},
      // A number across the end of the line's head, a sign far from the
      // digit after it, which comes with the next line.
      {"ADD" + head + std::string(4500, '\t') + "\nDEL9\nADD\n",
       {{1, E::number, {1, 121}, {1, 138}},
        {2, E::signOnly, {1, 138}, {2, 4}},
        {3, E::number, {2, 4}, {}}}},
      {"A\nADD 5\r\n\nDEL\r\n",
       {{2, E::number, {2, 5}, {}}, {4, E::nothing, {}, {}}}},
  };
  for (const auto& c : cases) {
    const OriginsReport report = originsOf(c.file);
    EXPECT_EQ(shown(report.lines), shown(c.expected))
        << "file " << c.file.substr(0, 40);
    EXPECT_EQ(shown(literalOrigins(c.file)), shown(c.expected))
        << "file " << c.file.substr(0, 40);
  }
  EXPECT_EQ(originsOf("A\nADD 5\r\n\nDEL\r\nAD").skippedLines,
            (std::vector<unsigned long long>{1, 3, 5}));
}

TEST(Origins, AgreeWithTheLiteralStreamOnRandomFiles) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string file = randomFile(random);
    ASSERT_EQ(shown(originsOf(file).lines), shown(literalOrigins(file)))
        << "seed " << seed;
  }
}

}  // namespace
