#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "programs/programs.h"
#include "report/page.h"
#include "test_support.h"

namespace vexo {
namespace {

std::string SearchTitle(const std::string& name) {
  std::string label = "SEARCH FILE: " + name;
  label.resize(31, ' ');
  return "\n" + std::string(kTitleText) + "\n" + std::string(80, '-') + "\n" + label + std::string(16, ' ') +
         "   Last modified: 03-07-89 09:05a\n" + std::string(80, '-') + "\n\n";
}

class Search : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;

  std::string Find(const std::string& text, const std::string& source, const std::string& name = "T.PRG") {
    run.out.Clear();
    run.SetInput(name, source);
    SearchFile(rc, run.w, text);
    return run.Report();
  }
  /// Only the listed lines, without the title and the search string.
  std::string Lines(const std::string& text, const std::string& source) {
    std::string report = Find(text, source);
    std::string head = SearchTitle("T.PRG") + "Search string: " + text + "\n\n";
    if (report.empty()) return "";
    EXPECT_EQ(report.substr(0, head.size()), head);
    return report.substr(head.size());
  }
};

TEST_F(Search, WholeReport) {
  const std::string source =
      "* CUST.PRG\r\n"
      "USE CUSTOMER INDEX CUSTNO\r\n"
      "  use   customers\r\n"
      "? \"Opening customer file\"\r\n"
      "x = 1 && use customer\r\n"
      "TEXT\r\n"
      "use customer\r\n"
      "ENDTEXT\r\n"
      "\tUSECUSTOMER\r\n";
  std::string want = SearchTitle("CUST.PRG") +
                     "Search string: use customer\n\n"
                     "   2  USE CUSTOMER INDEX CUSTNO\r\n"
                     "   3  use   customers\r\n"
                     "   9  USECUSTOMER\r\n";
  EXPECT_EQ(Find("use customer", source, "CUST.PRG"), want);
  EXPECT_EQ(run.w.Lines(), 7 + 3 * 2);
  EXPECT_EQ(run.w.page.PageNumber, 1);
  EXPECT_EQ(run.w.page.WrapIndent, 6);
}

TEST_F(Search, LineForms) {
  EXPECT_EQ(Lines("use customer",
                  "USE CUSTOMER\n"
                  "use customer\n"
                  "USE   CUSTOMER\n"
                  "USECUSTOMER\n"
                  "use customers\n"
                  "use orders\n"
                  "  ? 'Use Customer'\n"
                  "USE CUSTOMER && the main file\n"
                  "x = 1 && use customer\n"
                  "&& use customer\n"
                  "NOTES use customer\n"),
            "   1  USE CUSTOMER\n"
            "   2  use customer\n"
            "   3  USE   CUSTOMER\n"
            "   4  USECUSTOMER\n"
            "   5  use customers\n"
            "   7  ? 'Use Customer'\n"
            "   8  USE CUSTOMER && the main file\n"
            "  11  NOTES use customer\n");
}

// A line is looked at closely only when the key's first character, in
// either case, is followed past blanks by its second: every line that holds
// the key must still be found.
TEST_F(Search, KeyFoundWhereverItsFirstCharactersStand) {
  EXPECT_EQ(Lines("use",
                  "uu us x u\tSe\n"
                  "xu\n"
                  "u s\n"
                  "Su Us Es\n"
                  "abcUse\n"
                  "us = 1 && u se\n"
                  "x = u\n"),
            "   1  uu us x u\tSe\n"
            "   4  Su Us Es\n"
            "   5  abcUse\n");
  EXPECT_EQ(Lines("u", "xU\nab\n"), "   1  xU\n");
  EXPECT_EQ(Lines("=1", "x = 1\ny =2\nz 1=\n"), "   1  x = 1\n");
  EXPECT_EQ(Lines("a1", "x = A 1\nb = a2\n"), "   1  x = A 1\n");
}

// The same at every place of lines longer than the sixteen bytes looked at
// at once: each line holds the key once, after a run of letters that hold
// its first letter now and then but never its second after it.
TEST_F(Search, KeyFoundAtEveryPlaceOfALongLine) {
  std::string source, want;
  int number = 0;
  for (size_t before = 0; before < 34; ++before) {  // short enough not to wrap
    for (size_t after : {size_t{0}, size_t{1}, size_t{7}, size_t{15}, size_t{16}}) {
      std::string line = "x";
      for (size_t k = 0; k < before; ++k) line += k % 5 == 2 ? 'U' : 'q';
      line += "u \tSE" + std::string(after, 'z');
      source += line + "\n";
      std::string n = std::to_string(++number);
      want += std::string(4 - std::min<size_t>(4, n.size()), ' ') + n + "  " + line + "\n";
    }
  }
  source += std::string(40, 'u') + "x\n";  // the first letter only
  EXPECT_EQ(Lines("use", source), want);
}

TEST_F(Search, LinesNeverSearched) {
  // Comments, NOTE lines, screen statements and lines too short to hold
  // anything are passed over, but counted.
  EXPECT_EQ(Lines("a",
                  "* a\n"
                  "   *a\n"
                  "NOTE a\n"
                  "note(a)\n"
                  "@ 1,1 SAY 'a'\n"
                  "a\n"
                  "a"),  // the last line has no line end: one character
            "   6  a\n");
}

TEST_F(Search, TextBlock) {
  EXPECT_EQ(Lines("customer",
                  "TEXT customer\n"
                  "customer\n"
                  "  end customer\n"
                  "  ENDT customer\n"
                  "customer\n"
                  "text\n"
                  "customer\n"
                  "  endtext\n"
                  "\tEndText\t&& customer\n"),
            "   4  ENDT customer\n"
            "   5  customer\n");
  // A block that the file ends in hides the rest.
  EXPECT_EQ(Find("x", "TEXT\nx\nx\n"), "");
}

TEST_F(Search, KeyAndEmptyText) {
  // The key ignores blanks and case; an empty key matches every searched line.
  EXPECT_EQ(Lines("  D O w h i l e ", "do while .t.\nenddo\n"), "   1  do while .t.\n");
  EXPECT_EQ(Lines(" ", "ab\n\n*c\ncd\n"), "   1  ab\n   4  cd\n");
  // A key longer than 55 characters is used whole.
  std::string longKey(60, 'k');
  EXPECT_EQ(Lines(longKey, std::string(55, 'k') + "\n" + std::string(60, 'k') + "\n"),
            "   2  " + std::string(60, 'k') + "\n");
}

TEST_F(Search, LineNumbersGoPast16Bits) {
  std::string source;
  for (int i = 0; i < 70000; ++i) source += "x\n";
  EXPECT_EQ(Lines("use customer", source + "use customer\n"), "70001  use customer\n");
}

TEST_F(Search, NoMatchLeavesNoTrace) {
  rc.settings.ToPrinter = true;
  EXPECT_EQ(Find("customer", "USE orders\n"), "");
}

TEST_F(Search, BinaryFileIsReadAsText) {
  std::string dbf("\x03\x59\x07\x1A\x02\x00\x00\x00\xC1\x00", 10);
  dbf += std::string("NAME\0\0\0\0\0\0\0C", 12) + "\r\n";
  dbf += " USE CUSTOMER\xE9\xFF \r\n";
  dbf += std::string("\0USE CUSTOMER\n", 14);       // a NUL ends the piece's text
  dbf += std::string(300, 'x') + "use customer\n";  // 254 bytes make a line
  EXPECT_EQ(Lines("use customer", dbf),
            "   2  USE CUSTOMER\xE9\xFF \r\n"
            "   5  " +
                std::string(46, 'x') + "use customer\n");
}

TEST_F(Search, PageFootersUnderThePrinter) {
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 10;
  std::string source = "use customer\nx\nUSE CUSTOMER\nuse customer\n";
  // The title gives 7; each match counts 2: the second reaches 11.
  std::string want = SearchTitle("T.PRG") +
                     "Search string: use customer\n\n"
                     "   1  use customer\n"
                     "   3  USE CUSTOMER\n"
                     "\n\nPage   1\n\n\f" +
                     SearchTitle("T.PRG") + "   4  use customer\n\f";
  EXPECT_EQ(Find("use customer", source), want);
  EXPECT_EQ(run.w.page.PageNumber, 2);
  EXPECT_EQ(run.w.Lines(), 8);
}

TEST_F(Search, LongLinesWrapAndCount) {
  run.w.page.TextWidth = 64;
  std::string line = "USE CUSTOMER INDEX " + std::string(40, 'n') + " " + std::string(20, 'm');
  EXPECT_EQ(Lines("use customer", line + "\n"),
            "   1  USE CUSTOMER INDEX " + std::string(40, 'n') + "\n      " + std::string(20, 'm') + "\n");
  EXPECT_EQ(run.w.Lines(), 7 + 2 + 1);
}

TEST(SearchRun, WholeRunOverADirectory) {
  TempDir dir;
  dir.Write("VEXO.CFG", ReadFile(ShippedConfigPath()));
  dir.Write("MAIN.PRG", "* main\r\nUSE customer\r\nDO menu\r\n");
  dir.Write("OTHER.PRG", "DO menu\r\n");
  dir.Write("CUST.DBF", std::string("\x03\x59\x07\x1A\x00\x00\r\nUSE CUSTOMER\r\n", 22));
  RunResult r = RunInDir(dir.path(), {"*.*", "S=use~customer"});
  EXPECT_EQ(r.status, 0);
  // The files' own dates stand where the fixtures have a fixed one.
  r.report = std::regex_replace(r.report, std::regex("Last modified: .{15}"), "Last modified: 03-07-89 09:05a");
  std::string dbfTitle = SearchTitle("CUST.DBF");
  std::string prgTitle = SearchTitle("MAIN.PRG");
  size_t dbf = r.report.find(dbfTitle + "Search string: use customer\n\n   2  USE CUSTOMER\r\n");
  size_t prg = r.report.find(prgTitle + "Search string: use customer\n\n   2  USE customer\r\n");
  EXPECT_NE(dbf, std::string::npos) << r.report;
  EXPECT_NE(prg, std::string::npos) << r.report;
  EXPECT_LT(dbf, prg);  // the file set is ordered by extension
  EXPECT_EQ(r.report.find("OTHER.PRG"), std::string::npos);
}

}  // namespace
}  // namespace vexo
