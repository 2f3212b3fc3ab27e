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

// One row of the table test. An empty warnings text does double duty: it stands for no output at
// all and also makes the test expect the outcome done instead of warned.
struct Case {
  const char* what;
  std::string file;
  std::string warnings;  // without the file's name, which is f.cmd
};

// The warnings check gives for `file`, named f.cmd; with them the run must
// end as warned, without them as done.
std::string check(const std::string& file, bool warns) {
  // describeText feeds the text through a string stream, so the path set here only has to supply
  // the name that expected() puts before each warning.
  shape::Options options;
  options.format = shape::Format::check;
  options.path = "f.cmd";
  // The outcome is checked inside describeText by a non-fatal EXPECT_EQ, so a wrong outcome is
  // reported and the text still comes back for the caller to compare.
  return describeText(file, options,
                      warns ? shape::Outcome::warned : shape::Outcome::done);
}

// Each warning line, prefixed with the file's name, and the count.
std::string expected(const std::string& warnings) {
  // Turns the short form used in the tables into the full output. "2:1: warning: x\n" becomes
  // "f.cmd:2:1: warning: x\n1 warning\n", so the tables needn't repeat the name or keep a count in
  // step with their rows.
  std::istringstream lines(warnings);
  std::string text;
  std::string line;
  unsigned long long count = 0;
  // getline drops the newline, which is why it is put back below. An empty text never enters the
  // loop.
  while (std::getline(lines, line)) {
    text += "f.cmd:" + line + "\n";
    ++count;
  }
  // With no warnings the result stays empty: a clean file must print nothing, not a line saying 0
  // warnings.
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
     "rejected; command files have no comments\n"
     "1:6: warning: 20 is left unread, for the next command to take\n"
     "2:1: warning: ADD takes 20 from line 1\n"
     "2:5: warning: 5 is left unread, for the next command to take\n"
     "3:1: warning: DEL takes 5 from line 2\n"
     "3:5: warning: 7 is never read: no command follows to take it\n"},
    {"an unknown command taking a number from an earlier line",
     "ADD 5 6\nXYZ\nADD 8\n",
     "1:7: warning: 6 is left unread, for the next command to take\n"
     "2:1: warning: 'XYZ' is not a command (ADD or DEL): the line is "
     "rejected, yet it takes 6 from line 1\n"},
    {"a leading space", " ADD 5\nADD 6\nDEL 6\n",
     "1:1: warning: white space before the command: the line is rejected\n"
     "1:4: warning: 'D' cannot begin a number, pushed out of the command by "
     "the white space before it: the operand stream is stuck here, and no "
     "later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on 'D' "
     "from line 1; so does the next command, on line 3\n"},
    {"a byte-order mark",
     "\xef\xbb\xbf"
     "ADD 5\nADD 6\n",
     "1:1: warning: a byte-order mark before the command: the line is "
     "rejected; save the file without a byte-order mark\n"
     "1:4: warning: 'A' cannot begin a number, pushed out of the command by "
     "the byte-order mark before it: the operand stream is stuck here, and "
     "no later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on 'A' "
     "from line 1\n"},
    {"three tabs before a command, which are no byte-order mark",
     "\t\t\tADD 5\n",
     "1:1: warning: white space before the command: the line is rejected\n"
     "1:4: warning: 'A' cannot begin a number, pushed out of the command by "
     "the white space before it: the operand stream is stuck here, and no "
     "later command takes a number\n"},
    {"lower case taking a number from an earlier line: what it takes, then "
     "the fix",
     "ADD 1 2\nadd\n",
     "1:7: warning: 2 is left unread, for the next command to take\n"
     "2:1: warning: 'add' is not ADD: the line is rejected, yet it takes 2 "
     "from line 1; commands are upper case: ADD\n"},
    {"a byte-order mark taking a number from an earlier line",
     "ADD 1 2\n\xef\xbb\xbf\n",
     "1:7: warning: 2 is left unread, for the next command to take\n"
     "2:1: warning: a byte-order mark before the command: the line is "
     "rejected, yet it takes 2 from line 1; save the file without a "
     "byte-order mark\n"},
    {"lower case", "add 5\nADD 6\n",
     "1:1: warning: 'add' is not ADD: the line is rejected; commands are "
     "upper case: ADD\n"},
    {"lower case DEL, and a tab before a command", "Del 5\n\tDEL 6\n",
     "1:1: warning: 'Del' is not DEL: the line is rejected; commands are "
     "upper case: DEL\n"
     "2:1: warning: white space before the command: the line is rejected\n"
     "2:4: warning: 'L' cannot begin a number, pushed out of the command by "
     "the white space before it: the operand stream is stuck here, and no "
     "later command takes a number\n"},
    {"a comment mark after a number", "ADD 7 # seven\nDEL 7\n",
     "1:7: warning: '#' cannot begin a number: command files have no "
     "comments; from the next command on every ADD and DEL is rejected\n"
     "2:1: warning: DEL does nothing: the operand stream is stuck on '#' "
     "from line 1\n"},
    {"a comment mark right behind a command", "ADD; seven\nDEL 7\n",
     "1:4: warning: ';' cannot begin a number, so ADD is rejected; command "
     "files have no comments; from here every ADD and DEL is rejected\n"
     "2:1: warning: DEL does nothing: the operand stream is stuck on ';' "
     "from line 1\n"},
    {"a comment line of words", "// seven\nDEL 7\n",
     "1:1: warning: '// ' is not a command (ADD or DEL): the line is "
     "rejected; command files have no comments\n"
     "1:4: warning: 's' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number\n"
     "2:1: warning: DEL does nothing: the operand stream is stuck on 's' "
     "from line 1\n"},
    {"numbers too long to quote whole",
     "ADD " + std::string(300, '9') + "\nADD 1 -" + std::string(90, '8') +
         "\nDEL\n",
     "1:5: warning: " + std::string(80, '9') +
         "\u2026 is out of range (-2147483648 to 2147483647): ADD is rejected\n"
         "2:7: warning: -" +
         std::string(79, '8') +
         "\u2026 is left unread, for the next command to take\n"
         "3:1: warning: DEL is rejected: it takes -" +
         std::string(79, '8') +
         "\u2026, out of range (-2147483648 to 2147483647), from line 2\n"},
    {"a number cut by the end of the text a line's report sees",
     "ADD 1 " + std::string(200, '7') + "\nDEL\n",
     "1:7: warning: " + std::string(80, '7') +
         "\u2026 is left unread, for the next command to take\n"
         "2:1: warning: DEL is rejected: it takes " +
         std::string(80, '7') +
         "\u2026, out of range (-2147483648 to 2147483647), from line 1\n"},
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
     "1:5: warning: 99999999999 is out of range (-2147483648 to 2147483647): "
     "ADD is rejected\n"
     "2:7: warning: -99999999999 is left unread, for the next command to "
     "take\n"
     "3:1: warning: DEL is rejected: it takes -99999999999, out of range "
     "(-2147483648 to 2147483647), from line 2\n"},
    {"stuck after a number, later commands counted, other warnings after "
     "the count",
     "ADD 4\nADD 5.7\nADD 6\nDEL 4\nFOO\nADD 8\n",
     "2:6: warning: '.' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number\n"
     "3:1: warning: ADD does nothing: the operand stream is stuck on '.' "
     "from line 2; so do the next 2 commands, the last on line 6\n"
     "5:1: warning: 'FOO' is not a command (ADD or DEL): the line is "
     "rejected\n"},
    {"behind the stuck stream, each command's own faults, the first's too",
     "# my commands\nADDD 6\nADD 99999999999\nDEL -\nadd 5\nADD 5 x\nADD 7 "
     "# seven\nDEL 3\n",
     "1:1: warning: '# m' is not a command (ADD or DEL): the line is "
     "rejected; command files have no comments\n"
     "1:4: warning: 'y' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on 'y' "
     "from line 1; so do the next 5 commands, the last on line 8\n"
     "2:4: warning: on its own: 'D' cannot begin a number, so ADD is "
     "rejected and the operand stream gets stuck here\n"
     "3:5: warning: on its own: 99999999999 is out of range (-2147483648 to "
     "2147483647): ADD is rejected\n"
     "4:5: warning: on its own: a sign with no digit after it: DEL is "
     "rejected\n"
     "5:1: warning: 'add' is not ADD: the line is rejected; commands are "
     "upper case: ADD\n"
     "6:7: warning: on its own: 'x' cannot begin a number: the next command "
     "stops at it\n"
     "7:7: warning: on its own: '#' cannot begin a number: command files "
     "have no comments\n"},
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
    {"a number left unread by the last line, which no command takes",
     "ADD 7\nADD 1 2\n\n",
     "2:7: warning: 2 is never read: no command follows to take it\n"},
    {"a sign left unread by the last line", "ADD 5 +\n",
     "1:7: warning: '+' is never read: no command follows to take it\n"},
    {"a number left unread before short lines, then the end", "ADD 1 2\nAD\n\n",
     "1:7: warning: 2 is never read: no command follows to take it\n"
     "2:1: warning: 'AD' is skipped: a line needs 3 characters or more to be "
     "read\n"},
    {"a number left unread before a short line, then a command",
     "ADD 1 2\nAD\nDEL\n",
     "1:7: warning: 2 is left unread, for the next command to take\n"
     "2:1: warning: 'AD' is skipped: a line needs 3 characters or more to be "
     "read\n"
     "3:1: warning: DEL takes 2 from line 1\n"},
    {"a letter left unread by the last line", "ADD 5 x\n",
     "1:7: warning: 'x' is never read: no command follows to take it\n"},
    {"a comment mark left unread by the last line", "ADD 5 # five\n",
     "1:7: warning: '#' is never read: no command follows to take it; "
     "command files have no comments\n"},
    {"a line stuck on an earlier line's letter: the cause first",
     "ADD 5 - x\nADD 6\nADD 7\nDEL 5\n",
     "1:7: warning: '-' is left unread, for the next command to take\n"
     "2:1: warning: ADD is rejected: it takes a sign with no digit from line "
     "1\n"
     "3:1: warning: 'x' cannot begin a number: the operand stream is stuck "
     "here, and no later command takes a number (it stands on line 1, "
     "column 9)\n"
     "3:1: warning: ADD does nothing: the operand stream is stuck on 'x' "
     "from line 1; so does the next command, on line 4\n"},
    {"a NUL byte stops the stream", std::string("ADD 1\0\nADD 2\n", 13),
     "1:6: warning: byte 0x00 cannot begin a number: the operand stream is "
     "stuck here, and no later command takes a number\n"
     "2:1: warning: ADD does nothing: the operand stream is stuck on byte "
     "0x00 from line 1\n"},
};

