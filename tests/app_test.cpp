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
#include "platform/files.h"
#include "test_support.h"

namespace vexo {
namespace {

const char* const kConfig =
    "dialect = clipper\r\n"
    "dialect_type = compiler\r\n"
    "program = PRG\r\ndatabase = DBF\r\nmemory = MEM\r\nformat = FMT\r\ndbase4_index = MDX\r\n"
    "dbase3_index = NDX\r\nfox_index = IDX\r\nclipper_index = NTX\r\nvue_file = VUE\r\n"
    "reportform = FRM\r\nlabelform = LBL\r\n"
    "keywords_start clipper\r\nif\r\nendif\r\nupper\r\nlen\r\nreturn\r\nlocal\r\nuse\r\nkeywords_end\r\n";

const char* const kMain =
    "// The main program\r\n"           // 1
    "FUNCTION Main()\r\n"               // 2
    "   USE Cust INDEX Cust\r\n"        // 3
    "   ? CustNo + Total( 1 )\r\n"      // 4
    "   DO Menu\r\n"                    // 5
    "   ? Helper( Upper( Name ) )\r\n"  // 6
    "   RETURN NIL\r\n";                // 7

const char* const kMenu =
    "PROCEDURE Menu\r\n"                // 1
    "   LOCAL nPick := Total( 2 )\r\n"  // 2
    "   ? nPick\r\n"                    // 3
    "RETURN\r\n";                       // 4

const char* const kUtil =
    "FUNCTION Total( n )\r\n"  // 1
    "   RETURN n\r\n";         // 2

/// Everything of an application's model and data model as text, names by
/// their spelling, so that two readings can be compared whole.
std::string Dump(const Application& app) {
  const Model& m = app.model;
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };
  for (const ModelFile& f : m.files) line("file " + f.path + " " + f.name + (f.library ? " library" : ""));
  for (const Definition& d : m.definitions) {
    line("def " + d.name + " k" + std::to_string(static_cast<int>(d.kind)) + " s" + std::to_string(d.isStatic) + " f" +
         std::to_string(d.file) + " l" + std::to_string(d.line) + " if" + std::to_string(d.ifGroup) + "." +
         std::to_string(d.ifBranch) + " m" + std::to_string(d.module) + " e" + std::to_string(d.entry) + " b" +
         std::to_string(d.body));
  }
  for (const Reference& r : m.references) {
    line("ref " + std::string(ReferenceKindName(r.kind)) + " " + r.target + " m" + std::to_string(r.macro) + " f" +
         std::to_string(r.file) + " l" + std::to_string(r.line) + " from" + std::to_string(r.from) + " to" +
         std::to_string(r.to) + " b" + std::to_string(r.builtin) + " s" + std::to_string(r.self) + " found" +
         std::to_string(r.found));
  }
  for (const std::vector<int>& same : m.duplicates) {
    std::string text = "duplicates";
    for (int d : same) text += " " + std::to_string(d);
    line(text);
  }
  std::vector<std::string> sorted(m.defines.begin(), m.defines.end());
  for (const auto& [cls, parents] : m.classParents) {
    std::string text = "class " + cls;
    for (const std::string& p : parents) text += " " + p;
    sorted.push_back(text);
  }
  for (const auto& [alias, table] : m.aliasTables) sorted.push_back("alias " + alias + " " + table);
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& s : sorted) line(s);
  for (size_t i = 0; i < m.names.size(); ++i) {
    const NameUse& u = m.names[i];
    std::string tables;
    for (int t : m.TablesOf(u)) tables += " " + app.data.tables[static_cast<size_t>(t)].name;
    line("use " + std::string(u.name.text()) + " alias" + std::string(m.AliasOf(u).text()) + " f" +
         std::to_string(u.file) + " l" + std::to_string(u.line) + " from" + std::to_string(u.from) + " " +
         UseKindName(u.kind) + " w" + std::to_string(static_cast<int>(u.what)) + " d" +
         std::to_string(static_cast<int>(u.declaration)) + " " + std::to_string(u.macro) + std::to_string(u.keyword) +
         std::to_string(u.fieldSure) + std::to_string(u.variableSure) + tables);
  }
  for (const TableOpen& o : m.opens) {
    line("open f" + std::to_string(o.file) + " l" + std::to_string(o.line) + " " + o.table + " " + o.alias + " " +
         o.area);
  }
  for (const TableFile& t : app.data.tables) line("table " + t.path + " " + t.name);
  for (const IndexOfTable& i : app.data.indexes) {
    line("index " + i.path + " " + i.name + " " + i.key + " t" + std::to_string(i.table) + " " + i.why);
  }
  for (const auto& [index, table] : app.data.openedWith) line("opened " + index + " with " + table);
  for (const auto& [at, table] : app.data.usedAt) {
    line("used f" + std::to_string(at.first) + " l" + std::to_string(at.second) + " " + table);
  }
  for (const ApplicationFile& f : app.files) {
    std::string text = "set file " + f.facts.path + " " + f.facts.kind + " " + std::to_string(f.modelFile);
    for (const std::string& h : f.heading) text += " |" + h;
    for (const IndexTable& t : f.tables) text += " table " + t.table + t.why;
    line(text);
  }
  for (const ReadProblem& p : app.problems) line("problem " + p.path + p.text);
  return out;
}

