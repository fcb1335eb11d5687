// The listing (L run) and the line-level routines it shares with the
// reformatter: control words, continuation, recasing.
#include <gtest/gtest.h>

#include "listing_support.h"
#include "run/status.h"

namespace vexo {
namespace {

TEST(MatchControlWord, WhiteSpaceCaseAndWordEnd) {
  struct Case {
    const char* word;
    const char* line;
    bool want;
  } cases[] = {
      {"if", "IF X\n", true},
      {"if", "if\tx\n", true},
      {"endif", "ENDIF\n", true},
      {"endif", "EndIf   && done\n", true},
      {"endif", "ENDIF", false},     // ends without a line end
      {"endif", "ENDIFX\n", false},  // goes on with another character
      {"if", "IF(x, 1, 2)\n", false},
      {"if", "IFF x\n", false},
      {"do while", "DO WHILE .T.\n", true},
      {"do while", "do   while x\n", true},
      {"do while", "DOWHILE x\n", true},  // white space is ignored on both sides
      {"do while", "DO\tWHILE\n", true},
      {"do while", "DO WHIL x\n", false},
      {"do while", "DO (x)\n", false},
      {"endcase", "END\n", false},
      {"", "x\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchControlWord(c.word, c.line), c.want) << c.word << " / " << c.line;
}

TEST(FindControlWord, TextNoteAndListOrder) {
  TestRun run;
  SetTestDialect(run.rc.config);
  const WordEntry* entry = nullptr;
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "IF x > 1\n", &entry), kControlLine);
  EXPECT_EQ(entry->word, "if");
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "do  Case\n", &entry), kControlLine);
  EXPECT_EQ(entry->word, "do case");
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "TEXT\n", &entry), kTextLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "texture = 1\n", &entry), kTextLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "NOTE this\n", &entry), kNoteLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "Notes = 2\n", &entry), kNoteLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "x = 1\n", &entry), kPlainLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "tex\n", &entry), kPlainLine);

  // An entry that is a whole-word prefix of another comes first and wins.
  std::string w1 = "do while", w2 = "do";
  InsertWord(run.rc.config.ControlWordList, w1, 0, 1);
  InsertWord(run.rc.config.ControlWordList, w2, 0, 0);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "DO WHILE .T.\n", &entry), kControlLine);
  EXPECT_EQ(entry->word, "do");

  // With no control words every line is a plain line.
  run.rc.config.ControlWordList.clear();
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "TEXT\n", &entry), kPlainLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "NOTE x\n", &entry), kPlainLine);
  EXPECT_EQ(FindControlWord(run.rc.config.ControlWordList, "IF x\n", &entry), kPlainLine);
}

// FindControlWord passes over the words whose first letter cannot match;
// the first word of the list that MatchControlWord takes must still be the
// one found, with words that start with a blank, a capital or a NUL and an
// empty word among them.
TEST(FindControlWord, SameWordAsMatchingEachInTurn) {
  TestRun run;
  SetTestDialect(run.rc.config);
  WordList& words = run.rc.config.ControlWordList;
  // Ahead of the dialect's own words, so that each is the first to match.
  words.insert(words.begin(), {WordEntry{" endif", 0, 0}, WordEntry{"Case", 0, 0},
                               WordEntry{std::string("\0x", 2), 0, 0}, WordEntry{"\tfor", 0, 0}});
  words.push_back(WordEntry{"", 0, 0});
  const std::string_view statements[] = {"IF x\n", "  endif\n",    "ENDIF\n",    "case 1\n",
                                         "CASE\n", "for i = 1\n",  " \tFOR i\n", "\n",
                                         "   \n",  "(if)\n",       "x = 1\n",    "Do While .t.\n",
                                         "enddo",  "ELSE  && x\n", "",           std::string_view("\0x y\n", 5)};
  for (std::string_view statement : statements) {
    const WordEntry* want = nullptr;
    for (const WordEntry& e : words) {
      if (MatchControlWord(e.word, statement)) {
        want = &e;
        break;
      }
    }
    const WordEntry* got = nullptr;
    int kind = FindControlWord(run.rc.config.ControlWordList, statement, &got);
    if (kind == kControlLine) {
      EXPECT_EQ(got, want) << statement;
    } else if (kind == kPlainLine) {
      EXPECT_EQ(want, nullptr) << statement;
    }
  }
}

