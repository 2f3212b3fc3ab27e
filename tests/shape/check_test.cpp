// bstset-shape --format check on small crafted files: each must give exactly
// its warnings (line, column, and the earlier line a text names) and the
// outcome that makes the exit status, 3 with warnings and 0 without.
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file
#include "tests/shape/describe.hpp"

namespace {

struct Case {
  const char* what;
  std::string file;
  std::string warnings;  // without the file's name, which is f.cmd
};

// The warnings check gives for `file`, named f.cmd; with them the run must
// end as warned, without them as done.
std::string check(const std::string& file, bool warns) {
  shape::Options options;
  options.format = shape::Format::check;
  options.path = "f.cmd";
  return describeText(file, options,
                      warns ? shape::Outcome::warned : shape::Outcome::done);
}

// Each warning line, prefixed with the file's name, and the count.
std::string expected(const std::string& warnings) {
  std::istringstream lines(warnings);
  std::string text;
  std::string line;
  unsigned long long count = 0;
  while (std::getline(lines, line)) {
    text += "f.cmd:" + line + "\n";
    ++count;
  }
  if (count != 0) {
    text += std::to_string(count) + (count == 1 ? " warning\n" : " warnings\n");
  }
  return text;
}

const Case cases[] = {
    {"a clean file", "ADD 10\nADD 30\nDEL 10\nDEL 99\nADD 30\n", ""},
    {"a blank line, and blank lines of a carriage return",
     "ADD 5\r\n\r\n\nDEL 5\r\n", ""},
    {"a second number, taken by a bare DEL", "ADD 1 2\nDEL\n",
     "1:7: warning: 2 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 2 from line 1\n"},
    {"a bare DEL with no number left", "ADD 5\nDEL\n",
     "2:1: warning: DEL has no number to take: rejected (bstset echoes it as "
     "DEL 5)\n"},
    {"a comment line of numbers", "# 10 20\nADD 5\nDEL 7\n",
     "1:1: warning: '# 1' is not a command (ADD or DEL): the line is "
     "rejected\n"
     "1:6: warning: 20 is left unread, for the next command to take\n"
     "2:1: warning: ADD takes 20 from line 1\n"
     "2:5: warning: 5 is left unread, for the next command to take\n"
     "3:1: warning: DEL takes 5 from line 2\n"
     "3:5: warning: 7 is left unread, for the next command to take\n"},
    {"an unknown command taking a number from an earlier line",
     "ADD 5 6\nXYZ\nADD 8\n",
     "1:7: warning: 6 is left unread, for the next command to take\n"
     "2:1: warning: 'XYZ' is not a command (ADD or DEL): the line is "
     "rejected, yet it takes 6 from line 1\n"},
    {"a leading space", " ADD 5\nADD 6\nDEL 6\n",
     "1:1: warning: white space before the command: the line is rejected\n"
     "1:4: warning: 'D' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on 'D' "
     "from line 1; so does the next command, on line 3\n"},
    {"a byte-order mark",
     "\xef\xbb\xbf"
     "ADD 5\nADD 6\n",
     "1:1: warning: a byte-order mark before the command: the line is "
     "rejected\n"
     "1:4: warning: 'A' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on 'A' "
     "from line 1\n"},
    {"lower case", "add 5\nADD 6\n",
     "1:1: warning: 'add' is not ADD: commands are upper case, the line is "
     "rejected\n"},
    {"white space only", "ADD 5 6\n   \n",
     "1:7: warning: 6 is left unread, for the next command to take\n"
     "2:1: warning: white space only, but 3 characters or more: the line is "
     "rejected, yet it takes 6 from line 1\n"},
    {"a short line", "ADD 5\nAD\nDEL 5\nx\x01\n",
     "2:1: warning: 'AD' is skipped: a line needs 3 characters or more to be "
     "read\n"
     "4:1: warning: 'x\\x01' is skipped: a line needs 3 characters or more "
     "to be read\n"},
    {"a sign with no digit, here and from an earlier line",
     "DEL +\nADD 1 -\nADD\n",
     "1:5: warning: a sign with no digit after it: DEL is rejected\n"
     "2:7: warning: '-' is left unread, for the next command to take\n"
     "3:1: warning: ADD is rejected: it takes a sign with no digit from line "
     "2\n"},
    {"a number out of range, here and from an earlier line",
     "ADD 99999999999\nADD 1 -99999999999\nDEL\n",
     "1:5: warning: 99999999999 is out of range for an int: ADD is rejected\n"
     "2:7: warning: -99999999999 is left unread, for the next command to "
     "take\n"
     "3:1: warning: DEL is rejected: it takes -99999999999, out of range for "
     "an int, from line 2\n"},
    {"stuck after a number, later commands counted, other warnings after "
     "the count",
     "ADD 4\nADD 5.7\nADD 6\nDEL 4\nFOO\nADD 8\n",
     "2:6: warning: '.' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number\n"
     "3:1: warning: ADD does nothing: the operand stream is stuck on '.' "
     "from line 2; so do the next 2 commands, the last on line 6\n"
     "5:1: warning: 'FOO' is not a command (ADD or DEL): the line is "
     "rejected\n"},
    {"a command stopped by a letter on its own line", "ADDx\nDEL 1\n",
     "1:4: warning: 'x' cannot begin a number, so ADD is rejected; the "
     "operand stream is stuck here, and no later command takes a number\n"
     "2:1: warning: DEL does nothing: the operand stream is stuck on 'x' "
     "from line 1\n"},
    {"a letter left for the next command, which gets stuck on it",
     "ADD 1 x\nADD\n",
     "1:7: warning: 'x' cannot begin a number: the next command stops at it, "
     "and from then on no command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on 'x' "
     "from line 1\n"},
    {"a NUL byte stops the stream", std::string("ADD 1\0\nADD 2\n", 13),
     "1:6: warning: byte 0x00 cannot begin a number: the operand stream is "
     "stuck here, and no later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on byte "
     "0x00 from line 1\n"},
};

TEST(Check, EachCraftedFileGivesExactlyItsWarnings) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.file, !c.warnings.empty()), expected(c.warnings));
  }
}

