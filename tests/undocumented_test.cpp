/*
 * Tests the listing of undocumented files by comparing the printed report with text put together
 * by the tests. The fixture fills a run with extension groups and file entries;
 * ListUndocumentedFiles then prints a title, a block for each group that takes a file, and a last
 * block for files no group took. Entries stand in 15-column cells, so the page width decides where
 * a row ends. The title helper reads the width from the run, so a test that changes the width does
 * so before building its expected text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "report/page.h"
#include "report/undocumented.h"
#include "test_support.h"

namespace vexo {
namespace {

class UndocumentedTest : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;
  std::deque<FileEntry> files;  // entries keep their addresses

  void Add(const std::string& base, const std::string& ext) {
    FileEntry e;
    e.base = base;
    // The stored extension carries its dot, while groups name extensions without one, as in
    // "/TXT/". A file without extension gets an empty string, not a lone dot.
    e.extension = ext.empty() ? "" : "." + ext;
    e.name = base + e.extension;
    e.diskName = e.name;
    files.push_back(e);
    // The list entry points into files, so it must be taken after the push; the copy in e dies
    // with this call.
    rc.UndocumentedList.push_back(UndocumentedEntry{&files.back(), false});
  }
  void Group(const std::string& extensions, const std::string& message) {
    rc.config.ExtensionGroupList.push_back(ExtensionGroup{extensions, message});
  }
  /// The printed page top and title at the run's page width.
  std::string Title() const {
    std::string rule(static_cast<size_t>(run.w.page.PageWidth), '-');
    return "\n" + run.w.PrintedTitle + "\n" + rule + "\n" + "UNDOCUMENTED FILES\n" + rule + "\n\n";
  }
  // The width, the rule and the cut title depend on one another and are changed together; setting
  // the width alone would leave a rule and title of the old size.
  void SetWidth(int16_t width) {
    run.w.page.PageWidth = width;
    run.w.RuleLine.assign(static_cast<size_t>(width), '-');
    run.w.PrintedTitle = std::string(kTitleText).substr(0, static_cast<size_t>(width));
  }
};

// "Fnn      TXT   ": the base in 9 columns, the extension in 3, three blanks.
std::string TextFile(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%02d", i);
  return std::string(name) + "      TXT   ";
}

TEST_F(UndocumentedTest, TwelveFilesInOneGroup) {
  Group("/TXT/", "Text files");
  for (int i = 1; i <= 12; ++i) Add("F" + std::string(i < 10 ? "0" : "") + std::to_string(i), "TXT");
  ListUndocumentedFiles(rc, run.w);
  std::string want = Title() + "\n\n<*** Text files ***>\n";
  for (int i = 1; i <= 12; ++i) {
    want += TextFile(i);
    // A cell takes 15 columns, so 80 / 15 gives five to a row: 12 files make rows of 5, 5 and 2.
    // The short last row gets no line end of its own; the closing ones end it.
    if (i == 5 || i == 10) want += "\n";
  }
  want += "\n\n\n\n\n";
  EXPECT_EQ(run.Report(), want);
  for (const UndocumentedEntry& u : rc.UndocumentedList) EXPECT_TRUE(u.listed);
  // Title 7, group title 3, two full lines, the room kept before the other
  // files 3 and the closing line ends 5.
  EXPECT_EQ(run.w.Lines(LineCounter::Second), 7 + 3 + 2 + 3 + 5);
}

TEST_F(UndocumentedTest, WiderPageAndFileWithoutExtension) {
  SetWidth(132);
  Group("/TXT/", "Text files");
  Add("README", "");
  for (int i = 1; i <= 12; ++i) Add("F" + std::string(i < 10 ? "0" : "") + std::to_string(i), "TXT");
  ListUndocumentedFiles(rc, run.w);
  std::string want = Title() + "\n\n<*** Text files ***>\n";
  for (int i = 1; i <= 12; ++i) {
    want += TextFile(i);
    // 132 / 15 gives eight cells, so the 12 files fill one row and leave four in the next.
    if (i == 8) want += "\n";
  }
  want += "\n\n<*** Other files ***>\n";
  // README was added first but prints last, as no group takes it. The missing extension still
  // fills its three columns: 6 letters and 9 blanks.
  want += "README         ";
  want += "\n\n\n\n\n";
  EXPECT_EQ(run.Report(), want);
}

TEST_F(UndocumentedTest, EntriesPerRowFollowsPageWidth) {
  for (int width : {65, 80, 132, 234}) {
    TestRun other;
    other.w.page.PageWidth = static_cast<int16_t>(width);
    std::deque<FileEntry> entries;
    // The widths give 4, 5, 8 and 15 cells, so 20 entries overfill the first row each time and a
    // row break is there to be found.
    for (int i = 0; i < 20; ++i) {
      FileEntry e;
      e.base = "A";
      e.extension = ".B";
      entries.push_back(e);
      other.rc.UndocumentedList.push_back(UndocumentedEntry{&entries.back(), false});
    }
    ListUndocumentedFiles(other.rc, other.w);
    const std::string& r = other.Report();
    std::string entry = "A        B     ";
    // 22 is the length of the searched title with its line end, so start is the first character of
    // the first row.
    size_t start = r.find("<*** Other files ***>\n") + 22;
    size_t perRow = r.find('\n', start) - start;
    EXPECT_EQ(perRow, entry.size() * static_cast<size_t>(width / 15)) << width;
  }
}

TEST_F(UndocumentedTest, GroupsInConfigurationOrderEachEntryOnce) {
  Group("/bak/", "Lower case takes nothing");
  Group("/BAK/", "Backups");
  // A group may name several extensions. Its files print in list order, here U, V, X, Y, and the
  // later "/TXT/" group finds nothing left and prints no title.
  Group("/DOC/TXT/", "Documents");
  Group("/TXT/", "Text");  // every TXT file is already listed
  Group("/ZZZ/", "Unused");
  Add("README", "");
  Add("A", "BAK");
  Add("B", "BAK");
  Add("C", "BAK");
  Add("U", "DOC");
  Add("V", "DOC");
  Add("X", "TXT");
  Add("Y", "TXT");
  // A base of nine characters fills its column, so the extension follows without a blank.
  Add("LONGNAME1", "ZIP");
  ListUndocumentedFiles(rc, run.w);
  // Each title restarts the columns: four entries fit after a line of three.
  EXPECT_EQ(run.Report(), Title() + "\n\n<*** Backups ***>\n" + "A        BAK   B        BAK   C        BAK   " +
                              "\n\n<*** Documents ***>\n" +
                              "U        DOC   V        DOC   X        TXT   Y        TXT   " +
                              "\n\n<*** Other files ***>\n" + "README         LONGNAME1ZIP   " + "\n\n\n\n\n");
}

TEST_F(UndocumentedTest, NoGroupsConfigured) {
  Add("A", "DOC");
  Add("B", "X");
  ListUndocumentedFiles(rc, run.w);
  EXPECT_EQ(run.Report(), Title() + "\n\n<*** Other files ***>\n" + "A        DOC   B        X     " + "\n\n\n\n\n");
}

// 247 files of one group: the group title brings the count to 10, so the
// 49th full line brings it to 59, above the fixed limit of 58.
class UndocumentedPageTest : public UndocumentedTest {
 protected:
  void SetUp() override {
    Group("/DAT/", "Data");
    // 247 is 49 full rows of five and two more files, which leaves something to print after the
    // break.
    for (int i = 1; i <= 247; ++i) {
      char base[16];
      std::snprintf(base, sizeof base, "F%03d", i);
      Add(base, "DAT");
    }
  }
  std::string Entry(int i) const {
    char text[32];
    std::snprintf(text, sizeof text, "F%03d     DAT   ", i);
    return text;
  }
};

TEST_F(UndocumentedPageTest, BreaksAboveFiftyEightLinesWhenPrinted) {
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 20;  // the limit does not follow the page length
  ListUndocumentedFiles(rc, run.w);
  std::string want = Title() + "\n\n<*** Data ***>\n";
  for (int i = 1; i <= 247; ++i) {
    want += Entry(i);
    if (i % 5 == 0) want += "\n";
    // This comes after the row's own line end, so the form feed follows a finished row, and files
    // 246 and 247 continue under the new title.
    if (i == 245) want += "\f\n" + Title();  // no repeated group title
  }
  want += "\n\n\n\n\n";
  EXPECT_EQ(run.Report(), want);
}

// The same 247 files pass the limit of 58 here too, but without ToPrinter no form feed or second
// title appears.
TEST_F(UndocumentedPageTest, NoBreaksOnScreen) {
  ListUndocumentedFiles(rc, run.w);
  std::string want = Title() + "\n\n<*** Data ***>\n";
  for (int i = 1; i <= 247; ++i) {
    want += Entry(i);
    if (i % 5 == 0) want += "\n";
  }
  want += "\n\n\n\n\n";
  EXPECT_EQ(run.Report(), want);
}

}  // namespace
}  // namespace vexo
