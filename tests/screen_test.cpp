#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "report/page.h"
#include "screen/screen.h"
#include "test_support.h"

namespace vexo {
namespace {

ScreenGrid Map(const std::string& source) {
  auto in = InputFile::FromBytes(source);
  ScreenGrid grid;
  ReadScreenCommands(*in, grid);
  return grid;
}

std::string Row(const ScreenGrid& g, int r) {
  return std::string(reinterpret_cast<const char*>(g.data()) + r * 80, 80);
}

unsigned char Cell(const ScreenGrid& g, int r, int c) { return g[static_cast<size_t>(r * 80 + c)]; }

/// An 80-column row: blanks with `text` from column `col` on.
std::string RowWith(int col, const std::string& text) {
  std::string row(80, ' ');
  row.replace(static_cast<size_t>(col), text.size(), text);
  return row;
}

int Drawn(const ScreenGrid& g) {
  int n = 0;
  for (unsigned char c : g) n += c != ' ';
  return n;
}

const std::string kBlankRow(80, ' ');
const std::string kRuler = "|....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+...|\n";

TEST(ScreenMap, SayGetAndExpressionCells) {
  ScreenGrid g =
      Map("@ 5,10 SAY \"Hello\"\r\n"
          "@ 5,16 GET mname\r\n"
          "@ 6,10 SAY mname\r\n"
          "@ 7,3 SAY 'Two words'\r\n"
          "@ 8,0 SAY CHR(254)\r\n"
          "@ 9,0 SAY\r\n"  // nothing after SAY: the line end ends the word
          "@ 9,5 SAY\n");
  EXPECT_EQ(Row(g, 5), RowWith(10, "Hello <"));
  EXPECT_EQ(Row(g, 6), RowWith(10, ">"));
  EXPECT_EQ(Row(g, 7), RowWith(3, "Two words"));
  EXPECT_EQ(Cell(g, 8, 0), 254);
  EXPECT_EQ(Row(g, 9), RowWith(0, ">    >"));
  EXPECT_EQ(Drawn(g), 5 + 1 + 1 + 8 + 1 + 2);
}

TEST(ScreenMap, LinesAndBoxes) {
  ScreenGrid g = Map("@ 1,0 TO 1,80\n@ 3,5 TO 8,40 DOUBLE\n@ 10,0 TO 12,2\n");
  EXPECT_EQ(Row(g, 1), std::string(80, '\xC4'));
  EXPECT_EQ(Row(g, 2), kBlankRow);  // the cell at column 80 is not drawn
  EXPECT_EQ(Row(g, 3), RowWith(5, "\xC9" + std::string(34, '\xCD') + "\xBB"));
  for (int r = 4; r < 8; ++r) EXPECT_EQ(Row(g, r), RowWith(5, "\xBA" + std::string(34, ' ') + "\xBA")) << r;
  EXPECT_EQ(Row(g, 8), RowWith(5, "\xC8" + std::string(34, '\xCD') + "\xBC"));
  EXPECT_EQ(Row(g, 10), RowWith(0, "\xDA\xC4\xBF"));
  EXPECT_EQ(Row(g, 11), RowWith(0, "\xB3 \xB3"));
  EXPECT_EQ(Row(g, 12), RowWith(0, "\xC0\xC4\xD9"));
}

TEST(ScreenMap, BoxEdgeForms) {
  // One column wide: the later corner of each pair stays.
  ScreenGrid g = Map("@ 2,7 TO 4,7\n");
  EXPECT_EQ(Cell(g, 2, 7), 191);
  EXPECT_EQ(Cell(g, 3, 7), 179);
  EXPECT_EQ(Cell(g, 4, 7), 217);
  EXPECT_EQ(Drawn(g), 3);
  // Corners drawn backwards: only the four corners.
  g = Map("@ 6,10 TO 2,4 DOUB\n");
  EXPECT_EQ(Cell(g, 6, 10), 201);
  EXPECT_EQ(Cell(g, 6, 4), 187);  // drawn as (r1, c2)
  EXPECT_EQ(Cell(g, 2, 10), 200);
  EXPECT_EQ(Cell(g, 2, 4), 188);
  EXPECT_EQ(Drawn(g), 4);
  // A missing second corner draws nothing.
  EXPECT_EQ(Drawn(Map("@ 3,5 TO\n@ 3,5 TO 8\n")), 0);
}

TEST(ScreenMap, CellsRunOnToTheNextRow) {
  ScreenGrid g = Map("@ 3,75 SAY \"0123456789\"\n@ 24,78 SAY \"abcd\"\n@ 0,-2 SAY \"xyz\"\n");
  EXPECT_EQ(Row(g, 3), RowWith(75, "01234"));
  EXPECT_EQ(Row(g, 4), RowWith(0, "56789"));
  EXPECT_EQ(Row(g, 24), RowWith(78, "ab"));  // the rest lies beyond the grid
  EXPECT_EQ(Row(g, 0), RowWith(0, "z"));     // cells -2 and -1 are not drawn
}

TEST(ScreenMap, ContinuedQuotedText) {
  // + and ; after a closing quote: the next line's text is joined on.
  ScreenGrid g =
      Map("@ 2,1 SAY \"Press \" +;\r\n"
          "    \"any \" + ;\r\n"
          "    \"key\"\r\n"
          "@ 3,1 SAY \"open +;\r\n"  // the quote before ';' is the opening one
          "  \"next\"\r\n"
          "@ 4,1 SAY mname +;\r\n"  // no quote: the next line is a line of its own
          "@ 5,1 GET mcity\r\n");
  EXPECT_EQ(Row(g, 2), RowWith(1, "Press any key"));
  EXPECT_EQ(Row(g, 3), RowWith(1, ">"));  // the text was cut away: SAY next" draws '>'
  EXPECT_EQ(Cell(g, 4, 1), '>');
  EXPECT_EQ(Cell(g, 5, 1), '<');
}

TEST(ScreenMap, ContinuationWithoutQuoteOrEnd) {
  // The next line holds no quote: the text stays cut, that line is used up.
  ScreenGrid g = Map("@ 1,0 SAY \"abc\";\n@ 2,0 GET x\n@ 3,0 GET y\n");
  EXPECT_EQ(Row(g, 1), RowWith(0, "abc"));
  EXPECT_EQ(Cell(g, 2, 0), ' ');
  EXPECT_EQ(Cell(g, 3, 0), '<');
  // The file ends inside the continuation: the cut line is the last.
  g = Map("@ 1,0 SAY \"abc\" +;\n");
  EXPECT_EQ(Row(g, 1), RowWith(0, "abc"));
}

TEST(ScreenMap, ReadStopsTheMap) {
  ScreenGrid g = Map("@ 1,1 GET a\r\n  read\r\n@ 2,2 GET b\r\nREAD\r\n@ 3,3 GET c\r\n");
  EXPECT_EQ(Cell(g, 1, 1), '<');
  EXPECT_EQ(Drawn(g), 1);
  // Only the whole word stops the map.
  g = Map("READY = .T.\n@ 1,1 GET a\nREADKEY()\n@ 2,2 GET b\nREAD SAVE\n@ 3,3 GET c\n");
  EXPECT_EQ(Drawn(g), 2);
}

TEST(ScreenMap, Replicate) {
  ScreenGrid g =
      Map("@ 1,0 REPLICATE(CHR(196),5)\n"
          "@ 2,0 replicate(\"-=\",3)\n"
          "@ 3,0 REPL('This text is longer than nineteen',2)\n"
          "@ 4,78 REPLICATE(\"ab\",2)\n");
  EXPECT_EQ(Row(g, 1), RowWith(0, std::string(5, '\xC4')));
  EXPECT_EQ(Row(g, 2), RowWith(0, "-=-=-="));
  // A long text is kept whole and repeated as written.
  EXPECT_EQ(Row(g, 3), RowWith(0, "This text is longer than nineteenThis text is longer than nineteen"));
  EXPECT_EQ(Row(g, 4), RowWith(78, "ab"));
  EXPECT_EQ(Row(g, 5), RowWith(0, "ab"));  // the cells run on to row 5
}

TEST(ScreenMap, CharacterCodes) {
  // Codes outside 1 to 255 draw nothing.
  ScreenGrid g = Map("@ 1,1 SAY CHR(0)\n@ 1,2 SAY CHR(300)\n@ 1,3 SAY chr(65)\n@ 1,4 SAY CHR(x)\n");
  EXPECT_EQ(Row(g, 1), RowWith(3, "A"));
}

TEST(ScreenMap, RowAndColFunctions) {
  ScreenGrid g = Map("@ ROW()+1,COL() SAY x\n");
  EXPECT_EQ(Drawn(g), 0);
  g = Map("@ ROW(),COL() SAY x\n");
  EXPECT_EQ(Cell(g, 0, 0), '>');
  EXPECT_EQ(Drawn(g), 1);
}

TEST(ScreenMap, HostileNumbersStayOnTheGrid) {
  ScreenGrid g =
      Map("@ 99999999999999999999,5 SAY \"far\"\n"
          "@ -3,-7 TO 999999,2000000000 DOUBLE\n"
          "@ 0,0 REPLICATE(\"xy\",2000000000)\n"
          "@ -5,0 REPLICATE(CHR(65),2000000000)\n"
          "@ 10,10 REPLICATE(CHR(66),-4)\n");
  // The REPLICATE of "xy" fills every cell, the later REPLICATE of 'A' from
  // cell -400 on overwrites them all again.
  for (int r = 0; r < 25; ++r) EXPECT_EQ(Row(g, r), std::string(80, 'A')) << r;
  // Vertical sides far outside in both directions.
  g = Map("@ 0,-1000000 TO 24,1000000\n@ -2000000000,3 TO 2000000000,3\n");
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(Row(g, r), std::string(3, '\xC4') + "\xB3" + std::string(76, '\xC4')) << r;
  }
  // An endless continuation ends with the file.
  std::string many = "@ 1,0 SAY \"a\" +;\n";
  for (int i = 0; i < 20000; ++i) many += "\"b\" +;\n";
  g = Map(many);
  EXPECT_EQ(Row(g, 1).substr(0, 3), "abb");
  EXPECT_EQ(Row(g, 24), std::string(80, 'b'));
}

TEST(PlainBoxChar, Table) {
  EXPECT_EQ(PlainBoxChar(179), '|');
  EXPECT_EQ(PlainBoxChar(186), '|');
  EXPECT_EQ(PlainBoxChar(196), '-');
  EXPECT_EQ(PlainBoxChar(205), '-');
  for (int c : {180, 187, 191, 201, 217, 218}) EXPECT_EQ(PlainBoxChar(static_cast<unsigned char>(c)), '+') << c;
  for (int c : {128, 178, 219, 254, 255}) EXPECT_EQ(PlainBoxChar(static_cast<unsigned char>(c)), '/') << c;
}

// The whole report of one format file, worked out cell by cell.
class ScreenReport : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;

