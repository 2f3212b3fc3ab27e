// bstset-shape's run log: what every line of the command file did to the
// tree, one event a line, with enough in each to apply it and to undo it.
// Written as JSON Lines (--format events) and as the compact text that the
// page embeds and page/model.js decodes.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "replay.hpp"

namespace shape {

// ---- the events -----------------------------------------------------------

enum class Fate : std::uint8_t { applied, rejected, shortLine };

// Why a line was not carried out. The codes are those of the page data.
enum class Reason : std::uint8_t {
  none,  // the line was not rejected
  unknownCommand,
  noNumber,
  notANumber,
  signOnly,
  outOfRange,
  countFull,
};

constexpr std::array<const char*, 7> reasonNames{"",
                                                 "unknown command",
                                                 "no number",
                                                 "not a number",
                                                 "sign without digit",
                                                 "out of range",
                                                 "count full"};

// How the tree changed; `none` for a line that left it as it was.
struct Change {
  enum Type : std::uint8_t { none, root, count, split, unroot, lift };
  Type type = none;
  int value = 0;  // the leaf the change is about
  int depth = 0;  // where that leaf stood (count, lift) or the split leaf
  // count: the leaf's count before and after
  int from = 0;
  int to = 0;
  // split: leaf `leaf` became inner `key` over `left` and `right`
  int leaf = 0;
  int key = 0;
  int left = 0;
  int right = 0;
  // lift: the parent's key, the side the leaf hung on, the sibling's top,
  // and the key that named the leaf's value, if one was rewritten
  int parent = 0;
  bool onLeft = false;
  bool siblingIsLeaf = false;
  int sibling = 0;
  bool rewritten = false;
  int rewrittenDepth = 0;
};

// One line of the command file and what it did.
struct LineEvent {
  unsigned long long number = 0;
  std::string text;  // at most shownTextLength bytes
  bool cut = false;  // the line goes on past `text`
  Fate fate = Fate::applied;
  bool isAdd = false;
  bool isDel = false;
  bool hasOperand = false;  // ADD and DEL lines echo one
  int operand = 0;
  unsigned long long fromLine = 0;  // 0: the operand is the line's own
  // Every line the operand's digits stand on, when there are two or more.
  std::vector<unsigned long long> fromLines;
  Reason reason = Reason::none;
  bool stuck = false;  // the stream got stuck at this line's extraction
  char stopper = 0;
  unsigned long long stuckFromLine = 0;  // 0: the stopper is on this line
  bool hasReached = false;               // applied on a set that was not empty
  int reached = 0;
  int depthBefore = -1;
  int depth = -1;
  int count = 0;
  Change change;

  std::string_view command() const {
    return std::string_view(text).substr(0, commandLength);
  }
};

// ---- the recorder ---------------------------------------------------------

// A report for runLines that turns every line into a LineEvent and hands it
// to `sink(const LineEvent&)` once the line is done, so nothing but the
// current line is held. The tree as it was before a command is read in
// `echo`, which runs before the command is applied; what the command did is
// read from the tree in `applied`.
template <class Sink>
class EventRecorder {
 public:
  // Where each operand came from, for from_line and the reasons.
  static constexpr bool tracksOrigins = true;

  EventRecorder(const BSTSET& set, Sink& sink) : set(set), sink(sink) {}

