// Where each operand came from: the policy that bstset-shape gives the
// operand stream of bstset's run loop, so that every line a report hears
// also tells how its extraction went and which columns of which lines the
// text it read stands in. bstset's own stream is given NoOrigins instead,
// whose hooks do nothing.
#pragma once

#include <algorithm>
#include <cassert>
#include <deque>
#include <ios>
#include <iterator>
#include <string>
#include <vector>

#include "bstset.hpp"

namespace shape {

// How one extraction of an operand went: it read a number, found no text
// left, stopped at a character that cannot begin a number, read a sign with
// no digit after it, or read digits whose value does not fit an int.
enum class Extraction { number, nothing, notANumber, signOnly, outOfRange };

// A place in the command file: its line from 1 and its column from 1,
// counting the bytes of the line, the command's included. Line 0: no place.
struct TextPosition {
  unsigned long long line = 0;
  unsigned long long column = 0;
};

// The columns from `first` to `last` (both included) of one line.
struct TextSpan {
  unsigned long long line = 0;
  unsigned long long first = 0;
  unsigned long long last = 0;
};

// One line as a report that keeps origins hears it: what every report
// hears, and how the line's extraction went, where the text it met stands
// in the file (the number or sign it read, the character that stopped it;
// no place when it found nothing), where the first text left for later
// lines stands (a number, or the character the stream is stuck on; no place
// when there is none) and where the text it consumed stands, one stretch per
// line.
struct TracedLine : LineSeen {
  Extraction extraction = Extraction::nothing;
  TextPosition origin;
  TextPosition leftover;
  const std::vector<TextSpan>* spans = nullptr;
};

// Where the text an operand stream keeps came from. Each run of bytes that
// was copied from the file in one go is kept as the offset of its first
// byte in the stream, counted over all text ever kept (dropped text
// included), and the file position of that byte. Runs wholly before the
// read position are forgotten.
class TextRuns {
 public:
  // Bytes copied from file position `from` on were written at offset `at` of
  // the stream's current text.
  void wrote(std::streamoff at, TextPosition from) {
    const unsigned long long offset = absolute(at);
    if (!runs.empty()) {
      const Run& last = runs.back();
      if (last.from.line == from.line &&
          last.from.column + (offset - last.offset) == from.column) {
        return;  // goes straight on from the last run
      }
    }
    runs.push_back({offset, from});
  }

  // The digit at file position `digit` was read but not kept, behind the
  // text that ends at offset `at`: it still belongs to the number there.
  void passed(std::streamoff at, TextPosition digit) {
    if (!runs.empty() && runs.back().from.line == digit.line) {
      runs.back().dropped = digit.column;
      return;
    }
    runs.push_back({absolute(at), digit, digit.column, true});
  }

  // The stretches of the file's lines that the text from offset `from` to
  // `to` came from, one per line, in order; `end` is the offset behind the
  // text. Digits read but not kept count where they belong.
  void spans(std::streamoff from, std::streamoff to, std::streamoff end,
             std::vector<TextSpan>& found) const {
    found.clear();
    const unsigned long long first = absolute(from);
    const unsigned long long stop = absolute(to);
    for (auto run = std::prev(runHolding(first)); run != runs.end(); ++run) {
      const bool inside = run->offset < stop ||
                          (run->keptNothing && run->offset == stop) ||
                          found.empty();
      if (!inside) {
        break;
      }
      const unsigned long long start = std::max(first, run->offset);
      const unsigned long long keptEnd =
          std::next(run) == runs.end() ? absolute(end) : std::next(run)->offset;
      TextSpan span{run->from.line, run->from.column + (start - run->offset),
                    run->dropped};
      if (!run->keptNothing) {
        span.last =
            run->from.column + (std::min(keptEnd, stop) - run->offset) - 1;
        span.last =
            keptEnd <= stop && run->dropped != 0 ? run->dropped : span.last;
      }
      if (!found.empty() && found.back().line == span.line) {
        found.back().last = span.last;
      } else {
        found.push_back(span);
      }
    }
  }

  // The file position of the byte at offset `at` of the stream's text.
  TextPosition at(std::streamoff at) const {
    const unsigned long long offset = absolute(at);
    const Run& run = *std::prev(runHolding(offset));
    return {run.from.line, run.from.column + (offset - run.offset)};
  }

  // The stream's text now starts at what was offset `start`.
  void dropBefore(std::streamoff start) {
    base = absolute(start);
    forgetBefore(0);
  }

  // No byte before offset `at` will be asked for again.
  void forgetBefore(std::streamoff at) {
    const unsigned long long offset = absolute(at);
    while (runs.size() > 1 && runs[1].offset <= offset) {
      runs.pop_front();
    }
  }

