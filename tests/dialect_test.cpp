// The model's reading of Clipper 5 and Harbour applications with the shipped
// configuration: the Harbour dialect, routine names matched exactly before
// their significant letters, the dialects' built-in functions, and the
// small statements whose names the model reads.  Every expected view is
// worked out by hand from the sources.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "config/config.h"
#include "data_fixtures.h"
#include "model/dialect_signs.h"
#include "model/model.h"
#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

class DialectTest : public ::testing::Test {
 protected:
  TempDir dir;
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, ShippedConfigDir()); }
};

TEST_F(DialectTest, ExactNameWinsOverSignificantLetters) {
  // Under CLIPPER's ten letters FINDINPATH and FINDINPATHPLUGIN are one
  // name: the call of the exact name reaches its own routine, and the two
  // are still defined more than once.  Under HARBOUR's 63 letters they are
  // two names.
  dir.Write("MAIN.PRG",
            "FUNCTION Main()\n"                 // 1
            "   FindInPath( 1 )\n"              // 2
            "   RETURN NIL\n"                   // 3
            "FUNCTION FindInPathPlugIn( x )\n"  // 4
            "   RETURN x\n"                     // 5
            "FUNCTION FindInPath( x )\n"        // 6
            "   RETURN x\n");                   // 7
  const std::string rest =
      "\n"
      "Files no program names:\n"
      "  (none)\n"
      "\n"
      "Named by programs but not on disk:\n"
      "  (none)\n"
      "\n"
      "Called but defined nowhere:\n"
      "  (none)\n";
  RunResult clipper = Run({"MAIN.PRG", "--unused", "--dialect=CLIPPER"});
  ASSERT_EQ(clipper.status, 0) << clipper.errors;
  EXPECT_EQ(clipper.report, "Main programs: MAIN.PRG\n\nNot reached:\n  FINDINPATHPLUGIN  MAIN.PRG:4\n" + rest +
                                "\nDefined more than once:\n  FINDINPATHPLUGIN: MAIN.PRG:4, MAIN.PRG:6\n");
  RunResult harbour = Run({"MAIN.PRG", "--unused", "--dialect=HARBOUR"});
  ASSERT_EQ(harbour.status, 0) << harbour.errors;
  EXPECT_EQ(harbour.report, "Main programs: MAIN.PRG\n\nNot reached:\n  FINDINPATHPLUGIN  MAIN.PRG:4\n" + rest);
}