  void skipped(const LineSeen& seen) {
    start(seen);
    line.fate = Fate::shortLine;
  }
  void echo(const LineSeen& seen, int operand) {
    start(seen);
    line.hasOperand = true;
    line.operand = operand;
    const unsigned long long from = operandLine(seen);
    line.fromLine = from == seen.number ? 0 : from;
    line.fromLines = operandLines;
    lookBefore(operand);
  }
  void applied(const LineSeen& /*seen*/, const BSTSET& /*set*/, int operand) {
    line.fate = Fate::applied;
    line.hasReached = before.leaf != nullptr;
    line.reached = before.leafValue;
    line.depthBefore = before.holds ? before.leafDepth : -1;
    // What bstset's queries would answer, from one lookup.
    int depth = 0;
    BSTSET::Node* leaf = set.routeEnd(operand, depth);
    const bool holds = leaf != nullptr && leaf->value == operand;
    line.depth = holds ? depth : -1;
    line.count = holds ? leaf->count() : 0;
    line.change = line.isAdd ? addition(operand, leaf, depth)
                             : removal(operand, line.count);
  }
  void rejected(const LineSeen& seen, int /*operand*/) {
    if (seen.command == Command::other) {
      start(seen);
      const unsigned long long from = operandLine(seen);
      // Another command takes a number too: say so when it was an earlier
      // line's.
      const bool tookNumber = seen.extraction == Extraction::number ||
                              seen.extraction == Extraction::outOfRange;
      line.fromLine = tookNumber && from != seen.number ? from : 0;
      if (tookNumber) {
        line.fromLines = operandLines;
      }
      line.reason = Reason::unknownCommand;
    } else {
      line.reason = reasonFor(seen.extraction);
    }
    line.fate = Fate::rejected;
  }
  void stuck(const LineSeen& seen, char stopper) {
    line.stuck = true;
    line.stopper = stopper;
    // Where the stopper stands: the text this line's extraction met, or,
    // after a number, the text it left.
    const TextPosition& at =
        seen.extraction == Extraction::notANumber ? seen.origin : seen.leftover;
    line.stuckFromLine = at.line != seen.number ? at.line : 0;
  }
  bool stopped() const { return sink.stopped(); }

  // Hands on the last line; call once runLines has returned.
  void finish() {
    if (open) {
      sink(line);
      open = false;
    }
  }

 private:
  // What a command's route reached before the command.
  struct Before {
    BSTSET::Node* leaf = nullptr;  // null: the set was empty
    int leafValue = 0;
    int leafDepth = 0;
    bool holds = false;  // the leaf holds the operand
    int count = 0;
    // When it holds it, the leaf's parent and sibling and the inner node
    // keyed with the operand, all read before a removal takes them away.
    BSTSET::Node* parent = nullptr;
    int parentKey = 0;
    bool onLeft = false;
    bool siblingIsLeaf = false;
    int sibling = 0;
    BSTSET::Node* keyed = nullptr;
    int keyedDepth = 0;
  };

  const BSTSET& set;
  Sink& sink;
  LineEvent line;
  bool open = false;
  Before before;
  // The line whose text gave the operand its value, 0 when none did (its
  // first value, or 0 set by a failed extraction).
  unsigned long long operandFrom = 0;
  // The lines its digits stand on, when they are more than one.
  std::vector<unsigned long long> operandLines;

  // After each extraction: the line the operand's value now comes from. An
  // extraction that found nothing leaves the value, and where it came from,
  // as they were.
  unsigned long long operandLine(const LineSeen& seen) {
    switch (seen.extraction) {
      case Extraction::number:
      case Extraction::outOfRange:
        operandFrom = seen.origin.line;
        operandLines.clear();
        if (seen.spans->size() > 1) {
          for (const TextSpan& span : *seen.spans) {
            operandLines.push_back(span.line);
          }
        }
        break;
      case Extraction::nothing:
        break;
      default:  // the operand became 0
        operandFrom = 0;
        operandLines.clear();
        break;
    }
    return operandFrom;
  }

  // Why an ADD or DEL line was rejected: its extraction failed, or it read
  // a number that the set already holds as often as it can count.
  static Reason reasonFor(Extraction extraction) {
    switch (extraction) {
      case Extraction::number:
        return Reason::countFull;
      case Extraction::nothing:
        return Reason::noNumber;
      case Extraction::notANumber:
        return Reason::notANumber;
      case Extraction::signOnly:
        return Reason::signOnly;
      default:
        return Reason::outOfRange;
    }
  }

  void start(const LineSeen& seen) {
    finish();
    line = LineEvent();
    line.number = seen.number;
    line.text = seen.text->substr(0, shownTextLength);
    line.cut = seen.textCut || seen.text->size() > shownTextLength;
    line.isAdd = seen.command == Command::add;
    line.isDel = seen.command == Command::del;
    before = Before();
    open = true;
  }

