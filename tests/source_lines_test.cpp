#include <gtest/gtest.h>

#include "platform/files.h"
#include "source/lines.h"
#include "source/text.h"
#include "source/tokens.h"
#include "test_support.h"

namespace vexo {
namespace {

TEST(CompareAbbrev, FourLetterRule) {
  struct Case {
    const char* k;
    const char* w;
    int want;
  } cases[] = {
      {"procedure", "proc", 0},
      {"procedure", "pro", 1},
      {"procedure", "procedures", -1},
      {"procedure", "procedure", 0},
      {"do", "do", 0},
      {"do", "d", 1},
      {"display", "disp", 0},
      {"display", "dis", 1},
      {"display", "displays", -1},
      {"use", "zap", -1},
      {"use", "alias", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareAbbrev(c.k, c.w), c.want) << c.k << " " << c.w;
    // The same rule, in any case, for a word looked up by itself.
    EXPECT_EQ(IsAbbreviationOf(UpperAscii(c.w), c.k), c.want == 0) << c.k << " " << c.w;
  }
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

// The classes are looked up in a table: every byte against the classes
// spelled out.
TEST(SourceLines, WordClassesOfEveryByte) {
  const std::string starts = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\\._&";
  const std::string chars = starts + "0123456789:";
  for (int i = 0; i < 256; ++i) {
    auto c = static_cast<unsigned char>(i);
    bool start = i > 0 && starts.find(static_cast<char>(c)) != std::string::npos;
    bool word = i > 0 && chars.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(IsWordStart(c), start) << i;
    EXPECT_EQ(IsWordChar(c), word) << i;
    EXPECT_EQ(IsWhite(c), i == ' ' || i == '\t' || i == '\n' || i == 11 || i == 12 || i == '\r') << i;
  }
}

// Lowering many bytes at once: every byte value, at every place of a run
// longer than one step, against LowerChar byte by byte.
TEST(SourceLines, LowerAsciiInPlaceOfEveryByte) {
  for (size_t offset = 0; offset < 17; ++offset) {
    std::string text;
    for (int i = 0; i < 256; ++i) text += static_cast<char>((i * 7 + static_cast<int>(offset)) % 256);
    const std::string original = text;
    std::string want = text;
    for (char& c : want) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    LowerAsciiInPlace(text.data() + offset, text.size() - offset);
    EXPECT_EQ(text.substr(offset), want.substr(offset)) << offset;
    EXPECT_EQ(text.substr(0, offset), original.substr(0, offset)) << offset;  // before the run: untouched
  }
  EXPECT_EQ(LowerAscii("ABC[@]Zaz\xC1"), "abc[@]zaz\xC1");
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

TEST_F(WrapLineTest, BreakSearchAndContinuations) {
  // TextWidth 64, WrapIndent 7: the character of count 65 triggers the
  // search, which goes back to count 52 before falling back to a hard break.
  const std::string ind(7, ' ');
  const std::string a = "a", b = "b", c = "c";
  auto rep = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  struct Case {
    const char* what;
    std::string line;
    std::string want;
    int lines;
  } cases[] = {
      {"comma at count 52 is the last place searched", rep(a, 52) + "," + rep(b, 30),
       rep(a, 52) + "\n" + ind + "," + rep(b, 30) + "\n", 2},
      {"comma at count 51 is not found: hard break", rep(a, 51) + "," + rep(b, 31),
       rep(a, 51) + "," + rep(b, 12) + "\n" + ind + rep(b, 19) + "\n", 2},
      {"first line holds 65, continuations 64", rep(a, 65) + " " + rep(b, 64) + " " + rep(c, 10),
       rep(a, 65) + "\n" + ind + rep(b, 64) + "\n" + ind + rep(c, 10) + "\n", 3},
      {"hard breaks: 64 characters, then 63 on each continuation", rep(a, 200),
       rep(a, 64) + "\n" + ind + rep(a, 63) + "\n" + ind + rep(a, 63) + "\n" + ind + rep(a, 10) + "\n", 4},
      {"a line feed past the width ends the result", rep(a, 65) + "\n" + rep(b, 10) + "\n", rep(a, 65) + "\n\n", 1},
      {"the carriage return stays on a short line", rep(a, 10) + "\r\n", rep(a, 10) + "\r\n", 1},
      {"a carriage return past the width is a break", rep(a, 65) + "\r\n", rep(a, 65) + "\n" + ind + "\n", 2},
      {"a NUL ends the line", "abc" + std::string(1, '\0') + "def", "abc\n", 1},
  };
  for (Case& k : cases) {
    rc.page.LineCount = 0;
    EXPECT_EQ(Wrap(k.line), k.want) << k.what;
    EXPECT_EQ(rc.page.LineCount, k.lines) << k.what;
  }
}

TEST_F(WrapLineTest, CopiesAtMost500Characters) {
  rc.page.TextWidth = 1000;
  std::string line(600, 'a');
  WrapLine(rc, line);
  EXPECT_EQ(rc.LineBuffer, std::string(500, 'a') + "\n");
  EXPECT_EQ(rc.page.LineCount, 1);
}

TEST_F(WrapLineTest, RemovesLastLineFeedFromLine) {
  std::string line = "USE A\r\n";
  WrapLine(rc, line);
  EXPECT_EQ(line, "USE A\r");
}

TEST_F(WrapLineTest, TinyTextWidthStillEnds) {
  rc.page.TextWidth = -5;
  std::string out = Wrap(std::string(30, ',') + "\n");
  EXPECT_EQ(rc.page.LineCount, 30);
  EXPECT_EQ(out.substr(0, 2), ",\n");
}

/// Every token of `tokens` with one set, joined by "|"; the first is cut
/// at `firstMost` bytes.
std::string AllTokens(Tokens tokens, const DelimiterSet& set, size_t firstMost = Tokens::kWhole) {
  std::string joined;
  for (size_t most = firstMost; auto t = tokens.Next(set, most); most = Tokens::kWhole) {
    if (!joined.empty()) joined += '|';
    joined += *t;
  }
  return joined;
}

// The variants of the one tokenizer: each row names the text, the set (with
// its line-end rule), the start and the first token's limit.
TEST(Tokens, VariantsCutAsTheirParametersSay) {
  using namespace std::string_literals;
  constexpr DelimiterSet kCommaBlank{", "};
  constexpr DelimiterSet kCommaBlankKeepingLineEnds{", ", LineEnds::InToken};
  struct Case {
    std::string text;
    const DelimiterSet* set;
    size_t from;
    size_t most;
    std::string want;
  } cases[] = {
      {"a, b,,c ", &kCommaBlank, 0, Tokens::kWhole, "a|b|c"},
      {"", &kCommaBlank, 0, Tokens::kWhole, ""},
      {" ,, ", &kCommaBlank, 0, Tokens::kWhole, ""},
      // A line end ends a token unless the set keeps it in.
      {"ab\r\ncd\ne", &kCommaBlank, 0, Tokens::kWhole, "ab|cd|e"},
      {"ab\r\ncd,e\n", &kCommaBlankKeepingLineEnds, 0, Tokens::kWhole, "ab\r\ncd|e\n"},
      // A NUL is a byte of a token.
      {"ab c\0d e"s, &kCommaBlank, 0, Tokens::kWhole, "ab|c\0d|e"s},
      // The start: anywhere, even inside a word or past the end.
      {"skip these words", &kCommaBlank, 5, Tokens::kWhole, "these|words"},
      {"abcdef gh", &kCommaBlank, 2, Tokens::kWhole, "cdef|gh"},
      {"ab c", &kCommaBlank, 100, Tokens::kWhole, ""},
      // The first token cut: the rest of it is the next token; a cut that
      // falls on a delimiter uses it up as usual.
      {"endtextual x", &kCommaBlank, 0, 7, "endtext|ual|x"},
      {"abc def", &kCommaBlank, 0, 3, "abc|def"},
      {"  note", &kCommaBlank, 0, 7, "note"},
      {"xyz", &kCommaBlank, 0, 0, "x|yz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllTokens(Tokens(c.text, c.from), *c.set, c.most), c.want)
        << "text \"" << c.text << "\" from " << c.from << " most " << c.most;
  }
}

// Each call names its set; the delimiter that ended a token is used up
// even when the next set does not name it.
TEST(Tokens, EachCallItsOwnSetAndTheEndingDelimiterUsedUp) {
  constexpr DelimiterSet kBlank{" "};
  constexpr DelimiterSet kEquals{"="};
  Tokens tokens("SET x==y z");
  EXPECT_EQ(tokens.Next(kBlank), "SET");
  EXPECT_EQ(tokens.Position(), 4u);
  EXPECT_EQ(tokens.Next(kEquals), "x");  // the first "=" goes with it
  EXPECT_EQ(tokens.Next(kBlank), "=y");  // the second is no blank
  EXPECT_EQ(tokens.Next(kEquals), "z");
  EXPECT_EQ(tokens.Next(kEquals), std::nullopt);
  EXPECT_EQ(tokens.Position(), 10u);

  // Bytes above 127 may be delimiters; tab and NUL are none unless named.
  constexpr DelimiterSet kHigh{"\xFF"};
  EXPECT_EQ(AllTokens(Tokens("a\xFF\xFF"
                             "b\tc"),
                      kHigh),
            "a|b\tc");
  EXPECT_TRUE(kHigh.Has('\r'));
  EXPECT_FALSE(DelimiterSet("", LineEnds::InToken).Has('\n'));
  EXPECT_FALSE(kBlank.Has('\0'));
}

}  // namespace
}  // namespace vexo
