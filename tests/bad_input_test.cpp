// Hostile and broken inputs, run through the built program: each row must end
// with its documented status and output, and leave no work file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "test_support.h"

namespace vexo {
namespace {

// Writes a 16-bit value low byte first. The masks keep one byte for each char, so 60000 (0xEA60)
// becomes the bytes 60 EA.
std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
// Puts the low half first: Le32(2) gives 02 00 00 00.
std::string Le32(uint32_t v) { return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>(v >> 16)); }

/// A dBASE III table with two fields.
std::string SmallDbf() {
  std::string h;
  h += '\x03';
  h += std::string("\x59\x03\x07", 3);
  h += Le32(2);
  // The header length is 32 + 2 * 32 + 1 = 97, which must equal the bytes put before the first
  // record: the 32-byte prefix, two descriptors and the 0x0D mark.
  h += Le16(32 + 2 * 32 + 1);
  // A record takes 16 bytes: one leading flag byte, ten for NAME and five for AMOUNT. The two
  // record texts below are padded to exactly that width.
  h += Le16(1 + 10 + 5);
  h += std::string(20, '\0');
  // Builds a 32-byte descriptor: an 11-byte name filled with NULs, the type, 4 bytes, the length
  // and 15 bytes.
  auto field = [](const char* name, char type, int len) {
    std::string f(name);
    f.resize(11, '\0');
    f += type;
    f += std::string(4, '\0');
    f += static_cast<char>(len);
    f += std::string(15, '\0');
    return f;
  };
  h += field("NAME", 'C', 10);
  h += field("AMOUNT", 'N', 5);
  h += '\x0D';
  h += " Smith        12";
  h += " Jones         7";
  h += '\x1A';
  return h;
}

// The numbers fill bytes 0 to 19, so the key expression starts at byte 20; the rest of the
// 512-byte block is NUL.
std::string SmallNdx() {
  std::string s = Le32(1) + Le32(2) + Le32(0) + Le16(10) + Le16(24) + Le16(0) + Le16(0);
  s += "UPPER(NAME)";
  s.resize(512, '\0');
  return s;
}

// A 32-byte variable header followed by its value. The length 6 counts the closing NUL of "Smith",
// and the end mark brings the file to 39 bytes.
std::string SmallMem() {
  std::string r = "NAME";
  r.resize(11, '\0');
  r += 'C';
  r += std::string(4, '\0');
  r += Le16(6);
  r += std::string(14, '\0');
  r += "Smith";
  r += '\0';
  r += '\x1A';
  return r;
}

std::string SmallFrm() {
  std::string s = Le16(2);
  s.resize(1990, '\0');
  return s;
}

std::string SmallLbl() {
  std::string s(1, '\x02');
  s.resize(1034, ' ');
  return s;
}

// The six counts fill bytes 4 to 15, and the resize puts the two-byte prefix of the text at offset
// 24. ForgedCounts overwrites the first count, at offset 4.
std::string SmallVue() {
  std::string s(4, '\0');
  s += Le16(1) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le16(0);
  s.resize(24, '\0');
  s += Le16(0) + "CUSTOMER ALIAS CU INDEX A,B";
  s += '\0';
  return s;
}

// Offsets matter here: the count is byte 28, the tag entry starts at 544 and the key expression at
// 1048. A change to one of the resizes moves what follows it.
std::string SmallMdx() {
  std::string s(4, '\x02');
  s.resize(28, '\0');
  s += static_cast<char>(1);
  s.resize(544, '\0');
  s += Le32(2) + "TAG1";
  s.resize(1024 + 24, '\0');
  s += "NAME";
  s.resize(1536, '\0');
  return s;
}

class BadInput : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { ASSERT_TRUE(std::filesystem::exists(VEXO_BINARY)); }
  // Checks the exit status and that the work file is gone from the run's directory. `what` names
  // the failing row, as one test makes many runs.
  void ExpectClean(const Outcome& o, int status, const std::string& what) {
    EXPECT_EQ(o.status, status) << what << "\n" << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "VEXO.$$$")) << what;
  }
};

TEST_F(BadInput, TruncatedBinaryFilesOfEveryKind) {
  struct Kind {
    const char* name;
    std::string bytes;
  } kinds[] = {{"T.DBF", SmallDbf()}, {"T.NDX", SmallNdx()}, {"T.NTX", SmallNdx()},
               {"T.IDX", SmallNdx()}, {"T.MDX", SmallMdx()}, {"T.MEM", SmallMem()},
               {"T.FRM", SmallFrm()}, {"T.LBL", SmallLbl()}, {"T.VUE", SmallVue()}};
  for (const Kind& k : kinds) {
    for (size_t cut :
         {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{48}, k.bytes.size() / 2, k.bytes.size()}) {
      // Fixed cuts can lie past the end of a small sample: the 39-byte MEM file has no cut at 48.
      // The last cut is the full size, so the undamaged file is run as well.
      if (cut > k.bytes.size()) continue;
      dir.Write(k.name, k.bytes.substr(0, cut));
      for (const char* mode : {"", "P F=out.txt", "S=smith"}) {
        Outcome o = RunBinary(dir.path(), std::string(k.name) + " " + mode);
        ExpectClean(o, 0, std::string(k.name) + " cut at " + std::to_string(cut) + " " + mode);
      }
    }
  }
}

