// The replay for the page, compiled to WebAssembly: the page's editor hands
// it a command file's text, and it answers with what bstset-shape itself
// would say of that text: the page data that --format html embeds, the
// warnings of --format check, and the lines bstset prints for each line and
// at the end. One replay gives all three.
//
// The page calls, in this order: `shape_buffer(size)` for room to write the
// text into, `shape_run(size)` to replay it, then `shape_result(part)` and
// `shape_result_size(part)` to read a part (pageData, warnings, listing),
// and `shape_printed(line)` with the same two for bstset's lines of a line.
// clang-format off: bstset comes first, everything below looks at its tree
#include "replay.hpp"
// clang-format on

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "page_data.hpp"
#include "recorder.hpp"

namespace shape::wasm {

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

void run(std::size_t size) {
  Results& kept = results();
  kept.input.resize(size);
  std::istringstream commands(kept.input);
  std::ostringstream data;
  std::ostringstream warned;
  std::ostringstream printed;
  BSTSET set;
  AllReports reports(set, data, warned, printed);
  replay(commands, set, reports);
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

extern "C" {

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

__attribute__((export_name("shape_result"))) const char* shapeResult(int part) {
  return shape::wasm::results().parts[part].data();
}

__attribute__((export_name("shape_result_size"))) std::uint32_t shapeResultSize(
    int part) {
  return static_cast<std::uint32_t>(shape::wasm::results().parts[part].size());
}
}
