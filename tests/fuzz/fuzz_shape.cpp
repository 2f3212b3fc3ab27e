// libFuzzer target for bstset-shape: runs every format on arbitrary bytes as
// a command file (see stretched.hpp), whole and cut short by --after, the
// drawing formats also with --levels, and checks what bstset-shape(1)
// promises of each output against bstset's own run of the same lines:
//   tree     a full binary tree in pre-order, line for line the set's nodes,
//            indented by depth, leaves in ascending order;
//   leaves   one row per leaf, ascending, with bstset's depth and count;
//   ranks    one row per leaf, ascending, its rank and bstset's depth;
//   trace    its rows, read by their header names, are bstset's lines,
//            and the last one's height and leaves are the set's;
//   events   one JSON object per line of the file, valid UTF-8 without a
//            control byte, agreeing with bstset's lines;
//   check    warnings in the compiler form in line order, a right count, and
//            status 3 exactly when it warned;
//   svg      well-formed XML, its leaves and left-out subtrees those of the
//            set;
//   html     its run data printable;
//   json, summary, dot  the figures of the run and of the set, and the
//            summary's histogram every leaf.
// Every run must end as a success.
#define BSTSET_SHAPE_NO_MAIN
// Takes effect only because it stands before the include of the program's source below. The sizes
// are those of fuzz_commands.cpp, so small inputs here too build an index of several levels.
#define BSTSET_INDEX_RUN_SIZE 9
#define BSTSET_INDEX_FANOUT 9
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): the program is one file
#include "tests/fuzz/stretched.hpp"
#include "tests/tree_access.hpp"

namespace {

using shape::Format;
using shape::Outcome;

// Set by runVariant before it runs the program and read by fail, so a failed expectation deep
// inside a checker still names the run it belongs to.
std::string currentRun;  // which format and options failed

// Aborting is what libFuzzer takes as a crash: it then keeps the input, so the message on stderr
// and the saved input belong together.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_shape: %s: %s\n", currentRun.c_str(),
               what.c_str());
  std::abort();
}

// The message is an ordinary argument, built on each call even when the check holds. An index used
// inside a message therefore has to be valid, or be guarded, at that point too.
void expect(bool holds, const std::string& what) {
  if (!holds) {
    fail(what);
  }
}

// ---- bstset's run of the same lines -----------------------------------------

struct NodeLine {
  // The root has depth 1, not 0; checkTree's indentation and checkSvg's lower bound count on it.
  int depth;
  bool leaf;
  int value;
  int count;  // leaves only
};

// What one run of bstset gives for a file and a cut. The checkers compare against it alone, so it
// has to come from the same file and the same cut as the output being checked.
struct Oracle {
  unsigned long long lines = 0;   // lines read
  std::vector<std::string> said;  // bstset's report lines, the listing left out
  std::vector<NodeLine> nodes;    // in pre-order
  // Keyed by value, so that walking the map yields the leaves in ascending order, the order in
  // which checkLeaves and checkRanks expect their rows.
  std::map<int, NodeLine> leaves;
  // The sum of the leaves' counts: leaves 4 and 9 with counts 1 and 3 make 4 occurrences but 2
  // distinct values.
  unsigned long long occurrences = 0;
};

// Splits at line feeds and insists that the text ends with one. "a\nb\n" gives "a" and "b", empty
// text gives no lines, and "a\nb" fails.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos;
       at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  // Here from is one past the last line feed, or 0 if there was none, so it equals the size only
  // when nothing follows that line feed.
  expect(from == text.size(), "the output's last line has no line feed");
  return lines;
}

// The nodes below `root` in pre-order, walked here from their own links.
std::vector<NodeLine> nodesOf(BSTSET::Node* root) {
  std::vector<NodeLine> nodes;
  // An explicit stack of nodes still to visit, each with its depth, so a very deep tree costs heap
  // memory rather than call stack.
  std::vector<std::pair<BSTSET::Node*, int>> todo;
  if (root != nullptr) {
    todo.emplace_back(root, 1);
  }
  while (!todo.empty()) {
    const auto [node, depth] = todo.back();
    todo.pop_back();
    // The count is stored for inner nodes as well, but the checkers read it for leaves only.
    nodes.push_back({depth, node->isLeaf(), node->value, node->count()});
    if (!node->isLeaf()) {
      // The right child goes on the stack first so that the left one is popped first, which makes
      // the order pre-order. Both are pushed without a null test: an inner node must have two
      // children.
      todo.emplace_back(node->right, depth + 1);
      todo.emplace_back(node->left, depth + 1);
    }
  }
  return nodes;
}

// Replays the lines on a fresh set and copies out what the checkers need. Nothing in the result
// points into the set, which is destroyed on return.
Oracle bstsetRun(const std::string& file, unsigned long long after) {
  Oracle oracle;
  std::istringstream in(file);
  std::ostringstream out;
  BSTSET set;
  StreamReport report(out);
  // The nodes and the report text are read only after this call, when the set is in its final
  // state for the given cut.
  oracle.lines = runLines(in, set, report, LineLimit{after});
  oracle.said = splitLines(out.str());
  oracle.nodes = nodesOf(BSTSETAccess::root(set));
  for (const NodeLine& node : oracle.nodes) {
    if (node.leaf) {
      // One entry per value: were a value held by two leaves, the later would replace the earlier
      // here while nodes kept both.
      oracle.leaves[node.value] = node;
      oracle.occurrences += static_cast<unsigned long long>(node.count);
    }
  }
  return oracle;
}