  const std::string source =
      "* Entry screen\r\n"
      "@ 0,0 CLEAR\r\n"
      "@ 1,2 SAY \"Name:\"\r\n"
      "@ 1,8 GET mname\r\n"
      "@ 2,2 SAY mtotal PICTURE \"999\"\r\n"
      "@ 3,0 TO 5,9 DOUBLE\r\n"
      "@ 4,2 SAY \"A\" +;\r\n"
      "   \"B\"\r\n"
      "@ 6,0 REPLICATE(\"-\",10)\r\n"
      "@ 7,1 REPLICATE(CHR(196),3)\r\n"
      "@ 8,0 TO 8,4\r\n"
      "READ\r\n"
      "@ 9,0 SAY \"after\"\r\n";

  std::string Heading() const {
    return "\n" + std::string(kTitleText) + "\n" + std::string(80, '-') + "\n" + "SCREEN FORMAT: ENTRY.FMT       " +
           std::string(16, ' ') + "   Last modified: 03-07-89 09:05a\n" + std::string(80, '-') + "\n\n";
  }

  /// The map rows; `h`, `v` and the corners are the characters of the boxes.
  std::string Rows(const std::string& dh, const std::string& dv, const std::string& tl, const std::string& tr,
                   const std::string& bl, const std::string& br, const std::string& sh) const {
    std::vector<std::string> rows(25, kBlankRow);
    rows[1] = RowWith(2, "Name: <");
    rows[2] = RowWith(2, ">");
    std::string top = tl, mid = dv, bottom = bl;
    for (int i = 0; i < 8; ++i) {
      top += dh;
      bottom += dh;
    }
    top += tr;
    bottom += br;
    rows[3] = RowWith(0, top);
    rows[4] = RowWith(0, dv + " AB     " + dv);
    rows[5] = RowWith(0, bottom);
    rows[6] = RowWith(0, "----------");
    rows[7] = RowWith(1, sh + sh + sh);
    rows[8] = RowWith(0, sh + sh + sh + sh);
    std::string all;
    for (const std::string& r : rows) all += r + "\n";
    return all;
  }

