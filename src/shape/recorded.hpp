// The command file's bytes as the run reads them, kept for the page's
// editor, which starts from the file exactly as it is.
// Part of the one translation unit that src/shape/main.cpp builds.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

#include "replay.hpp"

namespace shape {

// Reads through another stream buffer and keeps a copy of every byte read.
// A failure of the buffer beneath (an exception of its own) goes on to the
// stream reading this one, as it would from that buffer itself.
class RecordingBuffer : public std::streambuf {
 public:
  RecordingBuffer(std::streambuf& from, std::string& kept)
      : from(from), kept(kept) {}

 protected:
  int_type underflow() override {
    const std::streamsize got =
        from.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (got <= 0) {
      return traits_type::eof();
    }
    kept.append(chunk.data(), static_cast<std::size_t>(got));
    setg(chunk.data(), chunk.data(), chunk.data() + got);
    return traits_type::to_int_type(chunk[0]);
  }
  std::streamsize showmanyc() override { return from.in_avail(); }

 private:
  std::streambuf& from;
  std::string& kept;
  std::array<char, 1U << 16U> chunk{};
};

// The first `lines` lines of `bytes`, each with its line feed; all of them
// when they hold no more.
inline std::string_view firstLines(std::string_view bytes,
                                   unsigned long long lines) {
  std::size_t end = 0;
  for (; lines > 0 && end < bytes.size(); --lines) {
    const std::size_t lineFeed = bytes.find('\n', end);
    end = lineFeed == std::string_view::npos ? bytes.size() : lineFeed + 1;
  }
  return bytes.substr(0, end);
}

// Bytes in base64, with its padding.
inline std::string base64(std::string_view bytes) {
  constexpr std::string_view letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  const auto byte = [&bytes](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U;
  };
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const unsigned group = byte(at) << 16U | byte(at + 1) << 8U | byte(at + 2);
    const std::size_t held = bytes.size() - at;
    text += letters[group >> 18U];
    text += letters[group >> 12U & 63U];
    text += held > 1 ? letters[group >> 6U & 63U] : '=';
    text += held > 2 ? letters[group & 63U] : '=';
  }
  return text;
}

// What the page data leave out of the file's text, for the editor to rebuild
// it byte for byte from them: a first line "1" when the text ends with a
// line feed (or is empty), else "0", then "NUMBER BASE64" for each line
// whose text the data do not hold exactly: one longer than they keep
// (shownTextLength), or one with a byte that is not ASCII.
inline std::string textBeyondPageData(std::string_view bytes) {
  std::string held = bytes.empty() || bytes.back() == '\n' ? "1\n" : "0\n";
  unsigned long long number = 0;
  while (!bytes.empty()) {
    const std::size_t lineFeed = bytes.find('\n');
    const std::string_view line = bytes.substr(0, lineFeed);
    bytes.remove_prefix(lineFeed == std::string_view::npos ? bytes.size()
                                                           : lineFeed + 1);
    ++number;
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80;
    });
    if (line.size() > shownTextLength || !ascii) {
      held += std::to_string(number) + ' ' + base64(line) + '\n';
    }
  }
  return held;
}

}  // namespace shape
