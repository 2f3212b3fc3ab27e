// The page data: the run log, compact, as --format html embeds it and
// page/model.js decodes it.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "events.hpp"
#include "page_data_table.hpp"
#include "piece_writer.hpp"
#include "recorder.hpp"
#include "utf8.hpp"

namespace shape {

// The run log, compact, for the page (page/model.js decodes it). It is
// printable ASCII without '<', '>', '&' and '\', so it can stand inside a
// <script> element as it is. It starts with pageDataMagic and then holds
// one record per line of the file, each a sequence of numbers. A number is
// written in base 45, lowest digit first: every digit but the last is one of
// the 45 "more" characters, the last one of the 45 "last" characters. Signed
// numbers are zigzag coded (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
//
// A record is its tag, its text when the tag's text form says it is
// written, the fields of its kind, and then what the tag's bits say follows,
// in their order: the operand's line as a delta (fromLine); when its digits
// stand on more lines (joined), their number less 2 and each further line
// less the one before it, less 1; the byte the stream got stuck on (stuck)
// and how many lines before this one that byte stands (stuckEarlier). The
// tag's fields, the kinds with their fields, the flags and the text forms
// are src/shape/page_data.txt's, which the build writes out for both sides
// (page_data_table.hpp here, pageTag). Deltas are against the last value of
// their kind written: operand, depth and operand line (all start at 0). A
// text is its length and then its characters: printable ASCII as it is,
// other characters (and '"', '<', '>', '&', '\') as '\', their code point
// in hexadecimal and ';'. A byte that is not valid UTF-8 is written as the
// code point U+DC00 plus its value (U+DC80 to U+DCFF, which no valid text
// holds).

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
      return pageTag::shortKind;
    }
    if (!line.hasOperand) {
      return pageTag::unknownKind;
    }
    if (line.fate == Fate::rejected) {
      return pageTag::rejectedKind;
    }
    static constexpr std::array<pageTag::Kind, 6> kinds{
        pageTag::unchangedKind, pageTag::rootKind,   pageTag::countKind,
        pageTag::splitKind,     pageTag::unrootKind, pageTag::liftKind};
    return kinds[line.change.type];
  }
  static unsigned flagsOf(const LineEvent& line) {
    const Change& change = line.change;
    switch (kindOf(line)) {
      case pageTag::unchangedKind:
        return line.hasReached ? pageTag::reached : 0U;
      case pageTag::splitKind:
        return (change.right == change.value ? pageTag::newOnRight : 0U) |
               (change.key == change.value ? pageTag::keyIsNew : 0U);
      case pageTag::liftKind:
        return (change.onLeft ? 0U : pageTag::hungOnRight) |
               (change.siblingIsLeaf ? pageTag::siblingIsLeaf : 0U) |
               (change.rewritten ? pageTag::rewritten : 0U);
      default:
        return 0;
    }
  }
  static pageTag::TextForm textFormOf(const LineEvent& line) {
    if (!line.hasOperand || line.cut) {
      return line.cut ? pageTag::writtenCut : pageTag::written;
    }
    // An ADD or DEL line: what follows its command.
    std::string_view rest = std::string_view(line.text).substr(commandLength);
    const bool carriageReturn = !rest.empty() && rest.back() == '\r';
    if (carriageReturn) {
      rest.remove_suffix(1);
    }
    if (rest.empty()) {
      return carriageReturn ? pageTag::commandAloneCr : pageTag::commandAlone;
    }
    std::array<char, 16> shown{' '};
    const char* const end =
        std::to_chars(shown.data() + 1, shown.data() + shown.size(),
                      line.operand)
            .ptr;
    if (rest == std::string_view(shown.data(), static_cast<std::size_t>(
                                                   end - shown.data()))) {
      return carriageReturn ? pageTag::commandOperandCr
                            : pageTag::commandOperand;
    }
    return pageTag::written;
  }
  static unsigned tagOf(const LineEvent& line, unsigned kind,
                        pageTag::TextForm textForm) {
    return kind | flagsOf(line) << pageTag::flagsShift |
           textForm << pageTag::textFormShift |
           (line.isDel ? pageTag::del : 0U) |
           (line.fromLine != 0 ? pageTag::fromLine : 0U) |
           (line.stuck ? pageTag::stuck : 0U) |
           (line.stuckFromLine != 0 ? pageTag::stuckEarlier : 0U) |
           (line.fromLines.empty() ? 0U : pageTag::joined);
  }

  void writeRecord(const LineEvent& line) {
    const unsigned kind = kindOf(line);
    const pageTag::TextForm textForm = textFormOf(line);
    number(tagOf(line, kind, textForm));
    if (textForm == pageTag::written || textForm == pageTag::writtenCut) {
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
    if (kind == pageTag::unknownKind) {
      text(line.command());
      return;
    }
    if (kind == pageTag::shortKind) {
      return;
    }
    operandDelta(line.operand);
    switch (kind) {
      case pageTag::rejectedKind:
        number(static_cast<unsigned>(line.reason));
        break;
      case pageTag::unchangedKind:
        if (line.hasReached) {
          signedNumber(static_cast<long long>(line.reached) - line.operand);
        }
        break;
      case pageTag::countKind:
        depthDelta(change.depth);
        number(static_cast<unsigned>(change.from));
        break;
      case pageTag::splitKind:
        signedNumber(static_cast<long long>(change.leaf) - change.value);
        depthDelta(change.depth);
        break;
      case pageTag::liftKind:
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
  writeRecorded<PageDataSink>(commands, limit, out);
}

}  // namespace shape
