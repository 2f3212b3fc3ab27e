// bstset-shape: replays a command file through bstset's own driver and tree
// and, instead of bstset's report lines, describes the tree that the file
// builds: a summary, JSON figures, the nodes one a line, each value's final
// depth, a trace of every command, Graphviz input, a drawing in SVG, or
// warnings about the lines whose effect would surprise a reader.
//
// It compiles src/solution.cpp into itself (replay.hpp), so the lines
// are read, the operands extracted and the tree changed by exactly the code
// that bstset runs. Tests include this file with BSTSET_SHAPE_NO_MAIN
// defined, which leaves out `main` and nothing else.
// clang-format off: bstset comes first, everything below looks at its tree
#include "replay.hpp"
// clang-format on

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "check.hpp"
#include "dot.hpp"
#include "drawing.hpp"
#include "html.hpp"
#include "json.hpp"
#include "json_lines.hpp"
#include "leaves.hpp"
#include "notes.hpp"
#include "orders.hpp"
#include "page_data.hpp"
#include "ranks.hpp"
#include "recorded.hpp"
#include "summary.hpp"
#include "svg.hpp"
#include "trace.hpp"
#include "tree.hpp"
#include "utf8.hpp"
#include "version.hpp"
#include "waiting_input.hpp"
#include "walk.hpp"

namespace shape {

constexpr const char* programName = "bstset-shape";
constexpr const char* versionText = "bstset-shape " BSTSET_VERSION "\n";
constexpr const char* usageText =
    "Usage: bstset-shape [--after N] [--format FORMAT] [--levels K] "
    "COMMAND-FILE\n"
    "  or:  bstset-shape --format html [OPTION]... COMMAND-FILE "
    "[SECOND-FILE]\n"
    "  or:  bstset-shape --make ORDER [--seed S] [--pairs K] N|--from FILE\n";
// After a usage error's reason and the usage.
constexpr const char* helpPointer =
    "Try 'bstset-shape --help' for more information.\n";
// The help, around the list of formats that formatTable gives.
constexpr const char* helpOpening =
    "Replays COMMAND-FILE as bstset does and describes the tree it builds.\n"
    "\n"
    "  -a, --after N        only the first N lines of the file, as if it "
    "ended there\n";
constexpr std::string_view formatOption = "  -f, --format FORMAT  ";
constexpr const char* helpClosing =
    "\n"
    "  -l, --levels K       dot and svg: draw the top K levels, each subtree\n"
    "                       below them as one shape; html: the levels drawn\n"
    "                       whole before the route takes over "
    "(" SHAPE_DEFAULT_LEVELS_TEXT
    ")\n"
    "      --notes NOTES    html: notes on the file's lines, one a line of\n"
    "                       NOTES: LINE, a tab and the note's TEXT\n"
    "      --make ORDER N   write a command file: ADD lines of 1..N in ORDER,\n"
    "                       ascending, descending, shuffled, medians, zigzag\n"
    "                       or churn\n"
    "      --from FILE      with --make: the values FILE leaves, not 1..N\n"
    "      --seed S         shuffled and churn: the seed, 0 to 4294967295 (1)\n"
    "      --pairs K        churn: the pairs of a DEL and an ADD (N)\n"
    "  -h, --help           print this help and exit\n"
    "  -V, --version        print the version and exit\n"
    "\n"
    "A COMMAND-FILE of - means standard input. With a SECOND-FILE, html makes\n"
    "one page of both runs, side by side.\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, the output\n"
    "cannot be written or memory runs out, 2 on a usage error, 3 when check\n"
    "warned.\n";

// ---- the formats ------------------------------------------------------------

// A format is added to this enum, to formatTable and to describerOf, whose
// switch the compiler checks for every format.
enum class Format {
  summary,
  json,
  tree,
  leaves,
  trace,
  dot,
  svg,
  check,
  events,
  html,
  ranks
};

struct FormatEntry {
  Format format;
  std::string_view name;  // as --format takes it
  // It draws the tree, and so can stop at a number of levels (--levels).
  bool drawsLevels;
};

// Every format, in the order of the enum, which the help and the messages
// list them in.
constexpr FormatEntry formatTable[] = {
    {Format::summary, "summary", false}, {Format::json, "json", false},
    {Format::tree, "tree", false},       {Format::leaves, "leaves", false},
    {Format::trace, "trace", false},     {Format::dot, "dot", true},
    {Format::svg, "svg", true},          {Format::check, "check", false},
    {Format::events, "events", false},   {Format::html, "html", true},
    {Format::ranks, "ranks", false},
};

constexpr bool listedInEnumOrder() {
  for (std::size_t i = 0; i < std::size(formatTable); ++i) {
    if (formatTable[i].format != static_cast<Format>(i)) {
      return false;
    }
  }
  return true;
}
static_assert(listedInEnumOrder(),
              "formatTable lists every format at its place in the enum");

constexpr Format defaultFormat = Format::summary;

constexpr const FormatEntry& entryOf(Format format) {
  return formatTable[static_cast<std::size_t>(format)];
}

constexpr bool drawsLevels(Format format) {
  return entryOf(format).drawsLevels;
}

// Every format's name, the default's with `defaultMark` after it.
std::vector<std::string> formatNames(std::string_view defaultMark = "") {
  std::vector<std::string> names;
  for (const FormatEntry& entry : formatTable) {
    names.push_back(std::string(entry.name));
    if (entry.format == defaultFormat) {
      names.back() += defaultMark;
    }
  }
  return names;
}

std::vector<std::string> drawingFormatNames() {
  std::vector<std::string> names;
  for (const FormatEntry& entry : formatTable) {
    if (entry.drawsLevels) {
      names.push_back(std::string(entry.name));
    }
  }
  return names;
}

// Words as a sentence lists them: "a, b, c or d" (`conjunction` "or").
std::string listed(const std::vector<std::string>& words,
                   std::string_view conjunction) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      list +=
          i + 1 < words.size() ? ", " : " " + std::string(conjunction) + " ";
    }
    list += words[i];
  }
  return list;
}

