// bstset-shape: replays a command file through bstset's own driver and tree
// and, instead of bstset's report lines, describes the tree that the file
// builds: a summary, JSON figures, the nodes one a line, a trace of every
// command, Graphviz input, or a drawing in SVG.
//
// It compiles src/solution.cpp into itself (without its main), so the lines
// are read, the operands extracted and the tree changed by exactly the code
// that bstset runs. Tests include this file with BSTSET_SHAPE_NO_MAIN
// defined, which leaves out `main` and nothing else.
#ifndef BSTSET_NO_MAIN
#define BSTSET_NO_MAIN
#endif
// clang-format off: bstset comes first, everything below looks at its tree
#include "solution.cpp"  // NOLINT(bugprone-suspicious-include): bstset is one file
// clang-format on

#include <getopt.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "shape_svg.hpp"
#include "shape_tree.hpp"

namespace shape {

constexpr const char* programName = "bstset-shape";
constexpr const char* versionText = "bstset-shape 1.0\n";
constexpr const char* usageText =
    "Usage: bstset-shape [--after N] [--format FORMAT] COMMAND-FILE\n";
constexpr const char* helpText =
    "Replays COMMAND-FILE as bstset does and describes the tree it builds.\n"
    "\n"
    "  -a, --after N        only the first N lines of the file, as if it "
    "ended there\n"
    "  -f, --format FORMAT  summary (the default), json, tree, trace, dot or "
    "svg\n"
    "  -h, --help           print this help and exit\n"
    "  -V, --version        print the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, the output\n"
    "cannot be written or memory runs out, 2 on a usage error.\n";

enum class Format { summary, json, tree, trace, dot, svg };

constexpr std::array<std::pair<std::string_view, Format>, 6> formatNames{{
    {"summary", Format::summary},
    {"json", Format::json},
    {"tree", Format::tree},
    {"trace", Format::trace},
    {"dot", Format::dot},
    {"svg", Format::svg},
}};

// ---- what the run did -----------------------------------------------------

// Longest stretch of a line's text that is kept and shown.
constexpr std::size_t shownTextLength = 80;
constexpr std::size_t rejectedLinesKept = 10;

struct RejectedLine {
  unsigned long long number;
  std::string text;  // at most shownTextLength bytes
  bool cut;          // the line goes on past `text`
};

// What the lines of a run did, apart from the tree they built.
struct RunFacts {
  unsigned long long lines = 0;
  unsigned long long applied = 0;
  unsigned long long rejected = 0;
  unsigned long long stuckLine = 0;  // 0: the operand stream never got stuck
  char stopper = 0;                  // what it got stuck on
  std::vector<RejectedLine> firstRejected;
};

// The report that counts instead of writing.
class Tally {
 public:
  RunFacts facts;

  void echo(const LineSeen& /*seen*/, int /*operand*/) {}
  void applied(const LineSeen& /*seen*/, const BSTSET& /*set*/,
               int& /*operand*/) {
    ++facts.applied;
  }
  void rejected(const LineSeen& seen, int /*operand*/) {
    ++facts.rejected;
    if (facts.firstRejected.size() < rejectedLinesKept) {
      const std::string& text = *seen.text;
      facts.firstRejected.push_back(
          {seen.number, text.substr(0, shownTextLength),
           seen.textCut || text.size() > shownTextLength});
    }
  }
  void stuck(const LineSeen& seen, char stopper) {
    facts.stuckLine = seen.number;
    facts.stopper = stopper;
  }
  static bool stopped() { return false; }
};

// ---- readable text --------------------------------------------------------

// Bytes as they can be shown on one line of a terminal or a TSV cell:
// printable ASCII as it is, a backslash doubled, tab and carriage return as
// \t and \r, any other byte as \xNN.
std::string readable(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      constexpr const char* hex = "0123456789abcdef";
      shown += "\\x";
      shown += hex[byte >> 4U];
      shown += hex[byte & 0xfU];
    }
  }
  return shown;
}