class AppTest : public ::testing::Test {
 protected:
  TempDir dir;
  Configuration config;

  void SetUp() override {
    TestRun run;
    auto in = InputFile::FromBytes(kConfig, InputFile::Mode::Text);
    ReadConfigurationFile(run.rc, *in);
    config = run.rc.config;
    dir.Write("MAIN.PRG", kMain);
    dir.Write("MENU.PRG", kMenu);
    dir.Write("UTIL.PRG", kUtil);
    dir.Write("CUST.DBF", DatabaseFile({{"CUSTNO", 'N', 6}, {"NAME", 'C', 20}}));
    dir.Write("ORDERS.DBF", DatabaseFile({{"ORDNO", 'N', 8}}));
    dir.Write("CUST.NTX", NtxFile("CUSTNO"));
  }

  /// The file set of the directory's programs (the others are found by
  /// their names), as "*.PRG" gives it.
  ApplicationFileSet Set() const {
    ApplicationFileSet set;
    set.directory = dir.path() + "/";
    for (const char* name : {"MAIN.PRG", "MENU.PRG", "UTIL.PRG"})
      set.files.push_back(MakeFileEntry(set.directory, name));
    return set;
  }

  Application Read(bool rebuildable, SourceProvider sources = SourceProvider()) const {
    ReadOptions options;
    options.rebuildable = rebuildable;
    options.sources = std::move(sources);
    return ReadApplication(Set(), config, options);
  }

  /// The definition a call of `target` from file `file` resolves to, as
  /// "FILE:NAME", or "none".
  static std::string CallOf(const Application& app, const std::string& fileName, const std::string& target) {
    for (const Reference& r : app.model.references) {
      if (r.target != target || app.model.files[static_cast<size_t>(r.file)].name != fileName) continue;
      if (r.to < 0) return "none";
      const Definition& d = app.model.definitions[static_cast<size_t>(r.to)];
      return app.model.files[static_cast<size_t>(d.file)].name + ":" + d.name;
    }
    return "no call";
  }
};

TEST_F(AppTest, HeldTextIsReadInPlaceOfTheFile) {
  const std::string edited = "PROCEDURE Menu\r\n   ? Helper( 1 )\r\nRETURN\r\nFUNCTION Helper( x )\r\n   RETURN x\r\n";
  Application held = Read(false, SourceProvider(std::map<std::string, std::string>{{dir / "MENU.PRG", edited}}));
  // The file on disk is not what the model read.
  EXPECT_EQ(CallOf(held, "MAIN.PRG", "HELPER"), "MENU.PRG:HELPER");
  EXPECT_EQ(CallOf(Read(false), "MAIN.PRG", "HELPER"), "none");
  dir.Write("MENU.PRG", edited);
  EXPECT_EQ(Dump(held), Dump(Read(false)));
}

struct Edit {
  const char* what;
  const char* file;
  std::string text;
  const char* caller;  // a call whose resolution the edit settles
  const char* target;
  const char* resolved;
};

TEST_F(AppTest, RebuildingOneProgramGivesTheApplicationReadWhole) {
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
    SetUp();
    dir.Write("EXTRA.PRG", "PROCEDURE Extra\r\n   ? Total( 9 )\r\nRETURN\r\n");
    Application app = Read(true);
    ASSERT_TRUE(RebuildProgram(app, dir / e.file, e.text));
    EXPECT_EQ(CallOf(app, e.caller, e.target), e.resolved);
    dir.Write(e.file, e.text);
    EXPECT_EQ(Dump(app), Dump(Read(false)));
  }
}

TEST_F(AppTest, EditsOneAfterAnotherStayEqualToAWholeReading) {
  Application app = Read(true);
  ASSERT_TRUE(RebuildProgram(app, dir / "UTIL.PRG", "FUNCTION Helper()\r\n   RETURN 0\r\n"));
  ASSERT_TRUE(RebuildProgram(app, dir / "MENU.PRG", std::string(kMenu) + "FUNCTION Total( n )\r\n   RETURN n\r\n"));
  ASSERT_TRUE(RebuildProgram(app, dir / "UTIL.PRG", kUtil));
  EXPECT_EQ(CallOf(app, "MAIN.PRG", "HELPER"), "none");
  // Total is defined twice again: the two definitions are a duplicate.
  ASSERT_EQ(app.model.duplicates.size(), 1u);
  dir.Write("MENU.PRG", std::string(kMenu) + "FUNCTION Total( n )\r\n   RETURN n\r\n");
  EXPECT_EQ(Dump(app), Dump(Read(false)));
}

TEST_F(AppTest, OnlyAProgramOfARebuildableReadingIsRebuilt) {
  Application plain = Read(false);
  EXPECT_FALSE(RebuildProgram(plain, dir / "MENU.PRG", "PROCEDURE Menu\r\n"));
  Application app = Read(true);
  const std::string before = Dump(app);
  EXPECT_FALSE(RebuildProgram(app, dir / "CUST.DBF", "PROCEDURE Cust\r\n"));
  EXPECT_FALSE(RebuildProgram(app, dir / "NONE.PRG", "PROCEDURE None\r\n"));
  EXPECT_EQ(Dump(app), before);
}

}  // namespace
}  // namespace vexo