  void lookBefore(int v) {
    before.leaf = set.routeEnd(v, before.leafDepth);
    if (before.leaf == nullptr) {
      return;
    }
    before.leafValue = before.leaf->value;
    before.holds = before.leafValue == v;
    before.count = before.leaf->count();
    before.parent = before.leaf->parent;
    if (!before.holds || before.parent == nullptr) {
      return;
    }
    before.parentKey = before.parent->value;
    before.onLeft = before.parent->left == before.leaf;
    BSTSET::Node* sibling =
        before.onLeft ? before.parent->right : before.parent->left;
    before.siblingIsLeaf = sibling->isLeaf();
    before.sibling = sibling->value;
    before.keyed = set.innerWithKey(v, before.keyedDepth);
  }

  // An addition of v, whose leaf is now `leaf` at `depth`.
  Change addition(int v, BSTSET::Node* leaf, int depth) const {
    Change change;
    change.value = v;
    if (before.leaf == nullptr) {
      change.type = Change::root;
      return change;
    }
    if (before.holds) {
      change.type = Change::count;
      change.depth = depth;
      change.from = before.count;
      change.to = leaf->count();
      return change;
    }
    const BSTSET::Node* inner = leaf->parent;
    change.type = Change::split;
    change.depth = before.leafDepth;
    change.leaf = before.leafValue;
    change.key = inner->value;
    change.left = inner->left->value;
    change.right = inner->right->value;
    return change;
  }

  // A removal of v, which the set now holds `count` times.
  Change removal(int v, int count) const {
    Change change;
    change.value = v;
    if (!before.holds) {
      return change;  // nothing held v
    }
    change.depth = before.leafDepth;
    if (before.count > 1) {
      change.type = Change::count;
      change.from = before.count;
      change.to = count;
      return change;
    }
    if (before.parent == nullptr) {
      change.type = Change::unroot;
      return change;
    }
    change.type = Change::lift;
    change.parent = before.parentKey;
    change.onLeft = before.onLeft;
    change.siblingIsLeaf = before.siblingIsLeaf;
    change.sibling = before.sibling;
    // The key that named v leaves the tree when it was the parent's.
    change.rewritten = before.keyed != nullptr && before.keyed != before.parent;
    if (change.rewritten) {
      change.rewrittenDepth = before.keyedDepth;
    }
    return change;
  }
};

// Replays `commands` up to `limit`, handing every line's event to `sink`.
template <class Sink>
void recordEvents(std::istream& commands, LineLimit limit, Sink& sink) {
  BSTSET set;
  EventRecorder<Sink> recorder(set, sink);
  runLines(commands, set, recorder, limit);
  recorder.finish();
}

// ---- JSON Lines -----------------------------------------------------------

// Length of the valid UTF-8 sequence at the start of `bytes`, 0 if none
// starts there (a stray continuation byte, an overlong form, a surrogate,
// past U+10FFFF or cut short).
inline std::size_t utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xbf;
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;
    high = lead == 0xed ? 0x9f : 0xbf;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) {
      return 0;
    }
  }
  return length;
}

// Whether a byte is shown as it is in both kinds of text: printable ASCII
// but a quote or a backslash.
inline bool plainAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
}