// ---- reading the outputs ----------------------------------------------------

std::vector<std::string> splitCells(const std::string& row) {
  std::vector<std::string> cells;
  std::size_t from = 0;
  for (std::size_t at = row.find('\t'); at != std::string::npos;
       at = row.find('\t', from)) {
    cells.push_back(row.substr(from, at - from));
    from = at + 1;
  }
  // The last cell has no tab after it, so it is added here. A row thus always has at least one
  // cell: an empty row gives one empty cell, and "a\t\tb" gives "a", "" and "b".
  cells.push_back(row.substr(from));
  return cells;
}

std::string show(long long number) { return std::to_string(number); }

// The decimal number `text` is, or fails.
long long numberIn(std::string_view text, const std::string& what) {
  long long number = 0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that does not fit, so the end pointer has to be
  // checked as well: "12x" parses as 12 but leaves the x. Leading blanks, a plus sign and values
  // too large for long long fail too.
  expect(!text.empty() && result.ec == std::errc() &&
             result.ptr == text.data() + text.size(),
         what + ": '" + std::string(text) + "' is not a number");
  return number;
}

// The length of the valid UTF-8 sequence (no overlong form, no surrogate,
// nothing past U+10FFFF) at `at` of `bytes`, 0 when none starts there.
std::size_t sequenceAt(std::string_view bytes, std::size_t at) {
  // Reads a byte at once, so at must lie inside bytes; cleanText's loop condition sees to that.
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) {
    return 1;
  }
  // The lead byte alone gives the length. Bytes from 0x80 to 0xc1 also come out as 2 here, and the
  // next test turns them away: they are continuation bytes or leads that could only start an
  // overlong form.
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
  if (lead < 0xc2 || lead > 0xf4 || at + length > bytes.size()) {
    return 0;
  }
  // Keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07 for four.
  // For c3 97, c3 leaves 3, and 3 << 6 | 0x17 is 0xd7, the multiplication sign of the tree format.
  unsigned long code = lead & (0x7fU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    // A continuation byte has the top bits 10. Anything else means that the sequence breaks off
    // early.
    if ((next & 0xc0U) != 0x80) {
      return 0;
    }
    code = code << 6U | (next & 0x3fU);
  }
  // The smallest code that needs this length. A smaller one is an overlong form: e0 9f bf decodes
  // to 0x7ff, below 0x800, and is refused.
  const unsigned long least = length == 2   ? 0x80
                              : length == 3 ? 0x800
                                            : 0x10000;
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  return code < least || code > 0x10ffff || surrogate ? 0 : length;
}

// Whether `bytes` is valid UTF-8 and holds no control byte but those in
// `allowed`.
bool cleanText(std::string_view bytes, std::string_view allowed) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = sequenceAt(bytes, at);
    // Only the first byte of a sequence is tested for being a control byte, which is enough, since
    // the bytes after a multi-byte lead are 0x80 or more.
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const bool control = byte < 0x20 || byte == 0x7f;
    if (length == 0 ||
        (control && allowed.find(bytes[at]) == std::string_view::npos)) {
      return false;
    }
    // The length is at least 1 here, because 0 has already returned, so the loop moves forward on
    // each pass.
    at += length;
  }
  return true;
}

// A JSON reader that only validates, and keeps the raw text of each member
// of the outermost object.
class JsonChecker {
 public:
  // Keeps a view, so the text has to outlive the checker. The map that object returns holds copies
  // and may outlive both.
  explicit JsonChecker(std::string_view text) : text(text) {}

  // The members of the one object `text` holds, or fails.
  std::map<std::string, std::string> object() {
    // Reads from the current position to the end of the text, so a checker serves for one call.
    std::map<std::string, std::string> members;
    space();
    take('{');
    space();
    if (peek() != '}') {
      for (;;) {
        space();
        const std::size_t nameAt = at;
        string();
        // nameAt is at the opening quote and at is now past the closing one, so both quotes are
        // taken off. For {"line":1} nameAt is 1 and at is 7, which gives 4 characters from 2 on:
        // line. Escapes stay undecoded.
        std::string name(text.substr(nameAt + 1, at - nameAt - 2));
        space();
        take(':');
        space();
        const std::size_t valueAt = at;
        value(1);
        expect(members.count(name) == 0, "JSON member " + name + " twice");
        // The value is kept as written, so a string keeps its quotes and a number its digits.
        // Callers compare numbers as text and use rawString for strings.
        members[name] = std::string(text.substr(valueAt, at - valueAt));
        space();
        if (peek() != ',') {
          break;
        }
        // After a comma the loop demands another name, so a trailing comma before the brace fails
        // in string.
        ++at;
      }
    }
    take('}');
    space();
    expect(at == text.size(), "JSON: text after the object");
    return members;
  }

 private:
  std::string_view text;
  std::size_t at = 0;

