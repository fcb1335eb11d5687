// The application's main programs, the one rule every view starts from:
// --unused, --calls without a NAME and the site's front page agree on them.
// Every expected view is worked out by hand from the sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace vexo {
namespace {

class MainsTest : public ::testing::Test {
 protected:
  TempDir dir;
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, ShippedConfigDir()); }
};

/// The list under `heading` on a page, up to the next heading.
std::string Section(const std::string& page, const std::string& heading) {
  size_t at = page.find("<h2>" + heading + "</h2>");
  if (at == std::string::npos) return "";
  size_t end = page.find("<h2>", at + 4);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(MainsTest, ARingOfProgramsStartsFromItsFirstInEveryView) {
  // MAIN and MENU call each other: nobody is uncalled, so the main program
  // is the first of the ring, and every view starts there.
  dir.Write("MAIN.PRG", "DO MENU\nRETURN\n");
  dir.Write("MENU.PRG", "DO MAIN\nRETURN\n");
  RunResult unused = Run({"MAIN.PRG", "MENU.PRG", "--unused"});
  ASSERT_EQ(unused.status, 0) << unused.errors;
  EXPECT_EQ(unused.report.substr(0, unused.report.find("\n\nFiles")),
            "Main programs: MAIN.PRG\n\nNot reached:\n  (none)");
  RunResult calls = Run({"MAIN.PRG", "MENU.PRG", "--calls"});
  ASSERT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report, "   1  MAIN.PRG\n   2    MENU.PRG  MAIN.PRG:1\n   3      MAIN.PRG  MENU.PRG:1  [recursive, see 1]\n");
  const std::string site = dir.path() + "/site";
  RunResult html = Run({"MAIN.PRG", "MENU.PRG", "--html=" + site});
  ASSERT_EQ(html.status, 0) << html.errors;
  std::string index = ReadFile(site + "/index.html");
  for (const char* heading : {"Main programs", "Roots of the call graph"}) {
    std::string list = Section(index, heading);
    EXPECT_NE(list.find(">MAIN.PRG</a>"), std::string::npos) << heading;
    EXPECT_EQ(list.find(">MENU.PRG</a>"), std::string::npos) << heading;
  }
}

}  // namespace
}  // namespace vexo