// Calls `plain(std::string_view)` for each run of plain ASCII and for each
// valid UTF-8 sequence of two to four bytes, and `escaped(unsigned code)` for
// every other byte (code: the byte's value): control characters, a quote, a
// backslash, and each byte that is not part of valid UTF-8.
template <class Plain, class Escaped>
void splitText(std::string_view bytes, Plain plain, Escaped escaped) {
  while (!bytes.empty()) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = utf8SequenceLength(bytes);
    if (length == 0 || (length == 1 && !plainAscii(lead))) {
      escaped(lead);
      bytes.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      while (length < bytes.size() &&
             plainAscii(static_cast<unsigned char>(bytes[length]))) {
        ++length;
      }
    }
    plain(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
}

// Appends `bytes` as a JSON string.
inline void appendJsonString(std::string& json, std::string_view bytes) {
  json += '"';
  splitText(
      bytes, [&json](std::string_view sequence) { json += sequence; },
      [&json](unsigned code) {
        constexpr const char* hex = "0123456789abcdef";
        if (code == '"' || code == '\\') {
          json += '\\';
          json += static_cast<char>(code);
        } else if (code == '\t') {
          json += "\\t";
        } else if (code == '\r') {
          json += "\\r";
        } else {
          json += "\\u00";
          json += hex[code >> 4U];
          json += hex[code & 0xfU];
        }
      });
  json += '"';
}

// Appends JSON objects member by member to a string.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& text) : text(text) {}

  JsonWriter& open() {
    text += '{';
    first = true;
    return *this;
  }
  JsonWriter& open(const char* name) {
    key(name);
    return open();
  }
  JsonWriter& close() {
    text += '}';
    first = false;
    return *this;
  }
  JsonWriter& number(const char* name, long long value) {
    key(name);
    std::array<char, 24> digits{};
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value);
    text.append(digits.data(), result.ptr);
    return *this;
  }
  JsonWriter& string(const char* name, std::string_view bytes) {
    key(name);
    appendJsonString(text, bytes);
    return *this;
  }
  JsonWriter& word(const char* name, const char* word) {
    return string(name, word);
  }
  JsonWriter& numbers(const char* name,
                      const std::vector<unsigned long long>& values) {
    key(name);
    char separator = '[';
    for (const unsigned long long value : values) {
      text += separator;
      text += std::to_string(value);
      separator = ',';
    }
    text += ']';
    return *this;
  }
  JsonWriter& truth(const char* name) {
    key(name);
    text += "true";
    return *this;
  }

 private:
  std::string& text;
  bool first = true;

  void key(const char* name) {
    if (!first) {
      text += ',';
    }
    first = false;
    text += '"';
    text += name;
    text += "\":";
  }
};

inline void writeChange(const Change& change, JsonWriter& json) {
  static constexpr std::array<const char*, 6> typeNames{
      "", "root", "count", "split", "unroot", "lift"};
  json.open("change").word("type", typeNames[change.type]);
  switch (change.type) {
    case Change::count:
      json.number("value", change.value)
          .number("depth", change.depth)
          .number("from", change.from)
          .number("to", change.to);
      break;
    case Change::split:
      json.number("leaf", change.leaf)
          .number("value", change.value)
          .number("key", change.key)
          .number("left", change.left)
          .number("right", change.right)
          .number("depth", change.depth);
      break;
    case Change::lift:
      json.number("value", change.value)
          .number("depth", change.depth)
          .number("parent", change.parent)
          .word("side", change.onLeft ? "left" : "right")
          .open("sibling")
          .word("kind", change.siblingIsLeaf ? "leaf" : "inner")
          .number("value", change.sibling)
          .close();
      if (change.rewritten) {
        json.open("rewritten")
            .number("depth", change.rewrittenDepth)
            .number("from", change.value)
            .number("to", change.parent)
            .close();
      }
      break;
    default:  // root, unroot
      json.number("value", change.value);
      break;
  }
  json.close();
}