  // The end of the text reads as a null character, which no branch accepts as JSON. The scanning
  // loops therefore stop there, or fail, without a bounds test of their own.
  char peek() const { return at < text.size() ? text[at] : '\0'; }
  void take(char c) {
    expect(peek() == c, std::string("JSON: '") + c + "' expected at " +
                            show(static_cast<long long>(at)));
    ++at;
  }
  void space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' ||
           peek() == '\r') {
      ++at;
    }
  }
  void word(std::string_view expected) {
    // Near the end of the text substr gives a shorter piece, which compares unequal, so a word cut
    // off fails like a wrong one.
    expect(text.substr(at, expected.size()) == expected, "JSON: bad word");
    at += expected.size();
  }
  void string() {
    take('"');
    // A quote seen here is the closing one, since the body takes an escaped quote together with
    // its backslash.
    while (peek() != '"') {
      const auto c = static_cast<unsigned char>(peek());
      // The size test matters for an unended string: peek then gives a null character, not a
      // quote, and the loop would otherwise go on past the end.
      expect(at < text.size() && c >= 0x20, "JSON: control byte in a string");
      ++at;
      if (c != '\\') {
        continue;
      }
      const char escape = peek();
      ++at;
      if (escape == 'u') {
        for (int k = 0; k < 4; ++k, ++at) {
          expect(std::isxdigit(static_cast<unsigned char>(peek())) != 0,
                 "JSON: bad \\u escape");
        }
      } else {
        // A backslash at the very end makes peek return a null character, which fails here as a
        // bad escape.
        expect(std::string_view("\"\\/bfnrt").find(escape) !=
                       std::string_view::npos &&
                   escape != '\0',
               "JSON: bad escape");
      }
    }
    ++at;
  }
  void digits() {
    const std::size_t from = at;
    while (std::isdigit(static_cast<unsigned char>(peek())) != 0) {
      ++at;
    }
    expect(at > from, "JSON: digit expected");
  }
  void number() {
    if (peek() == '-') {
      ++at;
    }
    // A leading zero ends the whole part. In 01 the 1 is left over, and the caller fails when it
    // looks for a comma or a closing bracket.
    if (peek() == '0') {
      ++at;
    } else {
      digits();
    }
    if (peek() == '.') {
      ++at;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at;
      if (peek() == '+' || peek() == '-') {
        ++at;
      }
      digits();
    }
  }
  // Nested values as a loop of open brackets would need a stack; the
  // formats nest at most a few levels, so a bound on depth suffices.
  void value(int depth) {
    // object starts its members at depth 1 and container adds one per bracket, so a value at depth
    // 8 fails. The bound also limits the recursion between value and container.
    expect(depth < 8, "JSON: nested too deep");
    const char c = peek();
    if (c == '"') {
      string();
    } else if (c == '{' || c == '[') {
      container(c == '{' ? '}' : ']', depth);
    } else if (c == 't') {
      word("true");
    } else if (c == 'f') {
      word("false");
    } else if (c == 'n') {
      word("null");
    } else {
      // The fallback for whatever starts no other value: a stray character or the end of the text
      // fails in digits.
      number();
    }
  }
  void container(char close, int depth) {
    ++at;
    space();
    // Empty brackets are handled apart, because the loop below requires at least one value.
    if (peek() == close) {
      ++at;
      return;
    }
    for (;;) {
      space();
      // The closing bracket tells objects from arrays: only an object has a name and a colon
      // before each value.
      if (close == '}') {
        string();
        space();
        take(':');
        space();
      }
      value(depth + 1);
      space();
      if (peek() != ',') {
        break;
      }
      ++at;
    }
    take(close);
  }
};

// An XML checker for what the program writes: a prolog, one element with
// quoted attributes, text and comments, the five named entities and
// character references; tags must nest.
class XmlChecker {
 public:
  explicit XmlChecker(std::string_view xml) : xml(xml) {}

  void check() {
    // Checked first for the whole text. The scan after it can go byte by byte, since the markup
    // characters are ASCII and do not occur inside a multi-byte sequence.
    expect(cleanText(xml, "\t\n\r"), "XML: invalid UTF-8 or a control byte");
    if (xml.substr(0, 5) == "<?xml") {
      at = past("?>", "XML: unended prolog");
    }
    while (at < xml.size()) {
      if (xml[at] == '&') {
        expect(!open.empty(), "XML: text outside the element");
        entity();
      } else if (xml[at] != '<') {
        expect(!open.empty() || xml[at] == '\n' || xml[at] == ' ',
               "XML: text outside the element");
        // Outside the element only line feeds and spaces pass; inside it, text is skipped one byte
        // at a time up to the next tag or entity.
        ++at;
      } else if (xml.substr(at, 4) == "<!--") {
        // Comments and end tags also begin with '<', so both are tested before the start tag.
        at = past("-->", "XML: unended comment");
      } else if (xml.substr(at, 2) == "</") {
        endTag();
      } else {
        startTag();
      }
    }
    // The stack alone is not enough: it is empty as well for a text that holds no element.
    expect(rootSeen && open.empty(), "XML: unended element");
  }

 private:
  std::string_view xml;
  std::size_t at = 0;
  // The names of the elements not yet closed, innermost last. They are views into xml, so nothing
  // is copied, and xml has to stay alive.
  std::vector<std::string_view> open;
  bool rootSeen = false;

