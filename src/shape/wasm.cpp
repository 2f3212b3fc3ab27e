// The replay for the page, compiled to WebAssembly: the page's editor hands
// it a command file's text, and it answers with what bstset-shape itself
// would say of that text: the page data that --format html embeds, the
// warnings of --format check, and the lines bstset prints for each line and
// at the end. One replay gives all three.
//
// The page calls, in this order: `shape_buffer(size)` for room to write the
// text into, `shape_run(size)` to replay it (or `shape_run_lines(size, n)`
// to replay its first n lines), then `shape_result(part)` and
// `shape_result_size(part)` to read a part (pageData, warnings, listing),
// and `shape_printed(line)` with the same two for bstset's lines of a line.
// `shape_depths_by_rank(n)` stands apart: the depth a random order gives
// the leaf of each rank, as --format ranks writes it.
//
// Memory running out ends the replay at once, with a trap, and leaves the
// instance in the middle of it; `shape_out_of_memory()` then says at which
// line, and the page replays the next text in a fresh instance.
// clang-format off: bstset comes first, everything below looks at its tree
#include "replay.hpp"
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "page_data.hpp"
#include "recorder.hpp"
#include "theory.hpp"

namespace shape::wasm {

// ---- running out of memory --------------------------------------------------

// The line the replay is at (0 before the first), and that line when memory
// ran out, or -1.
std::uint64_t lineReached = 0;
double outOfMemoryLine = -1;
// The most memory the module may grow to, in bytes: a browser's limit, in
// the gigabytes, unless a test sets less (shape_memory_cap).
std::uint64_t memoryCap = UINT64_MAX;

[[noreturn]] void ranOut() {
  outOfMemoryLine = static_cast<double>(lineReached);
  __builtin_trap();
}

// Every allocation goes through here: a block, or an end to the replay.
void* allocated(void* block) {
  constexpr std::uint64_t pageSize = 65536;
  if (block == nullptr ||
      __builtin_wasm_memory_size(0) * pageSize > memoryCap) {
    ranOut();
  }
  return block;
}

// Every report of the one replay, each told what its own kind hears.
class AllReports : public Report {
 public:
  using Origins = RecordedOrigins;

  AllReports(const BSTSET& set, std::ostream& data, std::ostream& warnings,
             std::ostringstream& printed)
      : sink(data),
        recorder(set, sink),
        check("", warnings),
        bstset(printed),
        printed(printed) {}

  void skipped(const TracedLine& seen) {
    startLine(seen);
    recorder.skipped(seen);
    check.skipped(seen);
  }
  void echo(const TracedLine& seen, int operand) {
    startLine(seen);
    recorder.echo(seen, operand);
    check.echo(seen, operand);
    bstset.echo(seen, operand);
  }
  void applied(const TracedLine& seen, const BSTSET& set, int operand) {
    recorder.applied(seen, set, operand);
    check.applied(seen, set, operand);
    bstset.applied(seen, set, operand);
  }
  void rejected(const TracedLine& seen, int operand) {
    startLine(seen);
    recorder.rejected(seen, operand);
    check.rejected(seen, operand);
    bstset.rejected(seen, operand);
  }
  void stuck(const TracedLine& seen, char stopper) {
    recorder.stuck(seen, stopper);
    check.stuck(seen, stopper);
    bstset.stuck(seen, stopper);
  }

  void finish() {
    recorder.finish();
    sink.flush();
    check.finish();
  }
  // Where each line's printed lines begin; the last entry is where the
  // last line's end.
  std::vector<std::uint32_t>& lineStarts() {
    lineStart(lineStartsSeen + 1);
    return starts;
  }

 private:
  PageDataSink sink;
  EventRecorder<PageDataSink> recorder;
  CheckReport check;
  StreamReport bstset;
  std::ostringstream& printed;
  std::vector<std::uint32_t> starts;
  unsigned long long lineStartsSeen = 0;