// A command file longer than the text each line's report sees: what stands
// past it is still placed by its column.
TEST(Check, ColumnsPastALongLinesHead) {
  const std::string padding(300, ' ');
  EXPECT_EQ(check("ADD 1" + padding + "2\nDEL\n", true),
            expected("1:306: warning: text is left unread, for the next "
                     "command to take\n"
                     "2:1: warning: DEL takes 2 from line 1\n"));
}

// After the first command the stuck stream stops, the later warnings wait
// for the end (past a mebibyte in a temporary file) and keep their order.
TEST(Check, ManyWarningsAfterTheStuckStreamKeepTheirOrder) {
  std::string file = "ADD 1.5\nADD 2\n";
  std::string later;
  const int unknown = 30000;  // some 2 MB of warnings
  for (int i = 0; i < unknown; ++i) {
    file += "XYZ " + std::to_string(i) + "\n";
    later += std::to_string(i + 3) +
             ":1: warning: 'XYZ' is not a command (ADD or DEL): the line is "
             "rejected\n";
  }
  file += "DEL 3\n";
  EXPECT_EQ(check(file, true),
            expected("1:6: warning: '.' cannot begin a number: the operand "
                     "stream is stuck here, and no later command takes a "
                     "number\n"
                     "2:1: warning: ADD does nothing: the operand stream is "
                     "stuck on '.' from line 1; so does the next command, on "
                     "line " +
                     std::to_string(unknown + 3) + "\n" + later));
}

// Text held back comes out whole and in order, in memory and spilled to a
// temporary file a mebibyte at a time, and with no temporary file to be had
// (TMPDIR naming no directory).
TEST(Check, HeldTextComesOutWholeWithOrWithoutATemporaryFile) {
  for (const char* directory : {"", "/nonexistent/bstset-shape-test"}) {
    SCOPED_TRACE(directory);
    ASSERT_EQ(::setenv("TMPDIR", directory, 1), 0);
    shape::HeldText held;
    std::string whole;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> length(1, 5000);
    while (whole.size() < (std::size_t{3} << 20)) {
      const std::string piece(static_cast<std::size_t>(length(random)),
                              static_cast<char>('a' + whole.size() % 26));
      held.append(piece);
      whole += piece;
    }
    std::ostringstream out;
    EXPECT_TRUE(held.writeTo(out));
    EXPECT_TRUE(out.str() == whole)
        << out.str().size() << " bytes of " << whole.size();
  }
  ::unsetenv("TMPDIR");
}