  // Returns the position just after the next occurrence of end. It does not move at; the callers
  // assign the result.
  std::size_t past(std::string_view end, const char* what) const {
    const std::size_t found = xml.find(end, at);
    expect(found != std::string_view::npos, what);
    return found + end.size();
  }
  void entity() {
    const std::size_t end = xml.find(';', at);
    // The distance limit lets a bare '&' fail even when some semicolon stands far behind it. The
    // longest reference without leading zeros in hexadecimal, &#x10ffff;, has a distance of 9.
    expect(end != std::string_view::npos && end - at < 12, "XML: bare '&'");
    const std::string_view name = xml.substr(at + 1, end - at - 1);
    const bool named = name == "amp" || name == "lt" || name == "gt" ||
                       name == "quot" || name == "apos";
    // The size tests require at least one digit, so "&#x;" and "&#;" fail.
    const bool hex = name.size() > 2 && name.substr(0, 2) == "#x" &&
                     name.find_first_not_of("0123456789abcdefABCDEF", 2) ==
                         std::string_view::npos;
    const bool decimal =
        name.size() > 1 && name[0] == '#' &&
        name.find_first_not_of("0123456789", 1) == std::string_view::npos;
    expect(named || hex || decimal, "XML: unknown entity " + std::string(name));
    at = end + 1;
  }
  void endTag() {
    const std::size_t end = past(">", "XML: unended tag") - 1;
    // The name is compared exactly up to '>', so a blank inside an end tag fails too. The empty
    // test comes first because back needs an element.
    expect(!open.empty() && open.back() == xml.substr(at + 2, end - at - 2),
           "XML: end tag does not match");
    open.pop_back();
    at = end + 1;
  }
  void startTag() {
    ++at;
    const std::size_t nameEnd = xml.find_first_of(" \n/>", at);
    expect(nameEnd != std::string_view::npos && nameEnd > at, "XML: bad tag");
    const std::string_view name = xml.substr(at, nameEnd - at);
    // With nothing open, a start tag can only be the root, and that may come once.
    expect(!open.empty() || !rootSeen, "XML: a second root element");
    rootSeen = true;
    at = nameEnd;
    // The work is in the condition: each call reads one attribute and returns false once at stands
    // on the end of the tag.
    while (attribute(name)) {
    }
    if (xml[at] == '>') {
      open.push_back(name);
      ++at;
    } else {
      // attribute stops only at ">" or "/>", so this is "/>". Such an element has no end tag and
      // is not put on the stack.
      at += 2;
    }
  }
  // Reads the next attribute of tag `name`; false at the tag's end.
  bool attribute(std::string_view name) {
    while (at < xml.size() && (xml[at] == ' ' || xml[at] == '\n')) {
      ++at;
    }
    expect(at < xml.size(), "XML: unended tag");
    if (xml[at] == '>' || xml.substr(at, 2) == "/>") {
      return false;
    }
    const std::size_t equals = xml.find('=', at);
    // The '=' found may belong to a later tag. The name in front of it must then hold a blank,
    // quote, slash or angle bracket, which the search for those characters catches.
    expect(equals != std::string_view::npos && equals > at &&
               xml.substr(at, equals - at).find_first_of(" <>\"'/") ==
                   std::string_view::npos &&
               equals + 1 < xml.size() && xml[equals + 1] == '"',
           "XML: bad attribute in <" + std::string(name) + ">");
    at = equals + 2;
    while (at < xml.size() && xml[at] != '"') {
      expect(xml[at] != '<', "XML: '<' in an attribute");
      if (xml[at] == '&') {
        // entity checks the reference and moves at past its semicolon, so the loop goes on right
        // behind it.
        entity();
      } else {
        ++at;
      }
    }
    expect(at < xml.size(), "XML: unended attribute");
    ++at;
    return true;
  }
};

// The value of attribute `name` in the tag that starts at `tag`, if any.
std::optional<long long> attributeIn(std::string_view xml, std::size_t tag,
                                     const std::string& name) {
  // Bounds the search to this tag; otherwise an attribute that is absent here could be found in a
  // later tag.
  const std::size_t end = xml.find('>', tag);
  // The leading blank makes the whole name match: a search for width does not stop at
  // stroke-width.
  const std::string key = " " + name + "=\"";
  const std::size_t at = xml.substr(tag, end - tag).find(key);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  // at counts from the tag's start, so tag is added to get a position in xml. A value that is not
  // a whole number fails in numberIn instead of giving nullopt.
  const std::size_t from = tag + at + key.size();
  return numberIn(xml.substr(from, xml.find('"', from) - from), name);
}

// ---- the promises, format by format -----------------------------------------

void checkTree(const std::string& out, const Oracle& oracle) {
  const std::vector<std::string> lines = splitLines(out);
  // With the counts equal, line i and node i can be compared by index below.
  expect(lines.size() == oracle.nodes.size(),
         "tree: " + show(static_cast<long long>(lines.size())) + " lines for " +
             show(static_cast<long long>(oracle.nodes.size())) + " nodes");
  long long lastLeaf = 0;
  // A separate flag, because no value of lastLeaf can mean "none yet": leaves may be zero or
  // negative.
  bool anyLeaf = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const NodeLine& node = oracle.nodes[i];
    // Two blanks per level below the root, growing no further from depth 32 on: depth 3 gives 4
    // blanks, depths 32 and 100 both 62. The depth written after them stays exact.
    std::string expected(
        2 * static_cast<std::size_t>(std::min(node.depth, 32) - 1), ' ');
    expected += show(node.depth) + (node.leaf ? " leaf " : " inner ") +
                show(node.value);
    // The count is written only when it is above 1: a leaf 7 held twice at depth 3 reads "3 leaf 7
    // ×2" after its 4 blanks.
    if (node.leaf && node.count > 1) {
      expected += " \u00d7" + show(node.count);
    }
    expect(lines[i] == expected,
           "tree: line " + show(static_cast<long long>(i) + 1) + " is '" +
               lines[i] + "', the node '" + expected + "'");
    if (node.leaf) {
      expect(!anyLeaf || node.value > lastLeaf, "tree: leaves not ascending");
      anyLeaf = true;
      lastLeaf = node.value;
    }
  }
}

