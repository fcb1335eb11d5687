// The application model and its call-graph views on a small application in
// Clipper 5 style: FUNCTION and STATIC FUNCTION, calls in expressions, SET
// KEY, macro calls, a name defined twice, a database and an index named by a
// program.  Every expected view is worked out by hand from the sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/config.h"
#include "model/model.h"
#include "run/status.h"
#include "test_support.h"
#include "views/callgraph.h"

namespace vexo {
namespace {

const char* const kClipperConfig =
    "dialect = clipper\r\n"
    "dialect_type = compiler\r\n"
    "program = PRG\r\ndatabase = DBF\r\nmemory = MEM\r\nformat = FMT\r\ndbase4_index = MDX\r\n"
    "dbase3_index = NDX\r\nfox_index = IDX\r\nclipper_index = NTX\r\nvue_file = VUE\r\n"
    "reportform = FRM\r\nlabelform = LBL\r\n"
    "udf_start\r\nHelper\r\nudf_end\r\n"
    "controlwords_start clipper compiler 10\r\n\"if\" 0 1\r\n\"endif\" -1 0\r\ncontrolwords_end\r\n"
    "keywords_start clipper\r\nif\r\nendif\r\nupper\r\nlen\r\nseek\r\nreturn\r\nlocal\r\nkeywords_end\r\n";

const char* const kMain =
    "// Clipper 5 main program\r\n"                                         // 1
    "FUNCTION Main()\r\n"                                                   // 2
    "   LOCAL cName := Upper( GetName() )   // Upper is the dialect's\r\n"  // 3
    "   SET KEY 28 TO HELP\r\n"                                             // 4
    "   DO Menu WITH cName\r\n"                                             // 5
    "   &cFunc()\r\n"                                                       // 6
    "   x := obj:Show() + alias->(Seek(1))\r\n"                             // 7
    "   ? \"Report(1) \" + Total(3)\r\n"                                    // 8
    "   /* Hidden(1) */\r\n"                                                // 9
    "   RETURN NIL\r\n"                                                     // 10
    "\r\n"                                                                  // 11
    "STATIC FUNCTION GetName()\r\n"                                         // 12
    "   RETURN \"x\"\r\n";                                                  // 13

const char* const kMenu =
    "PROCEDURE Menu( cName )\r\n"     // 1
    "   IF Len( cName ) > 0 ;\r\n"    // 2
    "      .AND. Check( cName )\r\n"  // 3
    "      Total( 1 )\r\n"            // 4
    "   ENDIF\r\n"                    // 5
    "   DO &cProg\r\n"                // 6
    "RETURN\r\n"                      // 7
    "\r\n"                            // 8
    "FUNCTION Total( n )\r\n"         // 9
    "   RETURN n + Helper()\r\n"      // 10
    "\r\n"                            // 11
    "FUNCTION Check( c )\r\n"         // 12
    "   RETURN .T.\r\n";              // 13

const char* const kUtil =
    "PROCEDURE Help\r\n"                  // 1
    "   USE Orders INDEX OrdNo\r\n"       // 2
    "   RETURN\r\n"                       // 3
    "FUNCTION Total( n )   // twice\r\n"  // 4
    "   RETURN n\r\n"                     // 5
    "FUNCTION Unused()\r\n"               // 6
    "   RETURN 0\r\n";                    // 7

/// The directory of the shipped configuration in the source tree.
class ModelTest : public ::testing::Test {
 protected:
  TempDir dir;
  TempDir programDir;
  void SetUp() override {
    programDir.Write("VEXO.CFG", kClipperConfig);
    dir.Write("MAIN.PRG", kMain);
    dir.Write("MENU.PRG", kMenu);
    dir.Write("UTIL.PRG", kUtil);
    dir.Write("ORDERS.DBF", "");
    dir.Write("OLD.DBF", "");
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, programDir.path()); }
};

TEST_F(ModelTest, CallsFromEveryRoot) {
  RunResult r = Run({"*.*", "--calls"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "   1  MAIN  MAIN.PRG:2\n"
            "   2    GETNAME  MAIN.PRG:3\n"
            "   3    HELP (set key)  MAIN.PRG:4\n"
            "   4    MENU  MAIN.PRG:5\n"
            "   5      CHECK  MENU.PRG:2\n"
            "   6      TOTAL  MENU.PRG:4\n"
            "   7        HELPER (unresolved)  MENU.PRG:10\n"
            "   8      &CPROG (macro, unresolved)  MENU.PRG:6\n"
            "   9    &CFUNC (macro, unresolved)  MAIN.PRG:6\n"
            "  10    TOTAL  MAIN.PRG:8  [see 6]\n"
            "  11  TOTAL  UTIL.PRG:4\n"
            "  12  UNUSED  UTIL.PRG:6\n"
            "\n"
            "Defined more than once:\n"
            "  TOTAL: MENU.PRG:9, UTIL.PRG:4\n");
}

TEST_F(ModelTest, CallersOfAStaticOrAmbiguousName) {
  RunResult ambiguous = Run({"*.*", "--callers", "TOTAL"});
  EXPECT_EQ(ambiguous.status, kStatusError);
  EXPECT_EQ(ambiguous.errors,
            "vexo: TOTAL: more than one routine or program of that name: TOTAL  MENU.PRG:9; TOTAL  UTIL.PRG:4\n");
  EXPECT_EQ(ambiguous.report, "");

  RunResult missing = Run({"*.*", "--callers=NOPE"});
  EXPECT_EQ(missing.status, kStatusError);
  EXPECT_EQ(missing.errors, "vexo: NOPE: no such routine or program\n");

  RunResult r = Run({"*.*", "--callers=MENU.PRG:TOTAL"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "   1  TOTAL  MENU.PRG:9\n"
            "   2    MAIN  MAIN.PRG:8\n"
            "   3    MENU  MENU.PRG:4\n"
            "   4      MAIN  MAIN.PRG:5  [see 2]\n"
            "\n"
            "Defined more than once:\n"
            "  TOTAL: MENU.PRG:9, UTIL.PRG:4\n");
}

TEST_F(ModelTest, UnusedRoutinesAndFiles) {
  RunResult r = Run({"*.*", "--unused"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "Main programs: MAIN.PRG\n"
            "\n"
            "Not reached:\n"
            "  TOTAL  UTIL.PRG:4\n"
            "  UNUSED  UTIL.PRG:6\n"
            "\n"
            "Files no program names:\n"
            "  OLD.DBF\n"
            "\n"
            "Named by programs but not on disk:\n"
            "  ORDNO (an index)  index, UTIL.PRG:2\n"
            "\n"
            "Called but defined nowhere:\n"
            "  HELPER: MENU.PRG:10\n"
            "\n"
            "Defined more than once:\n"
            "  TOTAL: MENU.PRG:9, UTIL.PRG:4\n");
  // From a routine: what it does not reach.
  RunResult fromMenu = Run({"*.*", "--unused=MENU"});
  EXPECT_NE(fromMenu.report.find("Reached from: MENU\n\nNot reached:\n  MAIN.PRG\n  MAIN  MAIN.PRG:2\n"
                                 "  GETNAME  MAIN.PRG:12\n"),
            std::string::npos)
      << fromMenu.report;
}

TEST_F(ModelTest, DotFormsAndTheirRules) {
  RunResult r = Run({"*.*", "--calls=MAIN", "--format=dot"});
  EXPECT_EQ(r.status, 0) << r.errors;
  // The routines MAIN reaches, grouped by file; TOTAL twice from the
  // same caller would carry a count; the unresolved calls apart.
  EXPECT_NE(r.report.find("digraph calls {"), std::string::npos);
  EXPECT_NE(r.report.find("label=\"MAIN.PRG\";"), std::string::npos);
  EXPECT_NE(r.report.find("[label=\"HELPER\", shape=ellipse, style=dashed]"), std::string::npos);
  EXPECT_EQ(r.report.find("UNUSED"), std::string::npos);
  // P is refused with a document, and so is a report file that holds text.
  RunResult paged = Run({"*.*", "--calls", "--format=dot", "P"});
  EXPECT_EQ(paged.status, kStatusError);
  EXPECT_EQ(paged.errors, "vexo: --format=dot writes a document: P is not taken with it\n");
  dir.Write("graph.txt", "already here\n");
  RunResult full = Run({"*.*", "--calls", "--format=dot", "F=graph.txt"});
  EXPECT_EQ(full.status, kStatusError);
  EXPECT_EQ(dir.Read("graph.txt"), "already here\n");
  RunResult bad = Run({"*.*", "--calls", "--format=svg"});
  EXPECT_EQ(bad.status, kStatusError);
  EXPECT_EQ(bad.errors, "vexo: bad value 'svg' for option '--format' (text or dot) (see vexo --help)\n");

  if (std::system("command -v dot >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "Graphviz dot is not installed";
    GTEST_SKIP() << "Graphviz dot is not installed";
  }
  RunResult unused = Run({"*.*", "--unused", "--format=dot", "F=graph.dot"});
  EXPECT_EQ(unused.status, 0) << unused.errors;
  EXPECT_NE(dir.Read("graph.dot").find("[label=\"UNUSED\", style=dashed]"), std::string::npos);
  std::string cmd = "dot -Tsvg '" + dir / "graph.dot" + "' -o /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(ModelBuild, CommandsNameTheirFilesAndCalls) {
  // File names with paths, extensions and lists; words after logical
  // constants; strings, which hold no calls; a TEXT block, which holds no
  // commands.
  const char* const kText =
      "USE data\\cust.dbf INDEX cust.ndx, byname ALIAS c\n"  // 1
      "SET INDEX TO a.ndx, b.ndx\n"                          // 2
      "DO WHILE .NOT. Done(x)\n"                             // 3
      "REPORT FORM r1 TO PRINT\n"                            // 4
      "SAVE TO mem1 ALL LIKE m*\n"                           // 5
      "RESTORE SCREEN FROM x\n"                              // 6
      "ON KEY 28 DO help2\n"                                 // 7
      "? 1 + .T.\n"                                          // 8
      "x = \"DO y\" + Calc(1)\n"                             // 9
      "COPY TO out.txt FOR Ok(a)\n"                          // 10
      "TEXT\n"                                               // 11
      "DO hidden\n"                                          // 12
      "ENDTEXT\n"                                            // 13
      "DO after.prg\n"                                       // 14
      "SET KEY -1 TO F2help\n";                              // 15
  Configuration cfg;
  Model model;
  model.withNames = true;
  auto in = InputFile::FromBytes(kText, InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  std::vector<std::string> found;
  for (const Reference& r : model.references) {
    found.push_back(std::string(ReferenceKindName(r.kind)) + " " + r.target + " " + std::to_string(r.line));
  }
  const std::vector<std::string> expected = {
      "use DATA\\CUST.DBF 1", "index CUST.NDX 1", "index BYNAME 1",  "index A.NDX 2",    "index B.NDX 2",
      "call DONE 3",          "report form R1 4", "save to MEM1 5",  "on HELP2 7",       "call CALC 9",
      "copy to OUT.TXT 10",   "call OK 10",       "do AFTER.PRG 14", "set key F2HELP 15"};
  EXPECT_EQ(found, expected);
}

TEST(ModelBuild, CommandWordsAbbreviatedToFourLetters) {
  // Any case, four letters or more; three letters of a longer word are no
  // command.
  const char* const kText =
      "APPE FROM a\n"          // 1
      "repo form r\n"          // 2
      "Labe Form l\n"          // 3
      "REST FROM m\n"          // 4
      "INDE ON Key(k) TO i\n"  // 5
      "SET PROC TO lib\n"      // 6
      "SET FORM TO scr\n"      // 7
      "REP FORM z\n"           // 8
      "STAT PROC s\n"          // 9
      "DO WHIL Go(1)\n";       // 10
  Configuration cfg;
  Model model;
  auto in = InputFile::FromBytes(kText, InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  std::vector<std::string> found;
  for (const Reference& r : model.references) {
    found.push_back(std::string(ReferenceKindName(r.kind)) + " " + r.target + " " + std::to_string(r.line));
  }
  const std::vector<std::string> expected = {"append from A 1",     "report form R 2", "label form L 3",
                                             "restore from M 4",    "index I 5",       "call KEY 5",
                                             "set procedure LIB 6", "format SCR 7",    "call GO 10"};
  EXPECT_EQ(found, expected);
  ASSERT_EQ(model.definitions.size(), 2u);
  EXPECT_EQ(model.definitions[1].name, "S");
  EXPECT_TRUE(model.definitions[1].isStatic);
  EXPECT_EQ(model.definitions[1].kind, DefinitionKind::Procedure);
}

TEST(ModelBuild, BadInputStaysBounded) {
  // Binary bytes, a long line, deep nesting, a long name, a ring of
  // routines that call each other.
  Configuration cfg;
  cfg.CompilerDialect = true;
  std::string text = std::string(3000, '\0') + "\xff(((" + "\n" + std::string(1 << 20, 'x') + "(\n";
  for (int i = 0; i < 2000; ++i) text += "IF x\n";
  text += "FUNCTION " + std::string(10000, 'N') + "()\n";
  const int kRing = 10000;
  for (int i = 0; i < kRing; ++i) {
    text += "FUNCTION R" + std::to_string(i) + "()\n  RETURN R" + std::to_string((i + 1) % kRing) + "()\n";
  }
  Model model;
  auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  ResolveCalls(model, cfg);
  // The program, the long-named function and the ring.
  EXPECT_EQ(model.definitions.size(), 2u + kRing);
  EXPECT_EQ(model.definitions[1].name.size(), 255u);
  // From the ring's first routine: one line per routine, the last one back
  // to the first, marked recursive.
  std::vector<std::string> calls = CallsView(model, {2});
  ASSERT_EQ(calls.size(), 1u + kRing);
  EXPECT_EQ(calls[0], "   1  R0  A.PRG:" + std::to_string(2004));
  EXPECT_NE(calls.back().find("R0  A.PRG:" + std::to_string(2004 + 2 * kRing - 1) + "  [recursive, see 1]"),
            std::string::npos)
      << calls.back();
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// dBASE III habits: menus that DO each other, an error handler through ON
// ERROR, a procedure file of utilities called from everywhere, a program in
// a subdirectory named with a backslash.
class InterpretedModelTest : public ::testing::Test {
 protected:
  TempDir dir;
  TempDir programDir;
  void SetUp() override {
    programDir.Write("VEXO.CFG", kMinimalConfig);
    dir.Write("MAIN.PRG", "SET PROCEDURE TO UTILS\nON ERROR DO ERRH\nDO MENU\nDO sub\\REPORTS\n");
    dir.Write("MENU.PRG",
              "DO WHILE .T.\n   DO CASE\n   CASE x = 1\n      DO MAIN\n   OTHERWISE\n"
              "      DO Center WITH \"x\"\n   ENDCASE\nENDDO\n");
    dir.Write("UTILS.PRG",
              "PROCEDURE ERRH\n  DO Center WITH \"error\"\nRETURN\nPROCEDURE Center\nPARAMETERS cText\nRETURN\n");
    dir.Write("sub/reports.prg", "USE Cust\nREPORT FORM Sales\nDO Center WITH \"done\"\n");
    dir.Write("sub/CUST.DBF", "");
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, programDir.path()); }
};

TEST_F(InterpretedModelTest, CallsFromTheMainProgram) {
  RunResult r = Run({"*.PRG", "--calls=MAIN.PRG"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "   1  MAIN.PRG\n"
            "   2    ERRH (on)  MAIN.PRG:2\n"
            "   3      CENTER  UTILS.PRG:2\n"
            "   4    MENU.PRG  MAIN.PRG:3\n"
            "   5      MAIN.PRG  MENU.PRG:4  [recursive, see 1]\n"
            "   6      CENTER  MENU.PRG:6  [see 3]\n"
            "   7    sub/REPORTS.PRG  MAIN.PRG:4\n"
            "   8      SALES (report form)  sub/REPORTS.PRG:2\n"
            "   9      CENTER  sub/REPORTS.PRG:3  [see 3]\n");
}

TEST_F(InterpretedModelTest, UnusedFromTheMainProgram) {
  RunResult r = Run({"*.PRG", "--unused=MAIN.PRG"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "Reached from: MAIN.PRG\n"
            "\n"
            "Not reached:\n"
            "  (none)\n"
            "\n"
            "Files no program names:\n"
            "  (none)\n"
            "\n"
            "Named by programs but not on disk:\n"
            "  SALES.FRM  report form, sub/REPORTS.PRG:2\n"
            "\n"
            "Called but defined nowhere:\n"
            "  (none)\n");
}

TEST_F(InterpretedModelTest, MainProgramOfMenusThatCallEachOther) {
  // MAIN calls MENU and MENU calls MAIN: nobody else calls MAIN, so it is
  // the main program; everything is reached from it.
  RunResult r = Run({"*.PRG", "--unused"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report.substr(0, r.report.find("\n\nFiles")),
            "Main programs: MAIN.PRG\n"
            "\n"
            "Not reached:\n"
            "  (none)");
}

TEST_F(InterpretedModelTest, DirectoryAsTheFilespec) {
  dir.Write("sub/OLD.NTX", "");
  const std::string unused =
      "Reached from: MAIN.PRG\n"
      "\n"
      "Not reached:\n"
      "  (none)\n"
      "\n"
      "Files no program names:\n";
  const std::string missing =
      "\n"
      "Named by programs but not on disk:\n"
      "  SALES.FRM  report form, sub/REPORTS.PRG:2\n"
      "\n"
      "Called but defined nowhere:\n"
      "  (none)\n";
  // The directory's own files: the programs; sub/REPORTS.PRG is read as
  // MAIN calls it.
  RunResult flat = Run({".", "--unused=MAIN.PRG"});
  EXPECT_EQ(flat.status, 0) << flat.errors;
  EXPECT_EQ(flat.report, unused + "  (none)\n" + missing);
  // With the subdirectory: its database is named by REPORTS.PRG, its index
  // by nobody.
  RunResult deep = Run({".", "--recursive", "--unused=MAIN.PRG"});
  EXPECT_EQ(deep.status, 0) << deep.errors;
  EXPECT_EQ(deep.report, unused + "  sub/OLD.NTX\n" + missing);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(ModelBuild, PreprocessorLinesHoldOnlyTheirIncludes) {
  Configuration cfg;
  cfg.CompilerDialect = true;
  Model model;
  auto in = InputFile::FromBytes("#include \"inkey.ch\"\n#define X Hidden(1)\n#command FOO => Bar()\nShown(1)\n",
                                 InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  ASSERT_EQ(model.references.size(), 2u);
  EXPECT_EQ(model.references[0].kind, ReferenceKind::Include);
  EXPECT_EQ(model.references[0].target, "INKEY.CH");
  EXPECT_EQ(model.references[0].line, 1u);
  EXPECT_EQ(model.references[1].kind, ReferenceKind::Call);
  EXPECT_EQ(model.references[1].target, "SHOWN");
  EXPECT_EQ(model.references[1].line, 4u);
}

// The lines are read in blocks: a line across two blocks, CR LF and a lone
// CR, a line longer than a statement's room (read in pieces of 65,536
// characters, CR LF counting as one), and a Ctrl-Z that ends the text.
TEST(ModelBuild, LinesAcrossBlocksPiecesAndTheTextsEnd) {
  Configuration cfg;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "* a comment\r\n";  // 13 bytes: lines cross the 256 KB blocks
  text += "DO A\r\n";                                         // 20001
  text += "x = 1\rDO B\r\n";                                  // 20002: the CR ends the code
  text += std::string(65531, ' ') + "DO C\r\n";               // 20003: one piece with its CR LF
  text += std::string(65536, ' ') + "DO D\r\n";               // 20004: a piece of blanks, then DO D
  text += "DO E\n";                                           // 20005
  text +=
      "DO F\x1a"
      "DO G\r\n";  // 20006: the text ends at the Ctrl-Z
  Model model;
  auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  std::vector<std::pair<std::string, uint32_t>> calls;
  for (const Reference& r : model.references) calls.emplace_back(r.target, r.line);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"A", 20001}, {"C", 20003}, {"D", 20004}, {"E", 20005}, {"F", 20006}};
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(ModelLibraries, CallsResolveIntoTheConfiguredLibraries) {
  TempDir dir, programDir;
  std::string cfg = kMinimalConfig;
  cfg.insert(cfg.find("labelform"), "library = 'TOOLS/PRINTING'\r\n");
  programDir.Write("VEXO.CFG", cfg);
  dir.Write("MAIN.PRG", "DO Beep2\nDO Other\n");
  dir.Write("tools.prg", "PROCEDURE Beep2\nRETURN\n");
  RunResult r = RunInDir(dir.path(), {"MAIN.PRG", "--calls"}, programDir.path());
  EXPECT_EQ(r.status, 0) << r.errors;
  // The library is read though the file set is MAIN.PRG alone; PRINTING is
  // not on disk; OTHER is found nowhere.
  EXPECT_EQ(r.report,
            "   1  MAIN.PRG\n"
            "   2    BEEP2  MAIN.PRG:1\n"
            "   3    OTHER (unresolved)  MAIN.PRG:2\n"
            "   4  TOOLS.PRG\n");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(ModelExamples, TheExampleApplicationsGraphRendersWithDot) {
  if (std::system("command -v dot >/dev/null 2>&1") != 0) {
    if (std::getenv("CI")) FAIL() << "Graphviz dot is not installed";
    GTEST_SKIP() << "Graphviz dot is not installed";
  }
  TempDir out;
  const std::string examples = std::string(VEXO_SOURCE_DIR) + "/examples";
  for (const char* view : {"--calls", "--unused"}) {
    std::string dotFile = out / (std::string(view + 2) + ".dot");
    RunResult r = RunInDir(examples, {"*.*", view, "--format=dot", "F=" + dotFile}, ShippedConfigDir());
    ASSERT_EQ(r.status, 0) << r.errors;
    std::string text = ReadFile(dotFile);
    // Every program of the example application is a node of its own file.
    for (const char* program : {"MAIN.PRG", "MENU.PRG", "CUSTEDIT.PRG", "REPORTS.PRG"}) {
      EXPECT_NE(text.find(std::string("label=\"") + program + "\""), std::string::npos) << view << " " << program;
    }
    std::string cmd = "dot -Tsvg '" + dotFile + "' -o /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << view;
  }
}

// The names of the model are held once, letter case ignored; a name
// handed out stays where it is while the table grows past its first room.
TEST(NameTable, OneEntryForEachNameInCapitals) {
  NameTable table;
  NameRef first = table.Intern("custNo");
  EXPECT_EQ(first.text(), "CUSTNO");
  EXPECT_EQ(table.Intern("CUSTNO"), first);
  EXPECT_EQ(table.Find("CustNo"), first);
  EXPECT_TRUE(table.Find("city").empty());
  EXPECT_TRUE(table.Intern("").empty());
  EXPECT_EQ(table.size(), 1u);
  std::vector<NameRef> many;
  for (int i = 0; i < 5000; ++i) many.push_back(table.Intern("n" + std::to_string(i)));
  EXPECT_EQ(table.size(), 5001u);
  EXPECT_EQ(table.Find("custno"), first);
  EXPECT_EQ(first.text(), "CUSTNO");
  for (int i = 0; i < 5000; i += 999) {
    EXPECT_EQ(table.Intern("N" + std::to_string(i)), many[static_cast<size_t>(i)]);
    EXPECT_EQ(many[static_cast<size_t>(i)].text(), "N" + std::to_string(i));
  }
}

}  // namespace
}  // namespace vexo
