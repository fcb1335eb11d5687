// What the command line tells a user: the word taken as a switch, --quiet,
// and no box on a terminal that cannot draw one.
#include <gtest/gtest.h>

#include <algorithm>

#include "data_fixtures.h"
#include "listing_support.h"

namespace vexo {
namespace {

// The temporary directory is both the working and the configuration directory, so the runs read
// the VEXO.CFG written here. It holds one program and one text file, and nothing that matches
// *.DBF.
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

// A word that is no existing file right after the filespec is split into its first letter, the
// switch, and the rest, its value. "foo.txt" therefore counts as a switch after X but as a file
// directly after *.PRG, while "fred.txt" does not exist and is a switch even there. Words written
// with = or :, or as a letter and a number, get no notice.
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
  // The report must be the same with and without --quiet; the switch acts on the console's notices
  // alone.
  EXPECT_EQ(quiet.report, loud.report);
  EXPECT_TRUE(notices(quiet).empty());
  // No database is in the directory, so the run fails with status 2, and the reason has to come
  // through in spite of --quiet.
  RunResult missing = Run({"*.DBF", "--quiet"});
  EXPECT_EQ(missing.status, 2);
  seen = notices(missing);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "No files found."), seen.end());
}

// A missing name, an empty one and "dumb" are all refused, so a null pointer is a valid argument
// here.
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

// MAIN.PRG calls a program that is in the subdirectory, and NOTES.TXT holds the searched word
// "use". The tests can thus tell whether the subdirectory was entered and whether a pattern kept
// the text files out.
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
      // R rewrites programs in place, so the second run would find files already changed. With
      // --check they stay as they are and are just listed.
      asDirectory.push_back("--check");
      asPattern.push_back("--check");
    }
    RunResult d = Run(asDirectory);
    RunResult p = Run(asPattern);
    // Compared with each other and not with 0, because R with --check ends with 1 when a file
    // would change.
    EXPECT_EQ(d.status, p.status) << run << d.errors;
    EXPECT_EQ(d.report, p.report) << run;
    EXPECT_NE(d.report, "") << run;
    EXPECT_EQ(d.report.find("MENU"), std::string::npos) << run;  // the subdirectory is not taken
  }
  RunResult r = Run({"app", "--check", "R"});
  EXPECT_EQ(r.report, "app/MAIN.PRG\n");
}

// Programs come before texts, and within an extension the name decides: A.TXT from the
// subdirectory is listed before NOTES.TXT from the directory above it.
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
  // NOTES.TXT contains "use" and would be a hit, so its absence shows that the pattern *.PRG still
  // holds with --recursive.
  EXPECT_EQ(r.report.find("TXT"), std::string::npos);
  r = Run({"app", "--recursive"});
  std::vector<size_t> order;
  for (const char* name :
       {"PROGRAM FILE: MAIN.PRG", "PROGRAM FILE: MENU.PRG", "UNDOCUMENTED FILES", "A        TXT   NOTES    TXT"}) {
    size_t at = r.report.find(name);
    EXPECT_NE(at, std::string::npos) << name;
    order.push_back(at);
  }
  // The positions were collected in the expected order, so they are sorted exactly when the report
  // follows that order.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << r.report;
}

// The run stops with status 2 before it writes a report, and the message offers a command built
// from a program found in the directory.
TEST_F(DirectoryRunTest, TheTreeChartNeedsItsMainProgram) {
  RunResult r = Run({"app", "T"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.errors, "vexo: app is a directory: the tree chart needs its main program named (app/MAIN.PRG T)\n");
  EXPECT_EQ(r.report, "");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// Goes on after the text just put in, so a replacement that contains the searched text is not
// replaced again. The searched text must not be empty, since it would match at each position and
// the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

class Utf8RunTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    // The chart's line characters are box-drawing ones of code page 437.
    std::string config = TestConfigText();
    // Puts the two settings after the configuration's first line, which stays first.
    config.insert(config.find('\n') + 1, "vertical_line = \xB3\nbranch_line = \xC4\n");
    dir.Write("VEXO.CFG", config);
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, dir.path()); }
};

