/*
 * Feeds configuration texts held in memory to the configuration reader and checks the settings,
 * word lists, messages and exit status that come out. Most texts start from a set of valid keys
 * and change one thing, so that a failure points to that one rule. A quick read stops at the first
 * control-word section, while a whole read goes on to load the dialect's words, and many tests run
 * both. Later tests check word lists and letter case, the places where the file is looked for, the
 * shipped file against a second parser, and the keyword index against a plain search.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "config/config.h"
#include "run/status.h"
#include "source/words.h"
#include "test_support.h"

namespace vexo {
namespace {

// Every required key, before any section.
const std::string kKeys =
    "program PRG\n"
    "database DBF\n"
    "memory MEM\n"
    "format FMT\n"
    "dbase4_index MDX\n"
    "dbase3_index NDX\n"
    "fox_index IDX\n"
    "clipper_index NTX\n"
    "vue_file VUE\n"
    "reportform FRM\n"
    "labelform LBL\n"
    "dialect dBASE3\n";

// A control-word and a keyword section for the dialect that kKeys names. A whole read needs both;
// some tests cut this text at keywords_start to supply keywords of their own.
const std::string kSections =
    "controlwords_start dBASE3\n"
    "'if' 0 +1\n"
    "'endif' -1 0\n"
    "controlwords_end\n"
    "keywords_start dBASE3\n"
    "use\n"
    "index\n"
    "keywords_end\n";

// Negative, so it cannot be taken for an exit status.
constexpr int kNoEnd = -1;

/// Reads `text` as the configuration; the exit status when the read ended
/// the run, kNoEnd when it returned.
int Read(TestRun& run, const std::string& text, bool whole) {
  // Set in the run as well as passed to the reader below, so that both agree on the kind of read.
  run.rc.settings.WholeConfiguration = whole;
  auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
  try {
    // The configuration is filled first and the problems found are handed on to be reported. An
    // end of the run arrives as a RunEnd exception; catching it here lets a test look at the
    // report and console afterwards.
    EndOnConfigurationProblems(run.rc, run.w,
                               ReadConfigurationFile(run.rc.config, {whole, run.rc.settings.opt.dialect}, *in));
  } catch (const RunEnd& end) {
    return end.status;
  }
  return kNoEnd;
}

// Keeps the list's order, so comparing the result also checks the sorting.
std::vector<std::string> Words(const WordList& list) {
  std::vector<std::string> words;
  for (const WordEntry& e : list) words.push_back(e.word);
  return words;
}

using Strings = std::vector<std::string>;

// One text is read both ways. The broken section and the second tablength stand behind the point
// where either read stops, so any trace of them would be an error.
TEST(ConfigRead, QuickReadStopsAtFirstControlWordSection) {
  // After the first control-word section: a broken extension section, a
  // setting and a required key.  The quick read never sees them.
  std::string text = kKeys + "tablength 3\n" + "extension_start\non TXT SAY 'Text files'\nextension_end\n" + kSections +
                     "extension_start\nbroken line\nextension_end\ntablength 8\n";
  TestRun quick;
  EXPECT_EQ(Read(quick, text, false), kNoEnd);
  // The 3 set before the sections holds; the 8 behind them was not reached.
  EXPECT_EQ(quick.rc.config.tablength, 3);
  EXPECT_TRUE(quick.rc.config.ControlWordList.empty());
  EXPECT_TRUE(quick.rc.config.KeywordArray.empty());
  ASSERT_EQ(quick.rc.config.ExtensionGroupList.size(), 1u);
  EXPECT_EQ(quick.Report(), "");

  // The whole read loads the sections and stops after the second of them,
  // so the broken section after it is not read either.
  TestRun whole;
  EXPECT_EQ(Read(whole, text, true), kNoEnd);
  EXPECT_EQ(whole.rc.config.tablength, 3);
  // The file gives if before endif; the list is sorted by word.
  EXPECT_EQ(Words(whole.rc.config.ControlWordList), (Strings{"endif", "if"}));
  EXPECT_EQ(Words(whole.rc.config.KeywordArray), (Strings{"index", "use"}));
  // The whole read puts the keywords in KeywordArray and leaves KeywordList empty.
  EXPECT_TRUE(whole.rc.config.KeywordList.empty());
}

// Only the dialect stands before the sections, so a quick read ends without having seen the other
// keys and must call them missing though the file has them.
TEST(ConfigRead, QuickReadReportsKeysAfterTheFirstSectionAsMissing) {
  std::string text = "dialect x\n" + kSections + kKeys;
  TestRun run;
  EXPECT_EQ(Read(run, text, false), kStatusError);
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // report begins with the PROGRAM line.
  EXPECT_EQ(run.Report().rfind("\n\n\nVEXO.CFG error: missing definition for PROGRAM extensions\n", 0), 0u);
  EXPECT_EQ(run.Report().find("DIALECT"), std::string::npos);
}

// The dialect key says dBASE3 while the sections say DBASE3 and dbase3. Both must be chosen and
// the CLIPPER ones passed over.
TEST(ConfigRead, DialectSelectionIgnoresCase) {
  std::string text = kKeys +  // dialect dBASE3
                     "controlwords_start CLIPPER\n'while' 0 1\ncontrolwords_end\n"
                     "keywords_start clipper\nmemvar\nkeywords_end\n"
                     "controlwords_start DBASE3\n'if' 0 1\ncontrolwords_end\n"
                     "udf_start\nMyFunc()\nudf_end\n"
                     "keywords_start dbase3\nuse\nkeywords_end\n";
  TestRun run;
  EXPECT_EQ(Read(run, text, true), kNoEnd);
  EXPECT_EQ(Words(run.rc.config.ControlWordList), (Strings{"if"}));
  // Words of a udf section join the keywords whatever the dialect, here without the parentheses of
  // MyFunc().
  EXPECT_EQ(Words(run.rc.config.KeywordArray), (Strings{"myfunc", "use"}));
}

// The dialect option overrides the file's dialect key, and the kind written on the chosen
// section's line comes with it.
TEST(ConfigRead, DialectChosenForTheRun) {
  std::string text = kKeys +  // dialect dBASE3, no dialect_type
                     "controlwords_start CLIPPER compiler\n'while' 0 1\ncontrolwords_end\n"
                     "keywords_start clipper compiler\nmemvar\nkeywords_end\n"
                     "controlwords_start DBASE3\n'if' 0 1\ncontrolwords_end\n"
                     "keywords_start dbase3\nuse\nkeywords_end\n";
  // Without the option the file's dialect holds; the words after the name
  // change nothing.
  TestRun plain;
  EXPECT_EQ(Read(plain, text, true), kNoEnd);
  EXPECT_EQ(Words(plain.rc.config.ControlWordList), (Strings{"if"}));
  // The word compiler stands on the CLIPPER lines only and must not leak into the dialect in use.
  EXPECT_FALSE(plain.rc.config.CompilerDialect);

  TestRun chosen;
  chosen.rc.settings.opt.dialect = "Clipper";
  EXPECT_EQ(Read(chosen, text, true), kNoEnd);
  // The name is kept as the option spells it, although the sections were matched without regard to
  // case.
  EXPECT_EQ(chosen.rc.config.DialectName, "Clipper");
  EXPECT_EQ(Words(chosen.rc.config.ControlWordList), (Strings{"while"}));
  EXPECT_EQ(Words(chosen.rc.config.KeywordArray), (Strings{"memvar"}));
  EXPECT_TRUE(chosen.rc.config.CompilerDialect);

  // A dialect without a section ends the run, and the message lists what the file has. DBASE3
  // appears once although two sections name it in different case.
  TestRun unknown;
  unknown.rc.settings.opt.dialect = "fox";
  EXPECT_EQ(Read(unknown, text, true), kStatusError);
  EXPECT_EQ(unknown.err.Text(),
            "vexo: --dialect=fox: the configuration has no such dialect (it has: CLIPPER, DBASE3)\n");
}

// Behind the dialect's name a section line may give a number, the count of significant letters,
// and comment marks, in any order. What is left out falls back to 10 letters and && comments.
TEST(ConfigRead, DialectPropertiesOnTheSectionLine) {
  struct Case {
    const char* words;
    // For example, " // 12 &&" gives 12 although the number stands between two comment marks.
    int length;
    bool slashComments;
  } cases[] = {
      {"", 10, false},  // an interpreter by default: && only
      {" 8", 8, false},
      {" // 12 &&", 12, true},
      {" && interpreter", 10, false},
  };
  for (const Case& c : cases) {
    // The words follow the dialect's name on the control-word line alone; the keyword line below
    // stays bare and must not reset them.
    std::string text = kKeys + "controlwords_start DBASE3" + c.words + "\n'if' 0 1\ncontrolwords_end\n" +
                       "keywords_start dbase3\nuse\nkeywords_end\n";
    TestRun run;
    EXPECT_EQ(Read(run, text, true), kNoEnd) << c.words;
    EXPECT_EQ(run.rc.config.SignificantLength, c.length) << c.words;
    EXPECT_EQ(run.rc.config.HasSlashComments(), c.slashComments) << c.words;
  }
}

// After the second section of the dialect the reader stops, so a required key placed behind it
// counts as missing.
TEST(ConfigRead, EarlyStopAfterTheSecondDialectSection) {
  // Cutting at labelform also drops the dialect line after it, which is therefore added again.
  std::string keysButLabel = kKeys.substr(0, kKeys.find("labelform")) + "dialect dBASE3\n";
  std::string text = keysButLabel + kSections +
                     "tablength 8\n"
                     "udf_start\nlater\nudf_end\n"
                     "labelform LBL\n";
  TestRun run;
  EXPECT_EQ(Read(run, text, true), kStatusError);
  EXPECT_EQ(run.Report(), "\n\n\nVEXO.CFG error: missing definition for LABELFORM extensions\n");

  // With labelform before the sections the run goes on; what follows the
  // second section is still not read.
  TestRun ok;
  EXPECT_EQ(Read(ok, kKeys + kSections + "tablength 8\nudf_start\nlater\nudf_end\n", true), kNoEnd);
  // Still the default of 2, as tablength 8 stands behind the stop.
  EXPECT_EQ(ok.rc.config.tablength, 2);
  // Only use and index; the udf word later was not read.
  EXPECT_EQ(ok.rc.config.KeywordArray.size(), 2u);
}

// A section ends at its own end word and nowhere else, so the controlwords_start line here is
// taken as one more keyword.
TEST(ConfigRead, SectionWithoutEndWordRunsToTheEndOfTheFile) {
  TestRun run;
  EXPECT_EQ(Read(run, kKeys + "keywords_start dbase3\nuse\ncontrolwords_start dbase3\n'if' 0 1\n", true), kStatusError);
  // The keyword section took every line to the end; no control words.
  EXPECT_EQ(run.Report(), "\n\n\nVEXO.CFG error: missing control_words\n");
}

// All missing entries are reported in one run, in a fixed order, before it ends.
TEST(ConfigRead, MissingEntriesInOrder) {
  const std::string all =
      "VEXO.CFG error: missing definition for PROGRAM extensions\n"
      "VEXO.CFG error: missing definition for DATABASE extensions\n"
      "VEXO.CFG error: missing definition for MEMORY extensions\n"
      "VEXO.CFG error: missing definition for FORMAT extensions\n"
      "VEXO.CFG error: missing definition for dBASE4_INDEX extensions\n"
      "VEXO.CFG error: missing definition for dBASE3_INDEX extensions\n"
      "VEXO.CFG error: missing definition for FOX_INDEX extensions\n"
      "VEXO.CFG error: missing definition for CLIPPER_INDEX extensions\n"
      "VEXO.CFG error: missing definition for VUE_FILE extensions\n"
      "VEXO.CFG error: missing definition for REPORTFORM extensions\n"
      "VEXO.CFG error: missing definition for LABELFORM extensions\n"
      "VEXO.CFG error: missing DIALECT definition.\n";
  // A quick read does not load word sections, so it must not complain that they are missing.
  TestRun quick;
  EXPECT_EQ(Read(quick, "* nothing\n", false), kStatusError);
  EXPECT_EQ(quick.Report(), "\n\n\n" + all);
  // The quiet end draws no message box.
  EXPECT_TRUE(quick.console.Notices().empty());

  TestRun whole;
  // The whole read puts the two missing word sections ahead of the keys.
  EXPECT_EQ(Read(whole, "", true), kStatusError);
  EXPECT_EQ(whole.Report(), "\n\n\nVEXO.CFG error: missing control_words\nVEXO.CFG error: missing key_words\n" + all);

  // Only the dialect missing: no section can match it.
  std::string noDialect = kKeys.substr(0, kKeys.find("dialect")) + kSections;
  // The dialect is the last line of kKeys, so the cut removes nothing else.
  TestRun q2;
  EXPECT_EQ(Read(q2, noDialect, false), kStatusError);
  EXPECT_EQ(q2.Report(), "\n\n\nVEXO.CFG error: missing DIALECT definition.\n");
  TestRun w2;
  // Both sections are in the text, yet count as missing because there is no dialect to match them
  // with.
  EXPECT_EQ(Read(w2, noDialect, true), kStatusError);
  EXPECT_EQ(w2.Report(),
            "\n\n\nVEXO.CFG error: missing control_words\nVEXO.CFG error: missing key_words\n"
            "VEXO.CFG error: missing DIALECT definition.\n");
}

// A key followed by nothing, or by delimiters alone, is passed over. It neither clears an earlier
// value nor counts as a definition.
TEST(ConfigRead, KeyWithoutValueLeavesTheSettingAndCountsAsMissing) {
  std::string text = kKeys + "program\ndatabase =\ntablength\nkeywords ,\nvertical_line :\n";
  TestRun run;
  EXPECT_EQ(Read(run, text, false), kNoEnd);
  // An extension list is kept with a slash at both ends, so a search for "/PRG/" finds whole
  // extensions only.
  EXPECT_EQ(run.rc.config.List(ExtKey::Program), "/PRG/");
  EXPECT_EQ(run.rc.config.List(ExtKey::Database), "/DBF/");
  EXPECT_EQ(run.rc.config.tablength, 2);
  EXPECT_EQ(run.rc.config.KeywordCase, CaseStyle::Upper);
  EXPECT_EQ(run.rc.config.vertical_line, '|');

  TestRun missing;
  // Drops the first line, the valid program key, leaving just the one without a value.
  std::string noProgram = kKeys.substr(kKeys.find("database")) + "program =\n";
  EXPECT_EQ(Read(missing, noProgram, false), kStatusError);
  EXPECT_EQ(missing.Report(), "\n\n\nVEXO.CFG error: missing definition for PROGRAM extensions\n");
}

// Covers the ways a key and its value may be written: blanks, equals sign, colon, comma or quotes
// between them, and keys in any letter case.
TEST(ConfigRead, KeysAndValues) {
  std::string text = kKeys +
                     "  PROGRAM = PRG\n"
                     "program: \"PRG/PRX\"\n"  // the second value replaces the first
                     "Database,DBF/DBT\n"
                     "DIALECT = dBASE:III\n"  // a colon does not end the dialect
                     "dialect_type = Compiler\n"
                     "tablength 4\n"
                     "keywords PROPER\n"
                     "variables capital\n"  // not a style: stays lower
                     "horizontal_line \xC4\n"
                     "branch_line=>\n"  // ">" cannot be set
                     "endbranch_line \"#\n"
                     "unknown_key whatever\n"
                     "* program XYZ\n"
                     "   \t* program XYZ\n";
  TestRun run;
  EXPECT_EQ(Read(run, text, false), kNoEnd);
  const Configuration& c = run.rc.config;
  EXPECT_EQ(c.List(ExtKey::Program), "/PRG/PRX/");
  // PRX comes from the second program line, which replaced the list instead of adding to it.
  EXPECT_TRUE(c.InList(ExtKey::Program, "/PRX/"));
  EXPECT_EQ(c.List(ExtKey::Database), "/DBF/DBT/");
  EXPECT_EQ(c.List(ExtKey::LabelForm), "/LBL/");
  EXPECT_EQ(c.DialectName, "dBASE:III");
  EXPECT_TRUE(c.CompilerDialect);
  EXPECT_EQ(c.tablength, 4);
  EXPECT_EQ(c.KeywordCase, CaseStyle::Proper);
  // The unknown style leaves the default in place and is not reported.
  EXPECT_EQ(c.VariableCase, CaseStyle::Lower);
  EXPECT_EQ(c.horizontal_line, '\xC4');
  // In "=>" both characters are passed over as delimiters, so nothing is left to set and the
  // default stays.
  EXPECT_EQ(c.branch_line, '-');
  // The quote before # is passed over too.
  EXPECT_EQ(c.endbranch_line, '#');
  EXPECT_EQ(c.vertical_line, '|');
}

// Digits are read up to the first other character, and a value without digits gives 0. Results are
// limited to 18 at the top and to the least 16-bit value at the bottom: 19 gives 18 and -40000
// gives -32768.
TEST(ConfigRead, Numbers) {
  struct Case {
    const char* value;
    int16_t want;
  } cases[] = {{"4", 4},   {"x", 0},   {"-3", -3},          {"+5", 5},         {"12abc", 12},
               {"18", 18}, {"19", 18}, {"99999999999", 18}, {"-40000", -32768}};
  for (const Case& k : cases) {
    TestRun run;
    EXPECT_EQ(Read(run, kKeys + "tablength " + k.value + "\n", false), kNoEnd);
    EXPECT_EQ(run.rc.config.tablength, k.want) << k.value;
  }
}

// The last line wins, and a value other than compiler switches the property off.
TEST(ConfigRead, DialectTypeOtherValueTurnsItOff) {
  TestRun run;
  EXPECT_EQ(Read(run, kKeys + "dialect_type compiler\ndialect_type interpreter\n", false), kNoEnd);
  EXPECT_FALSE(run.rc.config.CompilerDialect);
}

// A quoted text ends at the same kind of quote that opened it, or at the end of the line when that
// quote is absent.
TEST(ConfigRead, QuotedTexts) {
  TestRun run;
  // Exactly the longest text allowed; 41 characters end the run, as the test of fatal errors
  // shows.
  std::string forty(40, 'f');
  std::string text = kKeys +
                     "library = \"CLIPPER/EXTEND 'x'\"\n"
                     "file_open 'Open Database'\n"
                     "file_open \"" +
                     forty +
                     "\"\n"
                     "file_open = 'SELECT \"B\"\n"  // no closing quote: to the line end
                     "file_open nothing quoted\n"   // empty: no entry
                     "file_open '   '\n";           // blanks only: no entry
  EXPECT_EQ(Read(run, text, false), kNoEnd);
  EXPECT_EQ(run.rc.config.LibraryText, "CLIPPER/EXTEND 'x'");
  // Five file_open lines give three entries, in file order; the line without quotes and the one of
  // blanks add none.
  EXPECT_EQ(run.rc.config.FileOpenList, (Strings{"Open Database", forty, "SELECT \"B\""}));

  TestRun open;
  // The line end, CR included, must not become part of an unclosed text.
  EXPECT_EQ(Read(open, kKeys + "library 'A B\r\n", false), kNoEnd);
  EXPECT_EQ(open.rc.config.LibraryText, "A B");
  TestRun none;
  // Unlike a key without a value, a library line without quotes does replace the earlier text, by
  // an empty one.
  EXPECT_EQ(Read(none, kKeys + "library 'OLD'\nlibrary NEW\n", false), kNoEnd);
  EXPECT_EQ(none.rc.config.LibraryText, "");
  // A line piece holds 254 characters, so a library text cannot pass 256:
  // the first piece gives its text up to the piece's end.
  TestRun full;
  EXPECT_EQ(Read(full, kKeys + "library '" + std::string(300, 'L') + "'\n", false), kNoEnd);
  // The key, the blank and the quote take 9 of the 254 characters, leaving 245 for the text. The
  // rest of the line is read as an unknown key.
  EXPECT_EQ(full.rc.config.LibraryText, std::string(254 - 9, 'L'));
}

// Faults that end the read on the spot with a message box, unlike missing keys, which are
// collected first. The valid keys stand before each faulty line, so nothing else can be the reason
// for the end.
TEST(ConfigRead, FatalErrors) {
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"file_open '" + std::string(41, 'x') + "'\n", "Error in config file: FILE_OPEN exceeds 40 chars."},
      {"extension_start\nTXT SAY 'x'\n", "Syntax error in ON <ext> SAY <msg> "},
      {"extension_start\n\tON\tTXT SAY 'x'\n", "Syntax error in ON <ext> SAY <msg> "},  // a tab is no delimiter
      {"extension_start\nON DOC Say 'x'\n", "Syntax error: must use 'SAY' in <ext> SAY <text> "},
      {"extension_start\non\n", "Syntax error: must use 'SAY' in <ext> SAY <text> "},
      {"extension_start\non TXT SAY '" + std::string(41, 'm') + "'\n",
       "Error in config file: extension group exceeds 40 chars."},
  };
  for (const Case& k : cases) {
    TestRun run;
    EXPECT_EQ(Read(run, kKeys + k.line, false), kStatusError) << k.line;
    // The message box: the message at row 21, column 2, before the count.
    EXPECT_NE(run.console.StreamLog().find(k.message + "\n"), std::string::npos) << k.line;
    ASSERT_FALSE(run.console.Notices().empty());
    // The notice has no blanks at its end, while some of the messages do, so they are cut from the
    // expected text.
    EXPECT_EQ(run.console.Notices().front(), k.message.substr(0, k.message.find_last_not_of(' ') + 1));
    // The read ends at once: no missing-entry messages follow.
    EXPECT_EQ(run.Report().find("VEXO.CFG error"), std::string::npos);
  }
}

// Reads groups from two extension sections and checks that they are kept in file order, with
// repeated extensions left in.
TEST(ConfigRead, ExtensionGroups) {
  std::string text = kKeys +
                     "extension_start\n"
                     "ON DOC SAY 'Documents'\n"
                     "   on TXT/DOC say \"Text files\"\n"
                     "* a comment\n"
                     "\n"
                     "On BAK SAY 'Backups, old and new\n"  // no closing quote
                     "ON MSG SAY nothing quoted\n"
                     "ON " +
                     std::string(60, 'E') + " SAY '" + std::string(40, 'm') +
                     "'\n"
                     "extension_end\n"
                     "extension_start\nON XYZ SAY 'Second section'\nEXTENSION_END\n";
  TestRun run;
  EXPECT_EQ(Read(run, text, false), kNoEnd);
  const auto& g = run.rc.config.ExtensionGroupList;
  // Five groups from the first section and one from the second, which adds to the list and does
  // not replace it.
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[0].extensions, "/DOC/");
  EXPECT_EQ(g[0].message, "Documents");
  EXPECT_EQ(g[1].extensions, "/TXT/DOC/");
  // Single and double quotes both serve, and on and say are taken in any case.
  EXPECT_EQ(g[1].message, "Text files");
  EXPECT_EQ(g[2].message, "Backups, old and new");
  // A group without a quoted text is still entered, with an empty message.
  EXPECT_EQ(g[3].message, "");
  EXPECT_EQ(g[4].extensions, "/" + std::string(60, 'E') + "/");  // kept whole
  EXPECT_EQ(g[4].message, std::string(40, 'm'));
  EXPECT_EQ(g[5].extensions, "/XYZ/");
}

// A control-word line is a word, quoted or ended by a delimiter, then the indent changes before
// and after it. The odd rows fix how delimiters differ between the word and its numbers.
TEST(ConfigRead, ControlWordDelimiters) {
  struct Case {
    const char* line;
    const char* word;
    // In "do while,+1,-1" the comma ends the word but not the number, so +1 is read, the rest is
    // lost and the second value stays 0.
    int before, after;
  } cases[] = {
      {"'do while' +1 -1", "do while", 1, -1},
      {"\"DO CASE\"\t0\t+2", "do case", 0, 2},
      {"  ENDDO=-1 0", "enddo", -1, 0},
      {"else\t-1\t+1", "else", -1, 1},
      {"if: 0 +1", "if", 0, 1},
      {"case", "case", 0, 0},                  // no numbers: 0 and 0
      {"'otherwise' -1", "otherwise", -1, 0},  // one number
      {"do while,+1,-1", "do while", 1, 0},    // a comma does not end a number
      {"do case 0 1", "do case 0 1", 0, 0},    // a blank does not end the word
      {"'next'/-1/0", "next", -1, 0},
  };
  std::string text = kKeys + "controlwords_start dBASE3\n  * comment\n\n";
  for (const Case& k : cases) text += std::string(k.line) + "\n";
  text += "'" + std::string(45, 'w') + "' 1 1\n";
  text += "controlwords_end\nkeywords_start dbase3\nuse\nkeywords_end\n";
  TestRun run;
  ASSERT_EQ(Read(run, text, true), kNoEnd);
  const WordList& list = run.rc.config.ControlWordList;
  // One more than the table, for the word of 45 letters.
  ASSERT_EQ(list.size(), std::size(cases) + 1);
  for (const Case& k : cases) {
    // Looked up by word and both numbers, because the sorted list does not follow the order of the
    // table.
    auto it = std::find_if(list.begin(), list.end(), [&](const WordEntry& e) {
      return e.word == k.word && e.IndentBefore == k.before && e.IndentAfter == k.after;
    });
    EXPECT_NE(it, list.end()) << k.line;
  }
  EXPECT_TRUE(
      std::is_sorted(list.begin(), list.end(), [](const WordEntry& a, const WordEntry& b) { return a.word < b.word; }));
  // Sorted last because no word of the table begins with a letter after w.
  EXPECT_EQ(list.back().word, std::string(39, 'w'));  // cut to the record's room
}

// Keyword and udf lines are cut by different rules: a udf name loses its parentheses and may be
// indented, while a keyword keeps an opening parenthesis, as in "calc(".
TEST(ConfigRead, KeywordAndUdfLines) {
  // Takes the control-word section of kSections and leaves out its keywords, so that the list
  // holds just the words given here.
  std::string text = kKeys + kSections.substr(0, kSections.find("keywords_start")) +
                     "udf_start\n"
                     "MyFunc()\n"
                     "  Total(x)\n"
                     "*comment\n"
                     "\n"
                     "udf_end\n"
                     "keywords_start dBASE3\n"
                     " *notcomment\n"  // no white space is passed over
                     "APPEND BLANK\n"
                     "Calc()\n"
                     "'quoted'\n"
                     "x\n"
                     "zap\n"
                     "ZAP\n"  // repeated words keep both copies
                     ",,,\n"  // no word
                     "   keywords_end  \n";
  TestRun run;
  ASSERT_EQ(Read(run, text, true), kNoEnd);
  // The asterisk sorts before the letters. "APPEND BLANK" leaves its first word, and the comment
  // and blank lines of the udf section leave nothing.
  EXPECT_EQ(Words(run.rc.config.KeywordArray),
            (Strings{"*notcomment", "append", "calc(", "myfunc", "quoted", "total", "x", "zap", "zap"}));
  EXPECT_EQ(run.rc.config.KeywordArray.size(), 9u);
  // Four letters are enough to stand for append; the three of "app" below are not.
  EXPECT_TRUE(IsKeyword(run.rc.config.KeywordArray, "APPE"));
  EXPECT_TRUE(IsKeyword(run.rc.config.KeywordArray, "Total"));
  EXPECT_FALSE(IsKeyword(run.rc.config.KeywordArray, "app"));
}

TEST(ConfigRead, LongLinesAreReadAsPieces) {
  // 10,000 characters: pieces of 254 characters, each a line of its own.
  std::string text = kKeys + "* " + std::string(10000, 'c') + "\n" +  // later pieces: unknown keys
                     "controlwords_start dBASE3\n'if' 0 1\ncontrolwords_end\n" + "keywords_start dBASE3\n" +
                     std::string(10000, 'k') + "\nkeywords_end\n";
  TestRun run;
  ASSERT_EQ(Read(run, text, true), kNoEnd);
  // 39 pieces of 254 letters and one of 94 letters and the line end.
  EXPECT_EQ(run.rc.config.KeywordArray.size(), 40u);
  // A keyword longer than 79 characters is cut to that length.
  EXPECT_EQ(run.rc.config.KeywordArray.front().word, std::string(79, 'k'));

  TestRun quoted;
  // The first piece alone holds 243 letters behind the quote, past the limit of 40, so the run
  // ends without waiting for the closing quote.
  EXPECT_EQ(Read(quoted, kKeys + "file_open '" + std::string(10000, 'o') + "'\n", false), kStatusError);
  ASSERT_FALSE(quoted.console.Notices().empty());
  EXPECT_EQ(quoted.console.Notices().front(), "Error in config file: FILE_OPEN exceeds 40 chars.");
}

// Reads twice into the same run. The second read must clear what the first one and the test left
// behind, or old words would survive into a configuration that has none.
TEST(ConfigRead, ReadStartsFromDefaults) {
  TestRun run;
  ASSERT_EQ(Read(run, kKeys + kSections + "", true), kNoEnd);
  run.rc.config.tablength = 9;
  run.rc.config.FileOpenList.push_back("x");
  // A text of keys alone, so whatever is found in the lists afterwards could only be left over.
  ASSERT_EQ(Read(run, kKeys, false), kNoEnd);
  EXPECT_EQ(run.rc.config.tablength, 2);
  EXPECT_TRUE(run.rc.config.FileOpenList.empty());
  EXPECT_TRUE(run.rc.config.ControlWordList.empty());
  EXPECT_TRUE(run.rc.config.KeywordArray.empty());
}

TEST(ConfigRead, DamagedFilesEndCleanly) {
  // The shipped file with bytes replaced at random (quotes, delimiters, NUL,
  // Ctrl-Z, line ends, high bytes): every read returns or ends the run with
  // status 2, never anything else.
  const std::string shipped = ReadFile(ShippedConfigPath());
  ASSERT_FALSE(shipped.empty());
  const char noise[] = {'\'', '"', '\n', '\r', '\t', '=', ' ', '+', '-', '/', '*', '\0', 26, '\xC4', 'x'};
  // A fixed seed makes a failing round come up again on the next run; the round number is printed
  // with the failure.
  uint32_t seed = 12345;
  // A linear congruential generator on 32 bits, where overflow wraps by definition. The lowest 8
  // bits are dropped because they repeat after short periods.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  for (int round = 0; round < 200; ++round) {
    std::string text = shipped;
    for (int i = 0; i < 40; ++i) text[next() % text.size()] = noise[next() % sizeof noise];
    // Every fourth round also cuts the text at a random place, so that it may end inside a
    // section, a quote or a line.
    if (round % 4 == 0) text.resize(next() % text.size());
    TestRun run;
    // Even rounds read whole, odd ones quick.
    int status = Read(run, text, round % 2 == 0);
    EXPECT_TRUE(status == kNoEnd || status == kStatusError) << round;
  }
}

// ---- word lists and case styles ---------------------------------------------

TEST(WordLists, InsertWordKeepsOrderAndLowersTheWord) {
  // InsertWord puts each word in its sorted place and lowers the caller's string as well as the
  // entry.
  WordList list;
  std::string words[] = {"Use", "ALIAS", "use", "Zap"};
  int16_t n = 0;
  // The counter goes up after each insertion, so the words carry 0, 1, 2 and 3 as first number and
  // 10 more as second. This tells the two entries for "use" apart.
  for (std::string& w : words) InsertWord(list, w, n, static_cast<int16_t>(n + 10)), ++n;
  EXPECT_EQ(Words(list), (Strings{"alias", "use", "use", "zap"}));
  EXPECT_EQ(words[0], "use");
  EXPECT_EQ(words[1], "alias");
  EXPECT_EQ(words[3], "zap");
  // The later of two equal words stands after the earlier.
  EXPECT_EQ(list[1].IndentBefore, 0);
  // The third word inserted has the numbers 2 and 12, and stands behind the first "use", which has
  // 0.
  EXPECT_EQ(list[2].IndentBefore, 2);
  EXPECT_EQ(list[2].IndentAfter, 12);

  WordList down;
  // Falling order, so each word has to go in front of all the earlier ones.
  for (const char* w : {"zap", "use", "store", "index", "append"}) {
    std::string s = w;
    InsertWord(down, s, 0, 0);
  }
  EXPECT_EQ(Words(down), (Strings{"append", "index", "store", "use", "zap"}));
}

// Proper and improper case treat the first character apart from the rest, after passing over one
// leading ampersand: "&custname" becomes "&Custname". A second ampersand then counts as the first
// character, so "&&X" becomes "&&x". Bytes above 127 are not changed.
TEST(WordLists, CaseStyles) {
  struct Case {
    CaseStyle style;
    const char* in;
    const char* out;
  } cases[] = {
      {CaseStyle::Upper, "123abc", "123ABC"},
      {CaseStyle::Proper, "123ABC", "123abc"},
      {CaseStyle::Proper, "&", "&"},
      {CaseStyle::Improper, "&", "&"},
      {CaseStyle::Proper, "&custname", "&Custname"},
      {CaseStyle::Improper, "&custname", "&cUSTNAME"},
      {CaseStyle::Proper, "DO WHILE", "Do while"},
      {CaseStyle::Improper, "Do While", "dO WHILE"},
      {CaseStyle::Lower, "M_Total.\x8E", "m_total.\x8E"},
      {CaseStyle::Upper, "caf\x82_x", "CAF\x82_X"},
      {CaseStyle::NoChange, "MiXeD", "MiXeD"},
      {CaseStyle::Proper, "", ""},
      {CaseStyle::Proper, "&&X", "&&x"},
      {CaseStyle::Improper, "&1a", "&1A"},
  };
  for (const Case& k : cases) {
    std::string w = k.in;
    ApplyCase(k.style, w);
    EXPECT_EQ(w, k.out) << k.in;
  }
  // One string goes through the recasing functions in turn, so each has to work whatever case the
  // one before it left.
  std::string w = "aBc";
  RecaseUpper(w);
  EXPECT_EQ(w, "ABC");
  RecaseProper(w);
  EXPECT_EQ(w, "Abc");
  RecaseImproper(w);
  EXPECT_EQ(w, "aBC");
  RecaseLower(w);
  EXPECT_EQ(w, "abc");
  RecaseNone(w);
  EXPECT_EQ(w, "abc");

  CaseStyle style = CaseStyle::Upper;
  EXPECT_TRUE(ParseCaseStyle("NoChange", style));
  EXPECT_EQ(style, CaseStyle::NoChange);
  // An unknown name returns false and must not touch the style, which the next line checks.
  EXPECT_FALSE(ParseCaseStyle("capital", style));
  EXPECT_EQ(style, CaseStyle::NoChange);
}

// ---- locating the file -------------------------------------------------------

std::string MiniConfig(const std::string& programExtension) {
  // The first "PRG" in kKeys is the value of the program key, so this changes which files count as
  // programs.
  std::string keys = kKeys;
  keys.replace(keys.find("PRG"), 3, programExtension);
  return keys;
}

/// The names that the documentation run handed to DocumentProgram.
RunResult RunRecording(const TempDir& dir, std::vector<std::string>* documented) {
  ReportRoutines routines = ReportRoutines::Defaults();
  routines.DocumentProgram = [documented](RunContext& rc, PagedWriter&) { documented->push_back(rc.file.CurrentName); };
  routines.ListUndocumentedFiles = [](RunContext&, PagedWriter&) {};
  return RunInDir(dir / "work", {"*.*"}, dir / "bin", routines);
}

// With no configuration in any of the places, the run must end before it documents or writes
// anything.
TEST(ConfigLocate, MissingFile) {
  TempDir dir;
  dir.Write("work/A.PRG", "* a\n");
  dir.Write("bin/readme", "");
  std::vector<std::string> documented;
  RunResult r = RunRecording(dir, &documented);
  EXPECT_EQ(r.status, kStatusError);
  // The message is 24 characters long; the other 9 read are blanks.
  EXPECT_EQ(r.console->At(21, 2, 33), "VEXO.CFG file not found.         ");
  EXPECT_NE(std::find(r.console->Notices().begin(), r.console->Notices().end(), "VEXO.CFG file not found."),
            r.console->Notices().end());
  EXPECT_TRUE(documented.empty());
  EXPECT_EQ(r.report, "");
}

// Each configuration names a different program extension, so the one file documented tells which
// configuration was taken. They are added from the last place searched to the first and the
// earlier ones stay, so each new one has to win over them.
TEST(ConfigLocate, OrderOfPlacesAndAnyLetterCase) {
  TempDir dir;
  dir.Write("work/A.PRG", "* a\n");
  dir.Write("work/B.XYZ", "* b\n");
  dir.Write("work/C.QQQ", "* c\n");
  dir.Write("bin/vexo", "");
  dir.Write("share/vexo/VEXO.CFG", MiniConfig("QQQ"));  // bin/../share/vexo/
  std::vector<std::string> documented;
  EXPECT_EQ(RunRecording(dir, &documented).status, 0);
  EXPECT_EQ(documented, (Strings{"C.QQQ"}));

  // Beside the program comes before the share directory.
  dir.Write("bin/vexo.cfg", MiniConfig("XYZ"));
  documented.clear();
  EXPECT_EQ(RunRecording(dir, &documented).status, 0);
  EXPECT_EQ(documented, (Strings{"B.XYZ"}));

  // The current directory comes before both.
  dir.Write("work/Vexo.Cfg", MiniConfig("PRG"));
  documented.clear();
  EXPECT_EQ(RunRecording(dir, &documented).status, 0);
  EXPECT_EQ(documented, (Strings{"A.PRG"}));

  // LocateConfiguration names the file the run takes, from the current
  // directory.
  std::string programDir = dir / "bin/";
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir((dir / "work").c_str()), 0);
  std::string inWork = LocateConfiguration(programDir);
  // With this file gone, the same call has to fall back to the one beside the program.
  std::filesystem::remove(dir / "work/Vexo.Cfg");
  std::string inBin = LocateConfiguration(programDir);
  // Goes back before the results are checked, so that later tests start from the usual directory.
  ASSERT_EQ(chdir(old), 0);
  // The name is given as the disk spells it, not as VEXO.CFG, so it can be opened where letter
  // case matters.
  EXPECT_EQ(inWork, "Vexo.Cfg");
  EXPECT_EQ(inBin, programDir + "vexo.cfg");
}

// ---- the shipped configuration --------------------------------------------

struct ShippedSections {
  std::string dialect;
  std::vector<WordEntry> controlWords;
  size_t keywordLines = 0;
};

/// Reads the shipped file line by line, independently of the reader: the
/// dialect, the control words of its section (each written "word" n n) and
/// the number of keyword and udf lines.
ShippedSections ParseShipped(const std::string& text) {
  // Goes line by line with two states: outside a section it looks for the dialect and for section
  // starts, inside one it looks for the end word and collects lines. The dialect must stand before
  // the sections, as they are compared with it when they open.
  ShippedSections s;
  std::istringstream lines(text);
  std::string line;
  std::regex dialectLine(R"(^dialect\s*=?\s*(\S+)\s*$)", std::regex::icase);
  // A word section's line may name the dialect's kind after its name.
  std::regex startLine(R"(^(controlwords_start|keywords_start|udf_start)\s*(\S*)(\s+.*)?$)", std::regex::icase);
  std::regex controlLine(R"re(^\s*"([^"]+)"\s+([+-]?\d+)\s+([+-]?\d+)\s*$)re");
  std::string section;
  // False inside a section of another dialect, which is then passed over up to its end word.
  bool counting = false;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (section.empty()) {
      if (std::regex_match(line, m, dialectLine)) s.dialect = m[1];
      if (std::regex_match(line, m, startLine)) {
        section = LowerAscii(m[1].str());
        counting = section == "udf_start" || LowerAscii(m[2].str()) == LowerAscii(s.dialect);
      }
      continue;
    }
    std::string first = line.substr(0, line.find_first_of(" \t"));
    // The length test asks for something before "_end", so a line of just those four letters does
    // not close a section.
    if (LowerAscii(first).size() > 4 && LowerAscii(first).ends_with("_end")) {
      section.clear();
      continue;
    }
    if (!counting) continue;
    size_t start = line.find_first_not_of(" \t");
    // Blank lines and comments are not words in either kind of section.
    if (start == std::string::npos || line[start] == '*') continue;
    if (section == "controlwords_start") {
      EXPECT_TRUE(std::regex_match(line, m, controlLine)) << "control word line: " << line;
      // The match is empty when the line had the wrong form. That has already been reported above,
      // and reading its parts would give nothing to convert.
      if (!m.empty()) {
        s.controlWords.push_back(WordEntry{LowerAscii(m[1].str()), static_cast<int16_t>(std::stoi(m[2])),
                                           static_cast<int16_t>(std::stoi(m[3]))});
      }
    } else {
      // Lines are counted, not words, so a line with two words would make the totals meaningless.
      EXPECT_EQ(line.find_first_of(" \t"), std::string::npos) << "one word per line: " << line;
      ++s.keywordLines;
    }
  }
  return s;
}

// Compares the reader's result with the separate count above, so that no word of the shipped file
// is lost without notice. The few words named further down guard against both parsers agreeing on
// too little.
TEST(ShippedConfig, WholeReadLoadsEveryControlWordAndKeyword) {
  std::string text = ReadFile(ShippedConfigPath());
  ASSERT_FALSE(text.empty());
  ShippedSections want = ParseShipped(text);
  EXPECT_FALSE(want.dialect.empty());

  TestRun run;
  ASSERT_EQ(Read(run, text, true), kNoEnd) << run.Report();
  const Configuration& c = run.rc.config;
  EXPECT_EQ(LowerAscii(c.DialectName), LowerAscii(want.dialect));

  // A copy, as it is sorted anew below while the configuration keeps its own order.
  std::vector<WordEntry> got = c.ControlWordList;
  // Both indents take part, because equal words could otherwise stand in a different order in the
  // two lists.
  auto key = [](const WordEntry& a, const WordEntry& b) {
    return std::tie(a.word, a.IndentBefore, a.IndentAfter) < std::tie(b.word, b.IndentBefore, b.IndentAfter);
  };
  std::sort(got.begin(), got.end(), key);
  std::sort(want.controlWords.begin(), want.controlWords.end(), key);
  // Must stop the test when it fails, since the loop uses one index for both lists.
  ASSERT_EQ(got.size(), want.controlWords.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].word, want.controlWords[i].word);
    EXPECT_EQ(got[i].IndentBefore, want.controlWords[i].IndentBefore) << got[i].word;
    EXPECT_EQ(got[i].IndentAfter, want.controlWords[i].IndentAfter) << got[i].word;
  }
  EXPECT_EQ(c.KeywordArray.size(), want.keywordLines);

  // The structures a dBASE III PLUS listing indents, in full and cut to
  // four letters.
  for (const char* w : {"if", "else", "endif", "endi", "do while", "enddo", "endd", "do case", "case", "otherwise",
                        "othe", "endcase", "endc", "procedure", "proc"}) {
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const WordEntry& e) { return e.word == w; })) << w;
  }
  for (const char* w : {"use", "replace", "substr", "dtoc", "recno", "set", "index", "label", "report"}) {
    EXPECT_TRUE(IsKeyword(c.KeywordArray, w)) << w;
  }
  const char* extensions[] = {"PRG", "DBF", "MEM", "FMT", "MDX", "NDX", "IDX", "NTX", "VUE", "FRM", "LBL"};
  // The extensions stand in the order of the ExtKey values, so the index can serve as the key.
  for (size_t i = 0; i < std::size(extensions); ++i) {
    EXPECT_TRUE(c.InList(static_cast<ExtKey>(i), "/" + std::string(extensions[i]) + "/")) << extensions[i];
  }
  EXPECT_FALSE(c.ExtensionGroupList.empty());

  // The quick read of a documentation run takes the same keys.
  TestRun quick;
  ASSERT_EQ(Read(quick, text, false), kNoEnd);
  EXPECT_EQ(quick.rc.config.ExtensionLists, c.ExtensionLists);
  EXPECT_EQ(quick.rc.config.ExtensionGroupList.size(), c.ExtensionGroupList.size());
}

// Changes the dialect in the shipped text and reads it again, to show that the file has complete
// sections for Clipper too.
TEST(ShippedConfig, ServesTheClipperDialectToo) {
  std::string text = ReadFile(ShippedConfigPath());
  std::regex dialectLine(R"((^|\n)dialect\s*=?\s*\S+)", std::regex::icase);
  ASSERT_TRUE(std::regex_search(text, dialectLine));
  // Replaces the first dialect line only; $1 puts back the line end that the pattern took with it.
  text = std::regex_replace(text, dialectLine, "$1dialect = CLIPPER", std::regex_constants::format_first_only);
  // Parsed from the changed text, so the expected counts are those of the Clipper sections.
  ShippedSections want = ParseShipped(text);
  TestRun run;
  ASSERT_EQ(Read(run, text, true), kNoEnd) << run.Report();
  EXPECT_EQ(run.rc.config.ControlWordList.size(), want.controlWords.size());
  EXPECT_EQ(run.rc.config.KeywordArray.size(), want.keywordLines);
  EXPECT_TRUE(IsKeyword(run.rc.config.KeywordArray, "memvar"));
  EXPECT_TRUE(std::any_of(run.rc.config.ControlWordList.begin(), run.rc.config.ControlWordList.end(),
                          [](const WordEntry& e) { return e.word == "begin sequence"; }));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// Asks Configuration::IsKeyword, with its index built, and the plain IsKeyword the same questions
// and expects the same answers, for lists of random words.
TEST(KeywordIndex, SameAnswersAsTheBinarySearch) {
  // Keywords and the words looked up are drawn from a small alphabet, so
  // that prefixes, abbreviations of three, four and more letters and exact
  // matches all come up.
  std::mt19937 rng(7);
  // Lengths run from 1 to maxLength, never 0. Five characters are few enough for words to share
  // prefixes often.
  auto word = [&](size_t maxLength) {
    std::string w(1 + rng() % maxLength, 'a');
    for (char& c : w) c = "abcE_"[rng() % 5];
    return w;
  };
  for (int round = 0; round < 80; ++round) {
    // Every other round from round 50 on, words of up to 20 letters: the
    // index reads words eight bytes at a time.
    const size_t longest = round >= 50 && round % 2 == 0 ? 20 : 9;
    std::vector<WordEntry> keywords;
    // Between 0 and 39 keywords, so the empty list is tried as well.
    for (int i = 0, n = static_cast<int>(rng() % 40); i < n; ++i) keywords.push_back(WordEntry{word(longest)});
    std::stable_sort(keywords.begin(), keywords.end(),
                     [](const WordEntry& a, const WordEntry& b) { return a.word < b.word; });
    Configuration cfg;
    cfg.KeywordArray = keywords;
    // The index is built from the same sorted list that KeywordArray holds; after a change to that
    // list it would have to be built again.
    cfg.keywordIndex.Build(keywords);
    ASSERT_TRUE(cfg.keywordIndex.BuiltFor(keywords.size()));
    for (int k = 0; k < 400; ++k) {
      // Every fourth word is the beginning of a real keyword, or the whole of a short one, since
      // purely random words would seldom hit an abbreviation.
      std::string w = k % 4 == 0 && !keywords.empty()
                          ? keywords[rng() % keywords.size()].word.substr(0, 1 + rng() % (longest - 1))
                          : word(longest - 1);
      // Every third word is put in capitals, to check that letter case makes no difference between
      // the two.
      if (k % 3 == 0) w = UpperAscii(w);
      EXPECT_EQ(cfg.IsKeyword(w), IsKeyword(keywords, w)) << w;
    }
  }
}

}  // namespace
}  // namespace vexo
