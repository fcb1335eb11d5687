// The P option, file dates and the page heading in both forms.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <memory>

#include "report/page.h"
#include "run/status.h"
#include "test_support.h"

namespace vexo {
namespace {

// Checks how a print option becomes page settings, how dates are formatted, and how file titles
// and page breaks come out as text and line counters. Each case works on a fresh TestRun, so no
// width, counter or page number leaks into the next one. The heading tests set the output choice
// and the current name, print a title, then compare the whole report with text built by the
// Heading helper. The page break test starts just below and exactly at each report's limit and
// looks at the footer, the next title and the new page number.
TEST(ParsePrintOption, WidthsLengthsAndErrors) {
  struct Case {
    const char* text;
    // Text width is the page width less 10 (132 gives 122), except for the bare P, which gives 64
    // on an 80-column page. Numbers are read from at most three digits: P1320 is width 132, and
    // /1000 is length 100. A length of 0 is accepted, while 9 is refused.
    int width, length, textWidth;
    bool plain;
    const char* error;  // message of the fatal end, or null
  } cases[] = {
      {"P", 80, 58, 64, false, nullptr},
      {"PN", 80, 58, 70, true, nullptr},
      {"p65", 65, 58, 55, false, nullptr},
      {"P234/999", 234, 999, 224, false, nullptr},
      {"P132/1000", 132, 100, 122, false, nullptr},
      {"P132/0", 132, 0, 122, false, nullptr},
      {"Pn132/72", 132, 72, 122, true, nullptr},
      {"P/72", 80, 72, 70, false, nullptr},
      {"P1320", 132, 58, 122, false, nullptr},
      {"P235", 0, 0, 0, false, "Page width must be between 65 and 234.\n"},
      {"P64", 0, 0, 0, false, "Page width must be between 65 and 234.\n"},
      {"Pxyz", 0, 0, 0, false, "Page width must be between 65 and 234.\n"},
      {"P132/9", 0, 0, 0, false, "Page length must be between 10 and 999.\n"},
  };
  for (const Case& c : cases) {
    TestRun t;
    const char* problem = ParsePrintOption(t.w.page, c.text);
    // Rows with an error compare the message alone; their zeros are fillers and are not checked.
    if (c.error) {
      EXPECT_STREQ(problem, c.error) << c.text;
      continue;
    }
    EXPECT_EQ(problem, nullptr) << c.text;
    EXPECT_EQ(t.w.page.PageWidth, c.width) << c.text;
    EXPECT_EQ(t.w.page.PageLength, c.length) << c.text;
    EXPECT_EQ(t.w.page.TextWidth, c.textWidth) << c.text;
    EXPECT_EQ(t.w.page.PlainLines, c.plain) << c.text;
  }
}

TEST(FormatDate, TwelveHourClockWithLetter) {
  // std::tm counts years from 1900 and months from 0, so March 1989 is stored as 89 and 2.
  auto at = [](int year, int mon, int day, int hour, int min) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    return FormatDate(tm);
  };
  // The expected letter changes to p only from hour 13 on: 12:30 keeps its a, midnight stays 00,
  // and 13:05 turns into 01:05p.
  EXPECT_EQ(at(1989, 3, 7, 12, 30), "03-07-89 12:30a");
  EXPECT_EQ(at(1989, 3, 7, 0, 5), "03-07-89 00:05a");
  EXPECT_EQ(at(1989, 3, 7, 23, 59), "03-07-89 11:59p");
  EXPECT_EQ(at(1990, 1, 1, 8, 0), "01-01-90 08:00a");
  EXPECT_EQ(at(2026, 12, 21, 13, 5), "12-21-26 01:05p");
}

TEST(FormatFileDate, UsesTheLocalModificationTime) {
  TempDir d;
  d.Write("A.PRG", "x");
  std::tm tm{};
  tm.tm_year = 90;
  tm.tm_mon = 0;
  tm.tm_mday = 1;
  tm.tm_hour = 8;
  // A negative value lets mktime work out whether daylight saving applies; a fixed 0 or 1 could
  // move the hour in some time zones.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  struct timespec times[2] = {{t, 0}, {t, 0}};
  // The stamp has to follow the write, which would otherwise set the modification time to now. The
  // array holds access time first, then modification time.
  ASSERT_EQ(utimensat(AT_FDCWD, (d / "A.PRG").c_str(), times, 0), 0);
  TestRun run;
  auto f = InputFile::Open(d / "A.PRG");
  ASSERT_TRUE(f);
  FormatFileDate(run.rc.file, *f);
  EXPECT_EQ(run.rc.file.FileDateText, "01-01-90 08:00a");
}

// Expects a label already padded to 31 columns. The date part takes 33, so the gap is width - 64:
// 16 blanks at 80 columns, 1 at 65. A width below 64 would wrap to a huge size in the cast.
std::string Heading(int width, const std::string& title, const std::string& label) {
  std::string rule(static_cast<size_t>(width), '-');
  return "\n" + title + "\n" + rule + "\n" + label + std::string(static_cast<size_t>(width - 64), ' ') +
         "   Last modified: 03-07-89 09:05a\n" + rule + "\n\n";
}

TEST(Heading, PrintedFormAtP) {
  TestRun t;
  t.rc.settings.ToPrinter = true;
  BuildHeadingLines(t.w, t.rc.config.horizontal_line);
  t.rc.file.CurrentName = "MAIN.PRG";
  PrintFileTitle(t.rc, t.w, FileTitle::Program);
  std::string label = "PROGRAM FILE: MAIN.PRG" + std::string(9, ' ');
  EXPECT_EQ(t.Report(), Heading(80, kTitleText, label));
  EXPECT_EQ(t.w.Lines(), 7);
  // The title line is exactly the page width.
  std::string line = label + std::string(16, ' ') + "   Last modified: 03-07-89 09:05a";
  EXPECT_EQ(line.size(), 80u);
}

TEST(Heading, PrintedFormAtP65CutsTheTitle) {
  TestRun t;
  t.rc.settings.ToPrinter = true;
  ASSERT_EQ(ParsePrintOption(t.w.page, "P65"), nullptr);
  t.rc.config.horizontal_line = '\xC4';
  // Must come after the width and the rule character are set, because the heading lines are built
  // from both.
  BuildHeadingLines(t.w, t.rc.config.horizontal_line);
  t.rc.file.CurrentName = "CUST.DBF";
  PrintFileTitle(t.rc, t.w, FileTitle::Database);
  std::string rule(65, '\xC4');
  std::string label = "DATABASE: CUST.DBF" + std::string(13, ' ');
  // The title is cut to its first 65 characters, and the label line fills the page exactly: 31 + 1
  // + 33 = 65.
  std::string want = "\n" + std::string(kTitleText, 65) + "\n" + rule + "\n" + label + " " +
                     "   Last modified: 03-07-89 09:05a\n" + rule + "\n\n";
  EXPECT_EQ(t.Report(), want);
}

// Each report's page break, worked out from its rule: the counter, the
// limit (page length 20, or its own fixed one), the footer, the numbering
// and the counter after the new title.
TEST(PageBreak, EveryReportByItsRow) {
  struct Case {
    PagedReport report;
    bool second;   // SecondLineCount
    int breaksAt;  // the first count that breaks
    std::string footer;
    int pageAfter;      // the page number after (from 4)
    std::string title;  // the start of the next page's label line, "" for the indexes' or undocumented title
    int countAfter;     // -1: as the title leaves it (7)
  } cases[] = {
      {PagedReport::Program, false, 20, "\n\nPage   4\n\n\f", 5, "PROGRAM FILE: A.B", 6},
      {PagedReport::Search, false, 20, "\n\nPage   4\n\n\f", 5, "SEARCH FILE: A.B", 6},
      {PagedReport::Xref, false, 20, "\f", 4, "XREF LISTING: A.B", -1},
      {PagedReport::Tree, false, 20, "\f", 5, "TREE CHART: A.B", -1},
      {PagedReport::Screen, false, 20, "\f", 4, "SCREEN FORMAT: A.B", -1},
      {PagedReport::View, false, 20, "   Page   4\f\f", 5, "VUE FILE: A.B", -1},
      {PagedReport::Index, false, 20, "\f\n", 4, "INDEXES", -1},
      {PagedReport::Mdx, false, 20, "\f\n", 4, "MDX: A.B", -1},
      {PagedReport::Database, false, 20, "\n\n(continued on next page)\f", 4, "DATABASE: A.B", -1},
      {PagedReport::Memory, false, 55, "\f\n", 4, "MEMORY FILE: A.B", -1},
      {PagedReport::ReportForm, true, 15, "\f", 4, "REPORT FORM: A.B", 7},
      {PagedReport::Undocumented, true, 59, "\f\n", 4, "UNDOCUMENTED FILES", 7},
  };
  // Fails as soon as a report is added before Count without a row here.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(PagedReport::Count));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.report));
    // Makes one run on page 4 with the row's counter preset, and checks that a break happens only
    // with the printer on and the limit reached. The run is handed back so that its output can be
    // examined.
    auto run = [&](int count, bool printer) {
      auto t = std::make_unique<TestRun>();
      t->rc.settings.ToPrinter = printer;
      t->rc.settings.ToFile = true;
      t->w.page.PageLength = 20;
      t->w.page.PageNumber = 4;
      t->rc.file.CurrentName = "A.B";
      t->w.SetLines(count, c.second ? LineCounter::Second : LineCounter::First);
      EXPECT_EQ(PageBreak(t->rc, t->w, c.report), printer && count >= c.breaksAt);
      return t;
    };
    auto below = run(c.breaksAt - 1, true);
    EXPECT_EQ(below->Report(), "");
    // Past the limit but without the printer, output to a file alone must give no break and no
    // text.
    EXPECT_EQ(run(c.breaksAt + 3, false)->Report(), "");
    auto t = run(c.breaksAt, true);
    const std::string& out = t->Report();
    ASSERT_EQ(out.substr(0, c.footer.size()), c.footer);
    EXPECT_NE(out.find("\n" + c.title), std::string::npos) << out;
    // Footers that show a number print the old one, 4, even where the page number then moves on to
    // 5.
    EXPECT_EQ(t->w.page.PageNumber, c.pageAfter);
    int counter = t->w.Lines(c.second ? LineCounter::Second : LineCounter::First);
    // Rows with -1 leave the counter unchecked.
    if (c.countAfter >= 0) {
      EXPECT_EQ(counter, c.countAfter);
    }
  }
}

