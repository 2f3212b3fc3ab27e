// bstset-shape's trace format: one tab-separated row per command.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>
#include <string_view>

#include "depths.hpp"
#include "replay.hpp"

namespace shape {

// Streams one tab-separated row per ADD and DEL line and per rejected line:
// what the command found (depth and count after it, and the depth of its
// value just before it), and the tree's height and leaves after the line.
// A failed write stops the run.
class TraceReport : public Report {
 public:
  // `set` is the set the run changes: the depth before a command is asked
  // of it when the command is echoed, before it is applied.
  TraceReport(const BSTSET& set, std::ostream& out) : set(set), out(out) {
    out << "line\tcommand\toperand\tdepth\tcount\tresult\tdepth_before\theight"
           "\tleaves\n";
  }

  void echo(const LineSeen& /*seen*/, int operand) {
    depthBefore = set[operand];
    depths.before(set, operand);
  }
  void applied(const LineSeen& seen, const BSTSET& /*set*/, int operand) {
    if (seen.command == Command::add) {
      depths.added(operand);
    } else {
      depths.removed(operand);
    }
    if (!stopped()) {
      out << seen.number
          << (seen.command == Command::add ? "\tADD\t" : "\tDEL\t") << operand
          << '\t' << set[operand] << '\t' << set(operand) << "\tapplied\t"
          << depthBefore;
      writeTree();
    }
  }
  void rejected(const LineSeen& seen, int operand) {
    if (stopped()) {
      return;
    }
    out << seen.number << '\t'
        << readable(std::string_view(*seen.text).substr(0, commandLength))
        << '\t';
    if (seen.command != Command::other) {
      out << operand;  // what bstset echoes
    }
    out << "\t\t\trejected\t";
    writeTree();
  }
  bool stopped() const { return out.fail(); }

 private:
  const BSTSET& set;
  std::ostream& out;
  int depthBefore = -1;
  TreeDepths depths;

  void writeTree() {
    out << '\t' << depths.height() << '\t' << depths.leafCount() << '\n';
  }
};

}  // namespace shape
