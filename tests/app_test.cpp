// The application layer: reading through texts held in memory over the
// disk, and one program read again from new text, each compared with the
// application read from the disk holding that text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "config/config.h"
#include "data_fixtures.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

// The configuration that every reading in these tests uses: the Clipper dialect as a compiler, the
// file extensions and a few keywords. With upper and len among the keywords, Upper( ) and Len( )
// in the programs below are the dialect's own words and not calls of missing routines.
const char* const kConfig =
    "dialect = clipper\r\n"
    "dialect_type = compiler\r\n"
    "program = PRG\r\ndatabase = DBF\r\nmemory = MEM\r\nformat = FMT\r\ndbase4_index = MDX\r\n"
    "dbase3_index = NDX\r\nfox_index = IDX\r\nclipper_index = NTX\r\nvue_file = VUE\r\n"
    "reportform = FRM\r\nlabelform = LBL\r\n"
    "keywords_start clipper\r\nif\r\nendif\r\nupper\r\nlen\r\nreturn\r\nlocal\r\nuse\r\nkeywords_end\r\n";

// Helper is called here but defined in none of the three programs, so its call resolves to "none"
// until an edit supplies the routine. The REPLACE on the last line is the one write the tests
// expect in the model.
const char* const kMain =
    "// The main program\r\n"           // 1
    "FUNCTION Main()\r\n"               // 2
    "   USE Cust INDEX Cust\r\n"        // 3
    "   ? CustNo + Total( 1 )\r\n"      // 4
    "   DO Menu\r\n"                    // 5
    "   ? Helper( Upper( Name ) )\r\n"  // 6
    "   RETURN NIL\r\n"                 // 7
    "   REPLACE CustNo WITH 1\r\n";     // 8

// Calls Total across files. Some tests append a whole routine to this text, so it must go on
// ending with a line end.
const char* const kMenu =
    "PROCEDURE Menu\r\n"                // 1
    "   LOCAL nPick := Total( 2 )\r\n"  // 2
    "   ? nPick\r\n"                    // 3
    "RETURN\r\n";                       // 4

// Total is called from both other programs, while the STATIC Min may be found from this file only.
// The last line pulls in DEFS.CH, whose include of itself gives the model its one source problem.
const char* const kUtil =
    "#define LIMIT 10\r\n"              // 1
    "FUNCTION Total( n )\r\n"           // 2
    "   RETURN Min( n, LIMIT )\r\n"     // 3
    "CLASS Shape FROM Base\r\n"         // 4
    "   METHOD Area()\r\n"              // 5
    "ENDCLASS\r\n"                      // 6
    "METHOD Area() CLASS Shape\r\n"     // 7
    "   RETURN 0\r\n"                   // 8
    "STATIC FUNCTION Min( a, b )\r\n"   // 9
    "   RETURN IIF( a < b, a, b )\r\n"  // 10
    "#include \"defs.ch\"\r\n";         // 11

/// Everything of an application as text, names by their spelling, so that
/// two readings can be compared whole.
std::string Dump(const Application& app) {
  // ModelText covers the model and its data; the loops below add what the application keeps beside
  // them.
  std::string out = ModelText(app.model, app.data);
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  for (const ApplicationFile& f : app.files) {
    // The file's index in the model is part of the text, so two readings compare equal only when
    // they also number their files alike.
    std::string text = "set file " + f.facts.path + " " + f.facts.kind + " " + std::to_string(f.modelFile);
    for (const std::string& h : f.heading) text += " |" + h;
    for (const IndexTable& t : f.tables) text += " table " + t.table + t.why;
    line(text);
  }
  // Problems are written in the order they were found, so a rebuild has to keep that order as
  // well.
  for (const ReadProblem& p : app.problems) line("problem " + p.path + p.text);
  return out;
}