// Compares the whole output as one string, so an extra warning, a changed order or a wrong count
// fails as surely as a missing text. The checks don't stop the test, so one run shows every row
// that differs, each named by its trace.
TEST(Check, EachCraftedFileGivesExactlyItsWarnings) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.file, !c.warnings.empty()), expected(c.warnings));
  }
}

// A command file longer than the text each line's report sees: what stands
// past it is still placed by its column.
TEST(Check, ColumnsPastALongLinesHead) {
  // "ADD 1" fills columns 1 to 5 and the padding columns 6 to 305, which puts the 2 at column 306.
  // The first warning can only say "text" for it, while the one for DEL names the value 2, since
  // by then the number has been read from the stream.
  const std::string padding(300, ' ');
  EXPECT_EQ(check("ADD 1" + padding + "2\nDEL\n", true),
            expected("1:306: warning: text is left unread, for the next "
                     "command to take\n"
                     "2:1: warning: DEL takes 2 from line 1\n"));
}

// After the first command the stuck stream stops, the later warnings wait
// for the end (past a mebibyte in a temporary file) and keep their order.
TEST(Check, ManyWarningsAfterTheStuckStreamKeepTheirOrder) {
  // ADD takes the 1 and leaves the stream stuck on the '.' at column 6. The warning for ADD 2 has
  // to name the last command the stuck stream stops, which isn't known before the whole file is
  // read; that is why the warnings after it have to be held back.
  std::string file = "ADD 1.5\nADD 2\n";
  std::string later;
  // Each warning is about 80 bytes with the file's name, so 30000 of them come to well over two
  // mebibytes. A much smaller number would stay below the one mebibyte limit and leave the
  // temporary file untested.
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

// Short lines after a number left unread wait until a command shows that
// it takes the number (past a mebibyte in a temporary file); then they go
// out, and what follows is written as it comes.
TEST(Check, ShortLinesHeldBehindANumberLeftUnreadKeepTheirOrder) {
  // The 2 at column 7 is worded in one of two ways: "left unread, for the next command to take" if
  // a command follows, "never read" if none does. Short lines don't settle the question, so
  // nothing after this warning can be written until a line of three characters or more, or the
  // end, is reached.
  std::string file = "ADD 1 2\n";
  std::string skipped;
  const int shortLines = 30000;  // some 2 MB of warnings
  for (int i = 0; i < shortLines; ++i) {
    file += "x\n";
    skipped += std::to_string(i + 2) +
               ":1: warning: 'x' is skipped: a line needs 3 characters or "
               "more to be read\n";
  }
  file += "DEL\nFOO\n";
  const std::string last = std::to_string(shortLines + 2);
  EXPECT_EQ(check(file, true),
            expected("1:7: warning: 2 is left unread, for the next command "
                     "to take\n" +
                     skipped + last + ":1: warning: DEL takes 2 from line 1\n" +
                     std::to_string(shortLines + 3) +
                     ":1: warning: 'FOO' is not a command (ADD or DEL): the "
                     "line is rejected\n"));
}

// ---- numbers joined across lines -----------------------------------------

// Each line's operand text is appended to the one stream with nothing
// between, so a number may take its digits from several lines: check names
// each part and its line, and the run log names every line.
struct JoinCase {
  // One file checked in two formats: warnings is what check prints, origins what the run log says
  // of the same numbers. Every row has at least one warning, which the test relies on when it
  // expects the outcome warned.
  const char* what;
  std::string file;
  std::string warnings;
  std::string origins;  // per event with from_line: "LINE<FROM[LINES]"
};

// "LINE<FROM" for each event that has from_line, with its from_lines.
std::string origins(const std::string& file) {
  // Boils the run log down to a short string that can be compared whole. Every entry ends in a
  // space, the last one too, so the expected strings in the table also end in one.
  shape::Options options;
  options.format = shape::Format::events;
  // Expects the default outcome, done: writing events for a file that check would warn about still
  // counts as a plain success.
  const std::string events = describeText(file, options);
  std::string found;
  std::istringstream lines(events);
  for (std::string event; std::getline(lines, event);) {
    // The closing quote and the colon belong to the search text. Without them it would also match
    // "from_lines", and the value cut out below would be wrong.
    const std::size_t from = event.find("\"from_line\":");
    if (from == std::string::npos) {
      continue;
    }
    // Reads by position, not with a JSON parser: the event's line number must start at offset 8
    // and end at the first comma, and 12 is the length of the from_line key with its quotes and
    // colon. A comma must follow that value too. Moving or renaming these fields in the run log
    // breaks this function.
    found += event.substr(8, event.find(',') - 8) + "<" +
             event.substr(from + 12, event.find(',', from) - from - 12);
    const std::size_t joined = event.find("\"from_lines\":");
    if (joined != std::string::npos) {
      // The key with its quotes and colon is 13 characters long, so the copy starts at the opening
      // bracket. Subtracting 12 instead of 13 from the length keeps the closing bracket, giving
      // for example "[1,2]".
      found += event.substr(joined + 13, event.find(']', joined) - joined - 12);
    }
    found += " ";
  }
  return found;
}

const JoinCase joinCases[] = {
    {"across two lines, and echoed again by a bare DEL", "ADD 1 2\nDEL3\nDEL\n",
     "1:7: warning: 2 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 23, joined from \"2\" at the end of line 1 and "
     "\"3\" at the start of line 2\n"
     "3:1: warning: DEL has no number to take: rejected (bstset echoes it as "
     "DEL 23)\n",
     "2<1[1,2] 3<1[1,2] "},
    {"across three lines", "ADD 1 5 2\nDEL3\nDEL4\n",
     "1:7: warning: 5 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 5 from line 1\n"
     "3:1: warning: DEL takes 234, joined from \"2\" at the end of line 1, "
     "\"3\" on line 2 and \"4\" at the start of line 3\n",
     "2<1 3<1[1,2,3] "},
    {"a later line that only adds a part", "ADD 1 5 7 2\nDEL\nDEL3 4\nDEL\n",
     "1:7: warning: 5 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 5 from line 1\n"
     "3:1: warning: DEL takes 7 from line 1\n"
     "4:1: warning: DEL takes 23, joined from \"2\" at the end of line 1 and "
     "\"3\" at the start of line 3\n",
     "2<1 3<1 4<1[1,3] "},
    {"after a sign", "ADD 1 -\nADD5\n",
     "1:7: warning: '-' is left unread, for the next command to take\n"
     "2:1: warning: ADD takes -5, joined from \"-\" at the end of line 1 and "
     "\"5\" at the start of line 2\n",
     "2<1[1,2] "},
    {"after leading zeros, a line of zeros the stream keeps none of",
     "ADD 1 5 0\nDEL00\nDEL07\n",
     "1:7: warning: 5 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 5 from line 1\n"
     "3:1: warning: DEL takes 7, joined from \"0\" at the end of line 1, "
     "\"00\" on line 2 and \"07\" at the start of line 3\n",
     "2<1 3<1[1,2,3] "},
    {"out of range, past the digits the stream keeps",
     "ADD 1 5 12345678901\nDEL2345\nDEL6\n",
     "1:7: warning: 5 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 5 from line 1\n"
     "3:1: warning: DEL is rejected: it takes 1234567890123456, out of range "
     "(-2147483648 to 2147483647), joined from \"12345678901\" at the end of "
     "line 1, \"2345\" "
     "on line 2 and \"6\" at the start of line 3\n",
     "2<1 3<1[1,2,3] "},
    {"taken by an unknown command", "ADD 1 2\nXYZ3\n",
     "1:7: warning: 2 is left unread, for the next command to take\n"
     "2:1: warning: 'XYZ' is not a command (ADD or DEL): the line is "
     "rejected, yet it takes 23, joined from \"2\" at the end of line 1 and "
     "\"3\" at the start of line 2\n",
     "2<1[1,2] "},
    {"across the edge of a read block, past the text a line's report sees",
     "ADD 1 5" + std::string(16382 - 7, ' ') + "123\nDEL4\nDEL\n",
     "1:7: warning: 5 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 5 from line 1\n"
     "3:1: warning: DEL takes 1234, joined from columns 16383 to 16385 at the "
     "end of line 1 and \"4\" at the start of line 2\n",
     "2<1 3<1[1,2] "},
    {"a part longer than a warning quotes",
     "ADD 1 5 2\nDEL" + std::string(200, '0') + "7\nDEL\n",
     "1:7: warning: 5 is left unread, for the next command to take\n"
     "2:1: warning: DEL takes 5 from line 1\n"
     "3:1: warning: DEL is rejected: it takes 2" +
         std::string(79, '0') +
         "\u2026, out of range (-2147483648 to 2147483647), joined from \"2\" "
         "at the end of "
         "line 1 and \"" +
         std::string(80, '0') + "\u2026\" at the start of line 2\n",
     "2<1 3<1[1,2] "},
};

// What white space or a byte-order mark pushed out of a command: the
// letter at the column must stand in the three characters after it.
TEST(Check, WhatPushedALetterOutOfTheCommand) {
  // Calls pushedBy directly. Columns count bytes from 1, so three tabs and the three-byte mark
  // both put the A at column 4. In " ADX" the space is at column 1 and the three characters after
  // it are columns 2 to 4, so X still counts; in " AD X" the X is at column 5, one too far. An
  // empty pusher means that nothing before the command is to blame.
  const struct {
    std::string text;
    unsigned long long column;
    std::string pusher;
  } pushes[] = {
      {"\t\t\tADD 5", 4, "the white space"},
      {"   ADD 5", 4, "the white space"},
      {"\t ADD 5", 3, "the white space"},
      {"\xef\xbb\xbf"
       "ADD 5",
       4, "the byte-order mark"},
      {" ADX", 4, "the white space"},  // the last of the three
      {" AD X", 5, ""},                // past them
      {"ADDx", 4, ""},                 // nothing before the command
      {" 12", 2, ""},                  // no letter
  };
  for (const auto& push : pushes) {
    SCOPED_TRACE(push.text);
    EXPECT_EQ(shape::pushedBy(push.text, push.column), push.pusher);
  }
}

// Runs each file twice, once per format, so that the lines named in the warnings and those in the
// run log are held to the same account of where a number came from.
TEST(Check, ANumberJoinedAcrossLinesNamesEachPart) {
  for (const JoinCase& c : joinCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.file, true), expected(c.warnings));
    EXPECT_EQ(origins(c.file), c.origins);
  }
}

