// The replay for the page, compiled to WebAssembly: the page's editor hands
// it a command file's text, and it answers with what bstset-shape itself
// would say of that text: the page data that --format html embeds, the
// warnings of --format check, and the lines bstset prints for each line and
// at the end. One replay gives all three.
//
// A replay in one go: `shape_buffer(size)` for room to write the text into,
// `shape_run(size)` to replay it (or `shape_run_lines(size, n)` to replay
// its first n lines), then `shape_result(part)` and `shape_result_size(part)`
// to read a part (pageData, warnings, listing), and `shape_printed(line)`
// with the same two for bstset's lines of a line. The page itself replays
// in steps, as below; the tests hold the steps against the replay in one go.
// `shape_depths_by_rank(n)` stands apart: the depth a random order gives
// the leaf of each rank, as --format ranks writes it.
//
// A replay may also be done in steps, as a session: `shape_session_start`,
// then `shape_session_run` as often as wanted, each going on from the line
// where the last one stopped, with `shape_session_take_data` between them
// for the page data so far, and `shape_session_finish`, which sets the
// parts as shape_run does (shape_run is such a session in one step, of its
// own, which leaves a paused session as it was).
// Between calls a session is all in the module's memory, and the stack
// pointer is at rest: a copy of the memory into another instance of the
// module is a copy of the paused replay, which may go on there over an
// edited text whose lines up to the pause are the same.
//
// Memory running out ends the replay at once, with a trap, and leaves the
// instance in the middle of it; `shape_out_of_memory()` then says at which
// line, and the page replays the next text in a fresh instance.
// clang-format off: bstset comes first, everything below looks at its tree
#include "replay.hpp"
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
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

  // Without `keepsPrinted`, bstset's lines are neither written nor counted.
  AllReports(const BSTSET& set, std::ostream& data, std::ostream& warnings,
             std::ostringstream& printed, bool keepsPrinted)
      : sink(data),
        recorder(set, sink),
        check("", warnings),
        bstset(printed),
        printed(printed),
        keepsPrinted(keepsPrinted) {}

  void skipped(const TracedLine& seen) {
    startLine(seen);
    recorder.skipped(seen);
    check.skipped(seen);
  }
  void echo(const TracedLine& seen, int operand) {
    startLine(seen);
    recorder.echo(seen, operand);
    check.echo(seen, operand);
    if (keepsPrinted) {
      bstset.echo(seen, operand);
    }
  }
  void applied(const TracedLine& seen, const BSTSET& set, int operand) {
    recorder.applied(seen, set, operand);
    check.applied(seen, set, operand);
    if (keepsPrinted) {
      bstset.applied(seen, set, operand);
    }
  }
  void rejected(const TracedLine& seen, int operand) {
    startLine(seen);
    recorder.rejected(seen, operand);
    check.rejected(seen, operand);
    if (keepsPrinted) {
      bstset.rejected(seen, operand);
    }
  }
  void stuck(const TracedLine& seen, char stopper) {
    recorder.stuck(seen, stopper);
    check.stuck(seen, stopper);
  }

  // Hands on the records of the lines done, but the last line's, which
  // stays open until the next line starts or the finish.
  void flushRecords() { sink.flush(); }
  void finish() {
    recorder.finish();
    sink.flush();
    check.finish();
  }
  // Where each line's printed lines begin; the last entry is where the
  // last line's end. Empty when they were not kept.
  std::vector<std::uint32_t>& lineStarts() {
    if (keepsPrinted) {
      lineStart(lineStartsSeen + 1);
    }
    return starts;
  }

 private:
  PageDataSink sink;
  EventRecorder<PageDataSink> recorder;
  CheckReport check;
  StreamReport bstset;
  std::ostringstream& printed;
  bool keepsPrinted;
  std::vector<std::uint32_t> starts;
  unsigned long long lineStartsSeen = 0;

  void startLine(const TracedLine& seen) {
    lineReached = seen.number;
    // A rejected ADD or DEL has started at its echo already.
    if (keepsPrinted && seen.number > lineStartsSeen) {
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
  std::string input;  // the buffer
  std::string parts[4];
  std::string printed;  // every line's, one after another
  std::vector<std::uint32_t> starts;
};

Results& results() {
  static Results kept;
  return kept;
}

// A range of memory read as a stream, in place.
class TextInMemory : public std::streambuf {
 public:
  TextInMemory(const char* begin, const char* end) {
    // The get area is only ever read from.
    char* const first = const_cast<char*>(begin);  // NOLINT
    setg(first, first, const_cast<char*>(end));    // NOLINT
  }
};

// A replay that pauses at a line boundary and goes on when asked, over the
// text it was given or over another that begins with the lines it did. All
// its state lives in its objects, none on the stack between calls, so that
// a copy of the module's memory holds the paused replay whole.
class Session {
 public:
  explicit Session(bool keepsPrinted)
      : reports(set, data, warned, printed, keepsPrinted) {}

  // Replays `text` to `end`, which goes on from the line after the last one
  // done, until `limit` lines are done in all or the text ends; returns the
  // lines done. Once a text has ended, the session does nothing more.
  unsigned long long run(const char* text, const char* end, LineLimit limit) {
    if (!ended) {
      TextInMemory buffer(text, end);
      std::istream commands(&buffer);
      LineReader lines(commands);
      ended = !replayed.run(lines, set, reports, limit);
    }
    return replayed.linesRead();
  }

  // The page data written since the last take: whole records, the magic
  // first.
  std::string takeData() {
    reports.flushRecords();
    std::string taken = gathered(data);
    data = std::ostringstream();  // lets go of its buffer
    return taken;
  }

  void finish(bool withListing, Results& kept) {
    reports.finish();
    kept.starts = std::move(reports.lineStarts());
    kept.parts[pageData] = takeData();
    kept.parts[warnings] = gathered(warned);
    kept.parts[listing].clear();
    if (withListing) {
      std::ostringstream listed;
      writeListing(set, listed);
      kept.parts[listing] = gathered(listed);
    }
    kept.printed = gathered(printed);
  }

 private:
  std::ostringstream data;
  std::ostringstream warned;
  std::ostringstream printed;
  BSTSET set;
  AllReports reports;
  LineRun<RecordedOrigins> replayed;
  bool ended = false;
};

std::unique_ptr<Session>& session() {
  static std::unique_ptr<Session> current;
  return current;
}

// The last session finished, kept until the next start: its set's nodes
// are freed one by one, which at a million lines takes longer than a line
// and the finish, and in an instance that a copy of a paused session
// overwrites next need not be freed at all.
std::unique_ptr<Session>& finishedSession() {
  static std::unique_ptr<Session> kept;
  return kept;
}

void startSession(bool keepsPrinted) {
  session().reset();
  finishedSession().reset();
  lineReached = 0;
  session() = std::make_unique<Session>(keepsPrinted);
}

// The input's bytes from `from` to `size` (a range within it).
std::pair<const char*, const char*> inputRange(std::size_t size,
                                               std::size_t from) {
  const std::string& input = results().input;
  const char* const end = input.data() + std::min(size, input.size());
  return {std::min(input.data() + std::min(from, size), end), end};
}

// Replays the input's bytes from `from` to `size` in the session.
unsigned long long runSession(std::size_t size, std::size_t from,
                              LineLimit limit) {
  if (!session()) {
    return 0;
  }
  const auto [start, end] = inputRange(size, from);
  return session()->run(start, end, limit);
}

void finishSession(bool withListing) {
  Results& kept = results();
  if (!session()) {
    kept = Results{std::move(kept.input), {}, {}, {}};
    return;
  }
  session()->finish(withListing, kept);
  finishedSession() = std::move(session());
}

// Replays the first `size` bytes of the input, up to `limit`, as a session
// in one step, of its own: a paused session stays as it was.
void run(std::size_t size, LineLimit limit = {}) {
  lineReached = 0;
  const auto whole = std::make_unique<Session>(true);
  const auto [start, end] = inputRange(size, 0);
  whole->run(start, end, limit);
  whole->finish(true, results());
}

// A count of lines from the page, whose numbers are doubles: past the
// largest count, every line; below 1 (or not a number), none.
LineLimit linesUpTo(double lines) {
  constexpr double largest = 1.8e19;  // below 2^64
  if (!(lines >= 1)) {
    return LineLimit{0};
  }
  return lines < largest ? LineLimit{static_cast<unsigned long long>(lines)}
                         : LineLimit{};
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
  shape::wasm::run(size, shape::wasm::linesUpTo(lines));
}

// Drops any session and starts a new one at line 0. Without `keepPrinted`,
// bstset's printed lines are not kept, and a paused session holds no more
// than the replay needs.
__attribute__((export_name("shape_session_start"))) void shapeSessionStart(
    int keepPrinted) {
  shape::wasm::startSession(keepPrinted != 0);
}

// Replays the buffer's bytes from `from` to `size` as the text that goes on
// from the session's last line, until the session has done `lines` lines in
// all or the text ends; returns the lines done in all. `from` is where, in
// this text, the line after the last one done starts (0 for a new session):
// the bytes before it are the lines done, which another text may share.
// Once a text has ended the session does nothing more but finish.
__attribute__((export_name("shape_session_run"))) double shapeSessionRun(
    std::uint32_t size, std::uint32_t from, double lines) {
  return static_cast<double>(
      shape::wasm::runSession(size, from, shape::wasm::linesUpTo(lines)));
}

// Moves the page data written since the last take into the part pageData
// and forgets it: whole records, the first take starting with the magic.
// The last line's record is still open, and comes in a later take or at the
// finish.
__attribute__((export_name("shape_session_take_data"))) void
shapeSessionTakeData() {
  shape::wasm::Results& kept = shape::wasm::results();
  kept.parts[shape::wasm::pageData] =
      shape::wasm::session() ? shape::wasm::session()->takeData() : "";
}

// Finishes the session and sets the parts as shape_run does: the page data
// not taken yet, the warnings of all its lines, the listing (only
// `withListing`; else empty) and, when kept, the printed lines for
// shape_printed. Then there is no session until the next start, which
// frees what this one held.
__attribute__((export_name("shape_session_finish"))) void shapeSessionFinish(
    int withListing) {
  shape::wasm::finishSession(withListing != 0);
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