TEST(Heading, TitleTableLabelsAndCounters) {
  struct Case {
    FileTitle title;
    // Labels are padded to 31 columns, except the MDX one, which has 29 and so puts its date two
    // columns further left.
    std::string label;
    int lineCount;
  } cases[] = {
      {FileTitle::View, "VUE FILE: A.B" + std::string(18, ' '), 7},
      {FileTitle::Search, "SEARCH FILE: A.B" + std::string(15, ' '), 7},
      {FileTitle::Tree, "TREE CHART: A.B" + std::string(16, ' '), 7},
      {FileTitle::Screen, "SCREEN FORMAT: A.B" + std::string(13, ' '), 7},
      {FileTitle::Xref, "XREF LISTING: A.B" + std::string(14, ' '), 7},
      {FileTitle::ReportForm, "REPORT FORM: A.B" + std::string(15, ' '), 7},
      {FileTitle::Label, "LABEL: A.B" + std::string(21, ' '), 7},
      {FileTitle::Mdx, "MDX: A.B" + std::string(21, ' '), 7},
  };
  for (const Case& c : cases) {
    TestRun t;
    t.rc.settings.ToFile = true;
    t.rc.file.CurrentName = "A.B";
    PrintFileTitle(t.rc, t.w, c.title);
    EXPECT_EQ(t.Report(), Heading(80, kTitleText, c.label)) << c.label;
    EXPECT_EQ(t.w.Lines(), c.lineCount);
  }
  TestRun m;
  m.rc.settings.ToFile = true;
  m.rc.file.CurrentName = "A.MEM";
  PrintFileTitle(m.rc, m.w, FileTitle::Memory);
  EXPECT_EQ(m.Report(), Heading(80, kTitleText, "MEMORY FILE: A.MEM" + std::string(13, ' ')) +
                            "Variable   Type  Class   Contents\n\n");
  // The counter is not the number of line ends: this title has eight and gives 10, in both
  // counters, while the indexes title below has six and gives 8.
  EXPECT_EQ(m.w.Lines(), 10);
  EXPECT_EQ(m.w.Lines(LineCounter::Second), 10);

  TestRun i;
  i.rc.settings.ToFile = true;
  PrintIndexesTitle(i.rc, i.w);
  std::string rule(80, '-');
  EXPECT_EQ(i.Report(), std::string("\n") + kTitleText + "\n" + rule + "\nINDEXES" + std::string(54, ' ') +
                            "Last Modified\n" + rule + "\n\n");
  EXPECT_EQ(i.w.Lines(), 8);
}

