#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "report/page.h"
#include "run/status.h"
#include "source/words.h"
#include "test_support.h"
#include "xref/word_table.h"
#include "xref/xref.h"

namespace vexo {
namespace {

void SetKeywords(RunContext& rc, std::initializer_list<const char*> words) {
  WordList list;
  for (const char* w : words) {
    std::string s = w;
    InsertWord(list, s, 0, 0);
  }
  rc.config.KeywordArray.assign(list.begin(), list.end());
}

int Occupied(const WordTable& t) {
  int n = 0;
  for (int s = 0; s < kWordTableSize; ++s) n += t.Empty(s) ? 0 : 1;
  return n;
}

/// Every occurrence held, as "word word ..." in word order.
std::string Summary(const WordTable& t) {
  std::map<std::string, uint64_t> counts;
  for (int s = 0; s < kWordTableSize; ++s) {
    if (!t.Empty(s)) counts[std::string(t.Word(s))] += t.Count(s);
  }
  std::string out;
  for (const auto& [word, n] : counts) {
    for (uint64_t i = 0; i < n; ++i) out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

/// `count` words of four characters that all have the home slot `home`.
std::vector<std::string> WordsWithHome(int home, size_t count) {
  const std::string tail = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<std::string> words;
  std::string w = "aaaa";
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b : tail) {
      for (char c : tail) {
        for (char d : tail) {
          w = {a, b, c, d};
          if (HashWord(w) == home) words.push_back(w);
          if (words.size() == count) return words;
        }
      }
    }
  }
  return words;
}

class WordTableTest : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;
  WordTable table;
  void SetUp() override { ClearWordTable(table); }
  int Enter(std::string word, uint64_t line) {
    table.CurrentLine = line;
    return EnterWord(rc, table, word);
  }
  /// What slot i holds.
  struct SlotView {
    bool empty;
    std::string word;
    std::vector<uint64_t> lines;
    bool Empty() const { return empty; }
  };
  SlotView Slot(int i) const { return SlotView{table.Empty(i), std::string(table.Word(i)), table.Lines(i)}; }
};

TEST(HashWord, HomeSlots) {
  struct Case {
    const char* word;
    int home;
  } cases[] = {
      {"abc", 444},    // sum 10534
      {"total", 201},  // sum 11300
      {"cust", 79},    // sum 47295, signed -18241
      {"a", 97},
      {"", 0},
      {"\xFF", 1},            // the byte counts as -1: sum 65535, signed -1
      {"\xBF\x02\x3F", 480},  // -65 + 2*257 + 63*257^2 = 32768 (mod 65536): magnitude 32768
  };
  for (const Case& c : cases) EXPECT_EQ(HashWord(c.word), c.home) << c.word;
}

TEST(ProbeSlot, QuadraticModuloTableSize) {
  EXPECT_EQ(ProbeSlot(444, 0), 444);
  EXPECT_EQ(ProbeSlot(444, 2), 448);
  EXPECT_EQ(ProbeSlot(1008, 1), 0);
  EXPECT_EQ(ProbeSlot(444, 503), 194);  // 444 + 253009 = 253453 = 251 * 1009 + 194
  EXPECT_EQ(ProbeSlot(1008, 503), 758);
}

TEST_F(WordTableTest, CaseFoldsToOneEntryAndKeepsEveryOccurrence) {
  std::string word = "Total";
  table.CurrentLine = 1;
  EXPECT_EQ(EnterWord(rc, table, word), 0);
  EXPECT_EQ(word, "total");  // the caller's word is lowered in place
  EXPECT_EQ(Enter("TOTAL", 5), 0);
  EXPECT_EQ(Enter("total", 5), 0);
  EXPECT_EQ(Occupied(table), 1);
  EXPECT_EQ(Slot(201).word, "total");
  EXPECT_EQ(Slot(201).lines, (std::vector<uint64_t>{1, 5, 5}));
  EXPECT_EQ(run.Report(), "");
}

TEST_F(WordTableTest, EmptyWordIsReportedAndHeld) {
  EXPECT_EQ(Enter("", 3), 0);
  EXPECT_EQ(run.Report(), "Hash: Word of no length\n");
  EXPECT_FALSE(Slot(0).Empty());
  EXPECT_EQ(Slot(0).word, "");
}

TEST_F(WordTableTest, CollisionTakesTheNextProbe) {
  // cust has home 79; a word placed on slot 79 by its own probe sequence
  // pushes cust on to 80.
  std::vector<std::string> at79 = WordsWithHome(79, 1);
  ASSERT_EQ(at79.size(), 1u);
  EXPECT_EQ(Enter(at79[0], 1), 0);
  EXPECT_EQ(Enter("CUST", 2), 0);
  EXPECT_EQ(Slot(79).word, at79[0]);
  EXPECT_EQ(Slot(80).word, "cust");
  EXPECT_EQ(Enter("cust", 3), 0);
  EXPECT_EQ(Slot(80).lines, (std::vector<uint64_t>{2, 3}));
}

TEST_F(WordTableTest, ProbeExhaustionLeavesTheWordOut) {
  std::vector<std::string> words = WordsWithHome(444, 505);
  ASSERT_EQ(words.size(), 505u);
  for (int k = 0; k < 504; ++k) {
    ASSERT_EQ(Enter(words[static_cast<size_t>(k)], 1), 0) << k;
    EXPECT_EQ(Slot(ProbeSlot(444, k)).word, words[static_cast<size_t>(k)]);
  }
  EXPECT_EQ(Enter(words[504], 2), 1);
  EXPECT_EQ(Occupied(table), 504);  // 505 slots stay empty
  EXPECT_EQ(Enter(words[504], 3), 1);
  // Words already held are still found, and other sequences still have room.
  EXPECT_EQ(Enter(words[503], 4), 0);
  EXPECT_EQ(Slot(ProbeSlot(444, 503)).lines, (std::vector<uint64_t>{1, 4}));
  EXPECT_EQ(Enter("abd", 5), 0);
  EXPECT_EQ(Occupied(table), 505);
}

// The table's lookup against the probe sequence walked slot by slot, on many
// words that collide with each other's homes.
TEST_F(WordTableTest, LookupMatchesTheProbeSequence) {
  std::array<std::string, kWordTableSize> model;
  std::array<bool, kWordTableSize> used{};
  std::mt19937 rng(7);
  const std::string chars = "abcdefghijklmnopqrstuvwxyz0123456789_\xE9\x80\xFF";  // bytes above 127 count as negative
  for (int n = 0; n < 6000; ++n) {
    std::string w(1 + rng() % 3, 'a');
    w[0] = static_cast<char>('a' + rng() % 26);
    for (size_t i = 1; i < w.size(); ++i) w[i] = chars[rng() % chars.size()];
    int home = HashWord(w);
    int want = -1;
    for (int k = 0; k <= kProbeLimit; ++k) {
      int s = ProbeSlot(home, k);
      if (!used[static_cast<size_t>(s)] || model[static_cast<size_t>(s)] == w) {
        want = s;
        break;
      }
    }
    std::string copy = w;
    ASSERT_EQ(FindSlot(rc, table, copy), want) << w;
    ASSERT_EQ(Enter(w, static_cast<uint64_t>(n)), want < 0 ? 1 : 0) << w;
    if (want >= 0) {
      used[static_cast<size_t>(want)] = true;
      model[static_cast<size_t>(want)] = w;
    }
  }
  for (int s = 0; s < kWordTableSize; ++s) {
    EXPECT_EQ(Slot(s).word, model[static_cast<size_t>(s)]);
    EXPECT_EQ(Slot(s).Empty(), !used[static_cast<size_t>(s)]);
  }
}

TEST_F(WordTableTest, SortPutsEmptySlotsFirstThenWordsInOrder) {
  const char* words[] = {"aa", "a1", "a.b", "ax", "_x", "b", "\\y", "a", "&z", "a:b"};
  uint64_t line = 1;
  for (const char* w : words) Enter(w, line++);
  std::string aa = "aa", a1 = "a1";
  EXPECT_EQ(CompareSlots(table, FindSlot(rc, table, aa), FindSlot(rc, table, a1)), 1);
  SortWordTable(table, kWordTableSize);
  std::vector<std::string> order;
  for (int s = 0; s < kWordTableSize; ++s) {
    if (s < kWordTableSize - 10) {
      EXPECT_TRUE(Slot(s).Empty()) << s;
    } else {
      order.push_back(Slot(s).word);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"&z", "a", "a.b", "a1", "a:b", "aa", "ax", "b", "\\y", "_x"}));
  // Each word keeps its own occurrences.
  EXPECT_EQ(Slot(kWordTableSize - 1).lines, std::vector<uint64_t>{5});
  EXPECT_EQ(CompareSlots(table, 0, 1), -1);  // two empty slots
  EXPECT_EQ(CompareSlots(table, 0, 1008), -1);
  EXPECT_EQ(CompareSlots(table, 1008, 0), 1);
  EXPECT_EQ(CompareSlots(table, 1008, 1008), 0);
}