TEST_F(Utf8RunTest, ScreenMapBoxesFromCp437TextFromTheEncoding) {
  // 0xC9 0xCD 0xBB... are a double box in code page 437 and letters in
  // ISO-8859-1; the SAY's 0xE9 is an e with an acute accent there.
  dir.Write("S.FMT", "@ 0,0 TO 2,3 DOUBLE\n@ 1,1 SAY \"\xE9\"\n");
  // The reports are compared with each other, so the file gets a fixed date.
  SetTestDate(dir / "S.FMT");
  // The box is 4 columns wide, and 76 blanks fill its rows to 80.
  const std::string pad(76, ' ');
  RunResult plain = Run({"S.FMT"});
  EXPECT_NE(plain.report.find("\n\xC9\xCD\xCD\xBB" + pad + "\n\xBA\xE9 \xBA" + pad + "\n\xC8\xCD\xCD\xBC" + pad + "\n"),
            std::string::npos);
  RunResult r = Run({"S.FMT", "--utf8", "--encoding=ISO-8859-1"});
  EXPECT_EQ(r.status, 0) << r.errors;
  const std::string rows =
      "\n\u2554\u2550\u2550\u2557" + pad + "\n\u2551\u00E9 \u2551" + pad + "\n\u255A\u2550\u2550\u255D" + pad + "\n";
  EXPECT_NE(r.report.find(rows), std::string::npos) << r.report;
  // Only those bytes differ: the layout is the same, character for character.
  // The command table shows the SAY's text in the encoding too.
  const std::string plainRows =
      "\n\xC9\xCD\xCD\xBB" + pad + "\n\xBA\xE9 \xBA" + pad + "\n\xC8\xCD\xCD\xBC" + pad + "\n";
  // The map's rows are reduced to one mark on both sides, so the comparison covers the rest of the
  // report.
  EXPECT_EQ(Replaced(r.report, rows, "#"),
            Replaced(Replaced(plain.report, plainRows, "#"), "SAY   \"\xE9\"", "SAY   \"\u00E9\""));
}

// The same byte C9 is a capital E with an acute accent in ISO-8859-1 and a box corner in code page
// 437. With --utf8 alone, code page 437 is used for text too, as the last run shows.
TEST_F(Utf8RunTest, DatabaseFieldNameFromTheEncoding) {
  dir.Write("T.DBF", DatabaseFile({{"CAF\xC9", 'C', 5}}));
  SetTestDate(dir / "T.DBF");
  RunResult plain = Run({"T.DBF"});
  const std::string line = "    1   CAF\xC9        Character      5          No        1       5\n";
  EXPECT_NE(plain.report.find(line), std::string::npos) << plain.report;
  RunResult latin = Run({"T.DBF", "--utf8", "--encoding=ISO-8859-1"});
  EXPECT_EQ(latin.report, Replaced(plain.report, "CAF\xC9", "CAF\u00C9"));
  RunResult cp437 = Run({"T.DBF", "--utf8"});
  EXPECT_EQ(cp437.report, Replaced(plain.report, "CAF\xC9", "CAF\u2554"));
}

TEST_F(Utf8RunTest, ChartMarksFromCp437) {
  dir.Write("MAIN.PRG", "do a\ndo b\n");
  dir.Write("A.PRG", "do b\n");
  dir.Write("B.PRG", "x = 1\n");
  for (const char* name : {"MAIN.PRG", "A.PRG", "B.PRG"}) SetTestDate(dir / name);
  RunResult plain = Run({"MAIN.PRG", "T"});
  // Both marks have to be in the plain chart, or the replacements below would change nothing and
  // the comparison would prove little.
  ASSERT_NE(plain.report.find("\xB3"), std::string::npos);
  ASSERT_NE(plain.report.find("\xC4"), std::string::npos);
  RunResult r = Run({"MAIN.PRG", "T", "--utf8", "--encoding=ISO-8859-1"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report, Replaced(Replaced(plain.report, "\xB3", "\u2502"), "\xC4", "\u2500"));
}

// R capitalises the keywords in the file itself, but the comment's byte E9 has to stay one byte:
// --utf8 changes what is shown, not what is stored.
TEST_F(Utf8RunTest, NeverInTheProgramsRWrites) {
  dir.Write("A.PRG", "* caf\xE9\nif x\nendif\n");
  RunResult r = Run({"A.PRG", "R", "--utf8", "--encoding=ISO-8859-1"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(dir.Read("A.PRG"), "* caf\xE9\nIF x\nENDIF\n");
  // A second program is needed because A.PRG has its capitals by now and would leave the diff
  // nothing to show.
  dir.Write("B.PRG", "* caf\xE9\nif x\nendif\n");
  r = Run({"B.PRG", "R", "--diff", "--utf8"});
  EXPECT_NE(r.report.find("\n * caf\xE9\n"), std::string::npos);  // the diff holds the file's bytes
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(Utf8Output, ATerminalTakesTheTextAsItIs) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    StdioOutput out(f, false, true, true);  // a UTF-8 terminal
    out.Write("\xB3");                      // code page 437 shown as Unicode
    out.TakeUtf8();
    out.Write("\u2502\n");  // UTF-8 text goes as it is
    // The 80-column wrap counts characters, and never cuts one.
    std::string row;
    // 81 characters of three bytes each. A wrap that counted bytes would come after 26 characters
    // and split the 27th.
    for (int i = 0; i < 81; ++i) row += "\u2500";
    out.WriteScreen(row);
    out.Flush();
  }
  std::rewind(f);
  std::string text;
  // The int keeps the end of the file apart from a byte of value FF.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  // The first bar was converted from the byte B3, the second passed through as UTF-8; both must
  // look the same. The line end after them starts the 80-column count anew.
  std::string want = "\u2502\u2502\n";
  for (int i = 0; i < 80; ++i) want += "\u2500";
  want += "\n\u2500";
  EXPECT_EQ(text, want);
}

}  // namespace
}  // namespace vexo
