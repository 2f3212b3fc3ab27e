// The page's holes against the tables that fill them: the check the build
// makes of page.html, shown refusing each kind of disagreement.
#include "src/shape/html.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// page.html with its first `from` replaced by `to`.
std::string pageWith(std::string_view from, std::string_view to) {
  std::string page(shape::page::html[0]);
  const std::size_t at = page.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return page.replace(at, from.size(), to);
}

TEST(PageHoles, TheBuildRefusesAPageAndTablesThatDisagree) {
  struct Case {
    std::string_view from, to, fault;
  };
  const Case cases[] = {
      {"{{title}}", "{{title}}{{subtitle}}", "a hole no table fills"},
      {"{{motion_js}}", "", "a page source's hole missing"},
      {"{{hidden_2}}", "", "a hole the program fills missing"},
      {"\n{{view_js}}\n", "{{view_js}}", "a hashed script not alone"},
      {"{{levels}}", "{{levels", "a hole left open"},
  };
  ASSERT_TRUE(shape::html::holesAgree(shape::page::html[0]));
  for (const Case& c : cases) {
    EXPECT_FALSE(shape::html::holesAgree(pageWith(c.from, c.to))) << c.fault;
  }
}

}  // namespace