// Words that agree in their first six letters are ordered by the rest, a
// NUL byte and a prefix first.
TEST_F(WordTableTest, SortOfWordsWithALongCommonStart) {
  const std::string words[] = {"abcdefX",   "abcdeg",   "abcdef", std::string("abcdef\0", 7), "ABCDEFa", "abcdee",
                               "abcdefgh1", "abcdefgh", "abcdef_"};
  uint64_t line = 1;
  for (const std::string& w : words) ASSERT_EQ(Enter(w, line++), 0) << w;
  SortWordTable(table, kWordTableSize);
  std::vector<std::string> order;
  for (int s = kWordTableSize - 9; s < kWordTableSize; ++s) order.push_back(Slot(s).word);
  EXPECT_EQ(order, (std::vector<std::string>{"abcdee", "abcdef", std::string("abcdef\0", 7), "abcdefa", "abcdefgh",
                                             "abcdefgh1", "abcdefx", "abcdef_", "abcdeg"}));
  EXPECT_EQ(Slot(kWordTableSize - 9).lines, std::vector<uint64_t>{6});
}

TEST_F(WordTableTest, SortOfAFullRandomTable) {
  std::mt19937 rng(11);
  std::map<std::string, std::vector<uint64_t>> want;
  for (int n = 0; n < 3000; ++n) {
    std::string w(1 + rng() % 6, 'a');
    for (char& c : w) c = "AbCdeFgh._&\\0123"[rng() % 16];
    w[0] = "aBcD_\\&."[rng() % 8];
    std::string key = LowerAscii(w);
    if (Enter(w, static_cast<uint64_t>(n)) == 0) want[key].push_back(static_cast<uint64_t>(n));
  }
  int held = Occupied(table);
  ASSERT_GT(held, 900);
  SortWordTable(table, kWordTableSize);
  int first = kWordTableSize - held;
  for (int s = 0; s < first; ++s) ASSERT_TRUE(Slot(s).Empty());
  for (int s = first; s < kWordTableSize; ++s) {
    ASSERT_FALSE(Slot(s).Empty());
    ASSERT_EQ(Slot(s).lines, want[Slot(s).word]);
    if (s > first) {
      ASSERT_LT(CompareSlots(table, s - 1, s), 0) << Slot(s).word;
    }
  }
}

