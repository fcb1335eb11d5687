// What the command line tells a user: the word taken as a switch, --quiet,
// and no box on a terminal that cannot draw one.
#include <gtest/gtest.h>

#include <algorithm>

#include "listing_support.h"

namespace vexo {
namespace {

class HabitsRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    dir.Write("VEXO.CFG", TestConfigText());
    dir.Write("A.PRG", "use a\n");
    dir.Write("foo.txt", "x\n");
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, dir.path()); }
};

TEST_F(HabitsRunTest, AStrayWordIsToldWhatItDoes) {
  struct Case {
    std::vector<std::string> args;
    const char* line;  // "" for none
  } cases[] = {
      {{"*.PRG", "X", "foo.txt"}, "vexo: 'foo.txt' is taken as the switch F=oo.txt\n"},
      {{"*.PRG", "fred.txt"}, "vexo: 'fred.txt' is taken as the switch F=red.txt\n"},
      {{"*.PRG", "summary.txt"}, "vexo: 'summary.txt' is taken as the switch S=ummary.txt\n"},
      {{"*.PRG", "F=doc.txt"}, ""},
      {{"*.PRG", "s:use"}, ""},
      {{"*.PRG", "P65"}, ""},
      {{"*.PRG", "foo.txt"}, ""},  // an existing file right after the filespec is a file of the set
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    const std::string& last = c.args.back();
    if (*c.line) {
      EXPECT_NE(r.errors.find(c.line), std::string::npos) << last << ": " << r.errors;
    } else {
      EXPECT_EQ(r.errors.find("is taken as the switch"), std::string::npos) << last << ": " << r.errors;
    }
  }
  // The word still does what it did: the report went to the file "oo.txt".
  EXPECT_NE(dir.Read("oo.txt").find("XREF"), std::string::npos);
  EXPECT_NE(dir.Read("red.txt"), "");
}

TEST_F(HabitsRunTest, QuietDropsTheCountButNotTheErrors) {
  auto notices = [](const RunResult& r) { return r.console->Notices(); };
  RunResult loud = Run({"*.PRG"});
  EXPECT_EQ(loud.status, 0);
  std::vector<std::string> seen = notices(loud);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Files processed: 1"), seen.end());
  RunResult quiet = Run({"*.PRG", "--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.report, loud.report);
  EXPECT_TRUE(notices(quiet).empty());
  RunResult missing = Run({"*.DBF", "--quiet"});
  EXPECT_EQ(missing.status, 2);
  seen = notices(missing);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "No files found."), seen.end());
}

TEST(Terminal, DumbOrUnknownDrawsNoBox) {
  EXPECT_FALSE(TerminalDrawsBox(nullptr));
  EXPECT_FALSE(TerminalDrawsBox(""));
  EXPECT_FALSE(TerminalDrawsBox("dumb"));
  EXPECT_TRUE(TerminalDrawsBox("xterm-256color"));
}

}  // namespace
}  // namespace vexo
