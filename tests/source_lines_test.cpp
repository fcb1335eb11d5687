#include <gtest/gtest.h>

#include "source/lines.h"
#include "test_support.h"

namespace vexo {
namespace {

TEST(CompareAbbrev, FourLetterRule) {
  struct Case {
    const char* k;
    const char* w;
    int want;
  } cases[] = {
      {"procedure", "proc", 0},       {"procedure", "pro", 1}, {"procedure", "procedures", -1},
      {"procedure", "procedure", 0},  {"do", "do", 0},         {"do", "d", 1},
      {"display", "disp", 0},         {"display", "dis", 1},   {"display", "displays", -1},
      {"use", "zap", -1},             {"use", "alias", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CompareAbbrev(c.k, c.w), c.want) << c.k << " " << c.w;
}

TEST(SourceLines, BlanksAndCharacters) {
  EXPECT_EQ(SkipBlanks("   "), 3u);
  EXPECT_EQ(SkipBlanks(""), 0u);
  EXPECT_EQ(SkipBlanks(" \t\r\nx"), 4u);
  EXPECT_EQ(AllBlank("   "), 3);
  EXPECT_EQ(AllBlank(""), 0);
  EXPECT_EQ(AllBlank(" a"), 0);
  EXPECT_EQ(AllBlank(std::string(300, ' ')), 255);
  std::string s = "xxx";
  RemoveChar(s, 'x');
  EXPECT_EQ(s, "");
  s = "a b c";
  RemoveChar(s, ' ');
  EXPECT_EQ(s, "abc");
  EXPECT_TRUE(IsWordStart('&'));
  EXPECT_FALSE(IsWordStart('1'));
  EXPECT_FALSE(IsWordStart(':'));
  EXPECT_TRUE(IsWordChar(':'));
  EXPECT_FALSE(IsWordChar(0xE9));  // no class above 127
  EXPECT_FALSE(IsWordStart(0xC1));
}

class WrapLineTest : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;
  void SetUp() override {
    rc.page.TextWidth = 64;
    rc.page.WrapIndent = 7;
    rc.page.LineCount = 0;
  }
  std::string Wrap(std::string line) {
    WrapLine(rc, line);
    return rc.LineBuffer;
  }
};

TEST_F(WrapLineTest, ShortLineStaysWhole) {
  std::string line(65, 'a');
  EXPECT_EQ(Wrap(line + "\n"), line + "\n");
  EXPECT_EQ(rc.page.LineCount, 1);
}

TEST_F(WrapLineTest, HardBreakAfterTextWidthCharacters) {
  std::string line(100, 'a');
  line[64] = 'b';  // the 65th character starts the continuation
  std::string want = std::string(64, 'a') + "\n" + std::string(7, ' ') + "b" + std::string(35, 'a') + "\n";
  EXPECT_EQ(Wrap(line), want);
  EXPECT_EQ(rc.page.LineCount, 2);
}

TEST_F(WrapLineTest, CommaGoesFirstOnContinuation) {
  std::string line = std::string(60, 'a') + "," + std::string(20, 'b');
  EXPECT_EQ(Wrap(line), std::string(60, 'a') + "\n       ," + std::string(20, 'b') + "\n");
}

TEST_F(WrapLineTest, SpaceBreakDropsBlanks) {
  // The break is the last space found searching back from the 66th
  // character; the blanks before it stay on the first line.
  std::string line = std::string(60, 'a') + "   " + std::string(20, 'b');
  EXPECT_EQ(Wrap(line), std::string(60, 'a') + "  \n       " + std::string(20, 'b') + "\n");
}

TEST_F(WrapLineTest, ListingIndentUsesVerticalLine) {
  rc.mode = RunMode::Listing;
  rc.IndentLevel = 2;
  rc.config.tablength = 3;
  rc.page.WrapIndent = 6;
  std::string line(70, 'x');
  EXPECT_EQ(Wrap(line), std::string(64, 'x') + "\n      |  |  " + std::string(6, 'x') + "\n");
}

TEST_F(WrapLineTest, TinyTextWidthStillEnds) {
  rc.page.TextWidth = -5;
  std::string out = Wrap(std::string(30, ',') + "\n");
  EXPECT_EQ(rc.page.LineCount, 30);
  EXPECT_EQ(out.substr(0, 2), ",\n");
}

}  // namespace
}  // namespace vexo
