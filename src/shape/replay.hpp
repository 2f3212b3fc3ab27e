// The replay that bstset-shape shares with bstset: bstset's run loop
// (bstset.hpp) with reports that hear it instead of bstset's writer, among
// them the one that counts what the lines did, and the policy that follows
// where each operand came from (origins.hpp), which bstset leaves out.
#pragma once

#include <cstdlib>
#include <istream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bstset.hpp"
#include "origins.hpp"
#include "utf8.hpp"

namespace shape {

// ---- reports --------------------------------------------------------------

// Replays `commands` (up to `limit`) on `set`, telling `report`, which like
// every report derives from bstset's Report, what each line did; returns the
// number of lines read. The one place where bstset-shape plugs a report into
// the run loop.
template <class AnyReport>
unsigned long long replay(std::istream& commands, BSTSET& set,
                          AnyReport& report, LineLimit limit = {}) {
  return runLines(commands, set, report, limit);
}

// ---- what the run did -----------------------------------------------------

// Longest stretch of a line's text that is kept and shown.
constexpr std::size_t shownTextLength = 80;
constexpr std::size_t rejectedLinesKept = 10;

struct RejectedLine {
  unsigned long long number;
  std::string text;  // at most shownTextLength bytes
  bool cut;          // the line goes on past `text`
};

// What the lines of a run did, apart from the tree they built.
struct RunFacts {
  unsigned long long lines = 0;
  unsigned long long applied = 0;
  unsigned long long rejected = 0;
  unsigned long long stuckLine = 0;  // 0: the operand stream never got stuck
  char stopper = 0;                  // what it got stuck on
  // The line the stopper stands on: an earlier one when white space stood
  // between the last number read and the stopper.
  unsigned long long stopperLine = 0;
  std::vector<RejectedLine> firstRejected;
};

// The report that counts instead of writing.
class Tally : public Report {
 public:
  // For the line on which the stopper stands.
  using Origins = RecordedOrigins;
  RunFacts facts;

  void applied(const LineSeen& /*seen*/, const BSTSET& /*set*/,
               int /*operand*/) {
    ++facts.applied;
  }
  void rejected(const TracedLine& seen, int /*operand*/) {
    ++facts.rejected;
    if (facts.firstRejected.size() < rejectedLinesKept) {
      const std::string& text = *seen.text;
      facts.firstRejected.push_back(
          {seen.number, text.substr(0, shownTextLength),
           seen.textCut || text.size() > shownTextLength});
    }
  }
  void stuck(const TracedLine& seen, char stopper) {
    facts.stuckLine = seen.number;
    facts.stopper = stopper;
    facts.stopperLine = seen.leftover.line;
  }
};

// ---- text gathered before it is written ------------------------------------

// What a string stream gathered. A stream swallows its buffer's failure to
// grow and only sets badbit, which a writer takes for a reason to stop; so a
// failed stream here is memory that ran out, never a shorter text.
inline std::string gathered(const std::ostringstream& text) {
  if (text.fail()) {
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    std::abort();  // built without exceptions (the page's WebAssembly)
#endif
  }
  return text.str();
}

// ---- readable text --------------------------------------------------------

// Bytes as they can be shown on one line of a terminal or a TSV cell:
// printable ASCII as it is, a backslash doubled, tab and carriage return as
// \t and \r, any other byte as \xNN.
std::string readable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      constexpr const char* hex = "0123456789abcdef";
      shown += "\\x";
      shown += hex[byte >> 4U];
      shown += hex[byte & 0xfU];
    }
  }
  return shown;
}

// Text as a person reads it in a message or a list of lines: valid UTF-8
// as it is, and every byte that a terminal would take for something else
// (control characters, UTF-8's C1 controls, bytes that are not valid UTF-8)
// and the backslash as readable() shows them.
std::string readableUtf8(std::string_view bytes) {
  std::string shown;
  splitText(
      bytes,
      [&shown](std::string_view run) {
        const bool c1Control = run.size() == 2 &&
                               static_cast<unsigned char>(run[0]) == 0xc2 &&
                               static_cast<unsigned char>(run[1]) < 0xa0;
        shown += c1Control ? readable(run) : std::string(run);
      },
      [&shown](unsigned code) {
        const char byte = static_cast<char>(code);
        shown += byte == '"' ? std::string(1, byte)
                             : readable(std::string_view(&byte, 1));
      });
  return shown;
}

// The character the operand stream got stuck on: quoted when printable,
// else as its byte value in hexadecimal.
std::string describeStopper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const std::string shown = readable(std::string_view(&c, 1));
  if (byte <= 0x20 || byte >= 0x7f) {
    return "byte 0" + shown.substr(1);  // \xNN as 0xNN
  }
  return c == '\'' ? "'\\''" : "'" + shown + "'";
}

}  // namespace shape
