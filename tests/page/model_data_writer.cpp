// Writes the page data of a command file to standard output, as the page
// embeds it, so that the model's tests can decode it.
#define BSTSET_SHAPE_NO_MAIN
#include <fstream>
#include <iostream>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: model_data_writer COMMAND-FILE\n";
    return 2;
  }
  std::ifstream commands(argv[1], std::ios::in);
  if (!commands.is_open()) {
    std::cerr << "can't open " << argv[1] << "\n";
    return 1;
  }
  shape::writePageData(commands, LineLimit{}, std::cout);
  std::cout.flush();
  return std::cout.fail() ? 1 : 0;
}