  const std::string table =
      "  1   2  SAY   \"Name:\"\n"
      "  1   8  GET   mname\n"
      "  2   2  SAY   mtotal PICTURE \"999\"\n"
      "  4   2  SAY   \"A\" +;\n"
      "               \"B\"\n"
      "  9   0  SAY   \"after\"\n";

  std::string Legend() const {
    return kRuler + "Rows 0 to 24, Columns 0 to 79, > indicates SAY, < indicates GET\n\n" +
           "Row Col  Type  Expression\n\n";
  }
};

TEST_F(ScreenReport, WholeReportOnScreenOrFile) {
  run.SetInput("ENTRY.FMT", source);
  MapScreenFormat(rc, run.w);
  std::string want = Heading() + "\n\n" + kRuler + Rows("\xCD", "\xBA", "\xC9", "\xBB", "\xC8", "\xBC", "\xC4") +
                     Legend() + table + "\n";
  EXPECT_EQ(run.Report(), want);
  EXPECT_EQ(run.console.ReadCursor().row, 24);
  EXPECT_EQ(run.console.ReadCursor().col, 0);
  // Title 7, table heading 3, five commands of one line and one of room
  // each, one continuation line and the report's last line end.
  EXPECT_EQ(run.w.Lines(), 7 + 3 + 5 * 2 + 1 + 1);
  EXPECT_EQ(run.w.page.TextWidth, 61);
  EXPECT_EQ(run.w.page.WrapIndent, 15);
}

