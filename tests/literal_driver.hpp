// The command loop as a literal reading would write it: every operand text
// appended to one stream that is never trimmed. The program's own loop must
// print exactly what this prints, and tell of each extraction what
// `literalOrigins` finds. Include after src/solution.cpp.
#pragma once

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

inline std::string literalRun(const std::string& file) {
  std::istringstream in(file);
  std::ostringstream out;
  BSTSET set;
  std::string line;
  std::stringstream operands(std::ios::out | std::ios::in);
  int operand = 0;
  while (!in.eof()) {
    std::getline(in, line);
    operands.clear();
    if (line.size() <= 2) {
      continue;
    }
    operands << line.substr(3);
    operands >> operand;
    const std::string command = line.substr(0, 3);
    if (command == "ADD" || command == "DEL") {
      out << command << " " << operand << "\n";
      if (!operands.fail()) {
        if (command == "ADD") {
          set << operand;
        } else {
          set >> operand;
        }
        out << "b[" << operand << "] == " << set[operand] << "\n";
        out << "b(" << operand << ") == " << set(operand) << "\n";
        continue;
      }
    }
    out << "Omitting input line!\n";
  }
  for (BSTSET::iterator it = set.begin(); it != BSTSET::end(); it++) {
    out << *it << "\n";
  }
  return out.str();
}

// Where each line's extraction went in the literal stream, found from the
// whole text of the operands and where each line's operand text begins in
// it: one entry per line that reaches its extraction.
namespace literal {

struct LineStart {
  std::size_t offset;  // in the text of all operands
  unsigned long long line;
};

// A line from 1 and a column from 1; line 0: no place.
struct Place {
  unsigned long long line = 0;
  unsigned long long column = 0;
};

// The file position of the byte at `offset` of the operands' text.
inline Place positionOf(const std::vector<LineStart>& starts,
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
  Extraction extraction = Extraction::nothing;
  literal::Place origin;
  literal::Place leftover;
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
      facts.extraction = Extraction::number;
    } else if (start == text.size()) {
      facts.extraction = Extraction::nothing;
    } else if (!sign && !isDigit(text[start])) {
      facts.extraction = Extraction::notANumber;
    } else if (sign &&
               (start + 1 == text.size() || !isDigit(text[start + 1]))) {
      facts.extraction = Extraction::signOnly;
    } else {
      facts.extraction = Extraction::outOfRange;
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
