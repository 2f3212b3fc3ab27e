// bstset-shape --after N: every format must show exactly what it shows for
// the file cut after its first N lines.
#define BSTSET_NO_MAIN
#define BSTSET_SHAPE_NO_MAIN
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/shape/main.cpp"  // NOLINT(bugprone-suspicious-include): one program, one file

namespace {

using shape::Format;

std::string describeText(const std::string& file, Format format,
                         LineLimit limit = {}) {
  shape::Options options;
  options.format = format;
  options.afterLines = limit.lines;
  // Check ends with warnings on most of these files.
  std::istringstream in(file);
  std::ostringstream out;
  const shape::Outcome outcome = shape::describe(in, options, out);
  EXPECT_TRUE(outcome == shape::Outcome::done ||
              (format == Format::check && outcome == shape::Outcome::warned));
  return out.str();
}

// The file as it would be had it ended after `lines` lines.
std::string cut(const std::string& file, unsigned long long lines) {
  std::size_t end = 0;
  for (unsigned long long i = 0; i < lines && end < file.size(); ++i) {
    const std::size_t feed = file.find('\n', end);
    end = feed == std::string::npos ? file.size() : feed + 1;
  }
  return file.substr(0, end);
}

// Lines of every kind the reading tells apart: commands with and without
// numbers, numbers left for later lines, short lines, carriage returns,
// rejections, and now and then a character that leaves the stream stuck.
std::string randomFile(std::mt19937& random) {
  auto pick = [&random](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  const char* const forms[] = {"ADD ", "DEL ", "ADD ", "XYZ ", "ADD",
                               "DEL",  "AD",   "",     "ADD\t"};
  std::string file;
  const int lines = 1 + pick(40);
  for (int i = 0; i < lines; ++i) {
    file += forms[pick(9)];
    const int numbers = pick(4) == 0 ? 2 : 1;
    for (int n = 0; n < numbers && pick(5) != 0; ++n) {
      file += std::to_string(pick(12) - 2) + " ";
    }
    if (pick(40) == 0) {
      file += pick(2) == 0 ? ".5" : "x";
    }
    if (pick(8) == 0) {
      file += "\r";
    }
    if (i + 1 < lines || pick(2) == 0) {
      file += "\n";
    }
  }
  return file;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void expectAfterEqualsCut(const std::string& file) {
  const std::size_t lines =
      static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) + 1;
  for (const shape::FormatEntry& entry : shape::formatTable) {
    for (unsigned long long n = 0; n <= lines + 1; ++n) {
      ASSERT_EQ(describeText(file, entry.format, LineLimit{n}),
                describeText(cut(file, n), entry.format))
          << "--after " << n << " --format " << entry.name;
    }
  }
}

TEST(After, EqualsTheFileCutThereForEveryFormat) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    const std::string file = randomFile(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", file:\n" + file);
    expectAfterEqualsCut(file);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

TEST(After, EqualsTheFileCutThereOnTheGoldenCommandFiles) {
  for (const char* name :
       {"example1", "example2", "example4", "nul_bytes", "stuck_words",
        "whitespace", "short_lines", "removals", "rewrite_deep_key"}) {
    SCOPED_TRACE(name);
    const std::string file =
        readFile(std::string(GOLDEN_DIR) + "/" + name + ".cmd");
    ASSERT_FALSE(file.empty());
    expectAfterEqualsCut(file);
    if (::testing::Test::HasFatalFailure()) {
      return;
    }
  }
}

TEST(After, BeyondTheFileIsTheWholeFile) {
  const std::string file = "ADD 3\nADD 1\nDEL 3\nADD 2";
  for (const shape::FormatEntry& entry : shape::formatTable) {
    EXPECT_EQ(describeText(file, entry.format, LineLimit{1000}),
              describeText(file, entry.format))
        << entry.name;
  }
}

}  // namespace
