// bstset-shape's trace format: one tab-separated row per command.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>
#include <string_view>

#include "piece_writer.hpp"
#include "replay.hpp"

namespace shape {

// Gathers one tab-separated row per ADD and DEL line and per rejected line:
// what the command found (depth and count after it, and the depth of its
// value just before it), and the tree's height and leaves after the line.
// The rows go out in pieces (call flush once the run is over); a failed
// write stops the run.
// One row of text as it is put together: numbers go straight into it with
// to_chars, as a stream writes them in the classic locale. A row of the
// trace is far shorter than its room.
class RowText {
 public:
  template <class Number>
  RowText& number(Number value) {
    end = std::to_chars(end, text.data() + text.size(), value).ptr;
    return *this;
  }
  RowText& operator<<(std::string_view bytes) {
    std::memcpy(end, bytes.data(), bytes.size());
    end += bytes.size();
    return *this;
  }
  std::string_view done() const {
    return {text.data(), static_cast<std::size_t>(end - text.data())};
  }

 private:
  std::array<char, 256> text{};
  char* end = text.data();
};

class TraceReport : public Report, private PieceWriter {
 public:
  // `set` is the set the run changes: the route of a command's value is
  // looked at when the command is echoed, before it is applied.
  TraceReport(const BSTSET& set, std::ostream& out)
      : PieceWriter(out), set(set) {
    pending +=
        "line\tcommand\toperand\tdepth\tcount\tresult\tdepth_before\theight"
        "\tleaves\n";
  }

  void echo(const LineSeen& /*seen*/, int operand) {
    int depth = 0;
    const BSTSET::Node* const leaf = set.routeEnd(operand, depth);
    depthBefore = leaf != nullptr && leaf->value == operand ? depth : -1;
  }
  // The number the next command seems to take, told after a change and
  // before `applied`.
  void upcoming(const BSTSET& /*changed*/, std::optional<int> guess) {
    hasAhead = guess.has_value();
    routeAhead = BSTSET::RouteAhead(guess.value_or(0));
    prepareAhead();
  }
  void applied(const LineSeen& seen, const BSTSET& /*set*/, int operand) {
    const int count = set(operand);
    if (seen.command == Command::add && depthBefore < 0) {
      ++leaves;  // a new value has a leaf of its own
    } else if (seen.command == Command::del && depthBefore >= 0 && count == 0) {
      --leaves;
    }
    prepareAhead();
    // The set has just answered these for the command it carried out, so
    // asking again walks no route.
    RowText row;
    row.number(seen.number)
        << (seen.command == Command::add ? "\tADD\t" : "\tDEL\t");
    row.number(operand) << "\t";
    row.number(set[operand]) << "\t";
    row.number(count) << "\tapplied\t";
    row.number(depthBefore);
    endRow(row);
  }
  void rejected(const LineSeen& seen, int operand) {
    RowText row;
    row.number(seen.number)
        << "\t"
        << readable(std::string_view(*seen.text).substr(0, commandLength))
        << "\t";
    if (seen.command != Command::other) {
      row.number(operand);  // what bstset echoes
    }
    row << "\t\t\trejected\t";
    endRow(row);
  }
  using PieceWriter::flush;
  using PieceWriter::stopped;

 private:
  const BSTSET& set;
  int depthBefore = -1;  // of the command's value, -1 when not held
  unsigned long long leaves = 0;
  // The route of the value the next command seems to take, readied a step
  // at a time while this command's row is made.
  BSTSET::RouteAhead routeAhead;
  bool hasAhead = false;

  void prepareAhead() {
    if (hasAhead) {
      set.prefetchStep(routeAhead);
    }
  }

  void endRow(RowText& row) {
    row << "\t";
    row.number(set.height()) << "\t";
    row.number(leaves) << "\n";
    pending += row.done();
    prepareAhead();
    hasAhead = false;
    flushWhenFull();
  }
};

}  // namespace shape
