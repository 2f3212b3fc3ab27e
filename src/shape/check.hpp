// bstset-shape's check format: a warning, compiler style, for every line of
// a command file whose effect would surprise its reader: a command that
// takes its number from an earlier line, a number left for a later one (or
// never read), a rejected line and why, the character that leaves the
// operand stream stuck and the commands that therefore do nothing, with the
// faults each of them has on its own, and a short line that is skipped.
// What is taken from where is what the replay itself reports.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "replay.hpp"

namespace shape {

// One warning: where it points (line and column from 1) and what it says.
struct Diagnostic {
  unsigned long long line;
  unsigned long long column;
  std::string text;
};

// A temporary file, gone from its directory once made: in TMPDIR, else in
// /tmp. Not open when none can be made.
class TemporaryFile {
 public:
  TemporaryFile() {
#ifdef __wasi__
    // WASI has no temporary files: there all of the text stays in memory.
#else
    const char* const directory = std::getenv("TMPDIR");
    std::string path = directory != nullptr && *directory != '\0'
                           ? std::string(directory)
                           : std::string("/tmp");
    path += "/bstset-shape-XXXXXX";
    descriptor = ::mkstemp(path.data());
    if (descriptor >= 0) {
      ::unlink(path.c_str());
    }
#endif
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }

  bool isOpen() const { return descriptor >= 0; }

  // Writes as much of `text` as the file takes; returns how much that was.
  std::size_t write(std::string_view text) const {
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t now =
          ::write(descriptor, text.data() + written, text.size() - written);
      if (now < 0 && errno == EINTR) {
        continue;
      }
      if (now <= 0) {
        break;
      }
      written += static_cast<std::size_t>(now);
    }
    return written;
  }

  // Copies the file's first `size` bytes to `out`; false, with errno set,
  // when they cannot all be read.
  bool copyTo(unsigned long long size, std::ostream& out) const {
    if (::lseek(descriptor, 0, SEEK_SET) != 0) {
      return false;
    }
    std::vector<char> piece(std::size_t{1} << 16);
    while (size != 0 && !out.fail()) {
      const ssize_t got =
          ::read(descriptor, piece.data(),
                 std::min<unsigned long long>(size, piece.size()));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got == 0) {
        errno = EIO;  // the file is shorter than what was written to it
      }
      if (got <= 0) {
        return false;
      }
      out.write(piece.data(), got);
      size -= static_cast<unsigned long long>(got);
    }
    return true;
  }

 private:
  int descriptor = -1;
};

// Text kept for later, in memory up to a mebibyte at a time and past that in
// a temporary file, so that a long stuck file needs no more memory than a
// short one. What no temporary file takes (none can be made, or its file
// system is full) stays in memory, after what the file holds.
class HeldText {
 public:
  void append(const std::string& text) {
    kept += text;
    if (spilling && kept.size() >= inMemory) {
      spill();
    }
  }

  // Writes the text to `out`; false, with errno set, when what the
  // temporary file holds cannot be read back.
  bool writeTo(std::ostream& out) {
    if (spilled != 0 && !file->copyTo(spilled, out)) {
      return false;
    }
    out << kept;
    return true;
  }

 private:
  static constexpr std::size_t inMemory = std::size_t{1} << 20;
  std::unique_ptr<TemporaryFile> file;
  bool spilling = true;
  unsigned long long spilled = 0;  // the bytes the file holds
  std::string kept;

  void spill() {
    if (!file) {
      file = std::make_unique<TemporaryFile>();
    }
    const std::size_t written = file->isOpen() ? file->write(kept) : 0;
    spilled += written;
    kept.erase(0, written);
    spilling = kept.empty();  // else the file takes no more
  }
};

// Writes the warnings as `NAME:LINE:COLUMN: warning: TEXT`, in line order:
// those of a line wait until the line is done, to go out by column; and once
// held back, all later ones wait until the end, where a warning that needs
// the whole file goes out before them.
class DiagnosticWriter {
 public:
  DiagnosticWriter(std::string name, std::ostream& out)
      : name(std::move(name)), out(out) {}

  void add(Diagnostic diagnostic) {
    if (!pending.empty() && pending.front().line != diagnostic.line) {
      flushLine();
    }
    pending.push_back(std::move(diagnostic));
  }

  // The lines so far are done; what comes now waits for `release` or
  // `finish`.
  void holdBack() {
    flushLine();
    holding = true;
  }