// The label is 44 characters, over its 31 columns, so it gets no padding. The 16-blank gap is kept
// and the line grows to 93 columns instead of being cut.
TEST(Heading, LongNamePushesTheLine) {
  TestRun t;
  t.rc.settings.ToFile = true;
  t.rc.file.CurrentName = "AVERYLONGNAME_OF_A_PROGRAM.PRG";
  PrintFileTitle(t.rc, t.w, FileTitle::Program);
  EXPECT_NE(t.Report().find("PROGRAM FILE: AVERYLONGNAME_OF_A_PROGRAM.PRG" + std::string(16, ' ') + "   Last modified"),
            std::string::npos);
}

TEST(Heading, ScreenFormOnATerminal) {
  TestRun t;
  t.w.SendTo(std::make_unique<MemoryOutput>(true));
  // The reference stays usable only while the writer keeps this output, so nothing may redirect it
  // before the checks.
  const MemoryOutput& terminal = static_cast<MemoryOutput&>(*t.w.Owned());
  t.rc.file.CurrentName = "MAIN.PRG";
  PrintFileTitle(t.rc, t.w, FileTitle::Program);
  // The label line takes 31 + 16 + 32 = 79 columns, one short of the screen width, so it still
  // needs its own line end.
  std::string rule(80, '-');
  // The 80-column title and rule fill their screen lines, so no line ends
  // follow them; the date part has two leading blanks.
  EXPECT_EQ(terminal.Text(), std::string("\n") + kTitleText + rule + "PROGRAM FILE: MAIN.PRG" + std::string(9, ' ') +
                                 std::string(16, ' ') + "  Last modified: 03-07-89 09:05a\n" + rule + "\n");
  // The log separates the pieces with bars and lacks the leading line end and the file label that
  // the text has.
  EXPECT_EQ(terminal.ScreenLog(), std::string(kTitleText) + "|" + rule + "|" + std::string(16, ' ') +
                                      "|  Last modified: 03-07-89 09:05a|\n|" + rule);
  // The same count as in the printed form, although the text holds only three line ends.
  EXPECT_EQ(t.w.Lines(), 7);
}

}  // namespace
}  // namespace vexo
