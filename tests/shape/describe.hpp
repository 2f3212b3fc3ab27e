// What bstset-shape writes for a command file given as text, for the tests
// that include src/shape/main.cpp.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Describes `file` as `options` ask and returns the output; the run must
// end with `outcome`.
inline std::string describeText(const std::string& file,
                                const shape::Options& options,
                                shape::Outcome outcome = shape::Outcome::done) {
  std::istringstream in(file);
  std::ostringstream out;
  EXPECT_EQ(shape::describe(in, options, out), outcome);
  return out.str();
}