void checkLeaves(const std::string& out, const Oracle& oracle) {
  const std::vector<std::string> rows = splitLines(out);
  expect(!rows.empty() && rows[0] == "value\tdepth\tcount", "leaves: header");
  // Has to hold before the loop, which moves the map's iterator along with the rows and would
  // otherwise run past its end.
  expect(rows.size() == oracle.leaves.size() + 1, "leaves: a row per leaf");
  auto leaf = oracle.leaves.begin();
  for (std::size_t i = 1; i < rows.size(); ++i, ++leaf) {
    expect(rows[i] == show(leaf->first) + '\t' + show(leaf->second.depth) +
                          '\t' + show(leaf->second.count),
           "leaves: row '" + rows[i] + "'");
  }
}

void checkRanks(const std::string& out, const Oracle& oracle) {
  const std::vector<std::string> rows = splitLines(out);
  expect(!rows.empty() && rows[0] == "rank\tvalue\tdepth\texpected_depth",
         "ranks: header");
  expect(rows.size() == oracle.leaves.size() + 1, "ranks: a row per leaf");
  auto leaf = oracle.leaves.begin();
  for (std::size_t i = 1; i < rows.size(); ++i, ++leaf) {
    const std::string start = show(static_cast<long long>(i)) + '\t' +
                              show(leaf->first) + '\t' +
                              show(leaf->second.depth) + '\t';
    // Rank, value and depth must match exactly. The expected depth is checked only for its
    // characters, as the oracle has no such figure.
    expect(rows[i].rfind(start, 0) == 0 &&
               rows[i].find_first_not_of("0123456789.", start.size()) ==
                   std::string::npos,
           "ranks: row '" + rows[i] + "'");
  }
}

// Walks bstset's lines as the rows of trace or the events tell of them.
class SaidLines {
 public:
  // Keeps a reference to the oracle's lines, so the oracle must outlive this object.
  explicit SaidLines(const Oracle& oracle) : said(oracle.said) {}
  void next(const std::string& line, const std::string& what) {
    // The size test comes first, so a report longer than bstset's fails as a mismatch. The message
    // repeats the test because it is built before expect decides.
    expect(at < said.size() && said[at] == line,
           what + ": '" + line + "' where bstset wrote '" +
               (at < said.size() ? said[at] : "nothing") + "'");
    ++at;
  }
  // An applied command takes three lines of bstset's output: for ADD 5 with depth 3 and count 2
  // these are "ADD 5", "b[5] == 3" and "b(5) == 2".
  void applied(const std::string& command, const std::string& operand,
               const std::string& depth, const std::string& count,
               const std::string& what) {
    next(command + " " + operand, what);
    next("b[" + operand + "] == " + depth, what);
    next("b(" + operand + ") == " + count, what);
  }
  void rejected(const std::string& command, const std::string& operand,
                const std::string& what) {
    // bstset echoes a rejected line only if its command is ADD or DEL; for others the omission
    // message stands alone.
    if (command == "ADD" || command == "DEL") {
      next(command + " " + operand, what);
    }
    next("Omitting input line!", what);
  }
  // To be called after the last row. Without it, rows missing at the end of the output would go
  // unnoticed.
  void end(const std::string& what) {
    expect(at == said.size(), what + ": bstset wrote more lines");
  }

 private:
  const std::vector<std::string>& said;
  std::size_t at = 0;
};

void checkTrace(const std::string& out, const Oracle& oracle) {
  const std::vector<std::string> rows = splitLines(out);
  expect(!rows.empty(), "trace: no header");
  const std::vector<std::string> header = splitCells(rows[0]);
  // Columns are looked up by name, so their order is free and additional ones do no harm.
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < header.size(); ++i) {
    column[header[i]] = i;
  }
  for (const char* name : {"line", "command", "operand", "depth", "count",
                           "result", "depth_before", "height", "leaves"}) {
    // Has to come before the lookups below: operator[] on the map would quietly insert 0 for a
    // missing name and so read the first column.
    expect(column.count(name) != 0, std::string("trace: no column ") + name);
  }
  SaidLines said(oracle);
  long long lastLine = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> cells = splitCells(rows[i]);
    expect(cells.size() == header.size(), "trace: row '" + rows[i] + "'");
    const auto cell = [&](const char* name) { return cells[column[name]]; };
    const long long line = numberIn(cell("line"), "trace line");
    expect(line > lastLine && line <= static_cast<long long>(oracle.lines),
           "trace: line " + show(line) + " out of order");
    lastLine = line;
    const std::string command = cell("command");
    if (cell("result") == "applied") {
      expect(command == "ADD" || command == "DEL", "trace: applied " + command);
      said.applied(command, cell("operand"), cell("depth"), cell("count"),
                   "trace row " + rows[i]);
      const long long before = numberIn(cell("depth_before"), "depth_before");
      // Depths start at 1, so 0 is neither a depth nor the -1 that stands apart from them.
      expect(before == -1 || before >= 1, "trace: depth_before");
    } else {
      expect(cell("result") == "rejected", "trace: result " + cell("result"));
      expect(cell("depth").empty() && cell("count").empty() &&
                 cell("depth_before").empty(),
             "trace: a rejected row with figures");
      const bool echoed = command == "ADD" || command == "DEL";
      // The two sides must differ, which means that an operand is given exactly when the command
      // is ADD or DEL.
      expect(echoed != cell("operand").empty(), "trace: operand of " + command);
      said.rejected(command, cell("operand"), "trace row " + rows[i]);
    }
  }
  said.end("trace");
  if (rows.size() > 1) {
    // No row comes after the last line that changed the set.
    const std::vector<std::string> last = splitCells(rows.back());
    // Stays 0 when the set has ended up empty, and the last row must then show 0 as well.
    int height = 0;
    for (const NodeLine& node : oracle.nodes) {
      height = std::max(height, node.depth);
    }
    expect(last[column["height"]] == show(height) &&
               last[column["leaves"]] ==
                   show(static_cast<long long>(oracle.leaves.size())),
           "trace: the last row's height and leaves are not the set's");
  }
}