// A number joined over many lines: the text of each of its last 64 lines
// is kept to be quoted; an older part, here one column wide, is named by
// its place.
TEST(Check, ANumberJoinedOverManyLinesQuotesItsLast64Lines) {
  for (const int lines : {66, 67}) {
    SCOPED_TRACE(std::to_string(lines) + " lines");
    // Each line between the first and the last takes one of the first
    // line's 5s and gives the number at its end one digit more.
    std::string file = "ADD 1";
    // There must be exactly as many 5s as lines between the first and the last, 64 of them for 66
    // lines. With one fewer, a middle DEL would take the joined number too early; with one more,
    // the last DEL would take a 5 instead.
    for (int i = 2; i < lines; ++i) {
      file += " 5";
    }
    file += " 2\n";
    for (int i = 2; i < lines; ++i) {
      file += "DEL3\n";
    }
    // By now the 5s are used up and the stream holds a 2 followed by one 3 for each middle line.
    // The 9 completes the number and this DEL takes it, so its warning is the one that lists the
    // parts.
    file += "DEL9\n";
    // Only a piece of the output is searched for, not the whole compared, since just the change
    // from quoting to naming by place matters here. On failure the message starts at the last
    // line's warning and leaves out those before it.
    const std::string warnings = check(file, true);
    EXPECT_NE(
        warnings.find(lines == 66 ? "at the end of line 1, \"3\" on line 2,"
                                  : "at the end of line 1, column 4 on "
                                    "line 2, \"3\" on line 3,"),
        std::string::npos)
        << warnings.substr(warnings.find("f.cmd:" + std::to_string(lines)));
  }
}

