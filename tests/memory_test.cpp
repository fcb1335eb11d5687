#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "datafiles/datafiles.h"
#include "formats/memory.h"
#include "platform/format.h"
#include "report/page.h"
#include "test_support.h"

namespace vexo {
namespace {

// ---- Day numbers -----------------------------------------------------------

TEST(FormatDayNumber, CalendarDatesAndWeekdays) {
  struct Case {
    double day;
    const char* date;
    const char* weekday;
  } cases[] = {
      {2451545, " 1 Jan 2000", "Sat"},
      {0, " 1 Jan 4713 B.C.", "Mon"},
      // The calendar correction starts at 1721060.
      {1721059, " 2 Jan    1 B.C.", "Fri"},
      {1721060, " 1 Jan    1 B.C.", "Sat"},
      // 25 December 800 (a Monday): a year below 1000 carries its era.
      {2013613, "25 Dec  800 A.D.", "Mon"},
      {2447593, " 7 Mar 1989", "Tue"},
      // The last day the steps take: the day before 1 January 4713 B.C.
      {-1, "31 Dec 4714 B.C.", "Sun"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDayNumber(c.day), c.date) << c.day;
    EXPECT_EQ(WeekdayName(c.day), c.weekday) << c.day;
  }
}

TEST(FormatDayNumber, DayNumbersOutsideTheStepsGiveNoDate) {
  for (double day :
       {-2.0, -1e300, 1e12, 4e9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(FormatDayNumber(day), "") << day;
    EXPECT_EQ(WeekdayName(day), "") << day;
  }
}

// ---- Fixture builders ------------------------------------------------------

std::string Head(const std::string& name, unsigned char type, bool priv) {
  std::string head(32, '\0');
  head.replace(0, std::min<size_t>(name.size(), 11), name.substr(0, 11));
  head[11] = static_cast<char>(type);
  head[18] = priv ? 1 : 0;
  return head;
}

std::string CharVar(const std::string& name, const std::string& stored, bool priv = false, unsigned char type = 'C') {
  std::string r = Head(name, type, priv);
  r[16] = static_cast<char>(stored.size() & 0xFF);
  r[17] = static_cast<char>(stored.size() >> 8);
  return r + stored;
}

std::string DoubleBytes(double v) {
  std::string b(8, '\0');
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return b;
}

std::string NumVar(const std::string& name, double v, int decimals, bool priv = false, unsigned char type = 'N') {
  std::string r = Head(name, type, priv);
  r[16] = 10;
  r[17] = static_cast<char>(decimals);
  return r + DoubleBytes(v);
}

std::string DateVar(const std::string& name, double day, unsigned char type = 'D') {
  return Head(name, type, false) + DoubleBytes(day);
}

std::string LogVar(const std::string& name, bool v, unsigned char type = 'L') {
  return Head(name, type, false) + std::string(1, v ? '\1' : '\0');
}

std::string ArrayVar(const std::string& name, int rows, int columns, unsigned char type = 'A') {
  std::string value(4, '\0');
  value[0] = static_cast<char>(rows);
  value[2] = static_cast<char>(columns);
  return Head(name, type, false) + value;
}

const std::string kEnd = "\x1a";

std::string Heading(const std::string& name) {
  return "\n" + std::string(kTitleText) + "\n" + std::string(80, '-') + "\n" +
         Format("MEMORY FILE: %-18s", name.c_str()) + std::string(16, ' ') + "   Last modified: 03-07-89 09:05a\n" +
         std::string(80, '-') + "\n\nVariable   Type  Class   Contents\n\n";
}

std::string List(TestRun& run, const std::string& bytes, const std::string& name = "VARS.MEM") {
  run.SetInput(name, bytes);
  ListMemoryFile(run.rc);
  return run.Report();
}

// ---- The listing -----------------------------------------------------------

TEST(ListMemoryFile, EveryKindOfValue) {
  TestRun run;
  std::string bytes = CharVar("GREETING", std::string("Hello", 6)) + CharVar("BLANKS", std::string("     ", 6), true) +
                      CharVar("EMPTY", std::string(1, '\0')) + NumVar("PRICE", 3.14159, 2) +
                      NumVar("COUNT", 12, 0, true) + NumVar("HUGE", 1e60, 0) + DateVar("START", 2451545) +
                      DateVar("NODATE", -5) + LogVar("DONE", true) + LogVar("OPEN", false) + kEnd;
  std::string want = Heading("VARS.MEM") +
                     "GREETING     C   PUB  \"Hello\"\n\n"
                     "BLANKS       C   PRV  SPACE(5)\n"
                     "EMPTY        C   PUB  \"\"\n\n"
                     "PRICE        N   PUB  3.14\n"
                     "COUNT        N   PRV  12\n"
                     "HUGE         N   PUB  NULL\n"
                     "START        D   PUB  Sat  1 Jan 2000 \n"
                     "NODATE       D   PUB  NULL DATE\n"
                     "DONE         L   PUB  .T.\n"
                     "OPEN         L   PUB  .F.\n";
  EXPECT_EQ(List(run, bytes), want);
  EXPECT_EQ(run.rc.page.TextWidth, 55);
  EXPECT_EQ(run.rc.page.WrapIndent, 23);
}

TEST(ListMemoryFile, LongCharacterValues) {
  TestRun run;
  // Exactly 4000 bytes: the first 235 characters and the truncation text,
  // wrapped at 55 with continuation lines under the opening quote.
  std::string value4000 = std::string(3999, 'x') + '\0';
  std::string value4001 = std::string(4000, 'y') + '\0';
  std::string bytes = CharVar("SCREEN", value4000) + CharVar("BIGGER", value4001) + LogVar("AFTER", true) + kEnd;
  const std::string indent(23, ' ');
  std::string want = Heading("VARS.MEM") + "SCREEN       C   PUB  \"" + std::string(55, 'x') + "\n" + indent +
                     std::string(54, 'x') + "\n" + indent + std::string(54, 'x') + "\n" + indent +
                     std::string(54, 'x') + "\n" + indent + std::string(18, 'x') + "[** memvar truncated **]\"\n\n" +
                     "BIGGER       C   PUB  \"[** Possible screen file **]\"\n\n"
                     "AFTER        L   PUB  .T.\n";
  EXPECT_EQ(List(run, bytes), want);
}

TEST(ListMemoryFile, ArrayElementsTakeSubscripts) {
  TestRun run;
  std::string bytes = ArrayVar("MONTHS", 3, 0) + CharVar("MONTHS", std::string("Jan", 4)) +
                      CharVar("MONTHS", std::string("Feb", 4)) + CharVar("MONTHS", std::string("Mar", 4)) +
                      ArrayVar("GRID", 2, 2) + NumVar("GRID", 1, 0) + NumVar("GRID", 2, 0) + NumVar("GRID", 3, 0) +
                      NumVar("GRID", 4, 0) + LogVar("OTHER", true) + kEnd;
  std::string want = Heading("VARS.MEM") +
                     "MONTHS       A   PUB  Aray dimension MONTHS(3)\n"
                     "  (1)        C   PUB  \"Jan\"\n\n"
                     "  (2)        C   PUB  \"Feb\"\n\n"
                     "  (3)        C   PUB  \"Mar\"\n\n"
                     "GRID         A   PUB  Aray dimension GRID(2,2)\n"
                     "  (1,1)      N   PUB  1\n"
                     "  (1,2)      N   PUB  2\n"
                     "  (2,1)      N   PUB  3\n"
                     "  (2,2)      N   PUB  4\n"
                     "OTHER        L   PUB  .T.\n";
  EXPECT_EQ(List(run, bytes), want);
}

TEST(ListMemoryFile, HighBitFamilyNumbersNoElements) {
  TestRun run;
  std::string bytes = ArrayVar("LIST", 2, 0, 'A' | 0x80) + NumVar("LIST", 5, 1, false, 'N' | 0x80) +
                      DateVar("LIST", 2451545, 'D' | 0x80) + kEnd;
  std::string want = Heading("VARS.MEM") +
                     "LIST         A   PUB  Aray dimension LIST(2)\n"
                     "LIST         N   PUB  5.0\n"
                     "LIST         D   PUB  Sat  1 Jan 2000 \n";
  EXPECT_EQ(List(run, bytes), want);
}

TEST(ListMemoryFile, RejectedFiles) {
  struct Case {
    std::string bytes;
    const char* want;
  } cases[] = {
      {CharVar("A", "x") + kEnd, nullptr},
      {Head("A", 'X', false), "VARS.MEM - Not a mem-file\n"},
      {Head("A", 'X' | 0x80, false), "VARS.MEM - Not a mem-file\n"},
      {"short", "VARS.MEM - Not a mem-file\n"},
      {"", "VARS.MEM - Not a mem-file\n"},
  };
  for (const Case& c : cases) {
    TestRun run;
    std::string got = List(run, c.bytes);
    if (c.want) {
      EXPECT_EQ(got, c.want);
    } else {
      EXPECT_NE(got.find("MEMORY FILE"), std::string::npos);
    }
  }
  // The byte at offset 28 with C, L or N (high bit ignored): another kind of file.
  for (int probe : {int{'C'}, int{'L'}, 'N' | 0x80}) {
    TestRun run;
    std::string bytes = CharVar("A", "x") + kEnd;
    bytes[28] = static_cast<char>(probe);
    EXPECT_EQ(List(run, bytes), "VARS.MEM - .mem file?\n") << probe;
  }
}

TEST(ListMemoryFile, UnknownTypeEndsTheListing) {
  TestRun run;
  std::string bytes = LogVar("FIRST", true) + Head("ODD", 'Z', false) + std::string(50, 'q') + LogVar("LATER", true);
  std::string want = Heading("VARS.MEM") +
                     "FIRST        L   PUB  .T.\n"
                     "ODD          ?   PUB  [** unknown type, end of listing **]\n";
  EXPECT_EQ(List(run, bytes), want);
}

TEST(ListMemoryFile, FileEndingInsideARecord) {
  TestRun run;
  // The value announces 200 bytes; the file holds 5 of them.
  std::string bytes = CharVar("CUT", std::string(200, 'a')).substr(0, 37);
  std::string want = Heading("VARS.MEM") + "CUT          C   PUB  \"aaaaa\"\n\n";
  EXPECT_EQ(List(run, bytes), want);
  // A head cut short reads its missing bytes as nothing: an unknown type.
  TestRun run2;
  std::string bytes2 = LogVar("ONE", true) + LogVar("TWO", true).substr(0, 8);
  EXPECT_EQ(List(run2, bytes2), Heading("VARS.MEM") + "ONE          L   PUB  .T.\n" +
                                    "TWO          ?   PUB  [** unknown type, end of listing **]\n");
}

TEST(ListMemoryFile, PageBreakUnderPrinter) {
  TestRun run;
  run.rc.ToPrinter = true;
  std::string bytes;
  for (int i = 1; i <= 47; ++i) bytes += LogVar(Format("V%d", i), true);
  std::string want = Heading("VARS.MEM");
  for (int i = 1; i <= 47; ++i) {
    // The row that would bring the count to 56 starts a new page.
    if (i == 46) want += "\f\n" + Heading("VARS.MEM");
    want += Format("%-12s L   PUB  .T.\n", Format("V%d", i).c_str());
  }
  want += "\f\n";
  EXPECT_EQ(List(run, bytes), want);
  EXPECT_EQ(run.rc.page.LineCount, 11);
}

}  // namespace
}  // namespace vexo
