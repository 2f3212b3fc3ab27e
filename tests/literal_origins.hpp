// Where each extraction of a literal reading would find its text: every
// operand text appended to one stream that is never trimmed, and each
// position worked out from the whole text. What the companion's policy
// tells its reports of each line must agree.
#pragma once

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "src/shape/origins.hpp"

// Where each line's extraction went in the literal stream, found from the
// whole text of the operands and where each line's operand text begins in
// it: one entry per line that reaches its extraction.
namespace literal {

struct LineStart {
  std::size_t offset;  // in the text of all operands
  unsigned long long line;
};

// The file position of the byte at `offset` of the operands' text.
inline shape::TextPosition positionOf(const std::vector<LineStart>& starts,
                                      std::size_t offset) {
  const auto after = std::upper_bound(
      starts.begin(), starts.end(), offset,
      [](std::size_t o, const LineStart& start) { return o < start.offset; });
  const LineStart& start = *(after - 1);
  return {start.line, offset - start.offset + 4};  // after the command
}

}  // namespace literal

struct LiteralOrigins {
  unsigned long long line = 0;
  shape::Extraction extraction = shape::Extraction::nothing;
  shape::TextPosition origin;
  shape::TextPosition leftover;
};

inline std::vector<LiteralOrigins> literalOrigins(const std::string& file) {
  const auto isSpace = [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  };
  const auto isDigit = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  };
  std::istringstream in(file);
  std::string line;
  std::string text;  // every operand text, as written
  std::vector<literal::LineStart> starts;
  std::stringstream operands(std::ios::out | std::ios::in);
  int operand = 0;
  std::vector<LiteralOrigins> seen;
  for (unsigned long long number = 1; !in.eof(); ++number) {
    std::getline(in, line);
    operands.clear();
    if (line.size() <= 2) {
      continue;
    }
    operands << line.substr(3);
    starts.push_back({text.size(), number});
    text += line.substr(3);
    const auto from = static_cast<std::size_t>(operands.tellg());
    operands >> operand;
    const bool failed = operands.fail();
    operands.clear();
    const auto to = static_cast<std::size_t>(operands.tellg());
    std::size_t start = from;
    while (start < text.size() && isSpace(text[start])) {
      ++start;
    }
    std::size_t next = to;
    while (next < text.size() && isSpace(text[next])) {
      ++next;
    }
    LiteralOrigins facts;
    facts.line = number;
    const bool sign =
        start < text.size() && (text[start] == '+' || text[start] == '-');
    if (!failed) {
      facts.extraction = shape::Extraction::number;
    } else if (start == text.size()) {
      facts.extraction = shape::Extraction::nothing;
    } else if (!sign && !isDigit(text[start])) {
      facts.extraction = shape::Extraction::notANumber;
    } else if (sign &&
               (start + 1 == text.size() || !isDigit(text[start + 1]))) {
      facts.extraction = shape::Extraction::signOnly;
    } else {
      facts.extraction = shape::Extraction::outOfRange;
    }
    if (start < text.size()) {
      facts.origin = literal::positionOf(starts, start);
    }
    if (next < text.size()) {
      facts.leftover = literal::positionOf(starts, next);
    }
    seen.push_back(facts);
  }
  return seen;
}
