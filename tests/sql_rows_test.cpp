// The readers of records and memos, and the value rules of the rows, each
// worked out by hand from the file layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "data_fixtures.h"
#include "formats/memo.h"
#include "formats/readers.h"
#include "formats/rows.h"
#include "platform/files.h"

namespace vexo {
namespace {

std::string Le64(uint64_t v) { return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32)); }
std::string DoubleBytes(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return Le64(bits);
}

struct ValueCase {
  FieldSpec field;
  unsigned char version;
  std::string raw;
  ValueKind kind;
  std::string text;  // Logical: "t" or "f"
  bool problem = false;
};

const ValueKind kNull = ValueKind::Null;
const ValueKind kText = ValueKind::Text;
const ValueKind kNumber = ValueKind::Number;

const std::vector<ValueCase>& Cases() {
  static const std::vector<ValueCase> cases = {
      // Texts: trailing blanks go, a NUL ends the text.
      {{"C", 'C', 6}, 0x03, "ab  c ", kText, "ab  c"},
      {{"C", 'C', 4}, 0x03, "    ", kText, ""},
      {{"C", 'C', 5}, 0x03, std::string("a\0b  ", 5), kText, "a"},
      // Numbers: exact as their text; blank NULL; garbage and misfits NULL
      // and a problem.
      {{"N", 'N', 8, 2}, 0x03, "   12.50", kNumber, "12.50"},
      {{"N", 'N', 8, 2}, 0x03, "   -0.50", kNumber, "-0.50"},
      {{"N", 'N', 8, 2}, 0x03, "     -.5", kNumber, "-0.5"},
      {{"N", 'N', 8, 2}, 0x03, "   -0.00", kNumber, "0.00"},
      {{"N", 'N', 4, 0}, 0x03, "+007", kNumber, "7"},
      {{"N", 'N', 20, 4}, 0x03, "123456789012345.1234", kNumber, "123456789012345.1234"},
      {{"N", 'N', 20, 4}, 0x03, "-12345678901234.1234", kNumber, "-12345678901234.1234"},
      {{"N", 'N', 10, 0}, 0x03, "8401000000", kNumber, "8401000000"},
      {{"N", 'N', 5, 0}, 0x03, "     ", kNull, ""},
      {{"N", 'N', 5, 0}, 0x03, "*****", kNull, "", true},
      {{"N", 'N', 5, 0}, 0x03, " 1.2.", kNull, "", true},
      {{"N", 'N', 5, 0}, 0x03, " 12a ", kNull, "", true},
      {{"N", 'N', 4, 2}, 0x03, "123.", kNull, "", true},   // three whole digits in numeric(4,2)
      {{"N", 'N', 5, 1}, 0x03, "1.234", kNull, "", true},  // three decimals in numeric(5,1)
      {{"F", 'F', 10, 2}, 0x04, "  1.5E+03 ", kNumber, "1.5e+03"},
      {{"F", 'F', 10, 2}, 0x04, "    1E+400", kNull, "", true},
      // Dates.
      {{"D", 'D', 8}, 0x03, "20240229", ValueKind::Date, "2024-02-29"},
      {{"D", 'D', 8}, 0x03, "        ", kNull, ""},
      {{"D", 'D', 8}, 0x03, "20230231", kNull, "", true},
      {{"D", 'D', 8}, 0x03, "19000229", kNull, "", true},
      {{"D", 'D', 8}, 0x03, "2023 1 1", kNull, "", true},
      // Logical values.
      {{"L", 'L', 1}, 0x03, "T", ValueKind::Logical, "t"},
      {{"L", 'L', 1}, 0x03, "y", ValueKind::Logical, "t"},
      {{"L", 'L', 1}, 0x03, "n", ValueKind::Logical, "f"},
      {{"L", 'L', 1}, 0x03, "F", ValueKind::Logical, "f"},
      {{"L", 'L', 1}, 0x03, "?", kNull, ""},
      {{"L", 'L', 1}, 0x03, " ", kNull, ""},
      {{"L", 'L', 1}, 0x03, "X", kNull, "", true},
      // Visual FoxPro: integers, currency, date and time, doubles.
      {{"I", 'I', 4}, 0x30, Le32(0xFFFFFFFF), kNumber, "-1"},
      {{"I", 'I', 4}, 0x30, Le32(0x7FFFFFFF), kNumber, "2147483647"},
      {{"Y", 'Y', 8}, 0x30, Le64(15000), kNumber, "1.5000"},
      {{"Y", 'Y', 8}, 0x30, Le64(0x7FFFFFFFFFFFFFFF), kNumber, "922337203685477.5807"},
      {{"Y", 'Y', 8}, 0x30, Le64(0x8000000000000000), kNumber, "-922337203685477.5808"},
      {{"Y", 'Y', 8}, 0x30, Le64(static_cast<uint64_t>(-1)), kNumber, "-0.0001"},
      {{"T", 'T', 8}, 0x30, Le32(2451545) + Le32(0), ValueKind::Timestamp, "2000-01-01 00:00:00.000"},
      {{"T", 'T', 8}, 0x30, Le32(2460310) + Le32(86399999), ValueKind::Timestamp, "2023-12-31 23:59:59.999"},
      {{"T", 'T', 8}, 0x30, Le32(2299161) + Le32(3723004), ValueKind::Timestamp, "1582-10-15 01:02:03.004"},
      {{"T", 'T', 8}, 0x30, Le64(0), kNull, ""},
      {{"T", 'T', 8}, 0x30, Le32(2451545) + Le32(86400000), kNull, "", true},
      {{"B", 'B', 8}, 0x30, DoubleBytes(2.5), kNumber, "2.5"},
      {{"B", 'B', 8}, 0x30, DoubleBytes(0.1), kNumber, "0.1"},
      {{"B", 'B', 8}, 0x30, DoubleBytes(-1e300), kNumber, "-1e+300"},
      {{"B", 'B', 8}, 0x30, Le64(0x7FF8000000000000), kNull, "", true},  // NaN
      // dBASE 7: big-endian forms that sort.
      {{"I", 'I', 4}, 0x04, std::string("\x80\x00\x00\x01", 4), kNumber, "1"},
      {{"I", 'I', 4}, 0x04, "\x7F\xFF\xFF\xFF", kNumber, "-1"},
      {{"O", 'O', 8}, 0x04, "\xC0\x04" + std::string(6, '\0'), kNumber, "2.5"},
      {{"O", 'O', 8}, 0x04, "\x3F\xFB" + std::string(6, '\xFF'), kNumber, "-2.5"},
      // Memo pointers: ten digits, or four bytes in Visual FoxPro.
      {{"M", 'M', 10}, 0x83, "        12", ValueKind::Memo, ""},
      {{"M", 'M', 10}, 0x83, "          ", kNull, ""},
      {{"M", 'M', 10}, 0x83, "      12x ", kNull, "", true},
      {{"M", 'M', 4}, 0x30, Le32(9), ValueKind::Memo, ""},
  };
  return cases;
}