  void startLine(const TracedLine& seen) {
    lineReached = seen.number;
    // A rejected ADD or DEL has started at its echo already.
    if (seen.number > lineStartsSeen) {
      lineStart(seen.number);
    }
  }
  void lineStart(unsigned long long number) {
    const auto at = static_cast<std::uint32_t>(printed.tellp());
    while (lineStartsSeen < number) {
      starts.push_back(at);
      ++lineStartsSeen;
    }
  }
};

enum Part : int { pageData, warnings, listing, printedLines };

struct Results {
  std::string input;
  std::string parts[4];
  std::string printed;  // every line's, one after another
  std::vector<std::uint32_t> starts;
};

Results& results() {
  static Results kept;
  return kept;
}

// Replays the first `size` bytes of the input, up to `limit`.
void run(std::size_t size, LineLimit limit = {}) {
  lineReached = 0;
  Results& kept = results();
  kept.input.resize(size);
  std::istringstream commands(kept.input);
  std::ostringstream data;
  std::ostringstream warned;
  std::ostringstream printed;
  BSTSET set;
  AllReports reports(set, data, warned, printed);
  replay(commands, set, reports, limit);
  reports.finish();
  kept.starts = std::move(reports.lineStarts());
  std::ostringstream listed;
  writeListing(set, listed);
  kept.parts[pageData] = gathered(data);
  kept.parts[warnings] = gathered(warned);
  kept.parts[listing] = gathered(listed);
  kept.printed = gathered(printed);
}

}  // namespace shape::wasm

// Built without exceptions, the library's operator new would hand back
// nullptr when memory runs out; these end the replay instead.
void* operator new(std::size_t size) {
  return shape::wasm::allocated(std::malloc(size == 0 ? 1 : size));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* block = nullptr;
  const std::size_t least = sizeof(void*);
  const auto wanted = static_cast<std::size_t>(alignment);
  if (::posix_memalign(&block, wanted < least ? least : wanted,
                       size == 0 ? 1 : size) != 0) {
    block = nullptr;
  }
  return shape::wasm::allocated(block);
}

extern "C" {

// The line the replay was at when memory ran out (0 before the first line),
// or -1 when it did not run out.
__attribute__((export_name("shape_out_of_memory"))) double shapeOutOfMemory() {
  return shape::wasm::outOfMemoryLine;
}

// For tests: memory runs out once the module has grown past `bytes`.
__attribute__((export_name("shape_memory_cap"))) void shapeMemoryCap(
    std::uint32_t bytes) {
  shape::wasm::memoryCap = bytes;
}

// Room for `size` bytes of text, valid until the next call.
__attribute__((export_name("shape_buffer"))) char* shapeBuffer(
    std::uint32_t size) {
  std::string& input = shape::wasm::results().input;
  input.assign(size, '\0');
  return input.data();
}

// Replays the first `size` bytes of the buffer.
__attribute__((export_name("shape_run"))) void shapeRun(std::uint32_t size) {
  shape::wasm::run(size);
}

// Replays only the first `lines` lines of the buffer's first `size` bytes:
// the run up to a line, to be shown before the whole run is there.
__attribute__((export_name("shape_run_lines"))) void shapeRunLines(
    std::uint32_t size, double lines) {
  shape::wasm::run(size, LineLimit{static_cast<unsigned long long>(lines)});
}

// What bstset prints for line `line` (from 1), as the part printedLines.
__attribute__((export_name("shape_printed"))) void shapePrinted(
    std::uint32_t line) {
  shape::wasm::Results& kept = shape::wasm::results();
  std::string& part = kept.parts[shape::wasm::printedLines];
  part.clear();
  if (line >= 1 && line < kept.starts.size()) {
    const std::uint32_t from = kept.starts[line - 1];
    part = kept.printed.substr(from, kept.starts[line] - from);
  }
}

// The expected depth of the leaf of each rank, 1 to `leaves`, had that many
// distinct values been added in random order: `leaves` doubles, valid
// until the next call. It costs a constant time a rank.
__attribute__((export_name("shape_depths_by_rank"))) const double*
shapeDepthsByRank(std::uint32_t leaves) {
  static std::vector<double> depths;
  depths.clear();
  depths.reserve(leaves);
  shape::theory::DepthsByRank expected(leaves);
  for (std::uint32_t rank = 1; rank <= leaves; ++rank) {
    depths.push_back(expected.next());
  }
  return depths.data();
}

__attribute__((export_name("shape_result"))) const char* shapeResult(int part) {
  return shape::wasm::results().parts[part].data();
}

__attribute__((export_name("shape_result_size"))) std::uint32_t shapeResultSize(
    int part) {
  return static_cast<std::uint32_t>(shape::wasm::results().parts[part].size());
}
}