// ---- on random files ---------------------------------------------------

// The lines bstset rejects, as the replay reports them.
struct Rejections {
  std::vector<unsigned long long> lines;

  void echo(const LineSeen& /*seen*/, int /*operand*/) {}
  void applied(const LineSeen& /*seen*/, const BSTSET& /*set*/,
               int /*operand*/) {}
  void rejected(const LineSeen& seen, int /*operand*/) {
    lines.push_back(seen.number);
  }
  void stuck(const LineSeen& /*seen*/, char /*stopper*/) {}
  static bool stopped() { return false; }
};

// Lines of the kinds check tells apart, in random order.
std::string randomFile(std::mt19937& random) {
  const char* const pieces[] = {
      "ADD 3", "DEL 3",   "ADD 1 2", "DEL",   "ADD",
      "FOO 4", " ADD 5",  "add 6",   "ADD +", "AD",
      "",      "ADD 7 #", "DEL 9.5", "\r",    "ADD 99999999999"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> lines(1, 30);
  std::string file;
  for (int n = lines(random); n > 0; --n) {
    std::string piece = pieces[pick(random)];
    // Stuck pieces are rarer than the rest.
    if ((piece.find_first_of(" .#", 3) != std::string::npos ||
         piece[0] == ' ') &&
        pick(random) > 2) {
      piece = "ADD 8";
    }
    file += piece + "\n";
  }
  return file;
}

struct Seen {
  unsigned long long line, column;
  std::string text;
};

std::vector<Seen> parseWarnings(const std::string& output) {
  std::vector<Seen> seen;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line) && line.rfind("f.cmd:", 0) == 0) {
    std::istringstream fields(line.substr(6));
    Seen warning{};
    char colon = 0;
    fields >> warning.line >> colon >> warning.column;
    warning.text = line.substr(line.find(": warning: ") + 11);
    seen.push_back(warning);
  }
  return seen;
}

// Whatever the file: the warnings come in line and column order, the last
// line counts them, and every line bstset rejects is warned of, or counted
// in the one warning about the commands the stuck stream stops.
TEST(Check, EveryRejectedLineIsWarnedOfInOrder) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string file = randomFile(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", file:\n" + file);
    std::istringstream in(file);
    BSTSET set;
    Rejections rejections;
    runLines(in, set, rejections);

    std::istringstream again(file);
    std::ostringstream out;
    shape::Options options;
    options.format = shape::Format::check;
    options.path = "f.cmd";
    const shape::Outcome outcome = shape::describe(again, options, out);
    const std::vector<Seen> warnings = parseWarnings(out.str());
    EXPECT_EQ(outcome,
              warnings.empty() ? shape::Outcome::done : shape::Outcome::warned);
    if (!warnings.empty()) {
      EXPECT_EQ(
          out.str().substr(out.str().rfind('\n', out.str().size() - 2) + 1),
          std::to_string(warnings.size()) +
              (warnings.size() == 1 ? " warning\n" : " warnings\n"));
    }
    unsigned long long deadFrom = 0;
    unsigned long long deadTo = 0;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      if (i > 0) {
        EXPECT_TRUE(warnings[i - 1].line < warnings[i].line ||
                    (warnings[i - 1].line == warnings[i].line &&
                     warnings[i - 1].column <= warnings[i].column))
            << "warning " << i << " out of order";
      }
      if (warnings[i].text.find(" does nothing: ") != std::string::npos) {
        deadFrom = deadTo = warnings[i].line;
        const std::size_t last = warnings[i].text.rfind("line ");
        if (warnings[i].text.find("; so do") != std::string::npos) {
          deadTo = std::stoull(warnings[i].text.substr(last + 5));
        }
      }
    }
    for (const unsigned long long line : rejections.lines) {
      const bool warned =
          std::any_of(warnings.begin(), warnings.end(),
                      [line](const Seen& w) { return w.line == line; });
      EXPECT_TRUE(warned || (deadFrom <= line && line <= deadTo))
          << "line " << line << " rejected without a warning";
    }
  }
}

}  // namespace