TEST(RowValues, EachTypeBlankGarbageAndBoundary) {
  for (const ValueCase& c : Cases()) {
    FieldRecord f;
    f.name = c.field.name;
    f.type = static_cast<unsigned char>(c.field.type);
    f.width = c.field.width;
    f.decimals = c.field.decimals;
    FieldValue v = DecodeField(f, c.version, c.raw, NullBits{}, "", DecodeRules{});
    std::string shown = std::string(1, c.field.type) + " '" + c.raw + "'";
    EXPECT_EQ(v.kind, c.kind) << shown;
    if (c.kind == ValueKind::Logical) {
      EXPECT_EQ(v.logical, c.text == "t") << shown;
    } else if (c.kind != ValueKind::Memo) {
      EXPECT_EQ(v.text, c.text) << shown;
    }
    EXPECT_EQ(!v.problem.empty(), c.problem) << shown << ": " << v.problem;
  }
  FieldRecord c;
  c.type = 'C';
  c.width = 4;
  EXPECT_EQ(DecodeField(c, 0x03, "ab  ", NullBits{}, "", DecodeRules{true}).text, "ab  ");
  FieldRecord m;
  m.type = 'M';
  m.width = 10;
  EXPECT_EQ(DecodeField(m, 0x83, "       512", NullBits{}, "", DecodeRules{}).block, 512u);
}