// Appends the line's event as one JSON object.
inline void writeJsonLine(const LineEvent& line, std::string& text) {
  static constexpr std::array<const char*, 3> fateNames{"applied", "rejected",
                                                        "short"};
  JsonWriter json(text);
  json.open()
      .number("line", static_cast<long long>(line.number))
      .string("text", line.text);
  if (line.cut) {
    json.truth("cut");
  }
  json.word("fate", fateNames[static_cast<std::size_t>(line.fate)]);
  if (line.fate != Fate::shortLine) {
    json.string("command", line.command());
    if (line.hasOperand) {
      json.number("operand", line.operand);
    }
    if (line.fromLine != 0) {
      json.number("from_line", static_cast<long long>(line.fromLine));
    }
    if (!line.fromLines.empty()) {
      json.numbers("from_lines", line.fromLines);
    }
    if (line.reason != Reason::none) {
      json.word("reason", reasonNames[static_cast<std::size_t>(line.reason)]);
    }
    if (line.stuck) {
      json.string("stuck", std::string_view(&line.stopper, 1));
    }
    if (line.stuckFromLine != 0) {
      json.number("stuck_from_line",
                  static_cast<long long>(line.stuckFromLine));
    }
  }
  if (line.fate == Fate::applied) {
    if (line.hasReached) {
      json.number("reached", line.reached);
    }
    json.number("depth_before", line.depthBefore)
        .number("depth", line.depth)
        .number("count", line.count);
    if (line.change.type != Change::none) {
      writeChange(line.change, json);
    }
  }
  json.close();
}

// Text for a stream, handed on in pieces of some tens of kilobytes rather
// than a line at a time; a failed write stops the run.
class PieceWriter {
 public:
  explicit PieceWriter(std::ostream& out) : out(out) {}

  bool stopped() const { return out.fail(); }
  void flush() {
    out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    pending.clear();
  }

 protected:
  std::string pending;  // what is not written yet

  void flushWhenFull() {
    if (pending.size() >= pieceSize) {
      flush();
    }
  }

 private:
  static constexpr std::size_t pieceSize = 1U << 16U;
  std::ostream& out;
};

// Writes each event as one line of JSON.
class JsonLinesSink : public PieceWriter {
 public:
  using PieceWriter::PieceWriter;
  void operator()(const LineEvent& line) {
    if (!stopped()) {
      writeJsonLine(line, pending);
      pending += '\n';
      flushWhenFull();
    }
  }
};

inline void writeEvents(std::istream& commands, LineLimit limit,
                        std::ostream& out) {
  JsonLinesSink sink(out);
  recordEvents(commands, limit, sink);
  sink.flush();
}

// ---- page data --------------------------------------------------------------
//
// The same log, compact, for the page (page/model.js decodes it). It is
// printable ASCII without '<', '>', '&' and '\', so it can stand inside a
// <script> element as it is. It starts with "bstset-run 1 " and then holds
// one record per line of the file, each a sequence of numbers. A number is
// written in base 45, lowest digit first: every digit but the last is one of
// the 45 "more" characters, the last one of the 45 "last" characters. Signed
// numbers are zigzag coded (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
//
// A record starts with its tag: kind | flags << 4 | del << 7 | textForm << 8
// | hasFromLine << 11 | stuck << 12 | stuckEarlier << 13 | joined << 14. Then,
// by kind:
//   0 short line         text
//   1 unknown command    text, command text
//   2 rejected ADD/DEL   operand delta, reason
//   3 applied, no change operand delta, [reached - operand] (flag 1)
//   4 root               operand delta
//   5 count              operand delta, depth delta, count before
//   6 split              operand delta, leaf - operand, depth delta; flags:
//                        1 the new leaf is the right one, 2 the key is the
//                        new value (else the split leaf's)
//   7 unroot             operand delta
//   8 lift               operand delta, depth delta, parent key - operand,
//                        sibling - parent key, [depth - 2 - rewritten depth]
//                        (flag 4); flags: 1 the leaf hung on the right,
//                        2 the sibling is a leaf
// then the operand's line as a delta (hasFromLine); when its digits stand on
// more lines (joined), their number less 2 and each further line less the
// one before it, less 1; the byte the stream got stuck on (stuck) and how
// many lines before this one that byte stands (stuckEarlier).
// Deltas are against the last value of their kind written: operand, depth
// and operand line (all start at 0). Text forms: 0 the command, a space and
// the operand; 1 the same and a carriage return; 2 the text follows; 3 it
// follows and the line goes on past it; 4 the command alone; 5 the command
// and a carriage return. A text is its length
// and then its characters: printable ASCII as it is, other characters (and
// '"', '<', '>', '&', '\') as '\', their code point in hexadecimal and ';'. A
// byte that is not valid UTF-8 is written as the code point U+DC00 plus its
// value (U+DC80 to U+DCFF, which no valid text holds).

