/*
 * Tests the listing of view files, whose bytes are built in memory. ViewBuilder turns lists of
 * areas, formats, relations and filters into a header of counts followed by the entries; ListView
 * hands those bytes to a run, lists them and returns the report. The tests cover how an area's
 * text is split into name, alias and index files, how entries find their area by number, and what
 * happens with cut files, long texts, page breaks and failed allocation. Area numbers count from 0
 * in the file and from 1 in the report.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "datafiles/datafiles.h"
#include "datafiles/view.h"
#include "platform/format.h"
#include "report/page.h"
#include "run/status.h"
#include "test_support.h"

namespace vexo {
namespace {

// Two bytes, low byte first: 30000 is 0x7530 and gives 0x30, 0x75. The braces matter, as
// parentheses would select the constructor taking a count and a character.
std::string Word(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Adds the NUL that ends a text in the file. It is appended as a character, because the string
// literal "\0" would append nothing.
std::string Text(const std::string& s) { return s + '\0'; }

/// A view file from its entries; the header counts follow the entries
/// unless set.
struct ViewBuilder {
  std::vector<std::pair<int, std::string>> areas;
  std::vector<std::pair<int, std::string>> formats;
  std::vector<std::tuple<int, int, std::string>> relations;
  std::vector<std::pair<int, std::string>> filters;
  // A text that stands between relations and filters. It is counted in the header as 1 or 0, and
  // null leaves it out.
  const char* passedOver = nullptr;
  int selected = 0;
  int areaCount = -1;  // -1: as many as there are entries

  // The header is 24 bytes: 4 zeros, six words and 8 zeros. The entries must follow in the order
  // of their counts, since nothing in the file marks where one kind ends and the next begins.
  std::string Bytes() const {
    std::string bytes(4, '\0');
    bytes += Word(areaCount >= 0 ? areaCount : static_cast<int>(areas.size()));
    bytes += Word(static_cast<int>(formats.size()));
    bytes += Word(static_cast<int>(relations.size()));
    bytes += Word(passedOver ? 1 : 0);
    bytes += Word(static_cast<int>(filters.size()));
    bytes += Word(selected);
    bytes += std::string(8, '\0');
    for (const auto& [n, t] : areas) bytes += Word(n) + Text(t);
    for (const auto& [n, t] : formats) bytes += Word(n) + Text(t);
    for (const auto& [from, into, t] : relations) bytes += Word(from) + Word(into) + Text(t);
    if (passedOver) bytes += Text(passedOver);
    for (const auto& [n, t] : filters) bytes += Word(n) + Text(t);
    return bytes;
  }
};

std::string Heading() {
  return "\n" + std::string(kTitleText) + "\n" + std::string(80, '-') + "\nVUE FILE: CUSTOMER.VUE         " +
         std::string(16, ' ') + "   Last modified: 03-07-89 09:05a\n" + std::string(80, '-') + "\n\n";
}

// Takes the run by reference, so a test can set printer and page values before the call and read
// the line count or page number after it.
std::string ListView(TestRun& run, const std::string& bytes) {
  run.SetInput("CUSTOMER.VUE", bytes);
  ListViewFile(run.rc, run.w);
  return run.Report();
}

TEST(ListViewFile, AreasWithIndexesFormatRelationAndFilter) {
  TestRun run;
  ViewBuilder view;
  // Blanks and commas both separate index names, and the first is the master index. The second
  // area has no ALIAS, so its alias is the file name without directory and extension: ORDERS.
  view.areas = {{0, "CUSTOMER.DBF ALIAS CUST INDEX A.NDX,B.NDX C.NDX"}, {1, "C:\\DATA\\ORDERS.DBF"}};
  view.formats = {{1, "ORDERS.FMT extra"}};
  // Relates area 0 to area 1. Only the first word of the expression is shown, as also happens with
  // the format and filter texts.
  view.relations = {{0, 1, "CUSTNO + X"}};
  // Must be read over to reach the filter, but leaves no trace in the report.
  view.passedOver = "CUSTNO,NAME";
  view.filters = {{0, "STATE = 'CA'"}};
  view.selected = 1;
  std::string want = Heading() +
                     "Select area:   1, Data base in use:  CUSTOMER.DBF    Alias: CUST\n\n"
                     "    Master index: A.NDX        \n"
                     "      Index file: B.NDX        \n"
                     "      Index file: C.NDX        \n"
                     "    Related into: ORDERS       \n"
                     "    Relation    : CUSTNO       \n"
                     "    Filter      : STATE\n"
                     "\n\n"
                     "Currently Selected Database:\n"
                     "Select area:   2, Data base in use:  C:\\DATA\\ORDERS.DBF   Alias: ORDERS\n\n"
                     "    Format file : ORDERS.FMT   \n"
                     "\n\n";
  EXPECT_EQ(ListView(run, view.Bytes()), want);
  // The heading counts 7. The first area counts 2 for its own line, 6 for details and 2 at its
  // end; the second has the "Currently Selected" line, 2, one detail and 2.
  EXPECT_EQ(run.w.Lines(), 7 + 10 + 6);
}

TEST(ListViewFile, AliasAndIndexWords) {
  TestRun run;
  ViewBuilder view;
  view.areas = {{0, "PARTS.DBF alias P"},
                {1, "STOCK"},
                {2, "A:SUPPLY.DBF,index,S1.NDX"},
                {3, "ITEMS.DBF ALIAS"},
                {4, "X.DBF FILTER INDEX X1.NDX"}};
  // No area has number 9, so no area gets the "Currently Selected" line.
  view.selected = 9;
  std::string got = ListView(run, view.Bytes());
  // Two line ends close the area line and two close the area, so four in a row show that no detail
  // line was printed. The lower-case alias counts as the keyword.
  EXPECT_NE(got.find("Data base in use:  PARTS.DBF       Alias: P\n\n\n\n"), std::string::npos) << got;
  EXPECT_NE(got.find("Data base in use:  STOCK           Alias: STOCK\n\n\n\n"), std::string::npos);
  EXPECT_NE(got.find("Data base in use:  A:SUPPLY.DBF    Alias: SUPPLY\n\n    Master index: S1.NDX       \n"),
            std::string::npos);
  // ALIAS without a name keeps the base name.
  EXPECT_NE(got.find("Data base in use:  ITEMS.DBF       Alias: ITEMS\n\n\n\n"), std::string::npos);
  // A word that is neither ALIAS nor INDEX ends the text.
  EXPECT_NE(got.find("Alias: X\n\n\n\n"), std::string::npos);
  EXPECT_EQ(got.find("X1.NDX"), std::string::npos);
  EXPECT_EQ(got.find("Currently Selected"), std::string::npos);
}

// The texts are strings of the file, not lines: a CR or LF is part of a name.
TEST(ListViewFile, LineEndsInATextAreBytesOfItsWords) {
  TestRun run;
  ViewBuilder view;
  view.areas = {{0, "CUST\rX.DBF INDEX A\nB.NDX"}};
  view.selected = 9;
  std::string want = Heading() +
                     "Select area:   1, Data base in use:  CUST\rX.DBF      Alias: CUST\rX\n\n"
                     "    Master index: A\nB.NDX      \n"
                     "\n\n";
  EXPECT_EQ(ListView(run, view.Bytes()), want);
}

TEST(ListViewFile, MoreThanSevenIndexFilesAreAllShown) {
  TestRun run;
  ViewBuilder view;
  view.areas = {{0, "A.DBF INDEX I1,I2,I3,I4,I5,I6,I7,I8,I9"}};
  std::string got = ListView(run, view.Bytes());
  EXPECT_NE(got.find("    Master index: I1           \n"), std::string::npos);
  // Starts at 2 because I1 is listed as the master index.
  for (int i = 2; i <= 9; ++i) {
    EXPECT_NE(got.find(Format("      Index file: I%d           \n", i)), std::string::npos) << i;
  }
}

TEST(ListViewFile, EntriesForMissingAreasArePassedOver) {
  TestRun run;
  ViewBuilder view;
  view.areas = {{0, "A.DBF"}, {1, "B.DBF"}};
  view.formats = {{5, "NOPE.FMT"}};
  // Area 7 is missing as a target and area 6 as a source, so the first two are dropped. The third
  // is valid and must still be read after them.
  view.relations = {{0, 7, "KEY"}, {6, 0, "KEY"}, {1, 0, "BKEY"}};
  view.filters = {{3, "NOPE"}};
  std::string got = ListView(run, view.Bytes());
  EXPECT_EQ(got.find("NOPE"), std::string::npos);
  EXPECT_EQ(got.find("    Relation    : KEY"), std::string::npos);
  EXPECT_NE(got.find("Alias: B\n\n    Related into: A            \n    Relation    : BKEY         \n"),
            std::string::npos)
      << got;
}

TEST(ListViewFile, LongTextsAreCutAndTheNextEntryStillFound) {
  TestRun run;
  ViewBuilder view;
  // 255 characters are kept, and the other 45 must be skipped up to the NUL. Otherwise they would
  // be read as the number and text of the next area.
  std::string longName(300, 'N');
  view.areas = {{0, longName}, {1, "B.DBF"}};
  view.formats = {{1, "B.FMT"}};
  std::string got = ListView(run, view.Bytes());
  EXPECT_NE(got.find("Data base in use:  " + std::string(255, 'N') + "   Alias: " + std::string(255, 'N') + "\n"),
            std::string::npos);
  EXPECT_NE(got.find("Alias: B\n\n    Format file : B.FMT        \n"), std::string::npos);
}

TEST(ListViewFile, CountsBeyondTheFileStopWhereTheFileStops) {
  // 30000 areas announced, two held; the file ends inside the third.
  TestRun run;
  ViewBuilder view;
  view.areas = {{0, "A.DBF"}, {1, "B.DBF"}};
  view.areaCount = 30000;
  // The extra byte is half of an area number, so a third area begins but cannot be read.
  std::string bytes = view.Bytes() + "\2";
  std::string got = ListView(run, bytes);
  EXPECT_NE(got.find("Select area:   2"), std::string::npos);
  EXPECT_EQ(got.find("Select area:   3"), std::string::npos);
  // A negative count holds no area; a file cut inside its header lists none.
  for (const std::string& b : {[] {
                                 ViewBuilder v;
                                 v.areas = {{0, "A.DBF"}};
                                 // Read as a signed 16-bit number this is -32768. In the builder
                                 // it is still positive, so Bytes writes it instead of the number
                                 // of entries.
                                 v.areaCount = 0x8000;
                                 return v.Bytes();
                               }(),
                               std::string("\0\0\0\0\1", 5), std::string()}) {
    TestRun r;
    EXPECT_EQ(ListView(r, b), Heading()) << b.size();
  }
}

TEST(ListViewFile, PageBreakUnderPrinter) {
  TestRun run;
  run.rc.settings.ToPrinter = true;
  run.w.page.PageLength = 12;
  run.w.page.PageNumber = 3;
  ViewBuilder view;
  view.areas = {{0, "X.DBF INDEX I1,I2,I3"}};
  // Keeps the "Currently Selected" line out, so the count depends on the area and index lines
  // alone.
  view.selected = 5;
  // 7 after the title, 9 after the area line, 12 after the third index line.
  std::string want = Heading() +
                     "Select area:   1, Data base in use:  X.DBF           Alias: X\n\n"
                     "    Master index: I1           \n"
                     "      Index file: I2           \n"
                     "      Index file: I3           \n"
                     "   Page   3\f\f" +
                     Heading() + "\n\n\f";
  EXPECT_EQ(ListView(run, view.Bytes()), want);
  // The break raises the number from 3 to 4; the form feed at the end of the report does not raise
  // it again.
  EXPECT_EQ(run.w.page.PageNumber, 4);
}

TEST(ListViewFile, OutOfMemoryEndsTheRunWithStatusOne) {
  TestRun run;
  ViewBuilder view;
  view.areas = {{0, "A.DBF"}, {1, "B.DBF"}};
  run.SetInput("CUSTOMER.VUE", view.Bytes());
  int made = 0;
  AreaAllocator failSecond = [&made]() -> std::unique_ptr<AreaRecord> {
    // The count is compared before it is raised, so the first area gets its record and the second
    // call fails.
    if (made++ == 1) return nullptr;
    return std::make_unique<AreaRecord>();
  };
  try {
    ListViewFileWith(run.rc, run.w, failSecond);
    // Reached only if nothing was thrown, so a listing that carries on after the failed allocation
    // fails the test.
    ADD_FAILURE() << "the run goes on";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusOutOfMemory);
  }
  // The message is the whole report: neither heading nor first area is there, although the first
  // allocation succeeded.
  EXPECT_EQ(run.Report(), "Allocation error in view file.\n");
}

}  // namespace
}  // namespace vexo
