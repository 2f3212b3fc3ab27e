// Input that lets the streaming formats write what they have ready before
// the program waits for more of it, so that a run fed through a pipe or
// typed at a terminal shows each row as its line comes in, while a file is
// read as fast as ever.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <istream>
#include <streambuf>
#include <utility>

namespace shape {

// Reads through another stream buffer and calls `beforeWait` before each
// read that may wait: when the buffer beneath holds nothing and cannot tell
// of anything to come without a read (a pipe or a terminal with nothing in
// it yet, or the end of the file). A file's reads never wait, so they call
// it once, at its end. A failure of the buffer beneath goes on to the
// stream reading this one, as it would from that buffer itself.
class WaitingBuffer : public std::streambuf {
 public:
  WaitingBuffer(std::streambuf& from, std::function<void()> beforeWait)
      : from(from), beforeWait(std::move(beforeWait)) {}

 protected:
  int_type underflow() override {
    if (from.in_avail() <= 0) {
      beforeWait();
    }
    if (traits_type::eq_int_type(from.sgetc(), traits_type::eof())) {
      return traits_type::eof();
    }
    // Only what is in the buffer beneath now, so no read waits for more.
    const std::streamsize ready =
        std::min<std::streamsize>(std::max<std::streamsize>(from.in_avail(), 1),
                                  static_cast<std::streamsize>(chunk.size()));
    const std::streamsize got = from.sgetn(chunk.data(), ready);
    if (got <= 0) {
      return traits_type::eof();
    }
    setg(chunk.data(), chunk.data(), chunk.data() + got);
    return traits_type::to_int_type(chunk[0]);
  }
  std::streamsize showmanyc() override { return from.in_avail(); }

 private:
  std::streambuf& from;
  std::function<void()> beforeWait;
  std::array<char, 1U << 14U> chunk{};
};

// The stream a streaming format reads `commands` through; `read` is what it
// checks for a read error afterwards.
class WaitingInput {
 public:
  WaitingInput(std::istream& commands, std::function<void()> beforeWait)
      : buffer(*commands.rdbuf(), std::move(beforeWait)), read(&buffer) {}
  WaitingInput(const WaitingInput&) = delete;
  WaitingInput& operator=(const WaitingInput&) = delete;

  std::istream& stream() { return read; }

 private:
  WaitingBuffer buffer;
  std::istream read;
};

}  // namespace shape
