// bstset-shape's trace format: one tab-separated row per command.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <ostream>
#include <string_view>

#include "replay.hpp"

namespace shape {

// Streams one tab-separated row per ADD and DEL line and per rejected line.
// A failed write stops the run.
class TraceReport {
 public:
  explicit TraceReport(std::ostream& out) : out(out) {
    out << "line\tcommand\toperand\tdepth\tcount\tresult\n";
  }

  void echo(const LineSeen& /*seen*/, int /*operand*/) {}
  void applied(const LineSeen& seen, const BSTSET& set, int& operand) {
    if (!stopped()) {
      out << seen.number << (seen.isAdd ? "\tADD\t" : "\tDEL\t") << operand
          << '\t' << set[operand] << '\t' << set(operand) << "\tapplied\n";
    }
  }
  void rejected(const LineSeen& seen, int operand) {
    if (stopped()) {
      return;
    }
    out << seen.number << '\t'
        << readable(std::string_view(*seen.text).substr(0, commandLength))
        << '\t';
    if (seen.isAdd || seen.isDel) {
      out << operand;  // what bstset echoes
    }
    out << "\t\t\trejected\n";
  }
  void stuck(const LineSeen& /*seen*/, char /*stopper*/) {}
  bool stopped() const { return out.fail(); }

 private:
  std::ostream& out;
};

}  // namespace shape