TEST_F(BadInput, ForgedCounts) {
  std::string dbf = SmallDbf();
  dbf[8] = '\xFF';  // header length 65535: 2046 fields announced
  dbf[9] = '\xFF';
  std::string vue = SmallVue();
  // Announces 30000 entries in a file that holds one name.
  vue.replace(4, 2, Le16(30000));
  // The cut at 600 keeps the tag entry at 544 but drops the key expression at 1048, while the
  // count byte claims 255.
  std::string mdx = SmallMdx().substr(0, 600);
  mdx[28] = '\xFF';
  std::string mem = "BIG";
  mem.resize(11, '\0');
  mem += 'C';
  mem += std::string(4, '\0');
  mem += Le16(60000);
  mem += std::string(14, '\0');
  mem += std::string(100, 'x');  // the file ends long before the announced value
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {{"F.DBF", dbf}, {"F.VUE", vue}, {"F.MDX", mdx}, {"F.MEM", mem}};
  for (const Row& r : rows) {
    dir.Write(r.name, r.bytes);
    Outcome o = RunBinary(dir.path(), r.name);
    ExpectClean(o, 0, r.name);
    // A count that was believed would show up as a huge report even with status 0, so the output
    // size is bounded too.
    EXPECT_LT(o.out.size(), 2'000'000u) << r.name;
    std::filesystem::remove(dir / r.name);
  }
}

TEST_F(BadInput, HugeLinesAndNulBytesInEveryRun) {
  // 1,048,576 letters with no line end, so the whole file is a single line.
  dir.Write("MAIN.PRG", std::string(1 << 20, 'a'));
  dir.Write("ZERO.PRG", std::string(5000, '\0'));
  dir.Write("ZERO.DBF", std::string(5000, '\0'));
  for (const char* args : {"\"*.*\"", "\"*.PRG\" L", "\"*.PRG\" X", "\"*.*\" S=aaa", "MAIN.PRG T", "ZERO.PRG T",
                           "\"*.PRG\" L P F=out.txt"}) {
    Outcome o = RunBinary(dir.path(), args);
    ExpectClean(o, 0, args);
  }
  // The reformat keeps every byte of a one-line file (its case aside); a
  // file it leaves as it is, is not replaced and gets no backup.
  Outcome o = RunBinary(dir.path(), "MAIN.PRG R");
  ExpectClean(o, 0, "R");
  // A plain comparison under EXPECT_TRUE keeps a failure from printing two strings of a megabyte
  // each.
  EXPECT_TRUE(dir.Read("MAIN.PRG") == std::string(1 << 20, 'a'));
  EXPECT_FALSE(IsRegularFile(dir / "MAIN.BAK"));
}

TEST_F(BadInput, ConfigurationWithVeryLongLines) {
  std::string cfg = ReadFile(ShippedConfigPath());
  // The long lines go in front, so the shipped file's own settings are still read after them.
  cfg = "* " + std::string(10000, 'x') + "\r\n" + "program = " + std::string(10000, 'P') + "\r\n" + cfg;
  dir.Write("VEXO.CFG", cfg);
  dir.Write("A.PRG", "* test\r\n");
  Outcome o = RunBinary(dir.path(), "A.PRG L");
  ExpectClean(o, 0, "long configuration lines");
}

TEST_F(BadInput, FilesetAndOutputErrors) {
  std::filesystem::create_directory(dir / "SUB.PRG");
  Outcome o = RunBinary(dir.path(), "SUB.PRG");
  ExpectClean(o, 2, "directory");
  EXPECT_NE(o.err.find("No files found."), std::string::npos);

  dir.Write("A.PRG", "* a\n");
  o = RunBinary(dir.path(), "A.PRG F=nowhere/out.txt");
  ExpectClean(o, 2, "F= in a missing directory");
  EXPECT_NE(o.err.find("Unable to open output file"), std::string::npos);

  // Root can read a file whatever its mode, so the case would not fail there as expected.
  if (geteuid() != 0) {
    dir.Write("B.PRG", "* b\n");
    ASSERT_EQ(::chmod((dir / "B.PRG").c_str(), 0), 0);
    o = RunBinary(dir.path(), "\"*.PRG\"");
    ExpectClean(o, 2, "unreadable file");
    EXPECT_NE(o.err.find("can't open B.PRG"), std::string::npos);
    // One unreadable file sets the status to 2, but the readable A.PRG must still be documented.
    EXPECT_NE(o.out.find("PROGRAM FILE: A.PRG"), std::string::npos);
  }
}

}  // namespace
}  // namespace vexo
