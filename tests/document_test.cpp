#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>

#include "programs/classify.h"
#include "programs/programs.h"
#include "report/page.h"
#include "test_support.h"

namespace vexo {
namespace {

TEST(LookupCommand, EveryWordAndAbbreviation) {
  struct Case {
    const char* word;
    int code;
  } table[] = {
      {"ALTERNATE", 11},
      {"CALL", 4},
      {"CASE", 9},
      {"CATALOG", 4},
      {"DO", 8},
      {"ENDTEXT", 7},
      {"EXPORT", 4},
      {"FORMAT", 12},
      {"IMPORT", 4},
      {"INDEX", 1},
      {"LABEL", 3},
      {"LOAD", 4},
      {"PROCEDURE", 2},
      {"REPORT", 3},
      {"RESTORE", 4},
      {"RUN", 4},
      {"SAVE", 4},
      {"SET", 5},
      {"TEXT", 6},
      {"USE", 10},
      {"VIEW", 4},
      {"WHILE", 9},
      // Abbreviations of four letters or more; shorter ones, longer words
      // and words not in the table give 0.
      {"proc", 2},
      {"Repo", 3},
      {"endt", 7},
      {"alte", 11},
      {"pro", 0},
      {"d", 0},
      {"procedures", 0},
      {"report1", 0},
      {"enddo", 0},
      {"zap", 0},
      {"abc", 0},
      {"", 0},
      // The first letter is looked at first, in either case.
      {"Use", 10},
      {"Catal", 4},
      {"Wh", 0},
      {"mcust", 0},
      {"_use", 0},
      {"9do", 0},
      {"\xC1SET", 0},
  };
  for (const Case& c : table) EXPECT_EQ(LookupCommand(c.word), c.code) << c.word;
}

TEST(MatchIgnoringBlanks, PrefixWithoutBlanksOrCase) {
  EXPECT_TRUE(MatchIgnoringBlanks("COPY FILE", "copy  file A to B\n"));
  EXPECT_TRUE(MatchIgnoringBlanks("COPYFILE", "COPY FILE A TO B"));
  EXPECT_TRUE(MatchIgnoringBlanks("copy file", "COPYFILE"));
  EXPECT_FALSE(MatchIgnoringBlanks("COPY FILE", "COPY FIL"));  // the text ends first
  EXPECT_FALSE(MatchIgnoringBlanks("COPY FILE", "COPY TO X"));
  EXPECT_TRUE(MatchIgnoringBlanks("", "anything"));
  EXPECT_TRUE(MatchIgnoringBlanks("  \t", "anything"));
  EXPECT_TRUE(MatchIgnoringBlanks("", ""));
}

TEST(ClassifyLine, EveryRule) {
  TestRun run;
  run.rc.config.FileOpenList = {"COPY FILE", "append  from"};
  struct Case {
    const char* line;
    int kind;
  } cases[] = {
      // file_open texts, tried before every other rule.
      {"copy file A.TXT to B.TXT\n", 1},
      {"APPEND FROM CUST\n", 1},
      {"COPY TO BACKUP\n", 0},
      // '!' runs a program of the system.
      {"!DIR\n", 4},
      {"! COPY A B\r\n", 4},
      // ON ... DO.
      {"ON ERROR DO ERRHANDLER\n", 2},
      {"ON KEY LABEL F1 DO HELPKEY\n", 2},
      {"on escape do(quit)\n", 2},
      {"ON ERROR\n", 0},
      {"ON ERROR DOIT\n", 0},
      {"ON ESCAPE RETURN\n", 0},
      // SET ALTERNATE.
      {"SET ALTERNATE TO PRINTOUT\n", 4},
      {"SET ALTE TO \"OUT.TXT\"\n", 4},
      {"SET ALTERNATE TO\n", 0},
      {"SET ALTERNATE ON\n", 0},
      {"set alternate off\r\n", 0},
      {"SET ALTERNATE\n", 11},
      // SET FORMAT.
      {"SET FORMAT TO SCREEN1\n", 3},
      {"SET FORMAT TO\n", 0},
      {"SET FORMAT TO\r\n", 0},
      // Other SET words give their own code.
      {"SET INDEX TO CUSTNAME\n", 1},
      {"SET PROCEDURE TO PROCS\n", 2},
      {"SET VIEW TO ORDERS\n", 4},
      {"SET CATALOG TO MAIN\n", 4},
      {"SET TALK OFF\n", 0},
      {"SET INDEX\r\n", 1},  // a line end ends the word after SET
      {"SET\n", 0},
      // SAVE and RESTORE: SCREEN is no file.
      {"SAVE SCREEN\n", 0},
      {"RESTORE SCREEN\n", 0},
      {"save screen\r\n", 0},
      {"REST SCRE\n", 0},
      {"SAVE SCREEN TO MSCREEN\n", 0},
      {"SAVE TO VARS\n", 4},
      {"RESTORE FROM VARS ADDITIVE\n", 4},
      {"SAVE ALL LIKE M* TO VARS\n", 4},
      {"RUN DIR\n", 4},
      {"CALL ASMPROG\n", 4},
      {"LOAD ASMPROG\n", 4},
      {"IMPORT FROM DATA TYPE PFS\n", 4},
      {"EXPORT TO DATA TYPE PFS\n", 4},
      // DO: a loop or a program.
      {"DO WHILE .T.\n", 0},
      {"DO CASE\r\n", 0},
      {"do whil x > 1\n", 0},
      {"DO MENU\n", 2},
      {"DO REPORT1\n", 2},
      {"do menu with x\n", 2},
      {"DO MENU.PRG\n", 2},
      // USE alone closes the database.
      {"USE\n", 10},
      {"USE\r\n", 10},
      {"USE \n", 10},
      {"USE CUSTOMER\n", 1},
      {"use customer index custname alias c\n", 1},
      // The command word alone decides.
      {"INDEX ON NAME TO NAMES\n", 1},
      {"PROCEDURE OPENFILES\n", 2},
      {"PROC OPENFILES\n", 2},
      {"REPORT FORM SALES TO PRINT\n", 3},
      {"LABEL FORM MAILING\n", 3},
      {"TEXT\n", 6},
      {"ENDTEXT\n", 7},
      {"ENDT\r\n", 7},
      {"CASE X = 1\n", 9},
      {"WHILE .T.\n", 9},
      {"ALTERNATE\n", 11},
      {"FORMAT\n", 12},
      // Anything else.
      {"PRO OPENFILES\n", 0},
      {"PROCEDURES\n", 0},
      {"x = 1\n", 0},
      {"STORE 1 TO X\n", 0},
      {"NOTE USE THIS\n", 0},
      {"USE CUST && open the customers\n", 1},
      {"x = 1 && DO MENU\n", 0},
      {"USE\tCUSTOMER\n", 0},  // tab does not end the first word
      {"((\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyLine(run.rc, c.line), c.kind) << c.line;
}

TEST(ClassifyLine, EmptyFileOpenTextTakesEveryLine) {
  TestRun run;
  run.rc.config.FileOpenList = {"  "};
  EXPECT_EQ(ClassifyLine(run.rc, "DO WHILE .T.\n"), 1);
}

// The printed page top and program title for a file, as the printed form
// writes them with the test run's 80-column heading texts.
std::string ProgramTitle(const std::string& name) {
  const std::string rule(80, '-');
  return "\n" + std::string(kTitleText) + "\n" + rule + "\n" + "PROGRAM FILE: " + name +
         std::string(17 - name.size(), ' ') + std::string(16, ' ') + "   Last modified: 03-07-89 09:05a\n" + rule +
         "\n\n";
}

const std::string kAccesses = "\nThis program accesses the following files (at the line # shown)\n";
const std::string kNone = "\n   **  none found  **\n";

const std::string kMainProgram =
    "* MAIN.PRG - order entry\n"     // 1
    "*   main menu\n"                // 2
    "SET TALK OFF\n"                 // 3
    "USE CUSTOMER INDEX CUSTNAME\n"  // 4
    "* USE OLDCUST\n"                // 5
    "@ 1,1 SAY \"USE\"\n"            // 6
    "TEXT\n"                         // 7
    "USE INSIDE\n"                   // 8
    "ENDTEXT\n"                      // 9
    "  DO MENU\n"                    // 10
    "DO WHILE .T.\n"                 // 11
    "SAVE SCREEN\n"                  // 12
    "SET FORMAT TO SCREEN1\n"        // 13
    "REPORT FORM SALES " +
    std::string(50, 'X') +
    " TO PRINT\n"  // 14
    "RUN DIR\n"    // 15
    "ENDDO\n";     // 16

// Printed with page length 20: the page is full after the blank line that
// opens section 3.
const std::string kMainReport = ProgramTitle("MAIN.PRG") + "1. Program heading\n\n" + "* MAIN.PRG - order entry\n" +
                                "*   main menu\n" + kAccesses + "\n2. Databases and Indexes\n" + "\n" +
                                "   4     USE CUSTOMER INDEX CUSTNAME\n" + "\n\n3. Programs and Procedures\n" + "\n" +
                                "\n\nPage   1\n" + "\n\f" + ProgramTitle("MAIN.PRG") + "   10    DO MENU\n" +
                                "\n\n4. Reports and Screen Formats\n" + "\n" + "   13    SET FORMAT TO SCREEN1\n" +
                                "   14    REPORT FORM SALES " + std::string(50, 'X') + " TO\n" + "         PRINT\n" +
                                "\n\n5. Other files\n" + "\n" + "   15    RUN DIR\n" + "\f";

TEST(DocumentProgram, WholeReportPrintedWithPageBreak) {
  TestRun run;
  RunContext& rc = run.rc;
  rc.settings.ToPrinter = true;
  rc.settings.ToFile = true;
  run.w.page.PageLength = 20;
  run.w.page.PageNumber = 7;  // starts afresh
  run.w.page.TextWidth = 40;  // the report sets its own
  run.SetInput("MAIN.PRG", kMainProgram);
  DocumentProgram(rc, run.w);
  EXPECT_EQ(run.Report(), kMainReport);
  EXPECT_EQ(run.w.Lines(), 19);
  EXPECT_EQ(run.w.page.PageNumber, 2);
}

TEST(DocumentProgram, WholeRunWithPrintOptionIntoFile) {
  TempDir dir;
  dir.Write("MAIN.PRG", kMainProgram);
  SetTestDate(dir / "MAIN.PRG");
  RunResult r = RunInDir(dir.path(), {"MAIN.PRG", "P/20", "F=out.txt"}, std::string(VEXO_SOURCE_DIR) + "/config");
  EXPECT_EQ(r.status, 0) << r.errors;
  // With both P and F the run adds nothing after the report.
  EXPECT_EQ(dir.Read("out.txt"), kMainReport);
}

TEST(DocumentProgram, NoReferencesOnScreen) {
  TestRun run;
  // A last line of one character is too short to be read: "!" alone is no
  // reference.
  run.SetInput("EMPTY.PRG", "x = 1\nRETURN\n!");
  DocumentProgram(run.rc, run.w);
  EXPECT_EQ(run.Report(), ProgramTitle("EMPTY.PRG") + "1. Program heading\n\n" + kAccesses +
                              "\n2. Databases and Indexes\n" + kNone + "\n\n3. Programs and Procedures\n" + kNone +
                              "\n\n4. Reports and Screen Formats\n" + kNone + "\n\n5. Other files\n" + kNone +
                              "\n\n\n");
  // The sections, each "none found" note keeping a line of room, and the
  // report's three closing line ends.
  EXPECT_EQ(run.w.Lines(), 6 + 2 + 2 + 2 + 3 + 3 + 3 + 3 + 3 + 3 + 3 + 3);
}

TEST(DocumentProgram, CarriageReturnsStayInPrintedLines) {
  TestRun run;
  run.SetInput("DOS.PRG", "* DOS.PRG\r\n\r\nUSE A\r\n   DO B\r\n");
  DocumentProgram(run.rc, run.w);
  EXPECT_EQ(run.Report(), ProgramTitle("DOS.PRG") + "1. Program heading\n\n" + "* DOS.PRG\r\n" + kAccesses +
                              "\n2. Databases and Indexes\n" + "\n" + "   3     USE A\r\n" +
                              "\n\n3. Programs and Procedures\n" + "\n" + "   4     DO B\r\n" +
                              "\n\n4. Reports and Screen Formats\n" + kNone + "\n\n5. Other files\n" + kNone +
                              "\n\n\n");
}

// The text between the heading label and the sections.
std::string HeadingOf(const std::string& program) {
  TestRun run;
  run.SetInput("H.PRG", program);
  DocumentProgram(run.rc, run.w);
  const std::string& r = run.Report();
  const std::string label = "1. Program heading\n\n";
  size_t from = r.find(label);
  size_t to = r.find(kAccesses);
  if (from == std::string::npos || to == std::string::npos) return "<no heading found>";
  from += label.size();
  return r.substr(from, to - from);
}

TEST(DocumentProgram, HeadingRule) {
  std::string twelve;
  std::string firstTen;
  for (int i = 1; i <= 12; ++i) {
    std::string line = "* line " + std::to_string(i) + "\n";
    twelve += line;
    if (i <= 10) firstTen += line;
  }
  struct Case {
    const char* what;
    std::string program;
    std::string heading;
  } cases[] = {
      {"twelve comment lines: the first ten", twelve, firstTen},
      {"blank lines before and among the comments", "\n  \n* one\n\n   * two\nUSE A\n* after\n", "* one\n* two\n"},
      {"a NOTE line ends the heading", "* one\nNOTE two\n* three\n", "* one\n"},
      {"no comment first: empty heading", "USE A\n* late\n", ""},
      {"blank lines count toward the ten", std::string(10, '\n') + "* eleventh\n", ""},
      {"the tenth line still counts", std::string(9, '\n') + "* tenth\n", "* tenth\n"},
      {"a lone '*' at the end without line end is passed over", "* one\n*", "* one\n"},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HeadingOf(c.program), c.heading) << c.what;
}

TEST(DocumentProgram, HeadingWrapsAtPageWidth) {
  // The heading is wrapped at the page width without indentation.
  std::string comment = "* " + std::string(78, 'a') + " tail";
  EXPECT_EQ(HeadingOf(comment + "\n"), "* " + std::string(78, 'a') + "\ntail\n");
}

TEST(DocumentProgram, TextBlocksCommentsAndScreenLinesAreNoReferences) {
  TestRun run;
  run.SetInput("T.PRG",
               "x = 1\n"             // 1
               "* USE A\n"           // 2
               "@ 1,1 SAY 'DO X'\n"  // 3
               "text\n"              // 4
               "  USE B\n"           // 5
               "  DO C\n"            // 6
               "  endtext\n"         // 7
               "USE D\n"             // 8
               "TEXT\n"              // 9
               "USE E\n");           // 10: the block runs to the end of the file
  DocumentProgram(run.rc, run.w);
  const std::string& r = run.Report();
  EXPECT_NE(r.find("\n2. Databases and Indexes\n\n   8     USE D\n\n\n3."), std::string::npos) << r;
  EXPECT_NE(r.find("\n\n3. Programs and Procedures\n" + kNone), std::string::npos) << r;
}

TEST(DocumentProgram, LongPhysicalLinesCountAsSeveral) {
  // A line of 301 bytes is read as a piece of 254 and one of 47: the
  // reference after it is on line 3.
  TestRun run;
  run.SetInput("L.PRG", "x = '" + std::string(294, 'y') + "'\nUSE A\n");
  DocumentProgram(run.rc, run.w);
  EXPECT_NE(run.Report().find("\n   3     USE A\n"), std::string::npos) << run.Report();
}

TEST(DocumentProgram, SectionsHoldEveryReference) {
  TestRun run;
  std::string program;
  for (int i = 0; i < 150; ++i) program += "USE A\n";
  run.SetInput("MANY.PRG", program);
  DocumentProgram(run.rc, run.w);
  const std::string& r = run.Report();
  EXPECT_NE(r.find("   1     USE A\n"), std::string::npos);
  EXPECT_NE(r.find("   150   USE A\n\n\n3. Programs"), std::string::npos);
}

// The report looks closely only at lines that begin as some file_open text
// does: texts with leading blanks, in either case, and a text of blanks
// alone (which takes every line) are still matched as ClassifyLine does.
TEST(DocumentProgram, FileOpenTextsOfEveryForm) {
  TestRun run;
  run.rc.config.FileOpenList = {"  copy file", "Append From", "SORT TO"};
  run.SetInput("OPEN.PRG",
               "copy file a to b\n"
               "  COPYFILE x\n"
               "append from y\n"
               "sort on x to z\n"
               "SORT TO Q\n"
               "? 'copy file'\n");
  DocumentProgram(run.rc, run.w);
  EXPECT_NE(run.Report().find("\n2. Databases and Indexes\n\n"
                              "   1     copy file a to b\n"
                              "   2     COPYFILE x\n"
                              "   3     append from y\n"
                              "   5     SORT TO Q\n"
                              "\n\n3. Programs and Procedures\n"),
            std::string::npos)
      << run.Report();

  TestRun all;
  all.rc.config.FileOpenList = {"x", "   "};
  all.SetInput("ALL.PRG", "DO MENU\nzz\n");
  DocumentProgram(all.rc, all.w);
  EXPECT_NE(all.Report().find("\n2. Databases and Indexes\n\n"
                              "   1     DO MENU\n"
                              "   2     zz\n"
                              "\n\n3. Programs and Procedures\n"),
            std::string::npos)
      << all.Report();
}

TEST(DocumentProgram, LastPageEndsWithFormFeedWithoutFooter) {
  TestRun run;
  run.rc.settings.ToPrinter = true;
  run.SetInput("E.PRG", "USE A\n");
  DocumentProgram(run.rc, run.w);
  const std::string& r = run.Report();
  EXPECT_EQ(r.find("Page"), std::string::npos);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), '\f');
  const std::string tail = "\n\n5. Other files\n" + kNone + "\f";
  ASSERT_GE(r.size(), tail.size());
  EXPECT_EQ(r.substr(r.size() - tail.size()), tail);
}

}  // namespace
}  // namespace vexo