TEST(RowValues, NullFlagsAndVariableLengths) {
  // Ten nullable fields, so the bits run into a second byte; each V field
  // has its length bit before its null bit.
  std::vector<FieldSpec> specs;
  for (int i = 0; i < 9; ++i) specs.push_back({"C" + std::to_string(i), 'C', 1, 0, 2});
  specs.push_back({"V", 'V', 4, 0, 2});
  specs.push_back({"Q", 'Q', 3});
  specs.push_back({"_NullFlags", '0', 2, 0, 1});
  auto in = InputFile::FromBytes(TableWithRows(specs, {}, 0x30));
  DatabaseRecord table = ReadDatabaseRecord(*in);
  ASSERT_EQ(table.fields.size(), 12u);
  int flagsField = -1;
  std::vector<NullBits> bits = NullFlagBits(table, flagsField);
  EXPECT_EQ(flagsField, 11);
  EXPECT_EQ(bits[0].null, 0);
  EXPECT_EQ(bits[8].null, 8);
  EXPECT_EQ(bits[9].length, 9);
  EXPECT_EQ(bits[9].null, 10);
  EXPECT_EQ(bits[10].length, 11);
  EXPECT_EQ(bits[10].null, -1);

  // Bits 1, 8 and 9 set: C1 and C8 are NULL, V's length is its last byte.
  std::string flags = "\x02\x03";
  auto value = [&](size_t i, const std::string& raw) {
    return DecodeField(table.fields[i], 0x30, raw, bits[i], flags, DecodeRules{});
  };
  EXPECT_EQ(value(0, "a").kind, ValueKind::Text);
  EXPECT_EQ(value(1, "a").kind, ValueKind::Null);
  EXPECT_EQ(value(8, "a").kind, ValueKind::Null);
  EXPECT_EQ(value(9, std::string("ab\0\x02", 4)).text, "ab");
  EXPECT_TRUE(value(9, std::string("ab\0\x04", 4)).problem.size() > 0);  // a length past the field
  FieldValue q = value(10, "\x01\x02\x03");                              // its length bit is clear: whole
  EXPECT_EQ(q.kind, ValueKind::Bytes);
  EXPECT_EQ(q.text, "\x01\x02\x03");
}

TEST(RowReader, CountsTheHeaderAgainstTheFile) {
  std::vector<FieldSpec> specs = {{"A", 'C', 2}};
  std::string whole = TableWithRows(specs, {" ab", "*cd", " ef"});
  auto rows = [](const std::string& bytes, std::vector<std::string>& problems) {
    auto in = InputFile::FromBytes(bytes);
    DatabaseRecord table = ReadDatabaseRecord(*in);
    RowReader reader(*in, table);
    std::vector<std::string> records;
    std::string_view r;
    while (reader.Next(r)) records.emplace_back(r);
    problems = reader.Problems();
    return records;
  };
  std::vector<std::string> problems;
  EXPECT_EQ(rows(whole, problems), (std::vector<std::string>{" ab", "*cd", " ef"}));
  EXPECT_TRUE(problems.empty());
  // Cut inside the third record: two whole ones.
  EXPECT_EQ(rows(whole.substr(0, whole.size() - 3), problems), (std::vector<std::string>{" ab", "*cd"}));
  EXPECT_EQ(problems, (std::vector<std::string>{"the header promises 3 records; the file holds 2 whole ones"}));
  // A header that says 1: the count is the header's, and said.
  std::string less = whole;
  less[4] = 1;
  EXPECT_EQ(rows(less, problems), (std::vector<std::string>{" ab"}));
  EXPECT_EQ(problems, (std::vector<std::string>{"the file holds 3 whole records; the header says 1, which is read"}));
  // A record length of 0 reads nothing.
  std::string zero = whole;
  zero[10] = 0;
  EXPECT_TRUE(rows(zero, problems).empty());
}

