// The command loop as a literal reading would write it: every operand text
// appended to one stream that is never trimmed. The program's own loop must
// print exactly what this prints. Include after src/solution.cpp.
#pragma once

#include <sstream>
#include <string>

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