TEST_F(DialectTest, BuiltInFunctionsAreNeitherRoutinesNorMissing) {
  // LEN is dBASE's, ALLTRIM Clipper's, HB_NTOS Harbour's; NOWHERE nobody's;
  // UPPER is defined by the application, so its own routine wins.
  dir.Write("MAIN.PRG",
            "FUNCTION Main()\n"                                          // 1
            "   ? Len( x ) + AllTrim( y ) + hb_ntos( 1 ) + Nowhere()\n"  // 2
            "   ? Upper( x ) + Nowhere( 2 )\n"                           // 3
            "   RETURN NIL\n"                                            // 4
            "FUNCTION Upper( c )\n"                                      // 5
            "   RETURN c\n");                                            // 6
  RunResult dbase = Run({"MAIN.PRG", "--calls=MAIN", "--dialect=dBASE_III_PLUS"});
  ASSERT_EQ(dbase.status, 0) << dbase.errors;
  EXPECT_EQ(dbase.report,
            "   1  MAIN  MAIN.PRG:1\n"
            "   2    LEN (built-in)  MAIN.PRG:2\n"
            "   3    ALLTRIM (unresolved)  MAIN.PRG:2\n"
            "   4    HB_NTOS (unresolved)  MAIN.PRG:2\n"
            "   5    NOWHERE (unresolved)  MAIN.PRG:2\n"
            "   6    UPPER  MAIN.PRG:3\n"
            "   7    NOWHERE (unresolved)  MAIN.PRG:3\n");
  RunResult harbour = Run({"MAIN.PRG", "--calls=MAIN", "--dialect=HARBOUR"});
  ASSERT_EQ(harbour.status, 0) << harbour.errors;
  EXPECT_EQ(harbour.report,
            "   1  MAIN  MAIN.PRG:1\n"
            "   2    LEN (built-in)  MAIN.PRG:2\n"
            "   3    ALLTRIM (built-in)  MAIN.PRG:2\n"
            "   4    HB_NTOS (built-in)  MAIN.PRG:2\n"
            "   5    NOWHERE (unresolved)  MAIN.PRG:2\n"
            "   6    UPPER  MAIN.PRG:3\n"
            "   7    NOWHERE (unresolved)  MAIN.PRG:3\n");
  // Only the routine defined nowhere is listed, with each place.
  RunResult unused = Run({"MAIN.PRG", "--unused", "--dialect=CLIPPER"});
  ASSERT_EQ(unused.status, 0) << unused.errors;
  EXPECT_NE(
      unused.report.find("\nCalled but defined nowhere:\n  HB_NTOS: MAIN.PRG:2\n  NOWHERE: MAIN.PRG:2, MAIN.PRG:3\n"),
      std::string::npos)
      << unused.report;
  // The graph draws the built-in calls only when asked.
  RunResult dot = Run({"MAIN.PRG", "--calls=MAIN", "--format=dot", "--dialect=HARBOUR"});
  EXPECT_EQ(dot.report.find("LEN"), std::string::npos) << dot.report;
  EXPECT_NE(dot.report.find("label=\"NOWHERE\""), std::string::npos) << dot.report;
  RunResult all = Run({"MAIN.PRG", "--calls=MAIN", "--format=dot", "--builtins", "--dialect=HARBOUR"});
  EXPECT_NE(all.report.find("label=\"LEN\""), std::string::npos) << all.report;
  RunResult alone = Run({"MAIN.PRG", "--calls=MAIN", "--builtins"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.errors, "vexo: option '--builtins' is taken with --format=dot and --html only (see vexo --help)\n");
  // JSON marks the built-in calls and names the missing ones as problems.
  RunResult json = Run({"MAIN.PRG", "--json", "--dialect=HARBOUR"});
  ASSERT_EQ(json.status, 0) << json.errors;
  const nlohmann::json doc = nlohmann::json::parse(json.report);
  std::vector<std::string> builtins;
  for (const auto& ref : doc["programs"][0]["references"]) {
    if (ref.value("builtin", false)) builtins.push_back(ref["target"]);
  }
  EXPECT_EQ(builtins, (std::vector<std::string>{"LEN", "ALLTRIM", "HB_NTOS"}));
  std::vector<std::string> problems;
  for (const auto& p : doc["problems"])
    problems.push_back(p["file"].get<std::string>() + " " + p["problem"].get<std::string>());
  EXPECT_EQ(problems, (std::vector<std::string>{"MAIN.PRG line 2: NOWHERE is called but defined nowhere",
                                                "MAIN.PRG line 3: NOWHERE is called but defined nowhere"}));
}

TEST_F(DialectTest, ClipperWordsTheListingRecases) {
  // Words of Clipper 5 programs the CLIPPER lists lacked: SET TALK, ELSEIF,
  // the BOX of @ ... CLEAR TO, NIL.
  dir.Write("C.PRG", "set talk off\nif x\nelseif y\nendif\n@ 1,1 clear to 5,5 box\nreturn nil\n");
  RunResult r = Run({"C.PRG", "L", "--dialect=CLIPPER"});
  ASSERT_EQ(r.status, 0) << r.errors;
  for (const char* line :
       {"   1  SET TALK OFF\n", "   3  ELSEIF y\n", "   5  @ 1,1 CLEAR TO 5,5 BOX\n", "   6  RETURN NIL\n"}) {
    EXPECT_NE(r.report.find(line), std::string::npos) << line << r.report;
  }
}

TEST(ModelSections, FunctionsOfTheChosenDialectAndTheDetectKey) {
  // A section serves every dialect it names; dialect_detect counts only
  // before the first word section; a name keeps no parentheses and is held
  // once in capitals.
  const char* const kText =
      "dialect = dbase\n"
      "dialect_detect = YES\n"
      "keywords_start dbase\nlen\nkeywords_end\n"
      "dialect_detect = no\n"
      "functions_start dbase clipper\nLen()\nupper\n* a comment\nfunctions_end\n"
      "functions_start clipper\nAllTrim\nlen\nfunctions_end\n"
      "functions_start harbour\nhb_ntos\nfunctions_end\n";
  Configuration clipper;
  clipper.DialectName = "Clipper";
  auto in = InputFile::FromBytes(kText, InputFile::Mode::Text);
  ReadModelSectionsFile(clipper, *in);
  EXPECT_EQ(clipper.BuiltinFunctions, (std::vector<std::string>{"ALLTRIM", "LEN", "UPPER"}));
  EXPECT_TRUE(clipper.DialectDetect);
  EXPECT_TRUE(clipper.IsBuiltinFunction("alltrim"));
  EXPECT_FALSE(clipper.IsBuiltinFunction("HB_NTOS"));
  Configuration other;
  other.DialectName = "FOX";
  auto again = InputFile::FromBytes(std::string(kText) + "functions_start fox\n", InputFile::Mode::Text);
  ReadModelSectionsFile(other, *again);
  EXPECT_TRUE(other.BuiltinFunctions.empty());
}

TEST_F(DialectTest, DbaseStatementsOfTheCallRule) {
  // dBASE III: the calls of ON ERROR's WITH list; IF ( and CASE ( are no
  // calls though a routine is named CASE; STOR( is STORE and SUBS( is
  // SUBSTR cut to four letters; RUN (expr) runs what the program knows.
  dir.Write("MAIN.PRG",
            "ON ERROR DO Errh WITH ERROR(), Msg()\n"  // 1
            "IF (x > 0)\n"                            // 2
            "   STOR(6) TO n\n"                       // 3
            "ENDIF\n"                                 // 4
            "DO CASE\n"                               // 5
            "CASE (n = 6)\n"                          // 6
            "   ? SUBS(c, 1, 2)\n"                    // 7
            "ENDCASE\n"                               // 8
            "RUN (cCmd)\n"                            // 9
            "RETURN\n"                                // 10
            "PROCEDURE Errh\n"                        // 11
            "PARAMETERS nErr, cMsg\n"                 // 12
            "RETURN\n"                                // 13
            "PROCEDURE Case\n"                        // 14
            "RETURN\n"                                // 15
            "FUNCTION Msg\n"                          // 16
            "RETURN \"x\"\n");                        // 17
  RunResult calls = Run({"MAIN.PRG", "--calls=MAIN.PRG"});
  ASSERT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN.PRG\n"
            "   2    ERRH (on)  MAIN.PRG:1\n"
            "   3    ERROR (built-in)  MAIN.PRG:1\n"
            "   4    MSG  MAIN.PRG:1\n"
            "   5    SUBS (built-in)  MAIN.PRG:7\n"
            "   6    &? (run, macro, external)  MAIN.PRG:9\n");
  RunResult unused = Run({"MAIN.PRG", "--unused"});
  EXPECT_EQ(unused.report.substr(0, unused.report.find("\n\nFiles")),
            "Main programs: MAIN.PRG\n\nNot reached:\n  CASE  MAIN.PRG:14");
}

