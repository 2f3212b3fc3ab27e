// bstset-shape's trace format: one tab-separated row per command.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>
#include <string_view>

#include "depths.hpp"
#include "piece_writer.hpp"
#include "replay.hpp"

namespace shape {

// Gathers one tab-separated row per ADD and DEL line and per rejected line:
// what the command found (depth and count after it, and the depth of its
// value just before it), and the tree's height and leaves after the line.
// The rows go out in pieces (call flush once the run is over); a failed
// write stops the run.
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
    depths.before(set, operand);
  }
  void applied(const LineSeen& seen, const BSTSET& /*set*/, int operand) {
    const int depthBefore = depths.depthBefore(operand);
    if (seen.command == Command::add) {
      depths.added(operand);
    } else {
      depths.removed(operand);
    }
    // The set has just answered these for the command it carried out, so
    // asking again walks no route.
    const int depth = set[operand];
    const int count = set(operand);
    putNumber(seen.number);
    pending += seen.command == Command::add ? "\tADD\t" : "\tDEL\t";
    putNumber(operand);
    pending += '\t';
    putNumber(depth);
    pending += '\t';
    putNumber(count);
    pending += "\tapplied\t";
    putNumber(depthBefore);
    endRow();
  }
  void rejected(const LineSeen& seen, int operand) {
    putNumber(seen.number);
    pending += '\t';
    pending += readable(std::string_view(*seen.text).substr(0, commandLength));
    pending += '\t';
    if (seen.command != Command::other) {
      putNumber(operand);  // what bstset echoes
    }
    pending += "\t\t\trejected\t";
    endRow();
  }
  using PieceWriter::flush;
  using PieceWriter::stopped;

 private:
  const BSTSET& set;
  TreeDepths depths;

  void endRow() {
    pending += '\t';
    putNumber(depths.height());
    pending += '\t';
    putNumber(depths.leafCount());
    pending += '\n';
    flushWhenFull();
  }
};

}  // namespace shape