// The text of a JSON string member as it was written, quotes left out.
std::string rawString(const std::map<std::string, std::string>& members,
                      const char* name) {
  // Gives an empty string for a missing member and for a value too short to have two quotes, where
  // the subtraction would wrap around. The callers' comparisons then fail on it where a string is
  // required.
  const auto found = members.find(name);
  return found == members.end() || found->second.size() < 2
             ? std::string()
             : found->second.substr(1, found->second.size() - 2);
}

void checkEvents(const std::string& out, const Oracle& oracle) {
  expect(cleanText(out, "\n"), "events: invalid UTF-8 or a control byte");
  const std::vector<std::string> lines = splitLines(out);
  // One event per line read, so that event i must carry the line number i + 1, which the loop
  // checks.
  expect(lines.size() == oracle.lines,
         "events: " + show(static_cast<long long>(lines.size())) +
             " events for " + show(static_cast<long long>(oracle.lines)) +
             " lines");
  SaidLines said(oracle);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto event = JsonChecker(lines[i]).object();
    const auto member = [&event](const char* name) {
      // A missing member becomes an empty string. Numbers are compared in their raw form, so a
      // depth written in quotes does not match.
      const auto found = event.find(name);
      return found == event.end() ? std::string() : found->second;
    };
    const std::string what = "event " + lines[i];
    expect(member("line") == show(static_cast<long long>(i) + 1), what);
    const std::string fate = rawString(event, "fate");
    const std::string command = rawString(event, "command");
    if (fate == "applied") {
      said.applied(command, member("operand"), member("depth"), member("count"),
                   what);
    } else if (fate == "rejected") {
      said.rejected(command, member("operand"), what);
    } else {
      // A short line must not name a command, and it takes none of bstset's lines, so said does
      // not move.
      expect(fate == "short" && event.count("command") == 0, what);
    }
  }
  said.end("events");
}

void checkWarnings(const std::string& out, Outcome outcome,
                   const Oracle& oracle) {
  expect(cleanText(out, "\n"), "check: invalid UTF-8 or a control byte");
  const std::vector<std::string> lines = splitLines(out);
  if (lines.empty()) {
    // Empty output is right only for a run that ended as done; the tally line is then left out as
    // well.
    expect(outcome == Outcome::done, "check: status 3 without a warning");
    return;
  }
  expect(outcome == Outcome::warned, "check warned with status 0");
  // The last line is the tally, the ones before it are the warnings.
  const std::size_t warnings = lines.size() - 1;
  expect(lines.back() == show(static_cast<long long>(warnings)) +
                             (warnings == 1 ? " warning" : " warnings"),
         "check: counted '" + lines.back() + "' for " +
             show(static_cast<long long>(warnings)));
  long long lastLine = 0;
  for (std::size_t i = 0; i < warnings; ++i) {
    const std::string& warning = lines[i];
    // The path that runVariant sets, with its colon. The name holds no colon itself, so the next
    // two colons end the line number and the column.
    const std::string prefix = "fuzz:";
    const std::size_t lineEnd = warning.find(':', prefix.size());
    const std::size_t columnEnd = warning.find(':', lineEnd + 1);
    // In "fuzz:12:3: warning: x" lineEnd is 7 and columnEnd is 9. The 11 characters from there are
    // ": warning: ", and at least one more must follow as the message.
    expect(warning.rfind(prefix, 0) == 0 && columnEnd != std::string::npos &&
               warning.compare(columnEnd, 11, ": warning: ") == 0 &&
               warning.size() > columnEnd + 11,
           "check: '" + warning + "'");
    const long long line = numberIn(std::string_view(warning).substr(
                                        prefix.size(), lineEnd - prefix.size()),
                                    "check line");
    const long long column = numberIn(
        std::string_view(warning).substr(lineEnd + 1, columnEnd - lineEnd - 1),
        "check column");
    expect(line >= 1 && line <= static_cast<long long>(oracle.lines) &&
               column >= 1,
           "check: no such place in '" + warning + "'");
    // Equal line numbers pass, since one line may draw several warnings.
    expect(line >= lastLine, "check: warnings out of line order");
    lastLine = line;
  }
}