TEST_F(DialectTest, NamesOfClipperStatements) {
  // MENU TO assigns; REPLACE &f and &cAlias.suffix read the macros'
  // variables (not SUFFIX); NIL is no variable; B->REFNO is a field of the
  // database opened in the second work area.
  dir.Write("MAIN.PRG",
            "SELECT 2\n"                    // 1
            "USE Ref\n"                     // 2
            "SELECT 1\n"                    // 3
            "USE Cust\n"                    // 4
            "MENU TO nPick\n"               // 5
            "REPLACE &cFld WITH nPick\n"    // 6
            "? &cAlias.suffix, B->RefNo\n"  // 7
            "RETURN NIL\n");                // 8
  dir.Write("REF.DBF", DatabaseFile({{"REFNO", 'C', 10, 0}}));
  dir.Write("CUST.DBF", DatabaseFile({{"CNAME", 'C', 10, 0}}));
  RunResult r = Run({"*.*", "--symbols", "--dialect=CLIPPER"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "CALIAS  variable\n"
            "    read:     MAIN.PRG 7\n"
            "    ! read, never assigned\n"
            "CFLD  variable\n"
            "    read:     MAIN.PRG 6\n"
            "    ! read, never assigned\n"
            "NPICK  variable\n"
            "    assigned: MAIN.PRG 5\n"
            "    read:     MAIN.PRG 6\n"
            "REFNO  field of REF.DBF (Character 10)\n"
            "    read:     MAIN.PRG 7\n");
}

TEST_F(DialectTest, AFileBodyBeforeItsFirstRoutine) {
  // Under CLIPPER a file of routines only stands for its first routine; a
  // file whose body sets something before its routines is a program of
  // its own, and its first routine one more routine (here one nobody
  // calls). File-wide STATIC declarations are no body.
  dir.Write("MAIN.PRG", "FUNCTION Main()\n   RETURN Other()\n");
  dir.Write("BODY.PRG", "SET DATE BRITISH\nFUNCTION First()\n   RETURN 1\n");
  dir.Write("OTHER.PRG", "STATIC s_n := 0\nFUNCTION Other()\n   RETURN 2\n");
  RunResult r = Run({"*.PRG", "--unused", "--dialect=CLIPPER"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report.substr(0, r.report.find("\n\nFiles")),
            "Main programs: BODY.PRG, MAIN.PRG\n\nNot reached:\n  FIRST  BODY.PRG:2");
}

TEST_F(DialectTest, TheDialectFoundFromTheApplication) {
  // No sign: the configuration's dialect, said nowhere.  := and LOCAL are
  // Clipper 5's; :: is Harbour's and wins; --dialect and --quiet.
  dir.Write("PLAIN.PRG", "x = Len(y)\n");
  dir.Write("C5.PRG", "FUNCTION Main()\n   LOCAL n := 1\n   RETURN n\n");
  dir.Write("HB.PRG", "METHOD Show() CLASS TWin\n   ::Paint()\n   RETURN Self\n");
  struct Case {
    std::vector<std::string> args;
    std::string dialect;  // in the JSON document
    std::string errors;
  } const cases[] = {
      {{"PLAIN.PRG", "--json"}, "dBASE_III_PLUS", ""},
      {{"C5.PRG", "--json"}, "CLIPPER", "vexo: reading the application as CLIPPER; --dialect=NAME chooses another\n"},
      {{"*.PRG", "--json"}, "HARBOUR", "vexo: reading the application as HARBOUR; --dialect=NAME chooses another\n"},
      {{"*.PRG", "--json", "--quiet"}, "HARBOUR", ""},
      {{"*.PRG", "--json", "--dialect=CLIPPER"}, "CLIPPER", ""},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(nlohmann::json::parse(r.report)["run"]["dialect"], c.dialect) << c.args[0];
    EXPECT_EQ(r.errors, c.errors) << c.args[0];
  }
  // A link script beside the programs is a sign too; the seed's runs keep
  // the configuration's dialect.
  dir.Write("APP.LNK", "FI PLAIN\n");
  EXPECT_EQ(nlohmann::json::parse(Run({"PLAIN.PRG", "--json", "--quiet"}).report)["run"]["dialect"], "CLIPPER");
  RunResult listing = Run({"C5.PRG", "L"});
  EXPECT_NE(listing.report.find("   2  local n := 1\n"), std::string::npos) << listing.report;
}

TEST(DialectSigns, FormsOfEachDialect) {
  const struct {
    const char* text;
    DialectSign sign;
  } cases[] = {
      {"x = 1\nFUNCTION f\nRETURN x\n", DialectSign::None},
      {"  #  include \"inkey.ch\"\n", DialectSign::Clipper},
      {"x := 1\n", DialectSign::Clipper},
      {"   static s_a\n", DialectSign::Clipper},
      {"x = localize\n", DialectSign::None},
      {"h := { => }\n", DialectSign::Harbour},
      {"? hb_ntos( n )\n", DialectSign::Harbour},
      {"? myhb_ntos( n ) + hb_x\n", DialectSign::None},
      {"CLASS TWin\nENDCLASS\n", DialectSign::Harbour},
      {"x := ::nTop\n", DialectSign::Harbour},
  };
  for (const auto& c : cases) EXPECT_EQ(DialectSignsOfText(c.text), c.sign) << c.text;
}

TEST_F(DialectTest, AHarbourClassHierarchy) {
  // The declarations hold no calls but for an INLINE method's code; each
  // method implementation is a routine CLASS:NAME with its own calls;
  // ::Paint() reaches TBASE:PAINT from TWIN's method through FROM;
  // ::Unknown(), o:Show() and obj:Hide() are no calls; TWin() calls the
  // class function, which reaches its parent's and its methods.
  dir.Write("TBASE.PRG",
            "#include \"hbclass.ch\"\n"                       // 1
            "\n"                                              // 2
            "CREATE CLASS TBase\n"                            // 3
            "   VAR nTop INIT Start()\n"                      // 4
            "   METHOD New( n ) CONSTRUCTOR\n"                // 5
            "   METHOD Paint()\n"                             // 6
            "   METHOD Size() INLINE ::Paint() + Helper()\n"  // 7
            "ENDCLASS\n"                                      // 8
            "\n"                                              // 9
            "METHOD New( n ) CLASS TBase\n"                   // 10
            "   ::nTop := n\n"                                // 11
            "   ::Paint()\n"                                  // 12
            "   RETURN Self\n"                                // 13
            "\n"                                              // 14
            "METHOD Paint() CLASS TBase\n"                    // 15
            "   RETURN DispBox( 1, 1, 2, 2 )\n"               // 16
            "\n"                                              // 17
            "FUNCTION Helper()\n"                             // 18
            "   RETURN 1\n");                                 // 19
  dir.Write("TWIN.PRG",
            "CLASS TWin FROM TBase\n"          // 1
            "   METHOD Show()\n"               // 2
            "ENDCLASS\n"                       // 3
            "\n"                               // 4
            "METHOD Show()\n"                  // 5
            "   ::Paint()\n"                   // 6
            "   ::Unknown()\n"                 // 7
            "   RETURN obj:Hide()\n"           // 8
            "\n"                               // 9
            "FUNCTION Main()\n"                // 10
            "   LOCAL o := TWin():New( 1 )\n"  // 11
            "   o:Show()\n"                    // 12
            "   RETURN NIL\n");                // 13
  RunResult calls = Run({"*.PRG", "--calls=MAIN", "--quiet"});
  ASSERT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN  TWIN.PRG:10\n"
            "   2    TWIN  TWIN.PRG:11\n"
            "   3      TBASE  TWIN.PRG:1\n"
            "   4        TBASE:SIZE  TBASE.PRG:7\n"
            "   5          TBASE:PAINT  TBASE.PRG:7\n"
            "   6            DISPBOX (built-in)  TBASE.PRG:16\n"
            "   7          HELPER  TBASE.PRG:7\n"
            "   8        TBASE:NEW  TBASE.PRG:10\n"
            "   9          TBASE:PAINT  TBASE.PRG:12  [see 5]\n"
            "  10        TBASE:PAINT  TBASE.PRG:15  [see 5]\n"
            "  11      TWIN:SHOW  TWIN.PRG:5\n"
            "  12        TBASE:PAINT  TWIN.PRG:6  [see 5]\n");
  // The file of Main is the main program (a class's function is no
  // file's entry); the methods are found by CLASS:NAME.
  RunResult unused = Run({"*.PRG", "--unused", "--quiet"});
  EXPECT_EQ(unused.report.substr(0, unused.report.find("\n\nFiles")),
            "Main programs: TWIN.PRG\n\nNot reached:\n  (none)");
  RunResult callers = Run({"*.PRG", "--callers=TWin:Show", "--quiet"});
  EXPECT_EQ(callers.report.substr(0, callers.report.find('\n')), "   1  TWIN:SHOW  TWIN.PRG:5") << callers.report;
  const nlohmann::json doc = nlohmann::json::parse(Run({"*.PRG", "--json", "--quiet"}).report);
  std::vector<std::string> defined;
  for (const auto& d : doc["programs"][0]["definitions"])
    defined.push_back(d["name"].get<std::string>() + " " + d["kind"].get<std::string>());
  EXPECT_EQ(defined, (std::vector<std::string>{"TBASE program", "TBASE function", "TBASE:SIZE method",
                                               "TBASE:NEW method", "TBASE:PAINT method", "HELPER function"}));
}

TEST(ModelClasses, BadInputStaysBounded) {
  // A class of 10,000 methods, each calling the next through ::, two
  // classes that inherit from each other, a method of no class, and a
  // 1 MB string passed to ACHOICE.
  Configuration cfg;
  cfg.CompilerDialect = true;
  cfg.BuiltinFunctions = {"ACHOICE"};
  constexpr int kMethods = 10000;
  std::string text = "CLASS TA FROM TB\nENDCLASS\nCLASS TB FROM TA\n";
  for (int i = 0; i < kMethods; ++i) text += "   METHOD M" + std::to_string(i) + "()\n";
  text += "ENDCLASS\n";
  for (int i = 0; i < kMethods; ++i) {
    text += "METHOD M" + std::to_string(i) + "() CLASS TB\n   RETURN ::M" + std::to_string((i + 1) % kMethods) +
            "() + ::Missing()\n";
  }
  text += "METHOD Stray() CLASS TA\n   RETURN ::M0()\n";
  text += "FUNCTION Pick()\n   RETURN AChoice( 1, 1, 5, 5, a, , \"" + std::string(1 << 20, 'x') + "\" )\n";
  Model model;
  auto in = InputFile::FromBytes(text, InputFile::Mode::Text);
  AddProgramText(model, cfg, ModelFile{"A.PRG", "A.PRG"}, *in);
  ResolveCalls(model, cfg);
  // The program, two class functions, the methods, PICK.
  ASSERT_EQ(model.definitions.size(), 3u + kMethods + 2u);
  const Definition& stray = model.definitions[3 + kMethods];
  EXPECT_EQ(stray.name, "TA:STRAY");
  EXPECT_EQ(stray.kind, DefinitionKind::Method);
  // TA:STRAY's ::M0() reaches TB:M0 through TA's parent; ::Missing() is no
  // call anywhere.
  int strayCalls = 0;
  for (const Reference& r : model.references) {
    EXPECT_NE(r.target, "MISSING");
    if (r.from == 3 + kMethods) {
      ++strayCalls;
      EXPECT_EQ(r.to, 3);
    }
  }
  EXPECT_EQ(strayCalls, 1);
}

TEST_F(DialectTest, PreprocessorNames) {
  // #define's pseudo-functions and constants are neither calls nor
  // variables; the four #include forms are read; #xcommand holds no calls;
  // a routine defined in both branches of one #ifdef is no duplicate, one
  // defined twice in one branch is.
  dir.Write("MAIN.PRG",
            "#include \"one.ch\"\n"                  // 1
            "#include 'two.ch'\n"                    // 2
            "# include <three.ch>\n"                 // 3
            "#define TWICE(x) ((x) * 2)\n"           // 4
            "#define MAX_LEN 10\n"                   // 5
            "#xcommand SHOW <x> => Show( <x> )\n"    // 6
            "FUNCTION Main()\n"                      // 7
            "   RETURN TWICE( MAX_LEN ) + Both()\n"  // 8
            "#ifdef __HARBOUR__\n"                   // 9
            "FUNCTION Both()\n"                      // 10
            "   RETURN 1\n"                          // 11
            "#else\n"                                // 12
            "FUNCTION Both()\n"                      // 13
            "   RETURN 2\n"                          // 14
            "FUNCTION Twin()\n"                      // 15
            "   RETURN 3\n"                          // 16
            "FUNCTION Twin()\n"                      // 17
            "   RETURN 4\n"                          // 18
            "#endif\n");                             // 19
  const nlohmann::json doc = nlohmann::json::parse(Run({"MAIN.PRG", "--json", "--dialect=CLIPPER"}).report);
  std::vector<std::string> refs;
  for (const auto& r : doc["programs"][0]["references"]) {
    refs.push_back(r["kind"].get<std::string>() + " " + r["target"].get<std::string>() + " " +
                   std::to_string(r["line"].get<int>()));
  }
  EXPECT_EQ(refs,
            (std::vector<std::string>{"include ONE.CH 1", "include TWO.CH 2", "include THREE.CH 3", "call BOTH 8"}));
  EXPECT_TRUE(doc["symbols"].empty()) << doc["symbols"];
  RunResult unused = Run({"MAIN.PRG", "--unused", "--dialect=CLIPPER"});
  ASSERT_NE(unused.report.find("Defined more than once:"), std::string::npos) << unused.report;
  const std::string tail = unused.report.substr(unused.report.find("Defined more than once:"));
  EXPECT_EQ(tail, "Defined more than once:\n  TWIN: MAIN.PRG:15, MAIN.PRG:17\n");
}

TEST_F(DialectTest, RoutinesPassedByName) {
  // The user functions of ACHOICE (7th argument), DBEDIT (6th) and
  // MEMOEDIT (7th, here on a continued line), and @Show(): callers by
  // name; a string that is not the argument alone, or at another place,
  // names nothing.
  dir.Write("M.PRG",
            "FUNCTION Main()\n"                                                      // 1
            "   LOCAL n := AChoice( 1, 1, 10, 40, aItems, .T., \"MenuKeys\" )\n"     // 2
            "   DBEDIT( 1, 1, 20, 79, aCols, \"BrowseKeys\", \"Unused\" )\n"         // 3
            "   MemoEdit( c, 1, 1, 10, 70, .T., ;\n"                                 // 4
            "      \"EditKeys\" )\n"                                                 // 5
            "   AEval( a, @Show() )\n"                                               // 6
            "   AChoice( 1, 1, 10, 40, aItems, , \"No\" + \"body\", \"Unused\" )\n"  // 7
            "   AChoice( 1, 1, 10, 40, aItems, , \"Nobody\" )\n"                     // 8
            "   RETURN n\n"                                                          // 9
            "FUNCTION MenuKeys()\nRETURN 0\n"                                        // 10
            "FUNCTION BrowseKeys()\nRETURN 0\n"                                      // 12
            "FUNCTION EditKeys()\nRETURN 0\n"                                        // 14
            "FUNCTION Show()\nRETURN 0\n"                                            // 16
            "FUNCTION Unused()\nRETURN 0\n");                                        // 18
  RunResult calls = Run({"M.PRG", "--calls=MAIN", "--dialect=CLIPPER"});
  ASSERT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN  M.PRG:1\n"
            "   2    ACHOICE (built-in)  M.PRG:2\n"
            "   3    MENUKEYS (by name)  M.PRG:2\n"
            "   4    DBEDIT (built-in)  M.PRG:3\n"
            "   5    BROWSEKEYS (by name)  M.PRG:3\n"
            "   6    MEMOEDIT (built-in)  M.PRG:4\n"
            "   7    EDITKEYS (by name)  M.PRG:4\n"
            "   8    AEVAL (built-in)  M.PRG:6\n"
            "   9    SHOW (by name)  M.PRG:6\n"
            "  10    ACHOICE (built-in)  M.PRG:7\n"
            "  11    ACHOICE (built-in)  M.PRG:8\n"
            "  12    NOBODY (by name, unresolved)  M.PRG:8\n");
  RunResult unused = Run({"M.PRG", "--unused", "--dialect=CLIPPER"});
  EXPECT_NE(unused.report.find("Not reached:\n  UNUSED  M.PRG:18\n"), std::string::npos) << unused.report;
  EXPECT_NE(unused.report.find("Called but defined nowhere:\n  NOBODY: M.PRG:8\n"), std::string::npos);
  // @ROW()+1, 5 SAY begins a command: ROW is called, not passed.
  dir.Write("S.PRG", "@ROW()+1, 5 SAY x\n");
  RunResult say = Run({"S.PRG", "--calls", "--dialect=CLIPPER"});
  EXPECT_EQ(say.report, "   1  S.PRG\n   2    ROW (built-in)  S.PRG:1\n");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, IncludedFilesAndTheirProblems) {
  // Each included file is found beside the file that includes it, then in
  // the directories of the application's programs, then in --include's;
  // its #define names are no calls.  A cycle, a chain deeper than 64
  // files and a #define of a statement word are named as problems.
  dir.Write("MAIN.PRG",
            "#include 'a.ch'\n"      // 1
            "#include \"low.ch\"\n"  // 2
            "#include <d0.ch>\n"     // 3
            "#define CASE 1\n"       // 4
            "FUNCTION Main()\n"      // 5
            "   RETURN TWICE(1) + THRICE(2) + LOW(3) + Gone(4)\n");
  dir.Write("a.ch", "#define TWICE(x) ((x) * 2)\n# include \"b.ch\"\n");
  dir.Write("sub/S.PRG", "PROCEDURE S\nRETURN\n");
  dir.Write("sub/b.ch", "#define THRICE(x) ((x) * 3)\n#include \"A.CH\"\n");
  dir.Write("inc/low.ch", "#define LOW(x) (x)\n");
  for (int i = 0; i < 70; ++i) {
    dir.Write("d" + std::to_string(i) + ".ch", "#include \"d" + std::to_string(i + 1) + ".ch\"\n");
  }
  RunResult unused = Run({"*.PRG", "--recursive", "--unused", "--dialect=CLIPPER", "--include=inc"});
  const size_t called = unused.report.find("Called but defined nowhere:");
  ASSERT_NE(called, std::string::npos) << unused.report;
  EXPECT_EQ(unused.report.substr(called),
            "Called but defined nowhere:\n"
            "  GONE: MAIN.PRG:6\n"
            "\n"
            "Problems of the sources:\n"
            "  MAIN.PRG: line 4: #define CASE redefines a statement word; the model reads it as the word\n"
            "  sub/B.CH: #include cycle: A.CH -> sub/B.CH -> A.CH (each file read once)\n"
            "  D63.CH: #include nested deeper than 64 files: D64.CH not read\n");
  // Without --include the file of LOW is not found: LOW is a call.
  RunResult without = Run({"*.PRG", "--recursive", "--unused", "--dialect=CLIPPER"});
  EXPECT_NE(without.report.find("  LOW: MAIN.PRG:6\n"), std::string::npos) << without.report;
  const nlohmann::json doc =
      nlohmann::json::parse(Run({"*.PRG", "--recursive", "--json", "--dialect=CLIPPER", "--include=inc"}).report);
  std::vector<std::string> problems;
  for (const auto& p : doc["problems"])
    problems.push_back(p["file"].get<std::string>() + ": " + p["problem"].get<std::string>());
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "MAIN.PRG: line 6: GONE is called but defined nowhere",
                          "MAIN.PRG: line 4: #define CASE redefines a statement word; the model reads it as the word",
                          "sub/B.CH: #include cycle: A.CH -> sub/B.CH -> A.CH (each file read once)",
                          "D63.CH: #include nested deeper than 64 files: D64.CH not read"}));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, UsesOfADefineAreShownAsDefines) {
  dir.Write("MAIN.PRG",
            "#define MAX_LEN 10\n"                // 1
            "#define TWICE(x) ((x) * 2)\n"        // 2
            "FUNCTION Main()\n"                   // 3
            "   LOCAL n := MAX_LEN\n"             // 4
            "   RETURN TWICE( n ) + MAX_LEN\n");  // 5
  EXPECT_EQ(Run({"MAIN.PRG", "--uses=max_len", "--dialect=CLIPPER"}).report,
            "MAX_LEN\n"
            "MAIN.PRG\n"
            "      4  read      MAX_LEN" +
                std::string(17, ' ') +
                " (define)\n"
                "      5  read      MAX_LEN" +
                std::string(17, ' ') + " (define)\n");
  EXPECT_EQ(Run({"MAIN.PRG", "--uses=TWICE", "--dialect=CLIPPER"}).report,
            "TWICE\n"
            "MAIN.PRG\n"
            "      5  call      TWICE" +
                std::string(19, ' ') + " (define)\n");
  // The define is no variable: N is the only name of --symbols.
  const std::string symbols = Run({"MAIN.PRG", "--symbols", "--dialect=CLIPPER"}).report;
  EXPECT_EQ(symbols.find("MAX_LEN"), std::string::npos) << symbols;
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, StatementsThatWriteATable) {
  // Each write is of the database its alias names, else of the one
  // selected where it stands; DELETE FILE and an assignment to a variable
  // named like a command write nothing.
  dir.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10, 0}}));
  dir.Write("INV.DBF", DatabaseFile({{"TOTAL", 'N', 8, 2}}));
  dir.Write("ITEMS.DBF", DatabaseFile({{"QTY", 'N', 4, 0}}));
  dir.Write("W.PRG",
            "USE Cust\n"                                   // 1
            "USE Inv NEW ALIAS i\n"                        // 2
            "SELECT 1\n"                                   // 3
            "REPLACE name WITH 'x'\n"                      // 4
            "APPEND BLANK\n"                               // 5
            "DELETE FILE old.txt\n"                        // 6
            "DELE FOR .T.\n"                               // 7
            "SELECT i\n"                                   // 8
            "RECALL ALL\n"                                 // 9
            "ZAP IN cust\n"                                // 10
            "PACK\n"                                       // 11
            "REPLACE Cust->name WITH 'y'\n"                // 12
            "delete := 3\n"                                // 13
            "APPEND FROM other\n"                          // 14
            "UPDATE ON qty FROM items REPLACE a WITH b\n"  // 15
            "INSERT INTO items\n");                        // 16
  const nlohmann::json doc = nlohmann::json::parse(Run({"*.*", "--json", "--dialect=dBASE_III_PLUS"}).report);
  std::vector<std::string> writes;
  for (const auto& p : doc["programs"]) {
    for (const auto& w : p["writes"]) {
      std::string line = std::to_string(w["line"].get<int>()) + " " + w["kind"].get<std::string>();
      for (const auto& d : w["databases"]) line += " " + d.get<std::string>();
      writes.push_back(line);
    }
  }
  EXPECT_EQ(writes,
            (std::vector<std::string>{"4 replace CUST.DBF", "5 append blank CUST.DBF", "7 delete CUST.DBF",
                                      "9 recall INV.DBF", "10 zap CUST.DBF", "11 pack INV.DBF", "12 replace CUST.DBF",
                                      "14 append from INV.DBF", "15 update INV.DBF", "16 insert ITEMS.DBF"}));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, ACompilerTakesItsOwnFunctionsByFourLetters) {
  // SUBS( and REPL( are SUBSTR and REPLICATE, which the compiler compiles
  // itself; ALLTRIM is a library function: ALLT( is a call of ALLT.
  dir.Write("MAIN.PRG",
            "FUNCTION Main()\n"                                               // 1
            "   ? SUBS( \"abc\", 2 ) + REPL( \"-\", 3 ) + ALLT( \" x \" )\n"  // 2
            "   RETURN NIL\n");                                               // 3
  EXPECT_EQ(Run({"MAIN.PRG", "--calls", "--dialect=CLIPPER"}).report,
            "   1  MAIN  MAIN.PRG:1\n"
            "   2    SUBS (built-in)  MAIN.PRG:2\n"
            "   3    REPL (built-in)  MAIN.PRG:2\n"
            "   4    ALLT (unresolved)  MAIN.PRG:2\n");
  const std::string unused = Run({"MAIN.PRG", "--unused", "--dialect=CLIPPER"}).report;
  EXPECT_NE(unused.find("Called but defined nowhere:\n  ALLT: MAIN.PRG:2\n"), std::string::npos) << unused;
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, MethodsStandUnderTheirClass) {
  dir.Write("MAIN.PRG", "PROCEDURE Main()\n   ? 1\nRETURN\n");
  dir.Write("OLD.PRG",
            "CREATE CLASS TOld\n"         // 1
            "   METHOD New()\n"           // 2
            "   METHOD Show()\n"          // 3
            "ENDCLASS\n"                  // 4
            "METHOD New() CLASS TOld\n"   // 5
            "   RETURN Self\n"            // 6
            "METHOD Show() CLASS TOld\n"  // 7
            "   RETURN NIL\n");           // 8
  const std::string unused = Run({"*.PRG", "--unused", "--dialect=HARBOUR"}).report;
  EXPECT_NE(unused.find("Not reached:\n"
                        "  TOLD  OLD.PRG:1\n"
                        "    TOLD:NEW  OLD.PRG:5\n"
                        "    TOLD:SHOW  OLD.PRG:7\n"),
            std::string::npos)
      << unused;
  const nlohmann::json doc = nlohmann::json::parse(Run({"*.PRG", "--json", "--dialect=HARBOUR"}).report);
  nlohmann::json method;
  for (const auto& p : doc["programs"]) {
    for (const auto& d : p["definitions"]) {
      if (d["name"] == "TOLD:SHOW") method = d;
    }
  }
  EXPECT_EQ(method, nlohmann::json::parse(
                        R"({"name": "TOLD:SHOW", "kind": "method", "line": 7, "class": "TOLD", "method": "SHOW"})"));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, CodeBlockParametersAndSelfAreNoFreeVariables) {
  dir.Write("MAIN.PRG",
            "FUNCTION Main()\n"            // 1
            "   LOCAL b := {|n| n + 1}\n"  // 2
            "   ? Eval( b, Self )\n"       // 3
            "   RETURN NIL\n");            // 4
  EXPECT_EQ(Run({"MAIN.PRG", "--symbols", "--dialect=CLIPPER"}).report,
            "B  local variable\n"
            "    declared: MAIN.PRG 2\n"
            "    assigned: MAIN.PRG 2\n"
            "    passed:   MAIN.PRG 3\n"
            "N  parameter\n"
            "    declared: MAIN.PRG 2\n"
            "    read:     MAIN.PRG 2\n");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, AClassVarIsAMemberNoClass) {
  dir.Write("C.PRG",
            "CREATE CLASS TOne\n"                 // 1
            "   CLASS VAR nCount INIT 0\n"        // 2
            "   CLASS DATA aAll\n"                // 3
            "ENDCLASS\n"                          // 4
            "CREATE CLASS TTwo\n"                 // 5
            "   CLASS VAR nCount INIT Start()\n"  // 6
            "ENDCLASS\n");                        // 7
  const nlohmann::json doc = nlohmann::json::parse(Run({"C.PRG", "--json", "--dialect=HARBOUR"}).report);
  std::vector<std::string> names;
  for (const auto& d : doc["programs"][0]["definitions"]) names.push_back(d["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"C", "TONE", "TTWO"}));
  // A declaration's line holds no calls.
  EXPECT_TRUE(doc["programs"][0]["references"].empty()) << doc["programs"][0]["references"];
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DialectTest, ATranslatedPseudoFunctionIsNoCall) {
  dir.Write("MAIN.PRG",
            "#xtranslate TEST_LINE( <x> ) => Check( #<x>, {|| <x> } )\n"  // 1
            "#xcommand SHOW <x> => Show( <x> )\n"                         // 2
            "FUNCTION Main()\n"                                           // 3
            "   TEST_LINE( Gone() )\n"                                    // 4
            "   RETURN NIL\n");                                           // 5
  EXPECT_EQ(Run({"MAIN.PRG", "--calls", "--dialect=HARBOUR"}).report,
            "   1  MAIN  MAIN.PRG:3\n"
            "   2    GONE (unresolved)  MAIN.PRG:4\n");
  EXPECT_EQ(Run({"MAIN.PRG", "--uses=TEST_LINE", "--dialect=HARBOUR"}).report,
            "TEST_LINE\n"
            "MAIN.PRG\n"
            "      4  call      TEST_LINE" +
                std::string(15, ' ') + " (define)\n");
}

}  // namespace
}  // namespace vexo
