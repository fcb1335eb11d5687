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

namespace vexo {
namespace {

class DirectoryRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    dir.Write("VEXO.CFG", TestConfigText());
    dir.Write("app/MAIN.PRG", "use custs\ndo menu\n");
    dir.Write("app/NOTES.TXT", "use\n");
    dir.Write("app/sub/MENU.PRG", "if x\nuse items\nendif\n");
    dir.Write("app/sub/A.TXT", "a\n");
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, dir.path()); }
};

TEST_F(DirectoryRunTest, ADirectoryIsEveryFileInItForEveryRun) {
  for (const char* run : {"", "L", "X", "S=use", "R"}) {
    std::vector<std::string> asDirectory{"app"}, asPattern{"app/*.*"};
    if (*run) {
      asDirectory.push_back(run);
      asPattern.push_back(run);
    }
    if (std::string(run) == "R") {
      asDirectory.push_back("--check");
      asPattern.push_back("--check");
    }
    RunResult d = Run(asDirectory);
    RunResult p = Run(asPattern);
    EXPECT_EQ(d.status, p.status) << run << d.errors;
    EXPECT_EQ(d.report, p.report) << run;
    EXPECT_NE(d.report, "") << run;
    EXPECT_EQ(d.report.find("MENU"), std::string::npos) << run;  // the subdirectory is not taken
  }
  RunResult r = Run({"app", "--check", "R"});
  EXPECT_EQ(r.report, "app/MAIN.PRG\n");
}

TEST_F(DirectoryRunTest, RecursiveTakesTheSubdirectoriesInTheSetsOrder) {
  // Ordered by extension, then name, whatever the directory.
  RunResult r = Run({"app/", "--recursive", "R", "--check"});
  EXPECT_EQ(r.status, 1) << r.errors;
  EXPECT_EQ(r.report, "app/MAIN.PRG\napp/sub/MENU.PRG\n");
  r = Run({"app/*.PRG", "--recursive", "S=use"});
  EXPECT_EQ(r.status, 0) << r.errors;
  size_t main = r.report.find("SEARCH FILE: MAIN.PRG"), menu = r.report.find("SEARCH FILE: MENU.PRG");
  EXPECT_NE(main, std::string::npos);
  EXPECT_NE(menu, std::string::npos);
  EXPECT_LT(main, menu);
  EXPECT_EQ(r.report.find("TXT"), std::string::npos);
  r = Run({"app", "--recursive"});
  std::vector<size_t> order;
  for (const char* name : {"PROGRAM FILE: MAIN.PRG", "PROGRAM FILE: MENU.PRG", "UNDOCUMENTED FILES",
                           "A        TXT   NOTES    TXT"}) {
    size_t at = r.report.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    order.push_back(at);
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << r.report;
}

TEST_F(DirectoryRunTest, TheTreeChartNeedsItsMainProgram) {
  RunResult r = Run({"app", "T"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errors, "vexo: app is a directory: the tree chart needs its main program named (app/MAIN.PRG T)\n");
  EXPECT_EQ(r.report, "");
}

}  // namespace
}  // namespace vexo