// Gives each test its own directory with three programs, two tables, an index and a header, and
// the parsed configuration to read them with. Tests change a file either in memory or through
// dir.Write, then compare dumps of the two applications.
class AppTest : public ::testing::Test {
 protected:
  TempDir dir;
  Configuration config;

  // Called by the framework before each test, and again by hand in the table of edits to put the
  // original texts back. It rewrites its own files but does not remove others a test has added.
  void SetUp() override {
    TestRun run;
    auto in = InputFile::FromBytes(kConfig, InputFile::Mode::Text);
    ReadConfigurationFile(run.rc, *in);
    // Copied out because the TestRun that received the configuration ends with this function.
    config = run.rc.config;
    dir.Write("MAIN.PRG", kMain);
    dir.Write("MENU.PRG", kMenu);
    dir.Write("UTIL.PRG", kUtil);
    dir.Write("CUST.DBF", DatabaseFile({{"CUSTNO", 'N', 6}, {"NAME", 'C', 20}}));
    // None of the three programs opens this table as they stand; one of the edits does, so that a
    // rebuild has to bring in a table the first reading did not need.
    dir.Write("ORDERS.DBF", DatabaseFile({{"ORDNO", 'N', 8}}));
    dir.Write("CUST.NTX", NtxFile("CUSTNO"));
    // A header that defines a name and includes itself (a cycle).
    dir.Write("DEFS.CH", "#define LIMIT2 5\r\n#include \"defs.ch\"\r\n");
  }

  /// The file set of the directory's programs (the others are found by
  /// their names), as "*.PRG" gives it.
  ApplicationFileSet Set() const {
    // The directory ends with a slash because the entries are made from directory and name.
    ApplicationFileSet set;
    set.directory = dir.path() + "/";
    // EXTRA.PRG, which one test writes, is left out on purpose: it can enter the application only
    // through a DO that names it.
    for (const char* name : {"MAIN.PRG", "MENU.PRG", "UTIL.PRG"})
      set.files.push_back(MakeFileEntry(set.directory, name));
    return set;
  }

  // Reads the whole application from the start. With the default provider the texts come from the
  // disk; a provider holding a map of path to text puts those texts in place of the files.
  Application Read(bool rebuildable, SourceProvider sources = SourceProvider()) const {
    ReadOptions options;
    options.rebuildable = rebuildable;
    options.sources = std::move(sources);
    return ReadApplication(Set(), config, options);
  }

  /// The definition a call of `target` from file `file` resolves to, as
  /// "FILE:NAME", or "none".
  static std::string CallOf(const Application& app, const std::string& fileName, const std::string& target) {
    // Takes the first reference in model order that fits both file and target, so a second call of
    // the same routine in that file is not looked at. Names are compared exactly and must be given
    // in capitals, as the model holds them.
    for (const Reference& r : app.model.references) {
      if (r.target != target || app.model.files[static_cast<size_t>(r.file)].name != fileName) continue;
      // A negative index marks a call that no definition answers.
      if (r.to < 0) return "none";
      const Definition& d = app.model.definitions[static_cast<size_t>(r.to)];
      return app.model.files[static_cast<size_t>(d.file)].name + ":" + d.name;
    }
    // Kept apart from "none", so a test that expects an unresolved call fails when the call itself
    // was lost.
    return "no call";
  }
};

// The held text must win over the file while the disk still has the old one, and must give the
// same application as that text read from disk.
TEST_F(AppTest, HeldTextIsReadInPlaceOfTheFile) {
  const std::string edited = "PROCEDURE Menu\r\n   ? Helper( 1 )\r\nRETURN\r\nFUNCTION Helper( x )\r\n   RETURN x\r\n";
  Application held = Read(false, SourceProvider(std::map<std::string, std::string>{{dir / "MENU.PRG", edited}}));
  // The file on disk is not what the model read.
  EXPECT_EQ(CallOf(held, "MAIN.PRG", "HELPER"), "MENU.PRG:HELPER");
  // The same reading without the held text shows that the disk was untouched and that the answer
  // above came from memory.
  EXPECT_EQ(CallOf(Read(false), "MAIN.PRG", "HELPER"), "none");
  dir.Write("MENU.PRG", edited);
  EXPECT_EQ(Dump(held), Dump(Read(false)));
}