  // Writes `first` and then what was held back; what comes next goes out
  // as it comes.
  void release(const std::vector<Diagnostic>& first) {
    flushLine();
    holding = false;
    for (const Diagnostic& diagnostic : first) {
      out << line(diagnostic);
      ++written;
    }
    if (!held.writeTo(out) && heldTextError == 0) {
      heldTextError = errno;
    }
    held = HeldText();
  }

  // Writes `first` and what was held back, as `release` does, then the
  // count.
  void finish(const std::vector<Diagnostic>& first) {
    release(first);
    if (written != 0 && heldTextError == 0) {
      out << written << (written == 1 ? " warning\n" : " warnings\n");
    }
  }

  unsigned long long count() const { return written; }
  // The error that lost the text held back (0: none did).
  int lostHeldText() const { return heldTextError; }

 private:
  std::string name;
  std::ostream& out;
  std::vector<Diagnostic> pending;  // of one line
  HeldText held;
  bool holding = false;
  unsigned long long written = 0;
  int heldTextError = 0;

  void flushLine() {
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                       return a.column < b.column;
                     });
    for (const Diagnostic& diagnostic : pending) {
      if (holding) {
        held.append(line(diagnostic));
      } else {
        out << line(diagnostic);
      }
      ++written;
    }
    pending.clear();
  }

  std::string line(const Diagnostic& diagnostic) const {
    return name + ':' + std::to_string(diagnostic.line) + ':' +
           std::to_string(diagnostic.column) + ": warning: " + diagnostic.text +
           '\n';
  }
};

// ---- what a line's text says ------------------------------------------------

inline bool isSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

inline bool beginsNumber(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '+' ||
         c == '-';
}

// The sign and digits at `column` (from 1) of `text`; empty when the
// column lies past the text.
inline std::string numberAt(const std::string& text,
                            unsigned long long column) {
  std::size_t at = static_cast<std::size_t>(column - 1);
  const std::size_t begin = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    ++at;
  }
  while (at < text.size() &&
         std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
    ++at;
  }
  return begin < text.size() ? text.substr(begin, at - begin) : std::string();
}

inline std::string inQuotes(std::string_view bytes) {
  return "'" + readable(bytes) + "'";
}

// Longest number a warning quotes whole.
constexpr std::size_t shownNumberLength = 80;

// A number as a warning quotes it: cut past shownNumberLength bytes, and
// marked with "…" when cut or when it goes on past the text known of it.
inline std::string shownNumber(std::string_view digits, bool goesOn) {
  if (digits.size() > shownNumberLength) {
    return readable(digits.substr(0, shownNumberLength)) + "\u2026";
  }
  return readable(digits) + (goesOn ? "\u2026" : "");
}

// The numbers a command can take, as a warning gives them.
constexpr char intRange[] = "(-2147483648 to 2147483647)";
static_assert(std::numeric_limits<int>::min() == -2147483647 - 1 &&
                  std::numeric_limits<int>::max() == 2147483647,
              "intRange gives the range of a 32-bit int");

constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";

// Characters that begin a comment in other formats, which command files do
// not have.
inline bool marksComment(char c) {
  return std::string_view("#;/%!").find(c) != std::string_view::npos;
}

// Why a line whose command is neither ADD nor DEL was rejected, told by its
// first characters, and what to do about it where that is plain.
struct UnknownCommand {
  std::string why;
  std::string advice;  // empty, or "; " and the fix
};

inline UnknownCommand unknownCommand(const std::string& text) {
  const std::string command = text.substr(0, commandLength);
  if (text.rfind(byteOrderMark, 0) == 0) {
    return {"a byte-order mark before the command: the line is rejected",
            "; save the file without a byte-order mark"};
  }
  if (isSpace(text[0])) {
    return {std::all_of(text.begin(), text.end(), isSpace)
                ? "white space only, but 3 characters or more: the line is "
                  "rejected"
                : "white space before the command: the line is rejected",
            ""};
  }
  std::string upper = command;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (upper == "ADD" || upper == "DEL") {
    return {inQuotes(command) + " is not " + upper + ": the line is rejected",
            "; commands are upper case: " + upper};
  }
  return {inQuotes(command) +
              " is not a command (ADD or DEL): the line is rejected",
          marksComment(text[0]) ? "; command files have no comments" : ""};
}

