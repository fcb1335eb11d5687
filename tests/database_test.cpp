#include <gtest/gtest.h>

#include "datafiles/datafiles.h"
#include "report/page.h"
#include "test_support.h"

namespace vexo {
namespace {

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

/// The 32-byte head of a database file.
std::string Header(uint32_t records, unsigned headerLength, unsigned recordLength) {
  std::string h = std::string("\x03\x59\x03\x07", 4) + Le32(records) + Le16(headerLength) + Le16(recordLength);
  return h + std::string(20, '\0');
}

/// One 32-byte field descriptor.
std::string Field(const std::string& name, char type, unsigned width, unsigned decimals, unsigned tag = 0) {
  std::string d = name.substr(0, 11);
  d.resize(11, '\0');
  d += type;
  d += std::string(4, '\0');
  d += static_cast<char>(width);
  d += static_cast<char>(decimals);
  d += std::string(13, '\0');
  d += static_cast<char>(tag);
  return d;
}

/// A whole header: head, descriptors and the terminator.
std::string Table(uint32_t records, unsigned recordLength, const std::vector<std::string>& fields) {
  std::string t = Header(records, 32 + 32 * static_cast<unsigned>(fields.size()) + 1, recordLength);
  for (const std::string& f : fields) t += f;
  return t + "\r";
}

const std::string kRule(80, '-');

std::string Title(const std::string& name) {
  std::string label = "DATABASE: " + name;
  label.resize(31, ' ');
  return "\n" + std::string(kTitleText) + "\n" + kRule + "\n" + label + std::string(16, ' ') +
         "   Last modified: 03-07-89 09:05a\n" + kRule + "\n\n";
}

std::string Heading(const char* count) {
  return std::string("Number of data records: ") + count +
         "                      Record Position     \n\n"
         "Field   Field Name  Type        Width  Dec   Tag     Begin    End \n\n";
}

std::string List(TestRun& run, const std::string& bytes) {
  run.SetInput("CUSTOMER.DBF", bytes);
  ListDatabase(run.rc, run.w);
  return run.Report();
}

TEST(ReadFileWord, LowByteFirstAndZeroBeyondTheEnd) {
  TestRun run;
  run.SetInput("X.DBF", std::string("\x34\x12\x7F", 3));
  EXPECT_EQ(ReadFileWord(run.rc), 0x1234);
  EXPECT_EQ(run.rc.file.input->Tell(), 2u);
  EXPECT_EQ(ReadFileWord(run.rc), 0x007F);  // the missing high byte is 0
  EXPECT_EQ(ReadFileWord(run.rc), 0);
}

TEST(ListDatabase, EveryTypeBothRowFormatsAndTagFlags) {
  TestRun run;
  std::string bytes = Table(
      12, 74,
      {Field("CUSTNO", 'N', 6, 0, 1), Field("CUSTNAME", 'C', 30, 0, 2), Field("BALANCE", 'N', 10, 2),
       Field("SINCE", 'D', 8, 0), Field("ACTIVE", 'L', 1, 0), Field("NOTES", 'M', 10, 0), Field("RATE", 'F', 8, 3, 1)});
  bytes += std::string(74 * 12, ' ');  // records, never read
  std::string want = Title("CUSTOMER.DBF") + Heading("   12") +
                     "    1   CUSTNO      Numeric        6         Yes        1       6\n"
                     "    2   CUSTNAME    Character     30          No        7      36\n"
                     "    3   BALANCE     Numeric       10   2      No       37      46\n"
                     "    4   SINCE       Date           8          No       47      54\n"
                     "    5   ACTIVE      Logical        1          No       55      55\n"
                     "    6   NOTES       Memo          10          No       56      65\n"
                     "    7   RATE        Float          8   3     Yes       66      73\n"
                     "\n        Total                     74\n";
  run.SetInput("CUSTOMER.DBF", bytes);
  run.rc.file.input->Seek(100);  // the listing rewinds the file first
  ListDatabase(run.rc, run.w);
  EXPECT_EQ(run.Report(), want);
  // The page counts every line written since its title: 18 and the total's 2.
  EXPECT_EQ(run.w.Lines(), 20);
}

TEST(ListDatabase, RecordCountIsUnsigned32Bit) {
  struct Case {
    uint32_t records;
    const char* shown;
  } cases[] = {{0, "    0"}, {32768, "32768"}, {40000, "40000"}, {70000, "70000"}, {0xFFFFFFFFu, "4294967295"}};
  for (const Case& c : cases) {
    TestRun run;
    EXPECT_EQ(List(run, Table(c.records, 1, {})),
              Title("CUSTOMER.DBF") + Heading(c.shown) + "\n        Total                      1\n")
        << c.records;
  }
}

TEST(ListDatabase, HeaderLengthBelow63GivesNoRows) {
  for (unsigned headerLength : {0u, 31u, 62u}) {
    TestRun run;
    std::string bytes = Header(3, headerLength, 20) + Field("NAME", 'C', 19, 0) + "\r";
    EXPECT_EQ(List(run, bytes), Title("CUSTOMER.DBF") + Heading("    3") + "\n        Total                     20\n")
        << headerLength;
  }
  // 63 is the first length that announces one field.
  TestRun run;
  std::string bytes = Header(3, 63, 20) + Field("NAME", 'C', 19, 0);
  EXPECT_NE(List(run, bytes).find("    1   NAME        Character     19"), std::string::npos);
}

TEST(ListDatabase, UnknownTypesLongCharacterFieldsAndNames) {
  TestRun run;
  std::string bytes = Table(1, 400,
                            {Field("lower", 'c', 5, 0), Field("BLOB", 'B', 10, 0), Field("ZERO", '0', 1, 0),
                             Field("LONGTEXT", 'C', 44, 1), Field("ELEVENCHARS", 'N', 5, 1)});
  std::string want = Title("CUSTOMER.DBF") + Heading("    1") +
                     "    1   lower       ?              5          No        1       5\n"
                     "    2   BLOB        Binary        10          No        6      15\n"
                     "    3   ZERO        NullFlags      1          No       16      16\n"
                     "    4   LONGTEXT    Character    300          No       17     316\n"
                     "    5   ELEVENCHARS  Numeric        5   1      No      317     321\n"
                     "\n        Total                    400\n";
  EXPECT_EQ(List(run, bytes), want);
}

TEST(ListDatabase, NewerFieldTypesAreNamed) {
  struct Case {
    char type;
    const char* name;  // in a dBASE table, then in a Visual FoxPro one
    const char* vfpName;
  } cases[] = {{'I', "Integer", "Integer"},     {'B', "Binary", "Double"},
               {'Y', "Currency", "Currency"},   {'T', "DateTime", "DateTime"},
               {'G', "General", "General"},     {'P', "Picture", "Picture"},
               {'V', "Varchar", "Varchar"},     {'Q', "Varbinary", "Varbinary"},
               {'W', "Blob", "Blob"},           {'0', "NullFlags", "NullFlags"},
               {'@', "Timestamp", "Timestamp"}, {'+', "AutoInc", "AutoInc"},
               {'O', "Double", "Double"},       {'X', "?", "?"}};
  for (const Case& c : cases) {
    for (unsigned char version : {0x03, 0x30}) {
      TestRun run;
      std::string bytes = Table(0, 8, {Field("F", c.type, 8, 0)});
      bytes[0] = static_cast<char>(version);
      std::string name = version == 0x30 ? c.vfpName : c.name;
      name.resize(9, ' ');
      std::string line = "    1   F           " + name + "      8          No        1       8\n";
      EXPECT_NE(List(run, bytes).find(line), std::string::npos) << c.type << " " << int(version);
    }
  }
}

TEST(ListDatabase, TerminatorEndsTheDescriptors) {
  // A table with a 263-byte block after the terminator: the header length
  // announces 10 descriptors, the file has 2.
  TestRun run;
  std::string bytes = Header(0, 32 + 2 * 32 + 1 + 263, 11) + Field("A", 'C', 4, 0) + Field("B", 'N', 6, 0) + "\r" +
                      std::string(263, '\0');
  std::string want = Title("CUSTOMER.DBF") + Heading("    0") +
                     "    1   A           Character      4          No        1       4\n"
                     "    2   B           Numeric        6          No        5      10\n"
                     "\n        Total                     11\n";
  EXPECT_EQ(List(run, bytes), want);
}

TEST(ListDatabase, TruncatedFiles) {
  // Descriptors wholly in the file are listed; the Total line follows.
  TestRun run;
  std::string full =
      Header(5, 32 + 3 * 32 + 1, 31) + Field("A", 'C', 10, 0) + Field("B", 'C', 10, 0) + Field("C", 'C', 10, 0);
  std::string want = Title("CUSTOMER.DBF") + Heading("    5") +
                     "    1   A           Character     10          No        1      10\n"
                     "    2   B           Character     10          No       11      20\n"
                     "\n        Total                     31\n";
  EXPECT_EQ(List(run, full.substr(0, full.size() - 1)), want);

  // A head cut short: the missing bytes count as 0.
  struct Case {
    std::string bytes;
    const char* count;
    const char* total;
  } cases[] = {
      {"", "    0", "   0"},
      {std::string("\x03\x59\x03\x07\x10\x27", 6), "10000", "   0"},
      {std::string("\x03\x59\x03\x07\x10\x27\x00\x00\x61\x00\x2A", 11), "10000", "  42"},
  };
  for (const Case& c : cases) {
    TestRun cut;
    EXPECT_EQ(List(cut, c.bytes),
              Title("CUSTOMER.DBF") + Heading(c.count) + "\n        Total                   " + c.total + "\n")
        << c.bytes.size();
  }
}

TEST(ListDatabase, LastRowReachingThePageLengthBreaksBeforeTotal) {
  // The title leaves 7 lines, the heading 4 more: two rows fill a page of 13.
  std::string bytes = Table(2, 15, {Field("A", 'C', 4, 0), Field("B", 'N', 10, 2)});
  std::string rows =
      "    1   A           Character      4          No        1       4\n"
      "    2   B           Numeric       10   2      No        5      14\n";
  std::string total = "\n        Total                     15\n";

  TestRun printed;
  printed.rc.settings.ToPrinter = true;
  printed.w.page.PageLength = 13;
  EXPECT_EQ(List(printed, bytes), Title("CUSTOMER.DBF") + Heading("    2") + rows + "\n\n(continued on next page)\f" +
                                      Title("CUSTOMER.DBF") + Heading("    2") + total + "\n\n\f");
  // The new page's title and heading (11), the total (2) and the closing
  // "\n\n\f".
  EXPECT_EQ(printed.w.Lines(), 15);

  // One line more of room: no break, only the closing form feed.
  TestRun roomy;
  roomy.rc.settings.ToPrinter = true;
  roomy.w.page.PageLength = 14;
  EXPECT_EQ(List(roomy, bytes), Title("CUSTOMER.DBF") + Heading("    2") + rows + total + "\n\n\f");

  // Without the print option no page is ever broken.
  TestRun screen;
  screen.w.page.PageLength = 10;
  EXPECT_EQ(List(screen, bytes), Title("CUSTOMER.DBF") + Heading("    2") + rows + total);
}

TEST(ListDatabase, EveryRowCanBreakThePage) {
  // A page length of 0 finds every page full: one break after each row.
  TestRun run;
  run.rc.settings.ToPrinter = true;
  run.w.page.PageLength = 0;
  std::string report = List(run, Table(0, 3, {Field("A", 'C', 1, 0), Field("B", 'C', 1, 0), Field("C", 'C', 1, 0)}));
  size_t breaks = 0;
  for (size_t at = report.find("(continued on next page)\f"); at != std::string::npos;
       at = report.find("(continued on next page)\f", at + 1)) {
    ++breaks;
  }
  EXPECT_EQ(breaks, 3u);
}

}  // namespace
}  // namespace vexo