TEST(EndsWithContinuation, LastPrintableCharacter) {
  struct Case {
    const char* line;
    bool want;
  } cases[] = {
      {"x = 1 + ;\n", true},
      {"x = 1 + ; \n", false},
      {"x = 1 + ;\t\r\n", true},
      {"x ;\xB3\n", true},
      {"x = 1\n", false},
      {"", false},
      {"\n", false},
      {";", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EndsWithContinuation(c.line), c.want) << c.line;
}

TEST(RecaseLine, KeywordsVariablesStringsComments) {
  TestRun run;
  SetTestDialect(run.rc.config);
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"use customer index custname\n", "USE customer INDEX custname\n"},
      {"Use Customer Index CustName\n", "USE customer INDEX custname\n"},
      {"x = myfunc(x)\n", "x = MYFUNC(x)\n"},
      {"X = MyFunc (X)\n", "x = myfunc (x)\n"},  // not right before '('
      {"? 'Use Index' + \"USE it\" + [Use] + Name\n", "? 'Use Index' + \"USE it\" + [Use] + name\n"},
      {"x = [a'b] + Y\n", "x = [a'b] + y\n"},
      {"x = 'it''s' + Name\n", "x = 'it''s' + name\n"},
      {"USE Cust && Use This Index\n", "USE cust && Use This Index\n"},
      {"X = Y&&Mixed Comment\n", "x = y&&Mixed Comment\n"},
      {"&Macro = 1\n", "&macro = 1\n"},
      {"inde x\n", "INDE x\n"},    // four letters abbreviate a keyword
      {"ind x\n", "ind x\n"},      // three do not
      {"Indexes\n", "indexes\n"},  // longer than the keyword
      {"IF .T. .AND. Flag\n", "IF .t. .and. flag\n"},
      {"x = 'Open\nRest", "x = 'Open\nRest"},  // the walk ends at the line end
      {"Use A\rUse B\n", "USE a\rUse B\n"},
  };
  const DialectWords words = ReformatWords(run.rc.config);
  for (const Case& c : cases) {
    std::string text = c.in;
    char quote = 0;
    RecaseLine(words, quote, text);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(quote, 0) << c.in;  // every string closed at its line end
  }
}

TEST(RecaseLine, OpenStringCarriesToTheNextText) {
  TestRun run;
  SetTestDialect(run.rc.config);
  const DialectWords words = ReformatWords(run.rc.config);
  char quote = 0;
  std::string first = "Use X = 'Abc";
  RecaseLine(words, quote, first);
  EXPECT_EQ(first, "USE x = 'Abc");
  EXPECT_EQ(quote, '\'');
  std::string second = "Def' + Name\n";
  RecaseLine(words, quote, second);
  EXPECT_EQ(second, "Def' + name\n");
  EXPECT_EQ(quote, 0);
  std::string bracket = "x = [Abc";
  RecaseLine(words, quote, bracket);
  EXPECT_EQ(quote, ']');
}

TEST(RecaseLine, ProperAndImproperStyles) {
  TestRun run;
  SetTestDialect(run.rc.config);
  run.rc.config.KeywordCase = CaseStyle::Proper;
  run.rc.config.VariableCase = CaseStyle::Improper;
  std::string text = "USE customer INDEX &custname\n";
  char quote = 0;
  RecaseLine(ReformatWords(run.rc.config), quote, text);
  EXPECT_EQ(text, "Use cUSTOMER Index &cUSTNAME\n");
}

class ListingTest : public ProgramFileTest {};

TEST_F(ListingTest, IfExampleByteForByte) {
  NoChange();
  EXPECT_EQ(List("IF X\n? X\nENDIF\n"), ProgramHeading("MAIN.PRG") + "   1  IF X\n   2  | ? X\n   3  ENDIF\n");
}