// The character the operand stream got stuck on: quoted when printable,
// else as its byte value in hexadecimal.
std::string describeStopper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  const std::string shown = readable(std::string_view(&c, 1));
  if (byte <= 0x20 || byte >= 0x7f) {
    return "byte 0" + shown.substr(1);  // \xNN as 0xNN
  }
  return c == '\'' ? "'\\''" : "'" + shown + "'";
}

std::string shortestDecimal(double value) {
  std::array<char, 32> digits{};
  const auto result =
      std::to_chars(digits.data(), digits.data() + digits.size(), value);
  return std::string(digits.data(), result.ptr);
}

// ---- summary ----------------------------------------------------------------

// Rows of the leaf-depth histogram: depths are grouped so that the rows stay
// at most about this many, however tall the tree.
constexpr int histogramRows = 30;
constexpr unsigned long long longestBar = 40;

struct HistogramRow {
  std::string depths;  // "7" or "7-9"
  unsigned long long leaves;
};

std::vector<HistogramRow> groupDepths(const TreeFigures& tree) {
  std::vector<HistogramRow> rows;
  const int span = tree.height - tree.minLeafDepth + 1;
  const int group = (span + histogramRows - 1) / histogramRows;
  for (int first = tree.minLeafDepth; first <= tree.height; first += group) {
    const int last = std::min(first + group - 1, tree.height);
    HistogramRow row{std::to_string(first), 0};
    if (last != first) {
      row.depths += "-" + std::to_string(last);
    }
    for (int d = first; d <= last; ++d) {
      row.leaves += tree.depthHistogram[static_cast<std::size_t>(d) - 1];
    }
    rows.push_back(row);
  }
  return rows;
}