constexpr std::string_view pageDataMagic = "bstset-run 1 ";

class PageDataSink : public PieceWriter {
 public:
  explicit PageDataSink(std::ostream& out) : PieceWriter(out) {
    pending = pageDataMagic;
  }

  void operator()(const LineEvent& line) {
    if (!stopped()) {
      writeRecord(line);
      flushWhenFull();
    }
  }

  // A text as the page data writes it: printable ASCII as it is but for '"',
  // '<', '>', '&' and '\', every other character as '\', its code point in
  // hexadecimal and ';', and each byte that is not valid UTF-8 likewise by
  // its value.
  static std::string shownText(std::string_view bytes) {
    std::string shown;
    splitText(
        bytes,
        [&shown](std::string_view run) {
          if (static_cast<unsigned char>(run[0]) >= 0x80) {
            shown += codePoint(run);
            return;
          }
          for (const char c : run) {
            if (c == '<' || c == '>' || c == '&') {
              shown += escape(static_cast<unsigned char>(c));
            } else {
              shown += c;
            }
          }
        },
        // A byte that is not UTF-8 as U+DC00 and its value, a code point
        // no text holds, so that the page can tell it from a character.
        [&shown](unsigned code) {
          shown += escape(code >= 0x80U ? 0xdc00U + code : code);
        });
    return shown;
  }

 private:
  enum Kind : unsigned {
    shortKind,
    unknownKind,
    rejectedKind,
    unchangedKind,
    rootKind,
    countKind,
    splitKind,
    unrootKind,
    liftKind
  };
  static constexpr std::size_t base = 45;
  // The "last" digits, then the "more" digits.
  static constexpr std::string_view digits =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghi"
      "jklmnopqrstuvwxyz!\"#$%'()*+,-./:;=?@[]^_`{|}~";
  static_assert(digits.size() == 2 * base, "two sets of digits");

  long long lastOperand = 0;
  long long lastDepth = 0;
  unsigned long long lastFromLine = 0;

  void number(unsigned long long n) {
    while (n >= base) {
      pending += digits[base + n % base];
      n /= base;
    }
    pending += digits[n];
  }
  void signedNumber(long long n) {
    number(n >= 0 ? 2 * static_cast<unsigned long long>(n)
                  : 2 * static_cast<unsigned long long>(-(n + 1)) + 1);
  }
  void operandDelta(int operand) {
    signedNumber(operand - lastOperand);
    lastOperand = operand;
  }
  void depthDelta(int depth) {
    signedNumber(depth - lastDepth);
    lastDepth = depth;
  }
  void text(std::string_view bytes) {
    const std::string shown = shownText(bytes);
    number(shown.size());
    pending += shown;
  }
  static std::string escape(unsigned long code) {
    constexpr const char* hex = "0123456789abcdef";
    std::string shown = ";";
    do {
      shown += hex[code & 0xfU];
      code >>= 4U;
    } while (code != 0);
    shown += '\\';
    std::reverse(shown.begin(), shown.end());
    return shown;
  }
  static std::string codePoint(std::string_view sequence) {
    const auto byte = [&sequence](std::size_t i) {
      return static_cast<unsigned long>(
          static_cast<unsigned char>(sequence[i]));
    };
    unsigned long code = byte(0) & (0x7fU >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) {
      code = code << 6U | (byte(i) & 0x3fU);
    }
    return escape(code);
  }