// Text held back comes out whole and in order, in memory and spilled to a
// temporary file a mebibyte at a time, and with no temporary file to be had
// (TMPDIR naming no directory).
TEST(Check, HeldTextComesOutWholeWithOrWithoutATemporaryFile) {
  // The second pass must give the same text as the first: having nowhere to spill may change where
  // the text is kept, but not what comes out.
  for (const char* directory : {"", "/nonexistent/bstset-shape-test"}) {
    SCOPED_TRACE(directory);
    // Set before the HeldText is created, so the value is in place whenever the object looks it
    // up. The last argument makes it replace a value the environment already has. A failure ends
    // the test, because the pass would then not run under the directory it names.
    ASSERT_EQ(::setenv("TMPDIR", directory, 1), 0);
    shape::HeldText held;
    std::string whole;
    // The fixed seed makes the piece lengths the same on every run with the same standard library,
    // so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> length(1, 5000);
    // Three mebibytes make the text pass the spill size more than once, and lengths from 1 to 5000
    // let pieces fall across those limits at uneven places. The last piece may run past the total
    // by up to 4999 bytes.
    while (whole.size() < (std::size_t{3} << 20)) {
      // The letter comes from the position where the piece starts: the first is all 'a', and after
      // 27 bytes the next would be all 'b', as 27 % 26 is 1. Pieces lost or swapped therefore show
      // up in the comparison in nearly every case.
      const std::string piece(static_cast<std::size_t>(length(random)),
                              static_cast<char>('a' + whole.size() % 26));
      held.append(piece);
      whole += piece;
    }
    std::ostringstream out;
    EXPECT_TRUE(held.writeTo(out));
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of some three
    // megabytes on failure. The two sizes are enough to tell lost text from changed text.
    EXPECT_TRUE(out.str() == whole)
        << out.str().size() << " bytes of " << whole.size();
  }
  ::unsetenv("TMPDIR");
}