// What pushed the letters of a command past its first three characters,
// when the character at `column` (from 1) of `text` is one of them: white
// space or a byte-order mark before it. Empty when nothing did.
inline std::string pushedBy(const std::string& text,
                            unsigned long long column) {
  const bool afterMark = text.rfind(byteOrderMark, 0) == 0;
  const std::size_t start =
      afterMark
          ? byteOrderMark.size()
          : std::find_if_not(text.begin(), text.end(), isSpace) - text.begin();
  const auto at = static_cast<std::size_t>(column - 1);
  if (start == 0 || at >= text.size() || at >= start + commandLength ||
      std::isalpha(static_cast<unsigned char>(text[at])) == 0) {
    return "";
  }
  return afterMark ? "the byte-order mark" : "the white space";
}

// ---- the report
// ---------------------------------------------------------------

// Hears the replay line by line, with where each extraction found its text,
// and warns of what would surprise a reader.
class CheckReport : public Report {
 public:
  using Origins = RecordedOrigins;

  CheckReport(std::string name, std::ostream& out)
      : diagnostics(std::move(name), out), out(out) {}

  void applied(const TracedLine& seen, const BSTSET& /*set*/, int operand) {
    settle(seen.number);
    if (isCarried(seen)) {
      warnAtStart(seen, command(seen) + " takes " + std::to_string(operand) +
                            fromWhere(seen));
    }
    noteLeftover(seen);
  }
  void rejected(const TracedLine& seen, int operand) {
    settle(seen.number);
    if (seen.command != Command::other) {
      rejectedCommand(seen, operand);
    } else {
      const UnknownCommand unknown = unknownCommand(*seen.text);
      std::string why = unknown.why;
      if (isCarried(seen) && seen.extraction == Extraction::number) {
        why += ", yet it takes " + std::to_string(operand) + fromWhere(seen);
      }
      warnAtStart(seen, why + unknown.advice);
    }
    noteLeftover(seen);
  }
  // After the line whose extraction left `stopper` at the read position.
  void stuck(const TracedLine& seen, char stopper) {
    stuckOn.since = seen.leftover;
    stuckOn.stopper = stopper;
    left.clear();  // this warning says more
    if (stuckOn.warned) {
      return;
    }
    std::string stops = describeStopper(stopper) + " cannot begin a number";
    if (seen.leftover.line == seen.number) {
      const std::string pusher = pushedBy(*seen.text, seen.leftover.column);
      stops += pusher.empty()
                   ? ""
                   : ", pushed out of the command by " + pusher + " before it";
    }
    const std::string stuckHere =
        marksComment(stopper)
            ? "command files have no comments; from here every ADD and DEL "
              "is rejected"
            : "the operand stream is stuck here, and no later command takes "
              "a number";
    if (seen.extraction == Extraction::notANumber &&
        seen.origin.line == seen.number && seen.command != Command::other) {
      warnAtStopper(
          seen, stops + ", so " + command(seen) + " is rejected; " + stuckHere);
    } else {
      warnAtStopper(seen, stops + ": " + stuckHere);
    }
  }
  void skipped(const TracedLine& seen) {
    settle(seen.number, false);
    const std::string& text = *seen.text;
    if (!std::all_of(text.begin(), text.end(), isSpace)) {
      diagnostics.add({seen.number, 1,
                       inQuotes(text) +
                           " is skipped: a line needs 3 characters or more "
                           "to be read"});
    }
  }
  bool stopped() const { return out.fail(); }

  // After the run: the warnings held back, and their count.
  void finish() {
    settle(0);
    if (dead.first.line == 0) {
      diagnostics.finish({});
      return;
    }
    dead.first.text += " does nothing: the operand stream is stuck on " +
                       describeStopper(stuckOn.stopper) + " from line " +
                       std::to_string(stuckOn.since.line) + dead.afterFirst();
    std::vector<Diagnostic> firstLine{dead.first};
    if (!dead.firstOwnFault.text.empty()) {
      firstLine.push_back(dead.firstOwnFault);
    }
    diagnostics.finish(firstLine);
  }
  unsigned long long warnings() const { return diagnostics.count(); }
  int lostHeldText() const { return diagnostics.lostHeldText(); }

 private:
  // Text a line left unread, a number or a character no extraction can
  // read, warned of once a later line shows whether a command takes it:
  // the next line that holds a command, or the end of the file.
  struct LeftText {
    bool pending = false;
    bool held = false;  // the short lines' warnings since wait behind it
    bool stopper = false;
    unsigned long long line = 0;
    unsigned long long column = 0;
    std::string what;  // as the warning names it
    char stopperByte = 0;

    void clear() { pending = false; }
  };

  // The character the stream got stuck on, where, and whether its warning
  // is out.
  struct StuckStream {
    bool warned = false;
    TextPosition since;
    char stopper = 0;
  };