void checkSvg(const std::string& out, const Oracle& oracle) {
  // Goes first: the searches below rely on tags that end and on quoted attribute values.
  XmlChecker(out).check();
  const std::string_view svg = out;
  for (const char* size : {"width", "height"}) {
    const std::size_t tag = svg.find("<svg");
    // A fractional size fails inside attributeIn, a missing one gives nullopt and fails here.
    expect(tag != std::string_view::npos && attributeIn(svg, tag, size),
           std::string("svg: ") + size + " not in whole pixels");
  }
  // Every leaf is drawn or counted in a left-out subtree, once.
  std::size_t drawn = 0;
  long long leftOut = 0;
  std::map<long long, int> seen;
  for (std::size_t tag = svg.find("<g data-kind=\"");
       tag != std::string_view::npos;
       tag = svg.find("<g data-kind=\"", tag + 1)) {
    // 14 is the length of the searched text, so this is the start of the kind's name. Four letters
    // are enough to tell a leaf from a subtree.
    const std::string_view kind = svg.substr(tag + 14, 4);
    const auto depth = attributeIn(svg, tag, "data-depth");
    expect(depth && *depth >= 1, "svg: a node without its depth");
    if (kind == "leaf") {
      const long long value = *attributeIn(svg, tag, "data-value");
      const auto held = oracle.leaves.find(static_cast<int>(value));
      // The order counts: held is dereferenced only once it is known to be found, and seen rises
      // with each drawing of the value, so a second one fails.
      expect(held != oracle.leaves.end() && ++seen[value] == 1 &&
                 attributeIn(svg, tag, "data-count") == held->second.count &&
                 *depth == held->second.depth,
             "svg: leaf " + show(value) + " is not the set's");
      ++drawn;
    } else if (kind == "subt") {
      // A left-out subtree stands for as many leaves as it states: 5 leaves drawn and a subtree of
      // 3 account for a set of 8.
      leftOut += attributeIn(svg, tag, "data-leaves").value_or(0);
    }
  }
  if (drawn + static_cast<std::size_t>(leftOut) != 0) {
    expect(drawn + static_cast<std::size_t>(leftOut) == oracle.leaves.size(),
           "svg: " + show(static_cast<long long>(drawn)) +
               " leaves drawn and " + show(leftOut) + " left out of " +
               show(static_cast<long long>(oracle.leaves.size())));
  }
}

// The page around the data is the program's own template, which the
// browser tests read; here, the data the run puts in it.
void checkPage(const std::string& out) {
  const std::string open = "<pre id=\"run-data\" hidden>";
  const std::size_t from = out.find(open);
  expect(from != std::string::npos, "html: no run data");
  const std::size_t begin = from + open.size();
  const std::size_t end = out.find("</pre>", begin);
  expect(end != std::string::npos, "html: unended run data");
  const std::string_view data(out.data() + begin, end - begin);
  expect(data.substr(0, shape::pageDataMagic.size()) == shape::pageDataMagic,
         "html: the data's magic");
  // Without angle brackets and ampersands the data can neither end the pre element nor form an
  // entity, so a browser reads it as written. Bytes from 0x80 up fail whether char is signed or
  // not.
  for (const char c : data) {
    expect(
        c >= 0x20 && c < 0x7f && c != '<' && c != '>' && c != '&',
        "html: the run data holds byte " + show(static_cast<unsigned char>(c)));
  }
  expect(out.find("data-file=\"fuzz\"") != std::string::npos,
         "html: the file's name");
}

void checkFigures(const std::string& out, const Oracle& oracle) {
  const auto figures = JsonChecker(out).object();
  const auto figure = [&figures](const char* name) {
    // Returns the raw text of the member, so the figures must be plain JSON numbers with the same
    // digits that show writes.
    const auto found = figures.find(name);
    expect(found != figures.end(), std::string("json: no ") + name);
    return found->second;
  };
  expect(figure("lines") == show(static_cast<long long>(oracle.lines)) &&
             figure("distinct") ==
                 show(static_cast<long long>(oracle.leaves.size())) &&
             figure("leaves") == figure("distinct") &&
             figure("occurrences") ==
                 show(static_cast<long long>(oracle.occurrences)),
         "json: figures " + out);
}

// The histogram's rows, "  DEPTHS  LEAVES  ###", after its header: at most
// 30, together every leaf, and a mark on each row that has a leaf only.
void checkHistogram(const std::vector<std::string>& lines,
                    const Oracle& oracle) {
  const auto header = std::find(lines.begin(), lines.end(), "leaf depths");
  // The histogram may be missing only for an empty set.
  if (header == lines.end()) {
    expect(oracle.leaves.empty(), "summary: no histogram");
    return;
  }
  expect(lines.end() - header > 2, "summary: an empty histogram");
  std::size_t leaves = 0;
  // Skips the title and the line below it, then takes each line up to the end as a row, so the
  // histogram must be the last part of the summary.
  for (auto row = header + 2; row != lines.end(); ++row) {
    std::istringstream cells(*row);
    std::string depths;
    std::string count;
    std::string marks;
    // A row without marks leaves the third string empty, which the check below allows only for a
    // count of 0.
    cells >> depths >> count >> marks;
    const auto held = static_cast<std::size_t>(numberIn(count, "histogram"));
    expect((held == 0) == marks.empty() &&
               marks.find_first_not_of('#') == std::string::npos,
           "summary: histogram row '" + *row + "'");
    leaves += held;
  }
  expect(lines.end() - header - 2 <= 30 && leaves == oracle.leaves.size(),
         "summary: the histogram's rows");
}

