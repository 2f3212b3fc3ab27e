// The text sinks' way to a stream: in pieces, so that a run log of millions
// of lines costs neither a write a line nor the whole log in memory.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace shape {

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

}  // namespace shape