// One row of the rebuild test: the new text for a file, and one call whose resolution before and
// after the edit may differ.
struct Edit {
  const char* what;
  const char* file;
  std::string text;
  const char* caller;  // a call whose resolution the edit settles
  const char* target;
  const char* resolved;
};

// For each edit, a program rebuilt in place must equal an application read whole from a disk that
// holds the new text. The call checked first gives a readable failure before the two long dumps
// are compared.
TEST_F(AppTest, RebuildingOneProgramGivesTheApplicationReadWhole) {
  // Among the rows is a name defined twice: Total then stands in MENU.PRG and UTIL.PRG, and the
  // call resolves to MENU.PRG, which comes earlier in the file set.
  const std::vector<Edit> edits = {
      {"a routine added that another file calls", "MENU.PRG",
       std::string(kMenu) + "FUNCTION Helper( c )\r\n   RETURN c\r\n", "MAIN.PRG", "HELPER", "MENU.PRG:HELPER"},
      {"a routine removed that others call", "UTIL.PRG", "FUNCTION Other()\r\n   RETURN 1\r\n", "MENU.PRG", "TOTAL",
       "none"},
      {"a routine renamed", "UTIL.PRG", "FUNCTION Helper( n )\r\n   RETURN n\r\n", "MAIN.PRG", "HELPER",
       "UTIL.PRG:HELPER"},
      {"the same name defined twice", "MENU.PRG", std::string(kMenu) + "FUNCTION Total( x )\r\n   RETURN x\r\n",
       "MAIN.PRG", "TOTAL", "MENU.PRG:TOTAL"},
      {"lines added above the USE and another table opened", "MAIN.PRG",
       "// moved\r\n// down\r\n" + std::string(kMain) + "USE Orders\r\n? OrdNo\r\n", "MAIN.PRG", "TOTAL",
       "UTIL.PRG:TOTAL"},
      {"a call of the dialect's own word", "MENU.PRG", "PROCEDURE Menu\r\n   ? Len( Total( 3 ) )\r\nRETURN\r\n",
       "MENU.PRG", "TOTAL", "UTIL.PRG:TOTAL"},
      {"a program no longer called", "MAIN.PRG", "FUNCTION Main()\r\n   RETURN Total( 1 )\r\n", "MAIN.PRG", "TOTAL",
       "UTIL.PRG:TOTAL"},
      {"a program on disk called for the first time", "MENU.PRG", "PROCEDURE Menu\r\n   DO Extra\r\nRETURN\r\n",
       "EXTRA.PRG", "TOTAL", "UTIL.PRG:TOTAL"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    // Undoes the file written by the previous round, so edits do not add up.
    SetUp();
    // On disk in every round, but called by the last edit alone.
    dir.Write("EXTRA.PRG", "PROCEDURE Extra\r\n   ? Total( 9 )\r\nRETURN\r\n");
    Application app = Read(true);
    ASSERT_TRUE(RebuildProgram(app, dir / e.file, e.text));
    EXPECT_EQ(CallOf(app, e.caller, e.target), e.resolved);
    // Written only after the rebuild, so the rebuild cannot have taken the new text from the disk.
    dir.Write(e.file, e.text);
    // The right side is read without the rebuildable option, so the comparison also shows that the
    // option leaves the result unchanged.
    EXPECT_EQ(Dump(app), Dump(Read(false)));
  }
}

// Three rebuilds on one application: Helper comes and Total leaves with UTIL.PRG, Total returns
// through MENU.PRG, then the original UTIL.PRG takes Helper away and defines Total a second time.
// State left over from an earlier step would show in the final dump.
TEST_F(AppTest, EditsOneAfterAnotherStayEqualToAWholeReading) {
  Application app = Read(true);
  ASSERT_TRUE(RebuildProgram(app, dir / "UTIL.PRG", "FUNCTION Helper()\r\n   RETURN 0\r\n"));
  ASSERT_TRUE(RebuildProgram(app, dir / "MENU.PRG", std::string(kMenu) + "FUNCTION Total( n )\r\n   RETURN n\r\n"));
  ASSERT_TRUE(RebuildProgram(app, dir / "UTIL.PRG", kUtil));
  EXPECT_EQ(CallOf(app, "MAIN.PRG", "HELPER"), "none");
  // Total is defined twice again: the two definitions are a duplicate.
  ASSERT_EQ(app.model.duplicates.size(), 1u);
  // Only MENU.PRG needs writing, as the disk still holds the original UTIL.PRG.
  dir.Write("MENU.PRG", std::string(kMenu) + "FUNCTION Total( n )\r\n   RETURN n\r\n");
  EXPECT_EQ(Dump(app), Dump(Read(false)));
}

// Rebuilds MENU.PRG alone and checks that what the model took from MAIN.PRG and UTIL.PRG is
// neither dropped nor entered twice.
TEST_F(AppTest, TheOtherProgramsDefinesAndClassesStayAfterARebuild) {
  Application app = Read(true);
  ASSERT_TRUE(RebuildProgram(app, dir / "MENU.PRG", "PROCEDURE Menu\r\n   ? LIMIT\r\nRETURN\r\n"));
  // UTIL.PRG's #define and its class with the call of its method the model
  // makes; Min stays visible in its own file only.
  EXPECT_EQ(app.model.defines.count("LIMIT"), 1u);
  // LIMIT2 comes from DEFS.CH, which is reached through the include in UTIL.PRG.
  EXPECT_EQ(app.model.defines.count("LIMIT2"), 1u);
  ASSERT_EQ(app.model.sourceProblems.size(), 1u);
  EXPECT_EQ(app.model.sourceProblems[0].problem, "#include cycle: DEFS.CH -> DEFS.CH (each file read once)");
  // The REPLACE in MAIN.PRG, still counted once after the rebuild.
  ASSERT_EQ(app.model.writes.size(), 1u);
  EXPECT_EQ(app.model.files[static_cast<size_t>(app.model.writes[0].file)].name, "MAIN.PRG");
  ASSERT_EQ(app.model.classParents.count("SHAPE"), 1u);
  EXPECT_EQ(app.model.classParents.at("SHAPE"), std::vector<std::string>{"BASE"});
  EXPECT_EQ(CallOf(app, "UTIL.PRG", "SHAPE:AREA"), "UTIL.PRG:SHAPE:AREA");
  EXPECT_EQ(CallOf(app, "UTIL.PRG", "MIN"), "UTIL.PRG:MIN");
  dir.Write("MENU.PRG", "PROCEDURE Menu\r\n   ? LIMIT\r\nRETURN\r\n");
  EXPECT_EQ(Dump(app), Dump(Read(false)));
}

// A rebuild is refused for a reading made without the option, for a file that is not a program,
// and for a path the application does not know.
TEST_F(AppTest, OnlyAProgramOfARebuildableReadingIsRebuilt) {
  Application plain = Read(false);
  EXPECT_FALSE(RebuildProgram(plain, dir / "MENU.PRG", "PROCEDURE Menu\r\n"));
  Application app = Read(true);
  const std::string before = Dump(app);
  EXPECT_FALSE(RebuildProgram(app, dir / "CUST.DBF", "PROCEDURE Cust\r\n"));
  EXPECT_FALSE(RebuildProgram(app, dir / "NONE.PRG", "PROCEDURE None\r\n"));
  // A refused rebuild must leave the application as it was, not half changed.
  EXPECT_EQ(Dump(app), before);
}

}  // namespace
}  // namespace vexo