std::string padLeft(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

void writeHistogram(const TreeFigures& tree, std::ostream& out) {
  const std::vector<HistogramRow> rows = groupDepths(tree);
  std::size_t depthWidth = std::string("depth").size();
  std::size_t countWidth = std::string("leaves").size();
  unsigned long long most = 0;
  for (const HistogramRow& row : rows) {
    depthWidth = std::max(depthWidth, row.depths.size());
    countWidth = std::max(countWidth, std::to_string(row.leaves).size());
    most = std::max(most, row.leaves);
  }
  out << "leaf depths\n  " << padLeft("depth", depthWidth) << "  "
      << padLeft("leaves", countWidth) << "\n";
  for (const HistogramRow& row : rows) {
    // Every row with a leaf gets at least one mark.
    const unsigned long long bar =
        row.leaves == 0
            ? 0
            : std::max(1ULL, (row.leaves * longestBar + most / 2) / most);
    out << "  " << padLeft(row.depths, depthWidth) << "  "
        << padLeft(std::to_string(row.leaves), countWidth)
        << (bar == 0 ? "" : "  ") << std::string(bar, '#') << "\n";
  }
}

void writeFigure(std::ostream& out, const char* name,
                 const std::string& value) {
  constexpr std::size_t nameWidth = 22;
  out << name << std::string(nameWidth - std::strlen(name), ' ') << value
      << "\n";
}

void writeRunPart(const RunFacts& run, std::ostream& out) {
  writeFigure(out, "lines read", std::to_string(run.lines));
  writeFigure(out, "commands applied", std::to_string(run.applied));
  writeFigure(out, "lines rejected", std::to_string(run.rejected));
  writeFigure(out, "short lines skipped",
              std::to_string(run.lines - run.applied - run.rejected));
  writeFigure(out, "operand stream",
              run.stuckLine == 0
                  ? std::string("never stuck")
                  : "stuck at line " + std::to_string(run.stuckLine) + " on " +
                        describeStopper(run.stopper));
  if (run.firstRejected.empty()) {
    return;
  }
  out << (run.rejected > run.firstRejected.size()
              ? "first " + std::to_string(run.firstRejected.size()) +
                    " rejected lines\n"
              : std::string("rejected lines\n"));
  for (const RejectedLine& line : run.firstRejected) {
    out << "  line " << line.number << ": " << readable(line.text)
        << (line.cut ? "\u2026" : "") << "\n";
  }
}

void writeSummary(const RunFacts& run, const TreeFigures& tree,
                  std::ostream& out) {
  writeRunPart(run, out);
  const bool empty = tree.leaves == 0;
  writeFigure(out, "distinct values", std::to_string(tree.leaves));
  writeFigure(out, "occurrences", std::to_string(tree.occurrences));
  writeFigure(out, "leaves", std::to_string(tree.leaves));
  writeFigure(out, "inner nodes", std::to_string(tree.inner));
  writeFigure(out, "height", std::to_string(tree.height));
  writeFigure(out, "min leaf depth",
              empty ? "-" : std::to_string(tree.minLeafDepth));
  std::ostringstream mean;
  mean.imbue(std::locale::classic());
  mean.setf(std::ios::fixed);
  mean.precision(2);
  if (!empty) {
    mean << tree.meanLeafDepth();
  }
  writeFigure(out, "mean leaf depth", empty ? "-" : mean.str());
  writeFigure(out, "balanced height", std::to_string(tree.balancedHeight()));
  if (empty) {
    writeFigure(out, "leaf depths", "none");
    return;
  }
  writeHistogram(tree, out);
}

// ---- json -------------------------------------------------------------------

// Only numbers, null and one array of numbers: nothing to escape.
void writeJson(const RunFacts& run, const TreeFigures& tree,
               std::ostream& out) {
  const bool empty = tree.leaves == 0;
  const auto number = [](unsigned long long n) { return std::to_string(n); };
  const auto orNull = [empty](const std::string& text) {
    return empty ? std::string("null") : text;
  };
  std::string histogram = "[";
  for (const unsigned long long leaves : tree.depthHistogram) {
    histogram += (histogram.size() == 1 ? "" : ", ") + number(leaves);
  }
  histogram += "]";
  const std::pair<const char*, std::string> members[] = {
      {"lines", number(run.lines)},
      {"applied", number(run.applied)},
      {"rejected", number(run.rejected)},
      {"stuck_line", run.stuckLine == 0 ? "null" : number(run.stuckLine)},
      {"distinct", number(tree.leaves)},
      {"occurrences", number(tree.occurrences)},
      {"leaves", number(tree.leaves)},
      {"inner", number(tree.inner)},
      {"height", std::to_string(tree.height)},
      {"min_leaf_depth", orNull(std::to_string(tree.minLeafDepth))},
      {"mean_leaf_depth",
       orNull(empty ? "" : shortestDecimal(tree.meanLeafDepth()))},
      {"balanced_height", std::to_string(tree.balancedHeight())},
      {"depth_histogram", histogram},
  };
  out << "{";
  const char* separator = "\n";
  for (const auto& member : members) {
    out << separator << "  \"" << member.first << "\": " << member.second;
    separator = ",\n";
  }
  out << "\n}\n";
}

// ---- tree -------------------------------------------------------------------

// Past this depth lines are indented no further; the depth number at the
// start of each line still tells where a node stands.
constexpr int deepestIndent = 32;

void writeNodeLines(BSTSET& set, std::ostream& out) {
  walkPreorder(rootOf(set), [&out](const Visit& at) {
    const int indent = std::min(at.depth, deepestIndent) - 1;
    out << std::string(2 * static_cast<std::size_t>(indent), ' ') << at.depth
        << (at.node->isLeaf() ? " leaf " : " inner ") << at.node->value;
    if (at.node->isLeaf() && at.node->count() != 1) {
      out << " x" << at.node->count();
    }
    out << "\n";
  });
}

// ---- dot --------------------------------------------------------------------

void writeDot(BSTSET& set, std::ostream& out) {
  out << "digraph bstset {\n"
         "  graph [ordering=out, nodesep=0.2, ranksep=0.35];\n"
         "  node [fontname=\"Helvetica\", fontsize=11, height=0.3, "
         "width=0.3, margin=\"0.05,0.02\"];\n"
         "  edge [arrowhead=none, color=\"#64748b\"];\n";
  walkPreorder(rootOf(set), [&out](const Visit& at) {
    out << "  n" << at.index;
    if (at.node->isLeaf()) {
      out << " [shape=box, style=\"rounded,filled\", fillcolor=\"#ccfbf1\", "
             "label=\""
          << at.node->value << "\\n\u00d7" << at.node->count() << "\"];\n";
    } else {
      out << " [shape=ellipse, label=\"" << at.node->value << "\"];\n";
    }
    if (at.parent != noParent) {
      // The left child comes first, so ordering=out draws it on the left.
      out << "  n" << at.parent << " -> n" << at.index << ";\n";
    }
  });
  out << "}\n";
}

// ---- trace ------------------------------------------------------------------

// Streams one tab-separated row per ADD and DEL line and per rejected line.
// A failed write stops the run.
class TraceReport {
 public:
  explicit TraceReport(std::ostream& out) : out(out) {
    out << "line\tcommand\toperand\tdepth\tcount\tresult\n";
  }

  void echo(const LineSeen& /*seen*/, int /*operand*/) {}
  void applied(const LineSeen& seen, const BSTSET& set, int& operand) {
    if (!stopped()) {
      out << seen.number << (seen.isAdd ? "\tADD\t" : "\tDEL\t") << operand
          << '\t' << set[operand] << '\t' << set(operand) << "\tapplied\n";
    }
  }
  void rejected(const LineSeen& seen, int operand) {
    if (stopped()) {
      return;
    }
    out << seen.number << '\t'
        << readable(std::string_view(*seen.text).substr(0, commandLength))
        << '\t';
    if (seen.isAdd || seen.isDel) {
      out << operand;  // what bstset echoes
    }
    out << "\t\t\trejected\n";
  }
  void stuck(const LineSeen& /*seen*/, char /*stopper*/) {}
  bool stopped() const { return out.fail(); }

 private:
  std::ostream& out;
};

// ---- the program ------------------------------------------------------------

struct Options {
  unsigned long long afterLines = LineLimit().lines;  // all of them
  Format format = Format::summary;
  std::string path;
};

// What the run ended with, beyond what it wrote.
enum class Outcome { done, readFailed, writeFailed };

Outcome finish(std::istream& commands, std::ostream& out) {
  out.flush();
  if (readFailed(commands)) {
    return Outcome::readFailed;
  }
  return out.fail() ? Outcome::writeFailed : Outcome::done;
}

// Replays `commands` up to the limit and writes the description that
// `options` asks for to `out`. For every format but the trace, nothing is
// written when reading fails.
Outcome describe(std::istream& commands, const Options& options,
                 std::ostream& out) {
  BSTSET set;
  if (options.format == Format::trace) {
    TraceReport trace(out);
    runLines(commands, set, trace, LineLimit{options.afterLines});
    return finish(commands, out);
  }
  Tally tally;
  tally.facts.lines =
      runLines(commands, set, tally, LineLimit{options.afterLines});
  if (readFailed(commands)) {
    return Outcome::readFailed;
  }
  switch (options.format) {
    case Format::json:
      writeJson(tally.facts, measureTree(set), out);
      break;
    case Format::tree:
      writeNodeLines(set, out);
      break;
    case Format::dot:
      writeDot(set, out);
      break;
    case Format::svg:
      writeSvg(set, measureTree(set), tally.facts.lines, out);
      break;
    default:
      writeSummary(tally.facts, measureTree(set), out);
      break;
  }
  return finish(commands, out);
}

// ---- options ----------------------------------------------------------------

// What the command line asks for.
struct Request {
  enum Action { run, help, version, usageError } action = run;
  Options options;
  std::string reason;  // for a usage error
};

// A number of lines in decimal digits; one too large to count is as good as
// the largest count, since no file has that many lines.
std::optional<unsigned long long> parseLineCount(std::string_view text) {
  if (text.empty() ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  unsigned long long lines = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), lines);
  if (result.ec == std::errc::result_out_of_range) {
    return std::numeric_limits<unsigned long long>::max();
  }
  return lines;
}