TEST_F(ScreenReport, PrinterGetsPlainBoxCharacters) {
  rc.settings.ToPrinter = true;
  run.SetInput("ENTRY.FMT", source);
  MapScreenFormat(rc, run.w);
  std::string want = Heading() + kRuler + Rows("-", "|", "+", "+", "+", "+", "-") + Legend() + table + "\f";
  EXPECT_EQ(run.Report(), want);
}

TEST_F(ScreenReport, PrinterLayoutIntoAFileGetsPlainBoxCharactersToo) {
  // P chooses the printed layout whether the pages go to the printer or to
  // an F= file.
  rc.settings.ToPrinter = true;
  rc.settings.ToFile = true;
  run.SetInput("ENTRY.FMT", source);
  MapScreenFormat(rc, run.w);
  std::string want = Heading() + kRuler + Rows("-", "|", "+", "+", "+", "+", "-") + Legend() + table + "\f";
  EXPECT_EQ(run.Report(), want);
}

TEST_F(ScreenReport, EmptyFileGivesEmptyMapAndTable) {
  run.SetInput("EMPTY.FMT", "");
  MapScreenFormat(rc, run.w);
  std::string rows;
  for (int r = 0; r < 25; ++r) rows += kBlankRow + "\n";
  EXPECT_NE(run.Report().find("\n\n" + kRuler + rows + kRuler), std::string::npos);
  EXPECT_TRUE(run.Report().ends_with(kRuler + "Rows 0 to 24, Columns 0 to 79, > indicates SAY, < indicates GET\n\n"
                                              "Row Col  Type  Expression\n\n\n"));
}