void checkSummary(const std::string& out, const Oracle& oracle) {
  expect(cleanText(out, "\n"), "summary: invalid UTF-8 or a control byte");
  const std::vector<std::string> lines = splitLines(out);
  const auto figure = [&lines](const std::string& name) {
    for (const std::string& line : lines) {
      // The two blanks after the name end it, so a longer name with the same beginning does not
      // match. The search then skips the padding: "lines read  12" gives "12".
      if (line.rfind(name + "  ", 0) == 0) {
        return line.substr(line.find_first_not_of(' ', name.size()));
      }
    }
    // fail does not return, so the lambda needs no value for a figure that is absent.
    fail("summary: no " + name);
  };
  expect(figure("lines read") == show(static_cast<long long>(oracle.lines)) &&
             figure("distinct values") ==
                 show(static_cast<long long>(oracle.leaves.size())) &&
             figure("occurrences") ==
                 show(static_cast<long long>(oracle.occurrences)),
         "summary: figures");
  checkHistogram(lines, oracle);
}

void checkDot(const std::string& out, const Oracle& oracle) {
  expect(cleanText(out, "\n"), "dot: invalid UTF-8 or a control byte");
  expect(out.rfind("digraph", 0) == 0 && out.size() >= 2 &&
             out.compare(out.size() - 2, 2, "}\n") == 0,
         "dot: not one graph");
  // Compares only how many braces there are of each kind, not how they nest.
  expect(std::count(out.begin(), out.end(), '{') ==
             std::count(out.begin(), out.end(), '}'),
         "dot: braces");
  (void)oracle;
}

// ---- the runs
// -----------------------------------------------------------------

struct Variant {
  Format format;
  // LineLimit's default for a run of the whole file, otherwise the cut that the input chose.
  unsigned long long after;
  // 0 in the runs that every format gets, 1 to 4 in the additional runs of the drawing formats.
  int levels;
};

void runVariant(const std::string& file, const Variant& variant,
                const Oracle& oracle) {
  // Runs one format in memory and hands its text to that format's checker. The oracle passed in
  // must have been made with the same file and the same cut.
  shape::Options options;
  options.format = variant.format;
  options.afterLines = variant.after;
  options.levels = variant.levels;
  // Serves as a name, since the text comes from the stream below; checkWarnings and checkPage look
  // for it in the output.
  options.path = "fuzz";
  currentRun = "--format " + std::string(shape::entryOf(variant.format).name) +
               " --after " + std::to_string(variant.after) + " --levels " +
               show(variant.levels);
  std::istringstream in(file);
  std::ostringstream out;
  const Outcome outcome = shape::describe(in, options, out);
  const std::string text = out.str();
  // check's outcome says whether it warned; it is checked with the warnings.
  if (variant.format != Format::check) {
    expect(outcome == Outcome::done, "the run did not succeed");
  }
  // There is no default, so a compiler that warns about unhandled enumerators points out a format
  // that has no checker here.
  switch (variant.format) {
    case Format::tree:
      checkTree(text, oracle);
      break;
    case Format::leaves:
      checkLeaves(text, oracle);
      break;
    case Format::ranks:
      checkRanks(text, oracle);
      break;
    case Format::trace:
      checkTrace(text, oracle);
      break;
    case Format::events:
      checkEvents(text, oracle);
      break;
    case Format::svg:
      checkSvg(text, oracle);
      break;
    case Format::html:
      checkPage(text);
      break;
    case Format::json:
      checkFigures(text, oracle);
      break;
    case Format::dot:
      checkDot(text, oracle);
      break;
    case Format::check:
      checkWarnings(text, outcome, oracle);
      break;
    case Format::summary:
      checkSummary(text, oracle);
      break;
  }
}

}  // namespace

// Makes the two oracles once, then holds each format against them: two runs per format, four for
// the drawing formats other than html. A broken promise aborts, so returning 0 means that all
// held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Every format replays the file several times: a smaller cut than
  // fuzz_commands' keeps a run short.
  const std::string file = stretched(data, size, std::size_t{1} << 16);
  // Comes first because its line count bounds the cut, which runs from 0, before the first line,
  // to one past the last. With 3 lines and a first byte of 9, 9 % 5 puts it at 4.
  const Oracle whole = bstsetRun(file, LineLimit().lines);
  // A cut and a number of levels that the input chooses.
  const unsigned long long after = size == 0 ? 0 : data[0] % (whole.lines + 2);
  // The last byte gives 1 to 4 levels, 7 for example 1 + 3 = 4. An empty input has no byte to read
  // and takes 1.
  const int levels = size == 0 ? 1 : 1 + data[size - 1] % 4;
  const Oracle cut = bstsetRun(file, after);
  // Goes through the program's own table, so a format added there is run here without a change to
  // this loop.
  for (const shape::FormatEntry& entry : shape::formatTable) {
    const Format format = entry.format;
    runVariant(file, {format, LineLimit().lines, 0}, whole);
    runVariant(file, {format, after, 0}, cut);
    // The page only writes the levels into its settings.
    if (shape::drawsLevels(format) && format != Format::html) {
      // The oracles stay those of the full tree: a limit on levels changes what is drawn, not the
      // set, and checkSvg adds the left-out leaves back in.
      runVariant(file, {format, LineLimit().lines, levels}, whole);
      runVariant(file, {format, after, levels}, cut);
    }
  }
  return 0;
}