std::optional<Format> parseFormat(std::string_view name) {
  for (const auto& known : formatNames) {
    if (known.first == name) {
      return known.second;
    }
  }
  return std::nullopt;
}

Request usageError(std::string reason) {
  Request request;
  request.action = Request::usageError;
  request.reason = std::move(reason);
  return request;
}

// Why getopt_long refused the option it just looked at.
std::string refusedOption(int result, char** argv) {
  const std::string seen = argv[optind - 1];
  if (result == ':') {
    return "option '" + seen + "' needs a value";
  }
  if (optopt != 0 && seen.rfind("--", 0) != 0) {
    return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
  }
  return "unknown option '" + seen + "'";
}

// Applies one option that getopt_long accepted; empty when it is sound,
// else the reason for the usage error.
std::string takeOption(int option, const char* value, Request& request) {
  if (option == 'a') {
    const auto lines = parseLineCount(value);
    if (!lines) {
      return std::string("--after wants a number of lines, not '") + value +
             "'";
    }
    request.options.afterLines = *lines;
  } else if (option == 'f') {
    const auto format = parseFormat(value);
    if (!format) {
      return std::string("unknown format '") + value +
             "' (summary, json, tree, trace, dot or svg)";
    }
    request.options.format = *format;
  } else if (option == 'h') {
    request.action = Request::help;
  } else {
    request.action = Request::version;
  }
  return "";
}

