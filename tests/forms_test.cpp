/*
 * Checks how report and label forms are read, listed and recognised, using form files built byte
 * by byte in memory. FormBuilder and LabelBytes make the bytes, ListForm and ListLabel load them
 * into a TestRun and list them, and the tests compare the text with what Heading, ColumnsHeading
 * and LabelSettings spell out. Other tests call ReadFormExpression directly and look at the line
 * buffer it leaves, or give the two recognisers altered bytes. The input has to be set before a
 * reader is called, and a fresh TestRun per form keeps one report's text and line count out of the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>

#include "datafiles/datafiles.h"
#include "datafiles/reportform.h"
#include "platform/format.h"
#include "report/page.h"
#include "source/lines.h"
#include "test_support.h"

namespace vexo {
namespace {

// The label must come padded to 31 characters: with the 16 blanks and the 33 characters of the
// date part, the line is then 80 wide, like the rules above and below it.
std::string Heading(const std::string& label) {
  return "\n" + std::string(kTitleText) + "\n" + std::string(80, '-') + "\n" + label + std::string(16, ' ') +
         "   Last modified: 03-07-89 09:05a\n" + std::string(80, '-') + "\n\n";
}

// Stores a 16-bit word low byte first, negatives in two's complement: 300 becomes 2C 01 and -1
// becomes FF FF. Both bytes must already exist, since the string is not grown.
void PutWord(std::string& bytes, size_t at, int value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// ---- Report forms ----------------------------------------------------------

/// A 1990-byte report form: expressions, columns and parameters.
class FormBuilder {
 public:
  FormBuilder() : bytes_(1990, '\0') {
    bytes_[0] = 2;
    // The five words from 1964 to 1972 hold the expression numbers of the title, group, subgroup
    // and their two headers. Zero would name the first expression, so "none" has to be -1.
    for (size_t at = 1964; at < 1974; at += 2) PutWord(bytes_, at, -1);
    Page(80, 58, 8, 0);
    Flags('N', 'N', 'N', 0);
  }
  /// Stores an expression (its length counts the closing NUL); returns its number.
  int Expression(const std::string& text) {
    int n = count_++;
    // Lengths are words from byte 4, text offsets words from byte 114, the text itself starts at
    // 224. "NAME" then "QTY" give lengths 5 and 4, offsets 0 and 5. The tables have room for 55
    // numbers, 0 to 54; a 56th length would land on the first offset.
    PutWord(bytes_, 4 + 2 * static_cast<size_t>(n), static_cast<int>(text.size() + 1));
    PutWord(bytes_, 114 + 2 * static_cast<size_t>(n), static_cast<int>(used_));
    // Replacing as many bytes as are put in keeps the form at 1990 bytes. The closing NUL is
    // already there from the constructor's fill. The texts together must end before the column
    // records at 1676.
    bytes_.replace(224 + used_, text.size(), text);
    used_ += text.size() + 1;
    return n;
  }
  // Numbers are given in the order of the calls, so Title followed by Group on a new builder
  // stores 0 and 1 in their parameter words.
  FormBuilder& Title(const std::string& t) { return Param(0, Expression(t)); }
  FormBuilder& Group(const std::string& g) { return Param(2, Expression(g)); }
  FormBuilder& Subgroup(const std::string& g) { return Param(4, Expression(g)); }
  FormBuilder& GroupHeader(const std::string& h) { return Param(6, Expression(h)); }
  FormBuilder& SubHeader(const std::string& h) { return Param(8, Expression(h)); }
  FormBuilder& Page(int width, int length, int left, int right) {
    Param(10, width);
    Param(12, length);
    Param(14, left);
    return Param(16, right);
  }
  FormBuilder& Flags(char doubleSpace, char summary, char groupPage, int options) {
    bytes_[1984] = doubleSpace;
    bytes_[1985] = summary;
    bytes_[1986] = groupPage;
    // The option bits go into one byte, so 255 is stored as FF whatever the sign of char.
    bytes_[1987] = static_cast<char>(options);
    return *this;
  }
  /// Adds a column; a null header is none, a total of -1 no total.
  FormBuilder& Column(int width, const std::string& contents, const char* header = nullptr, int total = -1) {
    // A column record takes 12 bytes. The 24th starts at 1952 and ends just before the parameters
    // at 1964, so a 25th would overwrite them.
    size_t at = 1676 + 12 * static_cast<size_t>(columns_);
    bytes_[at] = static_cast<char>(width);
    bytes_[at + 5] = total >= 0 ? 'Y' : 'N';
    PutWord(bytes_, at + 6, total >= 0 ? total : 0);
    PutWord(bytes_, at + 8, Expression(contents));
    // The contents are stored before the header, so a column with both takes two consecutive
    // expression numbers, contents first.
    PutWord(bytes_, at + 10, header ? Expression(header) : -1);
    // The count in the form is rewritten with each column added, so a test that wants a false
    // count must call Columns after its last Column.
    return Columns(++columns_);
  }
  FormBuilder& Columns(int n) { return Param(18, n); }
  // The offset is in bytes from 1964, where the parameter words begin: 10 is the page width, 18
  // the column count.
  FormBuilder& Param(size_t offset, int value) {
    PutWord(bytes_, 1964 + offset, value);
    return *this;
  }
  // Gives the builder's own string, not a copy, so a test can overwrite single bytes after the
  // form is built.
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
  int count_ = 0;
  // Counts the closing NULs too, so it is the offset at which the next text starts.
  size_t used_ = 0;
  int columns_ = 0;
};

// The file name has to agree with the one in the expected heading.
std::string ListForm(TestRun& run, const std::string& bytes) {
  run.SetInput("SALES.FRM", bytes);
  ListReportForm(run.rc, run.w);
  return run.Report();
}

std::string ColumnsHeading(int count) {
  return "\n\n                         ***  REPORT COLUMNS [" + std::to_string(count) + "]  ***\n\n";
}

// Compares the whole report, so a changed blank or line end shows here first. The unused width
// counts one extra space per column: 80 - 8 - 11 - 6 = 55.
TEST(ListReportForm, FormWithoutTitleGroupOrHeaders) {
  TestRun run;
  FormBuilder form;
  form.Column(10, "NAME").Column(5, "QTY", nullptr, 2);
  std::string want = Heading("REPORT FORM: SALES.FRM         ") +
                     "Report Title : ** no title **\n\n"
                     "Group field  : ** no group **\n"
                     "\nDouble space : No              Eject before : Yes\n"
                     "Summary only : No              Eject after  : No\n"
                     "Group page   : No              Plain page   : No\n"
                     "\n"
                     "Page width   :  80             Left margin  :  8\n"
                     "Page length  :  58             Right margin :  0\n" +
                     ColumnsHeading(2) +
                     "Column  1 \n"
                     "Header.......: none \n"
                     "Contents.....: NAME\n"
                     "Width........: 10\n"
                     "\n"
                     "Column  2 \n"
                     "Header.......: none \n"
                     "Contents.....: QTY\n"
                     "Width........: 5\n"
                     "Sum,  2 decimals.\n"
                     "\n"
                     "Unused width.: 55 spaces \n";
  EXPECT_EQ(ListForm(run, form.Bytes()), want);
}

TEST(ListReportForm, TitleGroupsAndHeaders) {
  TestRun run;
  FormBuilder form;
  // The group header is given before the subgroup, yet the listing keeps its own order. The
  // semicolon in the title is shown as it is stored.
  form.Title("Sales;by region").Group("REGION").GroupHeader("Region").Subgroup("REP").Column(10, "AMOUNT", "Amount");
  std::string got = ListForm(run, form.Bytes());
  EXPECT_NE(got.find("Report Title : Sales;by region\n\n"
                     "Group key    : REGION\n"
                     "Group header : Region\n"
                     "Subgroup     : REP\n"
                     "Sub header   : ** no header **\n"
                     "\nDouble space"),
            std::string::npos)
      << got;
  EXPECT_NE(got.find("Header.......: Amount\nContents.....: AMOUNT\n"), std::string::npos);

  // A group without header; a subgroup without a group is not shown.
  TestRun run2;
  FormBuilder form2;
  form2.Group("CITY");
  got = ListForm(run2, form2.Bytes());
  EXPECT_NE(got.find("Group key    : CITY\nGroup header : ** no header **\n\nDouble"), std::string::npos) << got;
  TestRun run3;
  FormBuilder form3;
  form3.Subgroup("CITY").SubHeader("City");
  got = ListForm(run3, form3.Bytes());
  EXPECT_NE(got.find("Group field  : ** no group **\n\nDouble"), std::string::npos) << got;
  // "Sub" would match both the subgroup's and the sub header's label; "Summary only" does not
  // contain it.
  EXPECT_EQ(got.find("Sub"), std::string::npos);
}

TEST(ListReportForm, LongContentsContinueUnderTheirLabel) {
  TestRun run;
  FormBuilder form;
  // The contents are 100 characters long. The first line has room for 64, so the break goes back
  // to the comma, which opens the continuation under the text's first column.
  form.Column(20, std::string(59, 'a') + "," + std::string(40, 'b'));
  std::string got = ListForm(run, form.Bytes());
  EXPECT_NE(got.find("Contents.....: " + std::string(59, 'a') + "\n               ," + std::string(40, 'b') +
                     "\nWidth........: 20\n"),
            std::string::npos)
      << got;
  // 20 lines before the column, 5 for it, 1 for its continuation and the
  // unused width's line.
  EXPECT_EQ(run.w.Lines(LineCounter::Second), 27);
}

// The bits work separately: 1 turns off the eject before, 2 turns on the eject after, 4 makes the
// page plain. So 0 still shows "Yes" for the eject before, and 255 reads as 7.
TEST(ListReportForm, OptionsByte) {
  struct Case {
    int options;
    const char* before;
    const char* after;
    const char* plain;
  } cases[] = {
      {0, "Yes", "No", "No"},
      {7, "No", "Yes", "Yes"},
      {2, "Yes", "Yes", "No"},
      // Above 7 only the three low bits count: 12 is 4.
      {12, "Yes", "No", "Yes"},
      {255, "No", "Yes", "Yes"},
  };
  for (const Case& c : cases) {
    TestRun run;
    FormBuilder form;
    form.Flags('Y', 'N', 'Y', c.options);
    std::string want = Format(
        "\nDouble space : Yes             Eject before : %s\n"
        "Summary only : No              Eject after  : %s\n"
        "Group page   : Yes             Plain page   : %s\n",
        c.before, c.after, c.plain);
    EXPECT_NE(ListForm(run, form.Bytes()).find(want), std::string::npos) << c.options;
  }
}

TEST(ListReportForm, UnusedWidth) {
  struct Case {
    int width1, width2;
    const char* want;
  } cases[] = {
      {10, 20, "Unused width.: 40 spaces \n"},  // 80 - 8 - 11 - 21
      {50, 30, "Unused width.: -10 spaces \n"},
  };
  for (const Case& c : cases) {
    TestRun run;
    FormBuilder form;
    form.Page(80, 58, 8, 0).Column(c.width1, "A").Column(c.width2, "B");
    std::string got = ListForm(run, form.Bytes());
    // Compares the end of the report, as the unused width is its last line. Widths of 50 and 30
    // take 51 + 31, and 80 - 8 - 82 = -10 is shown with its sign.
    EXPECT_EQ(got.substr(got.size() - std::string(c.want).size()), c.want);
  }
}

TEST(ListReportForm, NoColumns) {
  TestRun run;
  FormBuilder form;
  std::string got = ListForm(run, form.Bytes());
  // With no column, the whole width less the left margin is unused: 80 - 8 = 72.
  std::string tail = ColumnsHeading(0) + "Unused width.: 72 spaces \n";
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
}

TEST(ListReportForm, ColumnCountsBeyondTheForm) {
  // 30 columns announced, room for 24: the 24 records are listed.
  TestRun run;
  FormBuilder form;
  for (int i = 0; i < 24; ++i) form.Column(1, "F");
  // Has to follow the loop, as each Column call stores its own count.
  form.Columns(30);
  std::string got = ListForm(run, form.Bytes());
  EXPECT_NE(got.find("REPORT COLUMNS [30]"), std::string::npos);
  EXPECT_NE(got.find("Column 24 \n"), std::string::npos);
  EXPECT_EQ(got.find("Column 25"), std::string::npos);
  EXPECT_NE(got.find("Unused width.: 24 spaces \n"), std::string::npos);  // 80 - 8 - 24 * 2
  // A negative count lists no column.
  TestRun run2;
  FormBuilder form2;
  // The count is read as a signed word: FD FF is shown as -3 in the heading, and the column record
  // that does exist is passed over, its width included.
  form2.Column(5, "F").Columns(-3);
  got = ListForm(run2, form2.Bytes());
  EXPECT_NE(got.find(ColumnsHeading(-3) + "Unused width.: 72 spaces \n"), std::string::npos);
}

TEST(ListReportForm, ContentsNumberMinusOneIsEmpty) {
  TestRun run;
  FormBuilder form;
  form.Column(4, "X");
  // Byte 8 of the first column's record holds the number of its contents. Unlike a missing header,
  // which shows "none", missing contents leave the label with nothing after it.
  PutWord(form.Bytes(), 1676 + 8, -1);
  EXPECT_NE(ListForm(run, form.Bytes()).find("Contents.....: \nWidth........: 4\n"), std::string::npos);
}

TEST(ListReportForm, NewPageBeforeAColumnUnderPrinter) {
  TestRun run;
  run.rc.settings.ToPrinter = true;
  FormBuilder form;
  for (int i = 0; i < 9; ++i) form.Column(1, "F");
  std::string got = ListForm(run, form.Bytes());
  // 20 lines before the first column, 5 per column: the eighth column finds
  // 55 lines, past 58 - 5.
  std::string title = Heading("REPORT FORM: SALES.FRM         ");
  std::string column7 = "Column  7 \nHeader.......: none \nContents.....: F\nWidth........: 1\n\n";
  EXPECT_NE(got.find(column7 + "\f" + title + "Column  8 \n"), std::string::npos);
  // The first form feed of the report is the one after column 7. After column 6 the count is 20 +
  // 6 * 5 = 50, still within 53, so no earlier page may begin.
  EXPECT_EQ(got.find("\f"), got.find(column7) + column7.size());
  EXPECT_EQ(got.substr(got.size() - 2), "\f\n");
  // The last page: its heading (7), the eighth and ninth columns (5 each),
  // the unused width and the closing "\f\n".
  EXPECT_EQ(run.w.Lines(LineCounter::Second), 7 + 2 * 5 + 1 + 1);
}

TEST(ListReportForm, WithoutPrinterNoPageBreaks) {
  TestRun run;
  FormBuilder form;
  // 24 columns make 20 + 24 * 5 = 140 lines, far past the page length of 58, so a page break would
  // have had to show.
  for (int i = 0; i < 24; ++i) form.Column(1, "F");
  EXPECT_EQ(ListForm(run, form.Bytes()).find('\f'), std::string::npos);
}

TEST(ListReportForm, ShortFilesAreReadOnlyAsFarAsTheyGo) {
  FormBuilder form;
  form.Title("Title").Column(10, "A", "Head");
  // The cuts fall in different areas: no byte, the mark alone, inside the length table, inside the
  // texts, after two column records, in the middle of the title's word, and one byte short. The
  // check asks just for the closing line, which shows that the listing ran to its end.
  for (size_t length : {0u, 1u, 100u, 1000u, 1700u, 1965u, 1989u}) {
    TestRun run;
    std::string got = ListForm(run, form.Bytes().substr(0, length));
    EXPECT_NE(got.find("Unused width.: "), std::string::npos) << length;
  }
}

TEST(ReadFormExpression, BreaksLongExpressions) {
  // The 15 blanks are as wide as "Contents.....: ", so continued text lines up under its
  // beginning.
  const std::string cont = "\n" + std::string(15, ' ');
  struct Case {
    std::string text;
    std::string want;
    int breaks;
  } cases[] = {
      {"SHORT", "SHORT", 0},
      {std::string(64, 'a'), std::string(64, 'a'), 0},
      // The nearest break character before the limit starts the next line.
      {std::string(59, 'a') + "," + std::string(40, 'b'), std::string(59, 'a') + cont + "," + std::string(40, 'b'), 1},
      // A break character at the limit stays on the line.
      {std::string(63, 'a') + "+" + std::string(10, 'b'), std::string(63, 'a') + "+" + cont + std::string(10, 'b'), 1},
      // A space break is dropped, and so are the blanks after it; blanks
      // before it stay at the end of the line.
      {std::string(50, 'a') + " " + std::string(20, 'b'), std::string(50, 'a') + cont + std::string(20, 'b'), 1},
      {std::string(50, 'a') + "   " + std::string(20, 'b'), std::string(50, 'a') + "  " + cont + std::string(20, 'b'),
       1},
      // No break character: cut at the limit, 64 and then 63.
      {std::string(200, 'c'),
       std::string(64, 'c') + cont + std::string(63, 'c') + cont + std::string(63, 'c') + cont + std::string(10, 'c'),
       3},
      // A continuation line that begins with its only break character.
      {std::string(60, 'a') + ")" + std::string(70, 'b'),
       std::string(60, 'a') + cont + ")" + std::string(62, 'b') + cont + std::string(8, 'b'), 2},
      // Blanks after the last break leave no empty continuation line.
      {std::string(64, 'a') + "      ", std::string(64, 'a'), 0},
  };
  for (const Case& c : cases) {
    TestRun run;
    FormBuilder form;
    // The builder is new for each case, so the number is 0 and the text starts at offset 0. The
    // result is read from the run's LineBuffer.
    int n = form.Expression(c.text);
    run.SetInput("F.FRM", form.Bytes());
    ReadFormExpression(run.rc, static_cast<int16_t>(n));
    EXPECT_EQ(run.rc.LineBuffer, c.want) << c.text;
    EXPECT_EQ(std::count(run.rc.LineBuffer.begin(), run.rc.LineBuffer.end(), '\n'), c.breaks) << c.text;
  }
}

TEST(ReadFormExpression, TextEndsAtNulAndAt300Bytes) {
  TestRun run;
  FormBuilder form;
  int n = form.Expression(std::string(400, 'z'));
  // The explicit length of 5 keeps the NUL and "CD" in the string; the literal alone would end at
  // the NUL. The stored length is 6, so reading must stop at the NUL rather than at the length.
  int m = form.Expression(std::string("AB\0CD", 5));
  run.SetInput("F.FRM", form.Bytes());
  ReadFormExpression(run.rc, static_cast<int16_t>(n));
  std::string cut = run.rc.LineBuffer;
  // Wrapping put line ends and blanks between the letters. The text has none of its own, so
  // removing them leaves just the bytes that were read.
  RemoveChar(cut, ' ');
  RemoveChar(cut, '\n');
  EXPECT_EQ(cut, std::string(300, 'z'));
  ReadFormExpression(run.rc, static_cast<int16_t>(m));
  EXPECT_EQ(run.rc.LineBuffer, "AB");
  // Numbers outside the 55 expressions give nothing.
  for (int16_t bad : {int16_t{-1}, int16_t{-7}, int16_t{55}, int16_t{32767}}) {
    ReadFormExpression(run.rc, bad);
    EXPECT_EQ(run.rc.LineBuffer, "") << bad;
  }
}

// The length has to be exactly 1990, one byte more or less is refused, and the first byte has to
// be 2. The case with mark 3 keeps the full length, so the mark alone decides it.
TEST(IsReportForm, MarkAndLength) {
  struct Case {
    std::string bytes;
    bool want;
  } cases[] = {
      {FormBuilder().Bytes(), true},
      {FormBuilder().Bytes().substr(0, 1989), false},
      {FormBuilder().Bytes() + "x", false},
      {"\3" + FormBuilder().Bytes().substr(1), false},
      {"", false},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.SetInput("A.FRM", c.bytes);
    EXPECT_EQ(IsReportForm(run.rc), c.want) << c.bytes.size();
  }
}

// ---- Label forms -----------------------------------------------------------

std::string LabelBytes(int height, const std::vector<std::string>& lines) {
  // The six settings are words from byte 61 and the sixteen lines of 60 bytes start at 73, so the
  // last ends at 1032, just before the closing mark at 1033. Lines must not be longer than 60
  // characters; shorter ones stay filled with NULs.
  std::string bytes(1034, '\0');
  bytes[0] = 2;
  int settings[6] = {height, 35, 2, 1, 0, 3};
  for (size_t i = 0; i < 6; ++i) PutWord(bytes, 61 + 2 * i, settings[i]);
  for (size_t k = 0; k < lines.size() && k < 16; ++k) bytes.replace(73 + 60 * k, lines[k].size(), lines[k]);
  bytes[1033] = 2;
  return bytes;
}

std::string ListLabel(TestRun& run, const std::string& bytes) {
  run.SetInput("MAIL.LBL", bytes);
  ListLabelForm(run.rc, run.w);
  return run.Report();
}

// Has to agree with the settings in LabelBytes. The height is stored first but listed second,
// after the width.
std::string LabelSettings(int height) {
  return Heading("LABEL: MAIL.LBL                ") + "Label width..........: 35\n" +
         Format("Label height.........: %d\n", height) +
         "Left margin..........: 2\n"
         "Lines between labels.: 1\n"
         "Spaces between labels: 0\n"
         "Labels across page...: 3\n"
         "\n\n[Label lines]\n\n";
}

TEST(ListLabelForm, SettingsAndLines) {
  TestRun run;
  // A line of 60 characters leaves no room for a NUL, and "CITY" follows directly at byte 253.
  // Reading has to stop at 60, or it would run on into the next line.
  std::string full(60, 'F');
  std::string got = ListLabel(run, LabelBytes(4, {"NAME", "", full, "CITY"}));
  EXPECT_EQ(got, LabelSettings(4) + " 1.   NAME\n 2.   \n 3.   " + full + "\n 4.   CITY\n");
}

TEST(ListLabelForm, HeightsWithoutLinesOrBeyondTheForm) {
  // The stored "NAME" must not show: the height alone decides how many lines are listed, and it is
  // printed as it is, even when negative.
  for (int height : {0, -2}) {
    TestRun run;
    EXPECT_EQ(ListLabel(run, LabelBytes(height, {"NAME"})), LabelSettings(height)) << height;
  }
  // Twenty lines asked for, sixteen held.
  TestRun run;
  std::vector<std::string> lines;
  for (int k = 1; k <= 16; ++k) lines.push_back(Format("L%d", k));
  std::string want = LabelSettings(20);
  for (int k = 1; k <= 16; ++k) want += Format("%2d.   L%d\n", k, k);
  EXPECT_EQ(ListLabel(run, LabelBytes(20, lines)), want);
}

TEST(ListLabelForm, PrinterEndAndShortFile) {
  TestRun run;
  run.rc.settings.ToPrinter = true;
  // Under the printer the label listing ends with two blank lines and a form feed, with no line
  // end after it as the report form's listing has.
  EXPECT_EQ(ListLabel(run, LabelBytes(1, {"X"})), LabelSettings(1) + " 1.   X\n\n\n\f");
  TestRun shortRun;
  std::string got = ListLabel(shortRun, LabelBytes(3, {"AB"}).substr(0, 75));
  EXPECT_NE(got.find(" 1.   AB\n 2.   \n 3.   \n"), std::string::npos);
  TestRun tiny;
  // Settings past the end of the file read as 0, and a height of 0 then lists no lines.
  EXPECT_EQ(ListLabel(tiny, "\2"), Heading("LABEL: MAIL.LBL                ") + "Label width..........: 0\n" +
                                       "Label height.........: 0\nLeft margin..........: 0\n"
                                       "Lines between labels.: 0\nSpaces between labels: 0\n"
                                       "Labels across page...: 0\n\n\n[Label lines]\n\n");
}

TEST(IsLabelForm, MarkAndLength) {
  struct Case {
    std::string bytes;
    bool want;
  } cases[] = {
      {LabelBytes(1, {}), true},
      {LabelBytes(1, {}).substr(0, 1033), false},
      {"\1" + LabelBytes(1, {}).substr(1), false},
      {"", false},
  };
  for (const Case& c : cases) {
    TestRun run;
    run.SetInput("A.LBL", c.bytes);
    EXPECT_EQ(IsLabelForm(run.rc), c.want) << c.bytes.size();
  }
}

}  // namespace
}  // namespace vexo