TEST(MemoFiles, EachFormBoundedByTheFile) {
  auto read = [](const std::string& bytes, bool fox, uint64_t block) {
    auto in = InputFile::FromBytes(bytes);
    MemoFile memo(*in, fox);
    return memo.Read(block);
  };
  // dBASE III: 512-byte blocks, the text to its first 0x1A.
  std::string dbt3 = Dbt3File({"first", std::string(600, 'x'), "last"});
  EXPECT_EQ(MemoBlocks({"first\x1A\x1A", std::string(602, 'x'), "last\x1A\x1A"}, 512, 0, 1),
            (std::vector<uint32_t>{1, 2, 4}));
  EXPECT_EQ(read(dbt3, false, 1).bytes, "first");
  EXPECT_EQ(read(dbt3, false, 2).bytes, std::string(600, 'x'));
  EXPECT_EQ(read(dbt3, false, 4).bytes, "last");
  Memo past = read(dbt3, false, 5);
  EXPECT_FALSE(past.found);
  EXPECT_EQ(past.problem, "the memo block 5 is past the memo file's end");
  EXPECT_FALSE(read(dbt3, false, 0).found);  // the header
  // A memo at the file's end with no end mark: what is there, and a problem.
  Memo open = read(dbt3.substr(0, 4 * 512 + 4), false, 4);
  EXPECT_TRUE(open.found);
  EXPECT_EQ(open.bytes, "last");
  EXPECT_EQ(open.problem, "the memo at byte 2048 has no end mark before the file's end");

  // dBASE IV: the block size from the header, a length before the text.
  std::string dbt4 = Dbt4File({"one", std::string(70, 'y')}, 64);
  EXPECT_EQ(read(dbt4, false, 1).bytes, "one");
  EXPECT_EQ(read(dbt4, false, 2).bytes, std::string(70, 'y'));
  Memo cut = read(dbt4.substr(0, 2 * 64 + 40), false, 2);
  EXPECT_FALSE(cut.found);
  EXPECT_EQ(cut.problem, "the memo at byte 128 says it is 78 bytes long, past the file's end");

  // FPT: big-endian block size, type and length; the blocks after the
  // 512-byte header.
  std::string fpt = FptFile({"text", "pic", std::string(10, 'z')}, 32, {1, 0, 2});
  EXPECT_EQ(MemoBlocks({"text", "pic", std::string(10, 'z')}, 32, 8, 16), (std::vector<uint32_t>{16, 17, 18}));
  Memo text = read(fpt, true, 16);
  EXPECT_EQ(text.bytes, "text");
  EXPECT_FALSE(text.picture);
  EXPECT_TRUE(read(fpt, true, 17).picture);
  EXPECT_EQ(read(fpt, true, 18).bytes, std::string(10, 'z'));
  EXPECT_FALSE(read(fpt, true, 15).found);  // inside the header
  EXPECT_FALSE(read(fpt.substr(0, 18 * 32 + 12), true, 18).found);
  // A length that would run past the file.
  std::string forged = fpt;
  Put(forged, 16 * 32 + 4, std::string("\x7F\xFF\xFF\xFF", 4));
  EXPECT_FALSE(read(forged, true, 16).found);
}

}  // namespace
}  // namespace vexo