  static unsigned kindOf(const LineEvent& line) {
    if (line.fate == Fate::shortLine) {
      return shortKind;
    }
    if (!line.hasOperand) {
      return unknownKind;
    }
    if (line.fate == Fate::rejected) {
      return rejectedKind;
    }
    static constexpr std::array<unsigned, 6> kinds{
        unchangedKind, rootKind, countKind, splitKind, unrootKind, liftKind};
    return kinds[line.change.type];
  }
  static unsigned flagsOf(const LineEvent& line) {
    const Change& change = line.change;
    switch (kindOf(line)) {
      case unchangedKind:
        return line.hasReached ? 1U : 0U;
      case splitKind:
        return (change.right == change.value ? 1U : 0U) |
               (change.key == change.value ? 2U : 0U);
      case liftKind:
        return (change.onLeft ? 0U : 1U) | (change.siblingIsLeaf ? 2U : 0U) |
               (change.rewritten ? 4U : 0U);
      default:
        return 0;
    }
  }
  // The text forms of the tag; 2 and 3 write the text out.
  static unsigned textFormOf(const LineEvent& line) {
    if (!line.hasOperand || line.cut) {
      return line.cut ? 3 : 2;
    }
    // An ADD or DEL line: what follows its command.
    std::string_view rest = std::string_view(line.text).substr(commandLength);
    const bool carriageReturn = !rest.empty() && rest.back() == '\r';
    if (carriageReturn) {
      rest.remove_suffix(1);
    }
    if (rest.empty()) {
      return carriageReturn ? 5 : 4;
    }
    std::array<char, 16> shown{' '};
    const char* const end =
        std::to_chars(shown.data() + 1, shown.data() + shown.size(),
                      line.operand)
            .ptr;
    if (rest == std::string_view(shown.data(), static_cast<std::size_t>(
                                                   end - shown.data()))) {
      return carriageReturn ? 1 : 0;
    }
    return 2;
  }

  void writeRecord(const LineEvent& line) {
    const unsigned kind = kindOf(line);
    const unsigned textForm = textFormOf(line);
    number(kind | flagsOf(line) << 4U | (line.isDel ? 1U : 0U) << 7U |
           textForm << 8U | (line.fromLine != 0 ? 1U : 0U) << 11U |
           (line.stuck ? 1U : 0U) << 12U |
           (line.stuckFromLine != 0 ? 1U : 0U) << 13U |
           (line.fromLines.empty() ? 0U : 1U) << 14U);
    if (textForm == 2 || textForm == 3) {
      text(line.text);
    }
    writeFields(kind, line);
    if (line.fromLine != 0) {
      signedNumber(static_cast<long long>(line.fromLine) -
                   static_cast<long long>(lastFromLine));
      lastFromLine = line.fromLine;
    }
    if (!line.fromLines.empty()) {
      number(line.fromLines.size() - 2);
      for (std::size_t i = 1; i < line.fromLines.size(); ++i) {
        number(line.fromLines[i] - line.fromLines[i - 1] - 1);
      }
    }
    if (line.stuck) {
      number(static_cast<unsigned char>(line.stopper));
    }
    if (line.stuckFromLine != 0) {
      number(line.number - line.stuckFromLine);
    }
  }

  void writeFields(unsigned kind, const LineEvent& line) {
    const Change& change = line.change;
    if (kind == unknownKind) {
      text(line.command());
      return;
    }
    if (kind == shortKind) {
      return;
    }
    operandDelta(line.operand);
    switch (kind) {
      case rejectedKind:
        number(static_cast<unsigned>(line.reason));
        break;
      case unchangedKind:
        if (line.hasReached) {
          signedNumber(static_cast<long long>(line.reached) - line.operand);
        }
        break;
      case countKind:
        depthDelta(change.depth);
        number(static_cast<unsigned>(change.from));
        break;
      case splitKind:
        signedNumber(static_cast<long long>(change.leaf) - change.value);
        depthDelta(change.depth);
        break;
      case liftKind:
        depthDelta(change.depth);
        signedNumber(static_cast<long long>(change.parent) - change.value);
        signedNumber(static_cast<long long>(change.sibling) - change.parent);
        if (change.rewritten) {
          number(
              static_cast<unsigned>(change.depth - 2 - change.rewrittenDepth));
        }
        break;
      default:  // root, unroot
        break;
    }
  }
};

inline void writePageData(std::istream& commands, LineLimit limit,
                          std::ostream& out) {
  PageDataSink sink(out);
  recordEvents(commands, limit, sink);
  sink.flush();
}

}  // namespace shape