TEST_F(WordTableTest, EmptyTableSortsAndPrintsNothing) {
  SortWordTable(table, kWordTableSize);
  EXPECT_EQ(Occupied(table), 0);
  PrintWordTable(rc, run.w, table);
  EXPECT_EQ(run.Report(), "");
}

// Rows are put together in a buffer of 64 KB: a word longer than that, and
// rows that fill it many times over, come out whole and in order.
TEST_F(WordTableTest, PrintsWordsLongerThanTheRowBuffer) {
  const std::string longWord(70000, 'q');
  Enter(longWord, 7);
  for (uint64_t line = 1; line <= 13; ++line) Enter("a", line * 1000);
  std::vector<std::string> bs;  // the words that found a slot
  for (int n = 0; n < 3000; ++n) {
    if (Enter("b" + std::to_string(n), 5) == 0) bs.push_back("b" + std::to_string(n));
  }
  ASSERT_GT(bs.size(), 900u);
  SortWordTable(table, kWordTableSize);
  PrintWordTable(rc, run.w, table);
  // "a" padded to twelve, two blanks, then the numbers as "%-4llu ".
  std::string want = "\na" + std::string(11 + 2, ' ') +
                     "1000 2000 3000 4000 5000 6000 7000 8000 9000 10000 11000 12000 "
                     "\n              13000 ";
  std::sort(bs.begin(), bs.end());
  for (const std::string& w : bs) want += "\n" + w + std::string(12 - w.size(), ' ') + "  5    ";
  want += "\n" + longWord + "  7    ";
  EXPECT_EQ(run.Report(), want);
}

