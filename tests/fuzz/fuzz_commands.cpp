// libFuzzer target: runs the command loop on arbitrary bytes as a command
// file, then checks the tree's invariants, that the closing listing is
// strictly ascending and matches the leaves, and that the output equals
// that of the literal, never-trimmed operand stream.
#define BSTSET_NO_MAIN
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/literal_driver.hpp"
#include "tests/tree_access.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_commands: %s\n", what.c_str());
  std::abort();
}

void checkListing(const std::string& listing,
                  const std::vector<std::pair<int, int>>& leaves) {
  std::istringstream lines(listing);
  std::size_t index = 0;
  long long previous = static_cast<long long>(INT_MIN) - 1;
  for (long long value = 0; lines >> value; ++index) {
    if (value <= previous) {
      fail("listing not strictly ascending at " + std::to_string(value));
    }
    if (index >= leaves.size() || leaves[index].first != value) {
      fail("listing disagrees with the leaves at " + std::to_string(value));
    }
    previous = value;
  }
  if (index != leaves.size()) {
    fail("listing has " + std::to_string(index) + " values, the tree " +
         std::to_string(leaves.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  std::istringstream in(file);
  BSTSET set;
  std::ostringstream reports;
  runCommands(in, set, reports);

  std::vector<std::pair<int, int>> leaves;
  std::map<int, int> depths;
  const std::string broken = checkInvariants(set, &leaves, &depths);
  if (!broken.empty()) {
    fail(broken);
  }
  std::ostringstream listing;
  writeListing(set, listing);
  checkListing(listing.str(), leaves);

  if (reports.str() + listing.str() != literalRun(file)) {
    fail("output differs from the literal operand stream");
  }
  return 0;
}