// ---- the help ---------------------------------------------------------------

// The column where the options' descriptions start, and the one that the list
// of formats is wrapped before.
constexpr std::size_t descriptionColumn = formatOption.size();
constexpr std::size_t helpWidth = 72;

// `text` broken at its spaces into lines of at most helpWidth columns, the
// first going on from descriptionColumn, the others indented to it.
std::string wrappedDescription(std::string_view text) {
  std::string lines;
  std::size_t column = descriptionColumn;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size()
                                                       : space + 1);
    if (column > descriptionColumn && column + 1 + word.size() > helpWidth) {
      lines += "\n" + std::string(descriptionColumn, ' ');
      column = descriptionColumn;
    } else if (column > descriptionColumn) {
      lines += ' ';
      ++column;
    }
    lines += word;
    column += word.size();
  }
  return lines;
}

std::string helpText() {
  return helpOpening + std::string(formatOption) +
         wrappedDescription(listed(formatNames(" (the default)"), "or")) +
         helpClosing;
}

// ---- the program ------------------------------------------------------------

// A file name or an option as messages, check's warnings and the page show
// it: UTF-8 as it is, and the bytes a terminal or a browser would take for
// something else escaped as the summary escapes a line's bytes.
std::string readableArgument(std::string_view bytes) {
  return readableUtf8(bytes);
}

struct Options {
  unsigned long long afterLines = LineLimit().lines;  // all of them
  Format format = defaultFormat;
  int levels = 0;            // 0: every level
  std::string path;          // "-": standard input
  std::string secondPath;    // html: a second run beside the first
  orders::MakeRequest make;  // --make: a command file, in place of a format
  std::string notesPath;     // html: the notes on the lines, if any
  notes::Notes notes;        // what it holds
  // The files as diagnostics name them.
  std::string name() const { return nameOf(path); }
  std::string secondName() const { return nameOf(secondPath); }
  std::string notesName() const { return readableArgument(notesPath); }
  static std::string nameOf(const std::string& path) {
    return path == "-" ? "<stdin>" : readableArgument(path);
  }
};

// What the run ended with, beyond what it wrote.
enum class Outcome {
  done,
  warned,
  readFailed,
  writeFailed,
  heldTextLost,
  secondOpenFailed,
  secondReadFailed,
  tooFewValues,
  notePastTheEnd
};