TEST_F(WordTableTest, ReleaseEmptiesEverySlot) {
  Enter("x", 1);
  Enter("y", 2);
  SortWordTable(table, kWordTableSize);
  ReleaseWordTable(table);
  EXPECT_EQ(Occupied(table), 0);
  EXPECT_EQ(Enter("x", 3), 0);  // usable again for the next file
  EXPECT_EQ(Slot(HashWord("x")).lines, std::vector<uint64_t>{3});
}

TEST_F(WordTableTest, KeepsLineNumbersOfAnySize) {
  const std::vector<uint64_t> lines = {1,         1, 127, 128, 32767, 32768, 65535, 65536, 70000, (uint64_t{1} << 40),
                                       UINT64_MAX};
  for (uint64_t l : lines) Enter("x", l);
  int s = HashWord("x");
  EXPECT_EQ(table.Count(s), lines.size());
  EXPECT_EQ(Slot(s).lines, lines);
}

// Two words whose numbers grow side by side, so that their chunks of the one
// byte store alternate, with differences of one to ten bytes; numbers that
// straddle a chunk's end included.
TEST_F(WordTableTest, InterleavedWordsKeepTheirOwnNumbers) {
  std::mt19937_64 rng(3);
  std::vector<uint64_t> a, b;
  uint64_t line = 0;
  for (int n = 0; n < 20000; ++n) {
    uint64_t step = rng() >> (8 + rng() % 56);  // 0 to 56 bits
    line += rng() % 4 == 0 ? 0 : step;          // wraps past 2^64 now and then
    if (n % 3 == 0) {
      Enter("b", line);
      b.push_back(line);
    } else {
      Enter("a", line);
      a.push_back(line);
    }
  }
  EXPECT_EQ(Slot(HashWord("a")).lines, a);
  EXPECT_EQ(Slot(HashWord("b")).lines, b);
  ClearWordTable(table);
  Enter("b", 7);
  EXPECT_EQ(Slot(HashWord("b")).lines, std::vector<uint64_t>{7});
  EXPECT_TRUE(Slot(HashWord("a")).Empty());
}

class XrefLineTest : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;
  WordTable table;
  void SetUp() override {
    ClearWordTable(table);
    SetKeywords(rc, {"do", "endtext", "if", "store", "to", "with"});
  }
  std::string Words(std::string line) {
    ClearWordTable(table);
    XrefLine(rc, table, line);
    return Summary(table);
  }
};