TEST_F(ScreenReport, OnTheTerminalRowsGoStraightToTheScreen) {
  run.w.SendTo(std::make_unique<MemoryOutput>(true));
  const MemoryOutput& terminal = static_cast<MemoryOutput&>(*run.w.Owned());
  run.SetInput("ENTRY.FMT", source);
  MapScreenFormat(rc, run.w);
  // The heading's screen parts, then the 25 rows, each by itself.
  std::string rows = Rows("\xCD", "\xBA", "\xC9", "\xBB", "\xC8", "\xBC", "\xC4");
  std::string log;
  for (size_t i = 0; i < rows.size(); i += 81) log += "|" + rows.substr(i, 80);
  EXPECT_TRUE(terminal.ScreenLog().ends_with(log));
  EXPECT_NE(terminal.Text().find(kRuler + rows + kRuler), std::string::npos);
  EXPECT_EQ(run.console.ReadCursor().row, 24);
}

TEST(ScreenTable, RowColFunctionsAndWrapping) {
  TestRun run;
  RunContext& rc = run.rc;
  std::string longExpr = "mname PICTURE \"@!\" VALID .NOT. EMPTY(mname) .AND. LEN(TRIM(mname)) > 2";
  run.SetInput("T.FMT",
               "@ ROW()+1,COL() SAY x\n"
               "@ ROW(),COL() SAY x\n"
               "  @ 3,4 get  y  \n"
               "@ 3,4 TO 5,5\n"
               "@ 5,6 SAY " +
                   longExpr + "\n");
  run.w.SetLines(7);
  ListScreenCommands(rc, run.w);
  // The expression is longer than the 61 columns of the table: it breaks at
  // the last break character before its 63rd, the '(', and goes on at
  // column 15.
  EXPECT_EQ(run.Report(),
            "  0   0  SAY   x\n"
            "  3   4  GET   y  \n"  // blanks are printable and stay
            "  5   6  SAY   mname PICTURE \"@!\" VALID .NOT. EMPTY(mname) .AND. LEN(TRIM\n"
            "               (mname)) > 2\n");
  EXPECT_EQ(run.w.Lines(), 7 + 3 + 2 + 2 + 3);
}

TEST(ScreenTable, PageBreakUnderThePrinter) {
  TestRun run;
  RunContext& rc = run.rc;
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 12;
  run.SetInput("P.FMT", "@ 1,1 GET a\n@ 2,2 GET b ;\n  PICTURE \"X\"\n@ 3,3 GET c\n");
  run.w.SetLines(7);
  ListScreenCommands(rc, run.w);
  // 10 after the table heading; the first command reaches 12: "\f" and the
  // title (7); the second with its continuation line makes 10, the third 12.
  std::string title = "\n" + std::string(kTitleText) + "\n" + std::string(80, '-') + "\n" +
                      "SCREEN FORMAT: P.FMT           " + std::string(16, ' ') + "   Last modified: 03-07-89 09:05a\n" +
                      std::string(80, '-') + "\n\n";
  EXPECT_EQ(run.Report(), "  1   1  GET   a\n\f" + title +
                              "  2   2  GET   b ;\n"
                              "               PICTURE \"X\"\n"
                              "  3   3  GET   c\n\f" +
                              title);
  EXPECT_EQ(run.w.Lines(), 7);
}

}  // namespace
}  // namespace vexo
