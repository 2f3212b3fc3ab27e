// libFuzzer target: runs the command loop on arbitrary bytes as a command
// file (a short input may stand for a long one of up to 1 MiB, see
// stretched.hpp), then checks
// the tree's invariants and the index, that the closing listing is strictly
// ascending and matches the leaves, and that the output equals that of the
// literal, never-trimmed operand stream.
#define BSTSET_NO_MAIN
// Small blocks give the index several levels on inputs of a few hundred
// values; nine is the least size at which its eight-wide scans still run.
#define BSTSET_INDEX_RUN_SIZE 9
#define BSTSET_INDEX_FANOUT 9
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "src/solution.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/first_difference.hpp"
#include "tests/fuzz/stretched.hpp"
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
  const std::string file = stretched(data, size, std::size_t{1} << 20);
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
  // The literal run shares the index, so only this sees a wrong depth.
  const std::string adrift = checkIndex(set);
  if (!adrift.empty()) {
    fail("the index disagrees with the tree: " + adrift);
  }
  std::ostringstream listing;
  writeListing(set, listing);
  checkListing(listing.str(), leaves);

  const std::string difference =
      firstDifference(literalRun(file), reports.str() + listing.str());
  if (!difference.empty()) {
    fail("output differs from the literal operand stream: " + difference);
  }
  return 0;
}