// ---- on random files ---------------------------------------------------

// The lines bstset rejects, as the replay reports them.
struct Rejections : Report {
  // Filled in the order in which replay reports the rejections. The random test uses it as the
  // independent list that the warnings have to cover.
  std::vector<unsigned long long> lines;

  void rejected(const LineSeen& seen, int /*operand*/) {
    lines.push_back(seen.number);
  }
};

// Lines of the kinds check tells apart, in random order.
std::string randomFile(std::mt19937& random) {
  const char* const pieces[] = {
      "ADD 3", "DEL 3",   "ADD 1 2", "DEL",   "ADD",
      "FOO 4", " ADD 5",  "add 6",   "ADD +", "AD",
      "",      "ADD 7 #", "DEL 9.5", "\r",    "ADD 99999999999"};
  // Both ends of the distribution can be drawn, hence the - 1; without it the index could run one
  // past the table.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> lines(1, 30);
  std::string file;
  // The number of lines is drawn once, when the loop starts, so a file has from 1 to 30 lines.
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

// One warning taken apart again. The text begins after ": warning: " and has no newline at its
// end.
struct Seen {
  unsigned long long line, column;
  std::string text;
};

// Stops at the first line that doesn't begin with the file's name. In a normal run that is the
// closing count, which so never becomes an entry; the caller checks it separately against the
// number of entries.
std::vector<Seen> parseWarnings(const std::string& output) {
  std::vector<Seen> seen;
  std::istringstream lines(output);
  std::string line;
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix without scanning the whole line.
  while (std::getline(lines, line) && line.rfind("f.cmd:", 0) == 0) {
    std::istringstream fields(line.substr(6));
    Seen warning{};
    char colon = 0;
    // For "2:1: warning: ..." this reads 2, then the colon, then 1, and stops at the second colon.
    // The entry was zeroed first, so a line in another form can't leave stray values in it.
    fields >> warning.line >> colon >> warning.column;
    // 11 is the length of ": warning: ", and the first match is used, so the same words later in
    // the text wouldn't move the start.
    warning.text = line.substr(line.find(": warning: ") + 11);
    seen.push_back(warning);
  }
  return seen;
}

// Whatever the file: the warnings come in line and column order, the last
// line counts them, and every line bstset rejects is warned of, or counted
// in the one warning about the commands the stuck stream stops.
TEST(Check, EveryRejectedLineIsWarnedOfInOrder) {
  // The seeds are fixed, and the trace prints both the seed and the file, so a failing case can be
  // copied straight into the table above.
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    const std::string file = randomFile(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", file:\n" + file);
    std::istringstream in(file);
    BSTSET set;
    Rejections rejections;
    // The replay of the same text says which lines are rejected, and the warnings are judged
    // against that. Reading uses up a stream, so describe gets a fresh one below.
    shape::replay(in, set, rejections);

    std::istringstream again(file);
    std::ostringstream out;
    shape::Options options;
    options.format = shape::Format::check;
    options.path = "f.cmd";
    // Called directly instead of through check(), which has to be told beforehand whether warnings
    // are due. For a random file that is known only from the output, so the outcome is compared
    // with the parsed warnings afterwards.
    const shape::Outcome outcome = shape::describe(again, options, out);
    const std::vector<Seen> warnings = parseWarnings(out.str());
    EXPECT_EQ(outcome,
              warnings.empty() ? shape::Outcome::done : shape::Outcome::warned);
    if (!warnings.empty()) {
      // Cuts out the last line: the search for a newline starts at the character before the final
      // one, so it finds the end of the line above, and + 1 steps to the start of the count.
      EXPECT_EQ(
          out.str().substr(out.str().rfind('\n', out.str().size() - 2) + 1),
          std::to_string(warnings.size()) +
              (warnings.size() == 1 ? " warning\n" : " warnings\n"));
    }
    // The lines covered by the one warning about stopped commands, both ends included. Lines are
    // numbered from 1, so while both are 0 no rejected line falls inside.
    unsigned long long deadFrom = 0;
    unsigned long long deadTo = 0;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      if (i > 0) {
        // Equal positions are allowed, because one place can have two warnings: a line that gets
        // stuck on an earlier line's letter has the cause and its effect both at column 1.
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
    // Commands stopped by the stuck stream after the first one may have no warning of their own,
    // so a rejected line passes either by its own warning or by lying in the counted range.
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