Request parseArguments(int argc, char** argv) {
  static const std::array<option, 5> longOptions{{
      {"after", required_argument, nullptr, 'a'},
      {"format", required_argument, nullptr, 'f'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  }};
  Request request;
  opterr = 0;  // the reasons are written here, in one line
  optind = 1;
  for (;;) {
    const int option =
        getopt_long(argc, argv, ":a:f:hV", longOptions.data(), nullptr);
    if (option == -1) {
      break;
    }
    if (option == '?' || option == ':') {
      return usageError(refusedOption(option, argv));
    }
    std::string refused = takeOption(option, optarg, request);
    if (!refused.empty()) {
      return usageError(std::move(refused));
    }
  }
  if (request.action != Request::run) {
    return request;
  }
  if (optind == argc) {
    return usageError("no command file given");
  }
  if (argc - optind > 1) {
    return usageError(std::string("one command file only, but '") +
                      argv[optind + 1] + "' follows '" + argv[optind] + "'");
  }
  request.options.path = argv[optind];
  return request;
}

int fail(const std::string& what) {
  std::cerr << programName << ": " << what << std::endl;
  return 1;
}

std::string errorText(int error) {
  return error == 0 ? std::string("input/output error")
                    : std::string(std::strerror(error));
}

int writeFailed() {
  return fail("can't write standard output: " + errorText(errno));
}

int runRequest(const Options& options) {
  std::ifstream commands(options.path, std::ios::in);
  if (!commands.is_open()) {
    return fail("can't open '" + options.path + "': " + errorText(errno));
  }
  errno = 0;
  switch (describe(commands, options, std::cout)) {
    case Outcome::readFailed:
      return fail("can't read '" + options.path + "': " + errorText(errno));
    case Outcome::writeFailed:
      return writeFailed();
    default:
      return 0;
  }
}

int shapeMain(int argc, char** argv) {
  const Request request = parseArguments(argc, argv);
  switch (request.action) {
    case Request::help:
      std::cout << usageText << helpText << std::flush;
      return std::cout.fail() ? writeFailed() : 0;
    case Request::version:
      std::cout << versionText << std::flush;
      return std::cout.fail() ? writeFailed() : 0;
    case Request::usageError:
      std::cerr << programName << ": " << request.reason << "\n"
                << usageText << std::flush;
      return 2;
    default:
      break;
  }
  try {
    return runRequest(request.options);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  }
}

}  // namespace shape

#ifndef BSTSET_SHAPE_NO_MAIN
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return shape::shapeMain(argc, argv);
}
#endif