  // The commands that the stuck stream turned into nothing: the first (its
  // warning is written at the end, after those of its own line), how many
  // came after it, and the line of the last.
  struct DeadCommands {
    Diagnostic first{0, 0, ""};
    Diagnostic firstOwnFault{0, 0, ""};  // no text: none
    bool holdPending = false;  // the later lines' warnings are to wait
    unsigned long long after = 0;
    unsigned long long last = 0;

    std::string afterFirst() const {
      if (after == 0) {
        return "";
      }
      if (after == 1) {
        return "; so does the next command, on line " + std::to_string(last);
      }
      return "; so do the next " + std::to_string(after) +
             " commands, the last on line " + std::to_string(last);
    }
  };

  // The heads of lines whose text a later warning may quote: the line that
  // holds the text left unread, and the latest few whose operand text
  // begins or ends with a sign or a digit, which a number joined across
  // lines may take a part of. A part of an older one is named by its
  // columns.
  struct KeptText {
    struct Head {
      unsigned long long line;
      std::string text;
    };
    static constexpr std::size_t joinableKept = 64;
    Head leftover{0, ""};
    std::deque<Head> joinable;

    // The head of line `line`, when it is kept.
    const std::string* of(unsigned long long line) const {
      if (line == leftover.line) {
        return &leftover.text;
      }
      const std::string* text = nullptr;
      for (const Head& head : joinable) {
        text = head.line == line ? &head.text : text;
      }
      return text;
    }
  };

  DiagnosticWriter diagnostics;
  std::ostream& out;
  LeftText left;
  StuckStream stuckOn;
  DeadCommands dead;
  KeptText kept;

  static std::string command(const TracedLine& seen) {
    return seen.command == Command::add ? "ADD" : "DEL";
  }

  // Whether the text the extraction met stood on an earlier line.
  static bool isCarried(const TracedLine& seen) {
    return seen.origin.line != 0 && seen.origin.line != seen.number;
  }

  void warnAtStart(const TracedLine& seen, std::string text) {
    diagnostics.add({seen.number, 1, std::move(text)});
  }

  // At the origin when it stands on this line, else at its start, naming
  // the line it stands on.
  void warnAtOrigin(const TracedLine& seen, const std::string& text,
                    const std::string& carriedText) {
    if (isCarried(seen)) {
      warnAtStart(seen, carriedText + fromWhere(seen));
    } else {
      diagnostics.add({seen.number, seen.origin.column, text});
    }
  }

  void warnAtStopper(const TracedLine& seen, std::string text) {
    stuckOn.warned = true;
    if (seen.leftover.line == seen.number) {
      diagnostics.add({seen.number, seen.leftover.column, std::move(text)});
    } else {
      warnAtStart(seen, std::move(text) + " (it stands on line " +
                            std::to_string(seen.leftover.line) + ", column " +
                            std::to_string(seen.leftover.column) + ")");
    }
  }

  // A stretch of the file as far as its line's text is known: the bytes,
  // whether the stretch goes on past them, and whether the line is known.
  struct Part {
    std::string bytes;
    bool goesOn = false;
    bool known = false;
  };

  Part partOf(const TracedLine& seen, const TextSpan& span) const {
    const std::string* text =
        span.line == seen.number ? seen.text : kept.of(span.line);
    Part part;
    if (text == nullptr || span.first > text->size()) {
      return part;
    }
    part.known = true;
    part.goesOn = span.last > text->size();
    part.bytes = text->substr(
        span.first - 1, std::min<unsigned long long>(span.last, text->size()) -
                            (span.first - 1));
    return part;
  }

  // The number the extraction read, as it stands in the file, when the text
  // of its lines is still known; empty when it is not.
  std::string originNumber(const TracedLine& seen) const {
    std::string digits;
    for (const TextSpan& span : *seen.spans) {
      const Part part = partOf(seen, span);
      if (!part.known) {
        return "";
      }
      digits += part.bytes;
      if (part.goesOn) {
        return shownNumber(digits, true);
      }
    }
    return shownNumber(digits, false);
  }

