// Times the set alone: reads a command file's ADD and DEL lines (command,
// space, number) into memory, then applies them to a BSTSET with the two
// queries the program asks after each, and prints the seconds that took.
// Build: c++ -std=c++17 -O2 -I. bench/tree_only.cpp -o tree_only
#define BSTSET_NO_MAIN
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tree_only FILE\n");
    return 2;
  }
  struct Command {
    bool add;
    int value;
  };
  std::vector<Command> commands;
  std::ifstream in(argv[1]);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 4 &&
        (line.compare(0, 3, "ADD") == 0 || line.compare(0, 3, "DEL") == 0)) {
      commands.push_back({line[0] == 'A', std::stoi(line.substr(4))});
    }
  }
  const auto start = std::chrono::steady_clock::now();
  long long sum = 0;  // keeps the queries from being dropped
  {
    BSTSET set;
    for (Command& c : commands) {
      if (c.add) {
        set << c.value;
      } else {
        set >> c.value;
      }
      sum += set[c.value] + set(c.value);
    }
  }
  const std::chrono::duration<double> took =
      std::chrono::steady_clock::now() - start;
  std::printf("%.3f s for %zu commands (check %lld)\n", took.count(),
              commands.size(), sum);
  return 0;
}