TEST_F(ListingTest, IndentationRecasingAndBlocks) {
  std::string text =
      "   use customer\n"
      "do while .t.\n"
      "\n"
      "  if x\n"
      "    * Keep This Comment\n"
      "text\n"
      "   Keep  This if\n"
      "  endtext\n"
      "  endif\n"
      "enddo\n";
  std::string want = ProgramHeading("MAIN.PRG") +
                     "   1  USE customer\n"
                     "   2  DO WHILE .t.\n"
                     "   3  | \n"
                     "   4  | IF x\n"
                     "   5  | | * Keep This Comment\n"
                     "   6  | | TEXT\n"
                     "   7     Keep  This if\n"
                     "   8  | | ENDTEXT\n"
                     "   9  | ENDIF\n"
                     "  10  ENDDO\n";
  EXPECT_EQ(List(text), want);
}

TEST_F(ListingTest, TabLengthAndVerticalLine) {
  NoChange();
  rc.config.tablength = 4;
  rc.config.vertical_line = '\xB3';
  EXPECT_EQ(List("IF A\nIF B\nX\nENDIF\nENDIF\n"), ProgramHeading("MAIN.PRG") +
                                                       "   1  IF A\n"
                                                       "   2  \xB3   IF B\n"
                                                       "   3  \xB3   \xB3   X\n"
                                                       "   4  \xB3   ENDIF\n"
                                                       "   5  ENDIF\n");
  // The text width shrinks by the tab length per level and is back at the
  // start once the levels are closed.
  EXPECT_EQ(run.w.page.TextWidth, 72);
}

TEST_F(ListingTest, LongStatementWrapsUnderItsIndentation) {
  NoChange();
  std::string as(80, 'a');
  // At depth 1 the text width is 80 - 8 - 2 = 70: a hard break after 70
  // characters, the continuation indented by 6 and one level.
  std::string want = ProgramHeading("MAIN.PRG") + "   1  IF X\n" + "   2  | ? " + std::string(68, 'a') + "\n      | " +
                     std::string(12, 'a') + "\n   3  ENDIF\n";
  EXPECT_EQ(List("IF X\n? " + as + "\nENDIF\n"), want);
}

TEST_F(ListingTest, PageBreakAndEndOfFilePadding) {
  NoChange();
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 10;
  // The title leaves 7 lines counted; the third line fills the page.  After
  // the break the count is 6; the last page is padded to the page length.
  std::string h = ProgramHeading("MAIN.PRG");
  std::string want =
      h + "   1  A\n   2  B\n   3  C\n" + "\n\nPage   1\n\n\f" + h + "   4  D\n   5  E\n" + "\n\n" + "\n\nPage   2\n\f";
  EXPECT_EQ(List("A\nB\nC\nD\nE\n"), want);
  EXPECT_EQ(run.w.page.PageNumber, 2);
}

TEST_F(ListingTest, NoPageBreaksWithoutPrinter) {
  NoChange();
  run.w.page.PageLength = 10;
  std::string text;
  for (int i = 0; i < 30; ++i) text += "X\n";
  std::string report = List(text);
  EXPECT_EQ(report.find('\f'), std::string::npos);
  EXPECT_EQ(report.find("Page"), std::string::npos);
}

TEST_F(ListingTest, LongLineIsListedInPieces) {
  NoChange();
  // 260 characters: a piece of 254 and one of 6, each a numbered line.
  std::string line = "x" + std::string(258, ' ') + "y";
  std::string report = List(line + "\nZ\n");
  EXPECT_NE(report.find("   2  y\n"), std::string::npos) << report;
  EXPECT_NE(report.find("   3  Z\n"), std::string::npos) << report;
}

TEST_F(ListingTest, FileAccessErrorEndsTheRun) {
  rc.settings.mode = RunMode::Listing;
  Program("MAIN.PRG", "x\n");
  entry.diskName = "GONE.PRG";
  try {
    ListOrReformat(rc, run.w, session);
    FAIL() << "the run should have ended";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusError);
  }
  EXPECT_EQ(run.Report(), "\n\n\n\nFile access error: MAIN.PRG\n");
}

TEST_F(ListingTest, ContinuationCarriesToTheNextFile) {
  NoChange();
  List("X = 1 + ;\n");
  run.out.Clear();
  // The first line of the next file continues the statement: not a control
  // word, so the IF opens nothing.
  EXPECT_EQ(List("IF A\nB\n", "NEXT.PRG"), ProgramHeading("NEXT.PRG") + "   1  IF A\n   2  B\n");
}

}  // namespace
}  // namespace vexo