Outcome finish(std::istream& commands, std::ostream& out) {
  out.flush();
  if (readFailed(commands)) {
    return Outcome::readFailed;
  }
  return out.fail() ? Outcome::writeFailed : Outcome::done;
}

// A run as the page holds it: its page data, and what the editor needs of
// its file beside that.
struct PageRun {
  std::string data;
  std::string file;
  unsigned long long lines = 0;  // as bstset counts them
};

unsigned long long linesIn(std::string_view bytes) {
  const auto breaks = static_cast<unsigned long long>(
      std::count(bytes.begin(), bytes.end(), '\n'));
  return breaks + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

// The run of `commands` recorded for the page; none when reading fails.
std::optional<PageRun> recordForPage(std::istream& commands,
                                     const Options& options) {
  std::ostringstream data;
  std::string file;  // what was read of it
  RecordingBuffer recording(*commands.rdbuf(), file);
  std::istream recorded(&recording);
  writePageData(recorded, LineLimit{options.afterLines}, data);
  if (readFailed(recorded)) {
    return std::nullopt;
  }
  const std::string_view read = firstLines(file, options.afterLines);
  return PageRun{gathered(data), textBeyondPageData(read), linesIn(read)};
}

// The second run of a page of two, beside the first ("-": standard input).
Outcome readSecondRun(const Options& options, html::Settings& settings) {
  std::ifstream opened;
  if (options.secondPath != "-") {
    opened.open(options.secondPath, std::ios::in);
    if (!opened.is_open()) {
      return Outcome::secondOpenFailed;
    }
  }
  std::optional<PageRun> second =
      recordForPage(options.secondPath == "-" ? std::cin : opened, options);
  if (!second) {
    return Outcome::secondReadFailed;
  }
  settings.secondTitle = options.secondName();
  settings.secondData = std::move(second->data);
  settings.secondFile = std::move(second->file);
  return Outcome::done;
}

// Writes why the notes file is refused, at its line, as a compiler names a
// line of a source.
void sayNotesRefused(const Options& options, const notes::Refusal& refusal) {
  std::cerr << programName << ": " << options.notesName() << ':' << refusal.at
            << ": " << refusal.reason << std::endl;
}

// The page that steps through the run; nothing is written when reading
// fails, so the run's data is gathered before the page is written.
Outcome writePage(std::istream& commands, const Options& options,
                  std::ostream& out) {
  std::optional<PageRun> first = recordForPage(commands, options);
  if (!first) {
    return Outcome::readFailed;
  }
  const bool cut = first->lines == options.afterLines;
  if (const auto past =
          notes::pastTheEnd(options.notes, first->lines, options.name(), cut)) {
    sayNotesRefused(options, *past);
    return Outcome::notePastTheEnd;
  }
  html::Settings settings{
      options.name(),
      options.levels > 0 ? options.levels : drawing::defaultLevels,
      std::move(first->file),
      {},
      {},
      {},
      theory::randomHeightTable(),
      notes::pageForm(options.notes)};
  if (!options.secondPath.empty()) {
    const Outcome second = readSecondRun(options, settings);
    if (second != Outcome::done) {
      return second;
    }
  }
  writeHtml(
      settings, [&first](std::ostream& page) { page << first->data; }, out);
  return finish(commands, out);
}

// ---- the formats' runs ------------------------------------------------------

// Every format describes a run through one signature: it replays `commands`
// up to the limit that `options` set and writes what that format says of the
// run to `out`. For every format but the trace, nothing is written when
// reading fails.
using Describer = Outcome (*)(std::istream& commands, const Options& options,
                              std::ostream& out);

Outcome describeTrace(std::istream& commands, const Options& options,
                      std::ostream& out) {
  BSTSET set;
  TraceReport trace(set, out);
  // Rows go out before a read that may wait: the trace's pending piece,
  // then the stream's buffer.
  WaitingInput input(commands, [&trace, &out] {
    trace.flush();
    out.flush();
  });
  replay(input.stream(), set, trace, LineLimit{options.afterLines});
  trace.flush();
  return finish(input.stream(), out);
}

Outcome describeCheck(std::istream& commands, const Options& options,
                      std::ostream& out) {
  BSTSET set;
  CheckReport check(options.name(), out);
  replay(commands, set, check, LineLimit{options.afterLines});
  check.finish();
  if (check.lostHeldText() != 0) {
    errno = check.lostHeldText();
    return Outcome::heldTextLost;
  }
  const Outcome outcome = finish(commands, out);
  return outcome == Outcome::done && check.warnings() != 0 ? Outcome::warned
                                                           : outcome;
}

Outcome describeEvents(std::istream& commands, const Options& options,
                       std::ostream& out) {
  writeEvents(commands, LineLimit{options.afterLines}, out);
  return finish(commands, out);
}

// What a run leaves for the formats that describe only its end.
struct FinishedRun {
  BSTSET& set;
  const RunFacts& facts;
  int levels;  // 0: every level
};

void writeSummaryOf(const FinishedRun& run, std::ostream& out) {
  writeSummary(run.facts, measureTree(run.set), out);
}
void writeJsonOf(const FinishedRun& run, std::ostream& out) {
  writeJson(run.facts, measureTree(run.set), out);
}
void writeNodeLinesOf(const FinishedRun& run, std::ostream& out) {
  writeNodeLines(run.set, out);
}
void writeLeavesOf(const FinishedRun& run, std::ostream& out) {
  writeLeaves(run.set, out);
}
void writeRanksOf(const FinishedRun& run, std::ostream& out) {
  writeRanks(run.set, measureTree(run.set), out);
}
void writeDotOf(const FinishedRun& run, std::ostream& out) {
  writeDot(run.set, run.levels, out);
}
void writeSvgOf(const FinishedRun& run, std::ostream& out) {
  writeSvg(run.set, measureTree(run.set), run.facts.lines, out, run.levels);
}

// The whole run first, counted, and then the tree it left, written by
// `write`.
template <void (*write)(const FinishedRun&, std::ostream&)>
Outcome describeFinishedRun(std::istream& commands, const Options& options,
                            std::ostream& out) {
  BSTSET set;
  Tally tally;
  tally.facts.lines =
      replay(commands, set, tally, LineLimit{options.afterLines});
  if (readFailed(commands)) {
    return Outcome::readFailed;
  }
  write(FinishedRun{set, tally.facts, options.levels}, out);
  return finish(commands, out);
}

// Without a default, so that the compiler names a format left out; null for
// a value that is no format.
constexpr Describer describerOf(Format format) {
  switch (format) {
    case Format::summary:
      return describeFinishedRun<writeSummaryOf>;
    case Format::json:
      return describeFinishedRun<writeJsonOf>;
    case Format::tree:
      return describeFinishedRun<writeNodeLinesOf>;
    case Format::leaves:
      return describeFinishedRun<writeLeavesOf>;
    case Format::ranks:
      return describeFinishedRun<writeRanksOf>;
    case Format::trace:
      return describeTrace;
    case Format::dot:
      return describeFinishedRun<writeDotOf>;
    case Format::svg:
      return describeFinishedRun<writeSvgOf>;
    case Format::check:
      return describeCheck;
    case Format::events:
      return describeEvents;
    case Format::html:
      return writePage;
  }
  return nullptr;
}

// The formats are numbered from 0, each at its row of formatTable
// (listedInEnumOrder), so the value after the last row is no format unless
// a format lacks its row.
static_assert(describerOf(static_cast<Format>(std::size(formatTable))) ==
                  nullptr,
              "formatTable has a row for every format");

// --make --from: the values that the run of `commands` leaves, in the
// order asked for.
Outcome makeFrom(std::istream& commands, const Options& options,
                 std::ostream& out) {
  std::vector<int> values =
      orders::valuesHeldAfter(commands, LineLimit{options.afterLines});
  if (readFailed(commands)) {
    return Outcome::readFailed;
  }
  if (!options.make.tooFew(values.size()).empty()) {
    return Outcome::tooFewValues;
  }
  const orders::MakeRequest& make = options.make;
  const unsigned long long pairs = make.pairsFor(values.size());
  orders::writeOrder(*make.order, std::move(values), make.seed, pairs, out);
  return finish(commands, out);
}

// Replays `commands` up to the limit and writes the description that
// `options` asks for to `out`.
Outcome describe(std::istream& commands, const Options& options,
                 std::ostream& out) {
  if (options.make.order) {
    return makeFrom(commands, options, out);
  }
  const Describer describer = describerOf(options.format);
  if (describer == nullptr) {
    std::abort();  // a value that is no format: none is ever made
  }
  return describer(commands, options, out);
}

// ---- options ----------------------------------------------------------------

// The long options without a short name of their own, beside --make's.
constexpr int notesOption = 0x110;

constexpr std::array<option, 11> longOptions{{
    {"after", required_argument, nullptr, 'a'},
    {"format", required_argument, nullptr, 'f'},
    {"levels", required_argument, nullptr, 'l'},
    {"make", required_argument, nullptr, orders::makeOption},
    {"seed", required_argument, nullptr, orders::seedOption},
    {"from", required_argument, nullptr, orders::fromOption},
    {"pairs", required_argument, nullptr, orders::pairsOption},
    {"notes", required_argument, nullptr, notesOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// What the command line asks for.
struct Request {
  enum Action { run, help, version, usageError } action = run;
  Options options;
  std::string reason;  // for a usage error
};

// A number of levels from the least up; one too large to draw is as good as
// the most, since no tree is that deep.
std::optional<int> parseLevels(std::string_view text) {
  static_assert(drawing::leastLevels > 0 &&
                drawing::mostLevels <= std::numeric_limits<int>::max());
  const auto levels = decimalCount(text);
  if (!levels || *levels < drawing::leastLevels) {
    return std::nullopt;
  }
  return static_cast<int>(
      std::min<unsigned long long>(*levels, drawing::mostLevels));
}

std::optional<Format> parseFormat(std::string_view name) {
  for (const FormatEntry& entry : formatTable) {
    if (entry.name == name) {
      return entry.format;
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

// The long option that takes no value and whose short name is `name`; null
// for none.
const option* optionWithoutValue(int name) {
  const auto* const found = std::find_if(
      longOptions.begin(), longOptions.end(), [name](const option& known) {
        return known.val == name && known.has_arg == no_argument;
      });
  return found == longOptions.end() ? nullptr : found;
}

// Why getopt_long refused the option it just looked at. (For a short option
// that is not the last of its group, argv[optind - 1] is the argument
// before, so a short one is named by optopt alone.)
std::string refusedOption(int result, char** argv) {
  if (result == ':') {
    return "option '" + readableArgument(argv[optind - 1]) + "' needs a value";
  }
  if (optopt == 0) {  // a long option that is not known
    return "unknown option '" + readableArgument(argv[optind - 1]) + "'";
  }
  // A short option that takes no value is never refused: a long one with a
  // value it does not take is.
  if (const option* known = optionWithoutValue(optopt)) {
    return std::string("option '--") + known->name + "' takes no value";
  }
  const char name = static_cast<char>(optopt);
  return "unknown option '-" + readableArgument(std::string_view(&name, 1)) +
         "'";
}

// Applies one option that getopt_long accepted; empty when it is sound,
// else the reason for the usage error.
std::string takeOption(int option, const char* value, Request& request) {
  if (orders::isMakeOption(option)) {
    return request.options.make.take(option, value, readableArgument(value));
  }
  if (option == 'a') {
    const auto lines = decimalCount(value);
    if (!lines) {
      return "--after wants a number of lines, not '" +
             readableArgument(value) + "'";
    }
    request.options.afterLines = *lines;
  } else if (option == 'f') {
    const auto format = parseFormat(value);
    if (!format) {
      return "unknown format '" + readableArgument(value) + "' (" +
             listed(formatNames(), "or") + ")";
    }
    request.options.format = *format;
  } else if (option == 'l') {
    const auto levels = parseLevels(value);
    if (!levels) {
      return "--levels wants a number of levels from " +
             std::to_string(drawing::leastLevels) + ", not '" +
             readableArgument(value) + "'";
    }
    request.options.levels = *levels;
  } else if (option == notesOption) {
    if (*value == '\0') {
      return "--notes wants a notes file, not ''";
    }
    request.options.notesPath = value;
  } else if (option == 'h') {
    request.action = Request::help;
  } else {
    request.action = Request::version;
  }
  return "";
}

// --make writes a command file and describes none: it takes no format and
// no levels, and --after only for the file its values come from.
Request madeRequest(Request request) {
  Options& options = request.options;
  if (options.format != defaultFormat || options.levels != 0) {
    return usageError("--make writes a command file: no --format or --levels");
  }
  if (!options.notesPath.empty()) {
    return usageError("--notes is for the html format");
  }
  if (options.afterLines != LineLimit().lines && !options.make.from) {
    return usageError("--after is for the file of --from");
  }
  options.path = options.make.from.value_or("");
  return request;
}

// The command files that follow the options, from argv[first] on.
Request takeCommandFiles(Request request, int first, int argc, char** argv) {
  if (first == argc) {
    return usageError("no command file given");
  }
  // A page may show two runs side by side.
  const bool twoRuns = request.options.format == Format::html;
  if (argc - first > (twoRuns ? 2 : 1)) {
    const int extra = first + (twoRuns ? 2 : 1);
    return usageError(std::string(twoRuns ? "two command files at most"
                                          : "one command file only") +
                      ", but '" + readableArgument(argv[extra]) +
                      "' follows '" + readableArgument(argv[extra - 1]) + "'");
  }
  if (request.options.notesPath == "-" &&
      std::find(argv + first, argv + argc, std::string_view("-")) !=
          argv + argc) {
    return usageError(
        "'-' names both the notes and a command file, but standard input "
        "can be read only once");
  }
  if (argc - first == 2) {
    request.options.secondPath = argv[first + 1];
    if (request.options.secondPath == "-" &&
        std::string_view(argv[first]) == "-") {
      return usageError(
          "'-' names both command files, but standard input can be read "
          "only once");
    }
  }
  if (!request.options.notesPath.empty() &&
      request.options.format != Format::html) {
    return usageError("--notes is for the html format");
  }
  if (request.options.levels != 0 && !drawsLevels(request.options.format)) {
    return usageError("--levels is for the " +
                      listed(drawingFormatNames(), "and") + " formats");
  }
  request.options.path = argv[first];
  return request;
}

Request parseArguments(int argc, char** argv) {
  Request request;
  opterr = 0;  // the reasons are written here, in one line
  optind = 1;
  for (;;) {
    const int option =
        getopt_long(argc, argv, ":a:f:l:hV", longOptions.data(), nullptr);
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
    if (request.action != Request::run) {
      return request;  // the first of --help and --version is acted on
    }
  }
  if (request.action != Request::run) {
    return request;
  }
  const std::string refused = request.options.make.finish(
      std::vector<std::string_view>(argv + optind, argv + argc),
      readableArgument);
  if (!refused.empty()) {
    return usageError(refused);
  }
  if (request.options.make.order) {
    return madeRequest(std::move(request));
  }
  return takeCommandFiles(std::move(request), optind, argc, argv);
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

// Exit status 3: check found lines worth a warning; 2: a usage error.
constexpr int warnedStatus = 3;
constexpr int usageStatus = 2;

// Fails with `message` written to standard error by no stream and with no
// memory, for failures where neither can be counted on: when memory ran out
// while sync_with_stdio rebuilt the standard streams, std::cerr is left
// without a buffer.
int failPlainly(std::string_view message) {
  [[maybe_unused]] const ssize_t written =
      ::write(STDERR_FILENO, message.data(), message.size());
  return 1;
}

int outOfMemory() { return failPlainly("bstset-shape: out of memory\n"); }

int describeOpened(std::istream& commands, const Options& options) {
  errno = 0;
  switch (describe(commands, options, std::cout)) {
    case Outcome::readFailed:
      return fail("can't read '" + options.name() + "': " + errorText(errno));
    case Outcome::secondOpenFailed:
      if (errno == ENOMEM) {
        return outOfMemory();  // the file is there; memory is not
      }
      return fail("can't open '" + options.secondName() +
                  "': " + errorText(errno));
    case Outcome::secondReadFailed:
      return fail("can't read '" + options.secondName() +
                  "': " + errorText(errno));
    case Outcome::writeFailed:
      return writeFailed();
    case Outcome::heldTextLost:
      return fail("can't read back the warnings held in a temporary file: " +
                  errorText(errno));
    case Outcome::warned:
      return warnedStatus;
    case Outcome::tooFewValues:
      std::cerr << programName << ": " << orders::tooFewForChurn << "\n"
                << usageText << helpPointer << std::flush;
      return usageStatus;
    case Outcome::notePastTheEnd:
      return usageStatus;
    case Outcome::done:
      break;
  }
  return 0;
}

// All that `in` holds. Read through the stream, not its buffer, so that a
// read that fails (a directory, an I/O error) sets badbit, not throws.
std::string wholeStream(std::istream& in) {
  std::string text;
  std::array<char, std::size_t{64} * 1024> piece{};
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) ||
         in.gcount() > 0) {
    text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

// Reads the notes file into `options`; the exit status when it cannot be
// read or is refused.
std::optional<int> readNotesFile(Options& options) {
  std::ifstream opened;
  if (options.notesPath != "-") {
    errno = 0;
    opened.open(options.notesPath, std::ios::in | std::ios::binary);
    if (!opened.is_open()) {
      if (errno == ENOMEM) {
        return outOfMemory();
      }
      return fail("can't open '" + options.notesName() +
                  "': " + errorText(errno));
    }
  }
  std::istream& in = options.notesPath == "-" ? std::cin : opened;
  errno = 0;
  const std::string text = wholeStream(in);
  if (in.bad()) {
    return fail("can't read '" + options.notesName() +
                "': " + errorText(errno));
  }
  notes::Read read = notes::readNotes(text, readableArgument);
  if (read.refusal) {
    sayNotesRefused(options, *read.refusal);
    return usageStatus;
  }
  options.notes = std::move(read.notes);
  return std::nullopt;
}

int runRequest(const Options& options) {
  if (options.path == "-") {
    // Output is flushed where the format needs it, not before every read.
    std::cin.tie(nullptr);
    return describeOpened(std::cin, options);
  }
  errno = 0;
  std::ifstream commands(options.path, std::ios::in);
  if (!commands.is_open()) {
    if (errno == ENOMEM) {
      return outOfMemory();  // the file is there; memory is not
    }
    return fail("can't open '" + options.name() + "': " + errorText(errno));
  }
  return describeOpened(commands, options);
}

int shapeMain(int argc, char** argv) {
  const Request request = parseArguments(argc, argv);
  switch (request.action) {
    case Request::help:
      std::cout << usageText << helpText() << std::flush;
      return std::cout.fail() ? writeFailed() : 0;
    case Request::version:
      std::cout << versionText << std::flush;
      return std::cout.fail() ? writeFailed() : 0;
    case Request::usageError:
      std::cerr << programName << ": " << request.reason << "\n"
                << usageText << helpPointer << std::flush;
      return usageStatus;
    case Request::run:
      break;
  }
  const orders::MakeRequest& make = request.options.make;
  if (make.order && !make.from) {
    orders::writeOrder(*make.order, orders::firstValues(make.count), make.seed,
                       make.pairsFor(static_cast<unsigned>(make.count)),
                       std::cout);
    std::cout.flush();
    return std::cout.fail() ? writeFailed() : 0;
  }
  Options options = request.options;
  if (!options.notesPath.empty()) {
    if (const auto status = readNotesFile(options)) {
      return *status;
    }
  }
  return runRequest(options);
}

// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens can take one and be read or written as a
// standard stream. It is opened the other way round (for writing on 0, for
// reading on 1 and 2), so that using the stream fails as it would closed.
bool holdStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO;
       ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is this one, as those below it are open.
    if (::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY) !=
        descriptor) {
      return false;
    }
  }
  return true;
}

// The whole program, its first allocation to its last inside the handler.
int runShape(int argc, char** argv) {
  if (!holdStandardDescriptors()) {
    return failPlainly(
        "bstset-shape: a standard stream is closed and /dev/null cannot be "
        "opened in its place\n");
  }
  // A failed allocation ends the run at once rather than throwing: when
  // memory runs out before the runtime could set its reserve aside, no
  // std::bad_alloc can be thrown. The handler below takes what the program
  // throws itself.
  std::set_new_handler([] { std::_Exit(outOfMemory()); });
  // Past a file size limit a write then fails with EFBIG: standard output's
  // is reported as every failed write is, and check's temporary file keeps
  // the rest of its text in memory.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    // Nothing here uses C stdio.
    std::ios::sync_with_stdio(false);
    return shapeMain(argc, argv);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

}  // namespace shape

#ifndef BSTSET_SHAPE_NO_MAIN
int main(int argc, char** argv) { return shape::runShape(argc, argv); }
#endif
