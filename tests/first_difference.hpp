// Compares two long texts line by line in bounded memory: on a difference it
// describes the first differing line with a few lines around it from each
// text, rather than the whole texts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace first_difference {

// The offsets at which the lines of `text` begin, up to line `last`.
inline std::vector<std::size_t> lineStarts(const std::string& text,
                                           std::size_t last) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find('\n');
       at != std::string::npos && starts.size() <= last;
       at = text.find('\n', at + 1)) {
    starts.push_back(at + 1);
  }
  return starts;
}

// Lines [from, to) of `text` (0-based), each marked with its number from 1
// and cut to 120 bytes.
inline std::string excerpt(const std::string& text, std::size_t from,
                           std::size_t to) {
  const std::vector<std::size_t> starts = lineStarts(text, to);
  std::string shown;
  for (std::size_t line = from; line < to && line < starts.size(); ++line) {
    if (starts[line] >= text.size()) {
      break;
    }
    const std::size_t end = text.find('\n', starts[line]);
    const std::size_t length =
        (end == std::string::npos ? text.size() : end) - starts[line];
    shown += "  " + std::to_string(line + 1) + ": " +
             text.substr(starts[line], std::min<std::size_t>(length, 120)) +
             (length > 120 ? "..." : "") + "\n";
  }
  return shown;
}

}  // namespace first_difference

// Empty when the texts are equal; otherwise names the first differing line
// and shows it with two lines before and after from each text.
inline std::string firstDifference(const std::string& expected,
                                   const std::string& actual) {
  if (expected == actual) {
    return "";
  }
  const auto mismatch = std::mismatch(expected.begin(), expected.end(),
                                      actual.begin(), actual.end());
  const auto offset =
      static_cast<std::size_t>(mismatch.first - expected.begin());
  const auto line = static_cast<std::size_t>(
      std::count(expected.begin(), mismatch.first, '\n'));
  const std::size_t from = line < 2 ? 0 : line - 2;
  return "the texts differ first at byte " + std::to_string(offset) +
         ", line " + std::to_string(line + 1) + " (of " +
         std::to_string(expected.size()) + " and " +
         std::to_string(actual.size()) + " bytes)\nexpected:\n" +
         first_difference::excerpt(expected, from, line + 3) + "actual:\n" +
         first_difference::excerpt(actual, from, line + 3);
}