TEST_F(XrefLineTest, WhichWordsAreEntered) {
  struct Case {
    const char* line;
    const char* words;
  } cases[] = {
      {"x = y + 1\n", "x y"},
      {"do calc with a, b\n", ""},
      {"  do calc with a, b\n", "a b calc"},
      {"procedure calc\n", ""},
      {"func total\n", ""},
      {"FUNCTION total(a)\n", ""},
      {"d = 1\n", "d"},  // only the whole word do is a DO line
      {"dox = 1\n", "dox"},
      {"store total + cust->name to m->amt\n", "amt name total"},
      {"stor total to x\n", "total x"},  // keywords abbreviate to four letters
      {"? 'total is', total\n", "total"},
      {"x = trim(name)\n", "name x"},
      {"if .not. flag && check the flag\n", "flag"},
      {"&mac = 1\n", "&mac"},
      {"y = &mac\n", "y"},
      {"&& total\n", "&& total"},
      {"  && total\n", ""},
      {"X = Total + TOTAL\n", "total total x"},
      {"x = x\n", "x x"},
      // The character after the first word is passed over: a quote there
      // opens no string.
      {"x'abc' y\n", "abc x y"},
      // After a point word the next character is read: the quote opens one.
      {"? .t.'abc' z\n", "z"},
      // The m and alias rules are for later words only.
      {"m = m->x + 1\n", "m x"},
      {"a->b = 1\n", "a b"},
      {"? m + mm, m\n", "mm"},
      {"x = 1 proc y\n", "x"},   // a later procedure word ends the line
      {"x = \"abc def\n", "x"},  // an open quote ends the line
      {"x = y(\n", "x"},
      {"x=y", "x y"},
      {"1 + x\n", "x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Words(c.line), c.words) << c.line;
  EXPECT_EQ(run.err.Text(), "");
}

TEST_F(XrefLineTest, FoldsTheLineAndKeepsLongWordsWhole) {
  std::string longWord(60, 'Q');
  std::string line = "x = " + longWord + "1 + y\n";
  XrefLine(rc, table, line);
  EXPECT_EQ(line, "x = " + std::string(60, 'q') + "1 + y\n");
  EXPECT_EQ(Summary(table), std::string(60, 'q') + "1 x y");
}

TEST_F(XrefLineTest, WordWithoutSlotEndsTheLine) {
  std::vector<std::string> words = WordsWithHome(444, 505);
  ASSERT_EQ(words.size(), 505u);
  for (int k = 0; k < 504; ++k) {
    std::string w = words[static_cast<size_t>(k)];
    ASSERT_EQ(EnterWord(rc, table, w), 0);
  }
  table.CurrentLine = 2;
  std::string line = "x = " + words[504] + " + later\n";
  XrefLine(rc, table, line);
  EXPECT_EQ(run.err.Text(), "Hash table size exceeded.\n");
  std::string x = "x", later = "later";
  EXPECT_FALSE(table.Empty(FindSlot(rc, table, x)));
  EXPECT_TRUE(table.Empty(FindSlot(rc, table, later)));
  // The next line is read as usual.
  table.CurrentLine = 3;
  line = "later = 1\n";
  XrefLine(rc, table, line);
  EXPECT_FALSE(table.Empty(FindSlot(rc, table, later)));
  EXPECT_EQ(run.err.Text(), "Hash table size exceeded.\n");
}

/// The printed page top and the XREF title of MAIN.PRG with the test date.
std::string Title() {
  std::string rule(80, '-');
  return "\n" + std::string(kTitleText) + "\n" + rule + "\n" + "XREF LISTING: MAIN.PRG         " +
         std::string(16, ' ') + "   Last modified: 03-07-89 09:05a\n" + rule + "\n\n" + "XREF Table\n";
}

/// A word line with one line number: "\n", the word in 12 columns, two
/// blanks, the number in 4 columns and a blank.
std::string OneNumber(const std::string& word, int line) {
  std::string w = word + std::string(word.size() < 12 ? 12 - word.size() : 0, ' ') + "  ";
  std::string n = std::to_string(line);
  return "\n" + w + n + std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + " ";
}

class XrefFileTest : public ::testing::Test {
 protected:
  TestRun run;
  RunContext& rc = run.rc;
  TempDir dir;
  void SetUp() override { SetKeywords(rc, {"do", "endtext", "if", "store", "to", "with"}); }
  std::string Xref(const std::string& program) {
    dir.Write("MAIN.PRG", program);
    run.SetInput("MAIN.PRG", program);
    run.entryStorage.dir = dir.path() + "/";
    XrefFile(rc, run.w);
    return run.Report();
  }
};

TEST_F(XrefFileTest, CommentsNotesAndTextBlocksAreCountedButNotRead) {
  std::string program =
      "* x comment\n"  // 1
      "NOTE x\n"       // 2
      "x = 5\n"        // 3
      "x = x + 1\n"    // 4
      "notes x\n"      // 5
      "\n"             // 6
      "   * x\n"       // 7
      "TEXTCOLOR x\n"  // 8: opens a text block
      "x + y\n"        // 9
      "ENDTEXT y\n"    // 10: closes it and is read
      "y = 1";         // 11: no line end
  EXPECT_EQ(Xref(program), Title() +
                               "\nx             3    4    4    "
                               "\ny             10   11   "
                               "\n\n");
  EXPECT_EQ(run.err.Text(), "");
}

// The first token tells NOTE and the text block apart: it starts after
// blanks and tabs, after "(" or "=", and only its first seven bytes count.
TEST_F(XrefFileTest, TheFirstTokenOfALine) {
  std::string program =
      "\tNOTE a\n"      // 1: a note after a tab
      "\vNOTE b\n"      // 2: a vertical tab is part of the token: read
      "(TEXT\n"         // 3: opens a text block
      "c\n"             // 4
      "ENDTEX d\n"      // 5: too short to close it
      "ENDTEXTUAL e\n"  // 6: its first seven bytes close it; read
      "f = 1\n";        // 7
  EXPECT_EQ(Xref(program), Title() + OneNumber("b", 2) + OneNumber("e", 6) + OneNumber("endtextual", 6) +
                               OneNumber("f", 7) + OneNumber("note", 2) + "\n\n");
}

TEST_F(XrefFileTest, ReadAsDosTextInPiecesOf254) {
  std::string program = "x = 1\r\n";                  // 1
  program += "a" + std::string(252, ' ') + "bc\r\n";  // 2 and 3: 256 characters
  program += "q\r\n";                                 // 4
  program +=
      "\x1A"
      "z = 1\n";  // after the end of the text
  EXPECT_EQ(Xref(program), Title() + OneNumber("a", 2) + OneNumber("b", 2) + OneNumber("c", 3) + OneNumber("q", 4) +
                               OneNumber("x", 1) + "\n\n");
}

TEST_F(XrefFileTest, OneCharacterLastLineWithoutLineEndIsNotRead) {
  EXPECT_EQ(Xref("x = 1\ny"), Title() + OneNumber("x", 1) + "\n\n");
}

TEST_F(XrefFileTest, ThirteenOccurrencesContinueOnAnIndentedLine) {
  std::string line = "x";
  for (int i = 1; i < 13; ++i) line += " + x";
  EXPECT_EQ(Xref("a_very_long_name = 1\n" + line + "\n"),
            Title() +
                "\na_very_long_name  1    "
                "\nx             2    2    2    2    2    2    2    2    2    2    2    2    "
                "\n              2    "
                "\n\n");
}

TEST_F(XrefFileTest, PrintedPagesHoldFiftyOneThenFortyNineLines) {
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 58;
  std::string program, want = Title();
  char name[8];
  for (int i = 1; i <= 103; ++i) {
    std::snprintf(name, sizeof name, "v%03d", i);
    program += std::string(name) + "\n";
    want += OneNumber(name, i);
    if (i == 51 || i == 100) want += "\f" + Title();
  }
  want += "\n\n\f";
  EXPECT_EQ(Xref(program), want);
}

TEST_F(XrefFileTest, PageBreakBetweenTheNumbersOfOneWord) {
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 10;
  std::string line = "c";
  for (int i = 1; i < 13; ++i) line += " + c";
  std::string twelve;
  for (int i = 0; i < 12; ++i) twelve += "3    ";
  EXPECT_EQ(Xref("a\nb\n" + line + "\n"), Title() + "\na             1    \nb             2    \nc             " +
                                              twelve + "\f" + Title() + "\n              3    " + "\f" + Title() +
                                              "\n\n\f");
}

TEST_F(XrefFileTest, NoPageBreaksWithoutPrinter) {
  std::string program;
  for (int i = 1; i <= 80; ++i) program += "w" + std::to_string(1000 + i) + "\n";
  std::string report = Xref(program);
  EXPECT_EQ(report.find('\f'), std::string::npos);
  std::string tail = OneNumber("w1080", 80) + "\n\n";
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

TEST_F(XrefFileTest, FileThatCannotBeOpenedEndsTheRun) {
  run.SetInput("MAIN.PRG", "x = 1\n");
  run.entryStorage.dir = dir.path() + "/";  // MAIN.PRG is not on disk
  try {
    XrefFile(rc, run.w);
    FAIL() << "the run went on";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusError);
  }
  EXPECT_EQ(run.err.Text(), "Can't open input file " + dir.path() + "/MAIN.PRG.\nvexo: " + dir.path() +
                                "/MAIN.PRG: No such file or directory\n");
  EXPECT_EQ(run.Report(), "");
}

// Line numbers past the 16-bit range are printed as they are.
TEST_F(XrefFileTest, LongFileKeepsTrueLineNumbers) {
  std::string program;
  for (int i = 0; i < 70000; ++i) program += "x\n";
  std::string report = Xref(program);
  std::string head = "\nx             1    2    3    ";
  size_t at = report.find(head);
  ASSERT_NE(at, std::string::npos);
  std::istringstream numbers(report.substr(at + 1));
  std::string word;
  numbers >> word;
  EXPECT_EQ(word, "x");
  long n, expect = 1;
  while (numbers >> n) {
    ASSERT_EQ(n, expect);
    ++expect;
  }
  EXPECT_EQ(expect, 70001);
  EXPECT_NE(report.find("32767 32768 "), std::string::npos);
  EXPECT_NE(report.find("\n              69997 69998 69999 70000 \n\n"), std::string::npos);
}

TEST_F(XrefFileTest, HundredThousandDistinctWords) {
  std::string program;
  for (int i = 0; i < 100000; ++i) program += "v" + std::to_string(i) + (i % 20 == 19 ? "\n" : " ");
  std::string report = Xref(program);
  // The message comes at most once per line.
  std::string err = run.err.Text();
  const std::string msg = "Hash table size exceeded.\n";
  ASSERT_FALSE(err.empty());
  ASSERT_EQ(err.size() % msg.size(), 0u);
  for (size_t i = 0; i < err.size(); i += msg.size()) ASSERT_EQ(err.substr(i, msg.size()), msg);
  EXPECT_LE(err.size() / msg.size(), 5000u);
  // The words listed are distinct, in order, and at most the table's size.
  std::istringstream lines(report.substr(Title().size()));
  std::string l, last;
  int listed = 0;
  while (std::getline(lines, l)) {
    if (l.empty()) continue;
    std::string w = l.substr(0, l.find(' '));
    EXPECT_LT(last, w);
    last = w;
    ++listed;
  }
  EXPECT_GE(listed, 504);
  EXPECT_LE(listed, kWordTableSize);
}

}  // namespace
}  // namespace vexo