 private:
  struct Run {
    unsigned long long offset;
    TextPosition from;
    // The column of the last digit read but not kept right behind the run's
    // text, 0 when none was; and whether the run is only such digits.
    unsigned long long dropped = 0;
    bool keptNothing = false;
  };
  unsigned long long base = 0;  // the offset of the text's first byte
  std::deque<Run> runs;

  unsigned long long absolute(std::streamoff at) const {
    return base + static_cast<unsigned long long>(at);
  }

  // The run after the one that holds the byte at `offset`.
  std::deque<Run>::const_iterator runHolding(unsigned long long offset) const {
    const auto run = std::upper_bound(
        runs.begin(), runs.end(), offset,
        [](unsigned long long o, const Run& r) { return o < r.offset; });
    assert(run != runs.begin());
    return run;
  }
};

// The policy that records: it follows the file position of the text the
// stream is handed, keeps the runs of that text, and after each extraction
// works out what a TracedLine tells. Its hooks are the ones that bstset's
// NoOrigins lists and describes.
class RecordedOrigins {
 public:
  using Line = TracedLine;

  void startsLine(unsigned long long number) {
    line = number;
    column = commandLength + 1;
  }
  void appends(const char* text, std::size_t size) {
    pieceStart = text;
    pieceColumn = column;
    column += size;
  }
  template <class Stream>
  void wrote(const Stream& stream, const char* from) {
    runs.wrote(stream.writePosition(), placeOf(from));
  }
  template <class Stream>
  void passed(const Stream& stream, const char* digit) {
    runs.passed(stream.writePosition(), placeOf(digit));
  }
  void dropsBefore(std::streamoff start) { runs.dropBefore(start); }
  template <class Stream>
  void dropsAll(const Stream& stream) {
    runs.dropBefore(stream.writePosition());
  }

  template <class Stream>
  void extracting(const Stream& stream) {
    if (!stream.isStuck()) {
      before = stream.firstUnread();
    }
  }
  template <class Stream>
  void extracted(const Stream& stream, bool extracted) {
    const UnreadText after = stream.firstUnread();
    const bool metText = !isEnd(before.first);
    const std::streamoff consumed = after.readPosition - before.offset;
    how = extractionOf(extracted, metText, consumed, before.first);
    origin = metText ? runs.at(before.offset) : TextPosition{};
    if (metText && consumed > 0) {
      runs.spans(before.offset, after.readPosition, stream.writePosition(),
                 spans);
    } else {
      spans.clear();
    }
    leftover = isEnd(after.first) ? TextPosition{} : runs.at(after.offset);
    runs.forgetBefore(after.offset);
  }
  // No origin is looked up again: every extraction meets the stopper.
  void extractedWhileStuck() {
    how = Extraction::notANumber;
    origin = leftover;
    spans.clear();
  }

  // Line `number`'s whole operand text, `text` to `text + size`, was read
  // at once: its number from `start` to `digitsEnd`, and text left for later
  // from `rest` on (`text + size` when there is none).
  void readPlain(unsigned long long number, const char* text, std::size_t size,
                 const char* start, const char* digitsEnd, const char* rest) {
    startsLine(number);
    appends(text, size);
    how = Extraction::number;
    origin = placeOf(start);
    spans.assign(1, {line, origin.column, placeOf(digitsEnd).column - 1});
    leftover = rest == text + size ? TextPosition{} : placeOf(rest);
  }

  void describe(TracedLine& seen) const {
    seen.extraction = how;
    seen.origin = origin;
    seen.leftover = leftover;
    seen.spans = &spans;
  }

 private:
  using Traits = std::char_traits<char>;
  TextRuns runs;
  // Where the piece of text being appended stands.
  unsigned long long line = 0;
  unsigned long long column = 0;  // of the next piece
  const char* pieceStart = nullptr;
  unsigned long long pieceColumn = 0;
  // The text at the read position before the extraction under way.
  UnreadText before;
  // What the last extraction found.
  Extraction how = Extraction::nothing;
  TextPosition origin;
  TextPosition leftover;
  std::vector<TextSpan> spans;

  TextPosition placeOf(const char* c) const {
    return {line,
            pieceColumn + static_cast<unsigned long long>(c - pieceStart)};
  }

  static bool isEnd(Traits::int_type c) {
    return Traits::eq_int_type(c, Traits::eof());
  }

  // How an extraction went, from whether it read a number, met text and how
  // much of it it consumed, `first` being the first character it met.
  static Extraction extractionOf(bool extracted, bool metText,
                                 std::streamoff consumed,
                                 Traits::int_type first) {
    if (extracted) {
      return Extraction::number;
    }
    if (!metText) {
      return Extraction::nothing;
    }
    if (consumed <= 0) {
      return Extraction::notANumber;
    }
    const char c = Traits::to_char_type(first);
    if (consumed == 1 && (c < '0' || c > '9')) {
      return Extraction::signOnly;
    }
    return Extraction::outOfRange;
  }
};

}  // namespace shape