  // Where a number taken from an earlier line came from: that line, or each
  // part of a number whose digits several lines wrote.
  std::string fromWhere(const TracedLine& seen) const {
    const std::vector<TextSpan>& spans = *seen.spans;
    if (spans.size() < 2) {
      return " from line " + std::to_string(seen.origin.line);
    }
    std::string text = ", joined from ";
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const TextSpan& span = spans[i];
      const Part part = partOf(seen, span);
      text += i == 0 ? "" : i + 1 == spans.size() ? " and " : ", ";
      text += part.known ? "\"" + shownNumber(part.bytes, part.goesOn) + "\""
                         : columns(span);
      text += i == 0                  ? " at the end of line "
              : i + 1 == spans.size() ? " at the start of line "
                                      : " on line ";
      text += std::to_string(span.line);
    }
    return text;
  }

  static std::string columns(const TextSpan& span) {
    return span.first == span.last ? "column " + std::to_string(span.first)
                                   : "columns " + std::to_string(span.first) +
                                         " to " + std::to_string(span.last);
  }

  // Keeps the text of a line that a number joined across lines may take a
  // part of: its operand text begins or ends with a sign or a digit.
  void noteJoinable(const TracedLine& seen) {
    const std::string& text = *seen.text;
    if (stuckOn.since.line != 0 || text.size() <= commandLength ||
        !(beginsNumber(text[commandLength]) || beginsNumber(text.back()))) {
      return;
    }
    if (kept.joinable.size() == KeptText::joinableKept) {
      kept.joinable.pop_front();
    }
    kept.joinable.push_back({seen.number, text});
  }

  void rejectedCommand(const TracedLine& seen, int operand) {
    const std::string name = command(seen);
    switch (seen.extraction) {
      case Extraction::nothing:
        warnAtStart(seen, name +
                              " has no number to take: rejected (bstset "
                              "echoes it as " +
                              name + " " + std::to_string(operand) + ")");
        break;
      case Extraction::signOnly:
        warnAtOrigin(seen,
                     "a sign with no digit after it: " + name + " is rejected",
                     name + " is rejected: it takes a sign with no digit");
        break;
      case Extraction::outOfRange: {
        std::string number = originNumber(seen);
        number = number.empty() ? "a number" : number;
        warnAtOrigin(seen,
                     number + " is out of range " + intRange + ": " + name +
                         " is rejected",
                     name + " is rejected: it takes " + number +
                         ", out of range " + intRange +
                         (seen.spans->size() < 2 ? "," : ""));
        break;
      }
      case Extraction::notANumber:
        if (isCarried(seen)) {
          noteDead(seen);
        }  // else the stuck stream's own warning says it
        break;
      default:  // a number, but its count is full
        warnAtStart(seen, name + " is rejected: " + std::to_string(operand) +
                              " is held as often as a count can hold");
        break;
    }
  }

  // What the line left for later lines: a number, or a character that no
  // extraction can read.
  void noteLeftover(const TracedLine& seen) {
    noteJoinable(seen);
    if (seen.leftover.line != seen.number) {
      return;
    }
    kept.leftover = {seen.number, *seen.text};
    const std::string& text = kept.leftover.text;
    const auto at = static_cast<std::size_t>(seen.leftover.column - 1);
    left = LeftText();
    left.line = seen.number;
    left.column = seen.leftover.column;
    if (at >= text.size()) {
      left.what = "text";
    } else if (beginsNumber(text[at])) {
      std::string number = numberAt(text, seen.leftover.column);
      const bool goesOn = seen.textCut && at + number.size() == text.size();
      left.what = number.find_first_of("0123456789") == std::string::npos
                      ? inQuotes(number)  // a sign alone
                      : shownNumber(number, goesOn);
    } else if (!stuckOn.warned) {
      left.stopper = true;
      left.stopperByte = text[at];
      left.what = describeStopper(text[at]);
    } else {
      return;
    }
    left.pending = true;
  }

  // What the warning of the text left unread says, `taken` when a later
  // command takes it.
  std::string leftTextWarning(bool taken) const {
    if (!left.stopper) {
      return left.what + (taken ? " is left unread, for the next command to "
                                  "take"
                                : " is never read: no command follows to "
                                  "take it");
    }
    const bool comment = marksComment(left.stopperByte);
    if (!taken) {
      return left.what + " is never read: no command follows to take it" +
             (comment ? "; command files have no comments" : "");
    }
    return left.what + " cannot begin a number: " +
           (comment ? "command files have no comments; from the next command "
                      "on every ADD and DEL is rejected"
                    : "the next command stops at it, and from then on no "
                      "command takes a number");
  }

  // Before the first word on line `number` (0: the end of the run), which
  // `takesText` when it holds a command: the warning of text an earlier
  // line left goes out once it is known whether a command takes it (the
  // short lines' warnings wait behind it), and the warnings of the lines
  // after the first dead command are held back.
  void settle(unsigned long long number, bool takesText = true) {
    if (left.pending && number != left.line) {
      if (takesText) {
        settleLeftText(number != 0);
      } else if (!left.held) {
        diagnostics.holdBack();
        left.held = true;
      }
    }
    if (dead.holdPending && number != dead.first.line) {
      dead.holdPending = false;
      diagnostics.holdBack();
    }
  }

  void settleLeftText(bool taken) {
    left.pending = false;
    stuckOn.warned = stuckOn.warned || left.stopper;
    Diagnostic warning{left.line, left.column, leftTextWarning(taken)};
    if (left.held) {
      diagnostics.release({std::move(warning)});
    } else {
      diagnostics.add(std::move(warning));
    }
  }

  // A command that did nothing because the stream is stuck: the first one
  // gets the warning, the others are counted in it.
  void noteDead(const TracedLine& seen) {
    Diagnostic own = ownFault(seen);
    if (dead.first.line != 0) {
      ++dead.after;
      dead.last = seen.number;
      if (!own.text.empty()) {
        diagnostics.add(std::move(own));
      }
      return;
    }
    dead.holdPending = true;
    dead.first = {seen.number, 1, command(seen)};
    dead.firstOwnFault = std::move(own);
  }

  // The fault a command the stuck stream stopped has of its own, found by
  // replaying its line alone, so that one pass over a file shows what each
  // line needs: a number out of range, a sign with no digit, or a
  // character that would leave the stream stuck. No text: none, or the
  // line goes on past the text known of it.
  static Diagnostic ownFault(const TracedLine& seen) {
    const std::string& text = *seen.text;
    Diagnostic own{seen.number, 0, ""};
    if (seen.textCut || isPlainNumber(text.substr(commandLength))) {
      return own;
    }
    const LineAlone alone = LineAlone::of(text);
    const std::string name = command(seen);
    const std::string prefix = "on its own: ";
    own.column = alone.origin.column;
    switch (alone.extraction) {
      case Extraction::outOfRange:
        own.text = prefix + shownNumber(numberAt(text, own.column), false) +
                   " is out of range " + intRange + ": " + name +
                   " is rejected";
        break;
      case Extraction::signOnly:
        own.text =
            prefix + "a sign with no digit after it: " + name + " is rejected";
        break;
      case Extraction::notANumber:
        own.text = prefix + describeStopper(alone.stopper) +
                   " cannot begin a number, so " + name +
                   " is rejected and the operand stream gets stuck here";
        break;
      case Extraction::number:
        if (alone.stopper != 0) {
          own.column = alone.leftover.column;
          own.text =
              prefix + describeStopper(alone.stopper) +
              " cannot begin a number: " +
              (marksComment(alone.stopper) ? "command files have no comments"
                                           : "the next command stops at it");
        }
        break;
      default:  // nothing to take, which depends on the lines before
        break;
    }
    return own;
  }

  // Whether an operand text is one number and nothing else, as most are.
  static bool isPlainNumber(std::string_view operand) {
    const std::size_t first = operand.find_first_not_of(" \t");
    const std::size_t last = operand.find_last_not_of(" \t");
    if (first == std::string_view::npos) {
      return false;
    }
    std::string_view number = operand.substr(first, last + 1 - first);
    number.remove_prefix(number[0] == '-' || number[0] == '+' ? 1 : 0);
    return !number.empty() && number.size() < 10 &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
  }

  // A line replayed alone: how its command's extraction went, and the
  // character that leaves the stream stuck, if any (0: none).
  struct LineAlone : Report {
    using Origins = RecordedOrigins;
    Extraction extraction = Extraction::nothing;
    TextPosition origin;
    TextPosition leftover;
    char stopper = 0;

    void echo(const TracedLine& seen, int /*operand*/) {
      extraction = seen.extraction;
      origin = seen.origin;
      leftover = seen.leftover;
      // After a number, what the next command would stop at.
      const auto at = static_cast<std::size_t>(leftover.column - 1);
      if (leftover.line == seen.number && at < seen.text->size() &&
          !beginsNumber((*seen.text)[at])) {
        stopper = (*seen.text)[at];
      }
    }
    void stuck(const TracedLine& /*seen*/, char stuckOn) { stopper = stuckOn; }

    static LineAlone of(const std::string& text) {
      std::istringstream line(text);
      BSTSET set;
      LineAlone alone;
      replay(line, set, alone, LineLimit{1});
      return alone;
    }
  };
};

}  // namespace shape
