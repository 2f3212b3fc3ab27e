// The run log's corners that command files cannot reach in a test's time or
// that a table shows best: a count that cannot grow, and text that is not
// valid UTF-8 as the JSON and the page data write it.
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file
#include "tests/tree_access.hpp"

namespace {

// The JSON lines of `file` replayed on `set` as it stands.
std::string eventsOn(BSTSET& set, const std::string& file) {
  std::ostringstream out;
  shape::JsonLinesSink sink(out);
  shape::EventRecorder<shape::JsonLinesSink> recorder(set, sink);
  std::istringstream commands(file);
  shape::replay(commands, set, recorder);
  recorder.finish();
  sink.flush();
  return out.str();
}

// Two billion additions take too long; the count is set where they would
// leave it.
TEST(Events, AnAdditionToAFullCountIsRejectedAndARemovalCountsDown) {
  BSTSET set;
  eventsOn(set, "ADD 5\n");
  static_cast<BSTSET::Leaf*>(BSTSETAccess::root(set))->multiplicity = INT_MAX;
  EXPECT_EQ(eventsOn(set, "ADD 5\nDEL 5\n"),
            R"({"line":1,"text":"ADD 5","fate":"rejected","command":"ADD",)"
            R"("operand":5,"reason":"count full"})"
            "\n"
            R"({"line":2,"text":"DEL 5","fate":"applied","command":"DEL",)"
            R"("operand":5,"reached":5,"depth_before":1,"depth":1,)"
            R"("count":2147483646,"change":{"type":"count","value":5,)"
            R"("depth":1,"from":2147483647,"to":2147483646}})"
            "\n");
}

struct TextCase {
  const char* what;
  std::string bytes;
  std::string json;  // without the quotes
  std::string page;  // as a page data text, without its length
};

TEST(Events, TextKeepsValidUtf8AndWritesEveryOtherByteByItsValue) {
  const TextCase cases[] = {
      {"printable ASCII", "ADD 5", "ADD 5", "ADD 5"},
      {"quote, backslash and markup", "\"\\<>&", "\\\"\\\\<>&",
       "\\22;\\5c;\\3c;\\3e;\\26;"},
      {"controls", std::string("\t\r\x01\x7f", 4), "\\t\\r\\u0001\\u007f",
       "\\9;\\d;\\1;\\7f;"},
      {"NUL", std::string(1, '\0'), "\\u0000", "\\0;"},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\\e9;\\20ac;\\1f600;"},
      {"a stray continuation byte", "\x80", "\\u0080", "\\dc80;"},
      {"an overlong form", "\xc0\xaf", "\\u00c0\\u00af", "\\dcc0;\\dcaf;"},
      {"a surrogate", "\xed\xa0\x80", "\\u00ed\\u00a0\\u0080",
       "\\dced;\\dca0;\\dc80;"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\u00f4\\u0090\\u0080\\u0080",
       "\\dcf4;\\dc90;\\dc80;\\dc80;"},
      {"cut short", "\xe2\x82", "\\u00e2\\u0082", "\\dce2;\\dc82;"},
  };
  for (const TextCase& c : cases) {
    std::string json;
    shape::appendJsonString(json, c.bytes);
    EXPECT_EQ(json, "\"" + c.json + "\"") << c.what;
    EXPECT_EQ(shape::PageDataSink::shownText(c.bytes), c.page) << c.what;
  }
}

}  // namespace
