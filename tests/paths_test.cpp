// Applications spread over directories: files named by their paths, names
// of programs read as DOS reads them, lookups kept inside the application,
// and indexes paired with the tables of their own directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_fixtures.h"
#include "formats/readers.h"
#include "model/tables.h"
#include "platform/dos_names.h"
#include "test_support.h"

namespace vexo {
namespace {

using Json = nlohmann::json;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DosNames, ReadFoldAndRelate) {
  struct Case {
    const char* written;
    bool absolute;
    const char* joined;
  } cases[] = {
      {"..\\data\\cust", false, "../data/cust"},
      {".\\x.prg", false, "x.prg"},
      {"\\app\\x", true, "app/x"},
      {"/etc/passwd", true, "etc/passwd"},
      {"C:\\WINDOWS\\WIN", true, "WINDOWS/WIN"},
      {"c:TOOLS", false, "TOOLS"},
      {"sub\\\\x", false, "sub/x"},
      {"2ND", false, "2ND"},
      {"C:", false, ""},
  };
  for (const Case& c : cases) {
    DosName n = ReadDosName(c.written);
    EXPECT_EQ(n.absolute, c.absolute) << c.written;
    EXPECT_EQ(n.Joined(), c.joined) << c.written;
  }
  EXPECT_EQ(FoldPath("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(FoldPath("/a/../../etc"), std::nullopt);
  EXPECT_EQ(FoldPath("a/../../b"), "../b");
  EXPECT_EQ(RelativeTo("/r/app/sub/x", "/r/app"), "sub/x");
  EXPECT_EQ(RelativeTo("/r/lib/x", "/r/app"), "../lib/x");
  EXPECT_EQ(RelativeTo("/r/ab/x", "/r/a"), "../ab/x");
  EXPECT_EQ(RelativeTo("/x", ""), "x");
}

// The one rule that gives an index its table, over directories.
TEST(IndexTables, OwnDirectoryFirstThenOpenedWithThenTheOnlyOne) {
  DataModel data;
  const std::string fields = DatabaseFile({{"CODVAC", 'N', 6}});
  AddTable(data, "a/CELULA.DBF", "a/CELULA.DBF", ReadDatabaseRecord(*InputFile::FromBytes(fields)));
  AddTable(data, "b/CELULA.DBF", "b/CELULA.DBF", ReadDatabaseRecord(*InputFile::FromBytes(fields)));
  auto index = [&](const std::string& path) {
    IndexRecord r;
    r.key = "CODVAC";
    AddIndex(data, path, path, r);
  };
  index("a/CELULA.NTX");  // its own directory's table of its name
  index("b/CELULA.NTX");  // the same, not a/'s
  index("b/BYCOD.NTX");   // the only table of its directory that covers it
  index("c/BYCOD.NTX");   // none in c/; the programs open it with a/
  index("c/CELULA.NTX");  // none in c/, not opened: the first of its name
  index("c/OTHER.NTX");   // two cover it, nothing says which
  data.openedWith.emplace_back("c/BYCOD.NTX", "a/CELULA.DBF");
  AssignIndexTables(data);
  const int expected[] = {0, 1, 1, 0, 0, -1};
  ASSERT_EQ(data.indexes.size(), std::size(expected));
  for (size_t i = 0; i < data.indexes.size(); ++i) {
    EXPECT_EQ(data.indexes[i].table, expected[i]) << data.indexes[i].name;
  }
  EXPECT_EQ(data.indexes[5].why,
            "several databases of the set have every field of its key: a/CELULA.DBF, b/CELULA.DBF");
}

// Same-named programs and tables in two directories, and two programs whose
// names differ only in letter case.
class TwoDirectoriesTest : public ::testing::Test {
 protected:
  TempDir dir;
  TempDir programDir;
  void SetUp() override {
    programDir.Write("VEXO.CFG", kMinimalConfig);
    dir.Write("MAIN.PRG", "DO a\\X\nDO b\\X\nDO TOOL\n");
    dir.Write("TOOL.PRG", "? 1\n");
    dir.Write("tool.prg", "? 2\n");
    dir.Write("a/X.PRG", "USE CELULA INDEX CELULA\n? CODVAC\n");
    dir.Write("b/X.PRG", "USE CELULA\n? CODVAC\nDO Helper\nPROCEDURE Helper\nRETURN\n");
    const std::string table = DatabaseFile({{"CODVAC", 'N', 6}});
    dir.Write("a/CELULA.DBF", table);
    dir.Write("b/CELULA.DBF", table);
    dir.Write("a/CELULA.NTX", NtxFile("CODVAC"));
    dir.Write("b/CELULA.NTX", NtxFile("CODVAC"));
  }
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, programDir.path()); }
};

TEST_F(TwoDirectoriesTest, EveryViewNamesFilesByTheirPaths) {
  RunResult calls = Run({".", "--recursive", "--calls"});
  EXPECT_EQ(calls.status, 0) << calls.errors;
  EXPECT_TRUE(Has(calls.report, "   2    a/X.PRG  MAIN.PRG:1\n")) << calls.report;
  EXPECT_TRUE(Has(calls.report, "   3    b/X.PRG  MAIN.PRG:2\n")) << calls.report;
  EXPECT_TRUE(Has(calls.report, "   4      HELPER  b/X.PRG:3\n")) << calls.report;
  EXPECT_TRUE(Has(calls.report, "Defined more than once:\n")) << calls.report;
  EXPECT_TRUE(Has(calls.report, "  TOOL: TOOL.PRG, tool.prg\n")) << calls.report;
  EXPECT_TRUE(Has(calls.report, "  X: a/X.PRG, b/X.PRG\n")) << calls.report;

  RunResult uses = Run({".", "--recursive", "--uses=CODVAC"});
  EXPECT_EQ(uses.status, 0) << uses.errors;
  EXPECT_TRUE(Has(uses.report, "  field of a/CELULA.DBF: Numeric 6\n")) << uses.report;
  EXPECT_TRUE(Has(uses.report, "  field of b/CELULA.DBF: Numeric 6\n")) << uses.report;
  // One of the two tables by its path: its field only.
  RunResult one = Run({".", "--recursive", "--uses=b/celula->CODVAC"});
  EXPECT_EQ(one.status, 0) << one.errors;
  EXPECT_FALSE(Has(one.report, "a/CELULA.DBF")) << one.report;
  EXPECT_TRUE(Has(one.report, "  field of b/CELULA.DBF: Numeric 6\nb/X.PRG\n")) << one.report;

  RunResult json = Run({".", "--recursive", "--json"});
  ASSERT_EQ(json.status, 0) << json.errors;
  Json doc = Json::parse(json.report);
  std::vector<std::string> resolved, tables;
  for (const Json& p : doc["programs"]) {
    for (const Json& r : p["references"]) {
      if (r.contains("resolves") && r["resolves"].is_object()) resolved.push_back(r["resolves"]["file"]);
    }
  }
  EXPECT_EQ(resolved, (std::vector<std::string>{"a/X.PRG", "b/X.PRG", "TOOL.PRG", "b/X.PRG"}));
  // Each index on the table of its own directory.
  for (const Json& i : doc["indexes"]) {
    tables.push_back(i["path"].get<std::string>() + " " + i["table"].get<std::string>());
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"a/CELULA.NTX a/CELULA.DBF", "b/CELULA.NTX b/CELULA.DBF"}));
}

TEST_F(TwoDirectoriesTest, TheSiteNamesAndLinksEachFileByItsPath) {
  RunResult site = Run({".", "--recursive", "--html=" + dir / "site"});
  ASSERT_EQ(site.status, 0) << site.errors;
  // Each program's USE links the database of its own directory.
  EXPECT_TRUE(Has(dir.Read("site/a~x.prg.html"), "href=\"a~celula.dbf.html\""));
  EXPECT_FALSE(Has(dir.Read("site/a~x.prg.html"), "href=\"b~celula.dbf.html\""));
  EXPECT_TRUE(Has(dir.Read("site/b~x.prg.html"), "href=\"b~celula.dbf.html\""));
  const std::string table = dir.Read("site/b~celula.dbf.html");
  EXPECT_TRUE(Has(table, "<h1>b/CELULA.DBF</h1>"));
  // The programs that use it: the one of its own directory.
  EXPECT_TRUE(Has(table, "href=\"b~x.prg.html\"")) << table;
  EXPECT_FALSE(Has(table, "href=\"a~x.prg.html\"")) << table;
  const std::string search = dir.Read("site/search-index.js");
  EXPECT_TRUE(Has(search, "\"a/CELULA.DBF\"")) << search;
  EXPECT_TRUE(Has(search, "\"b/CELULA.DBF\"")) << search;
  EXPECT_TRUE(Has(search, "\"tool.prg\"")) << search;
}

TEST_F(TwoDirectoriesTest, NamesTakePaths) {
  RunResult b = Run({".", "--recursive", "--calls=b/X.PRG"});
  EXPECT_EQ(b.status, 0) << b.errors;
  EXPECT_EQ(b.report.substr(0, b.report.find('\n')), "   1  b/X.PRG");
  RunResult backslash = Run({".", "--recursive", "--callers=B\\X.PRG:HELPER"});
  EXPECT_EQ(backslash.status, 0) << backslash.errors;
  EXPECT_EQ(backslash.report.substr(0, backslash.report.find("\n\n")),
            "   1  HELPER  b/X.PRG:4\n"
            "   2    b/X.PRG  b/X.PRG:3\n"
            "   3      MAIN.PRG  MAIN.PRG:2");
  // FILE:NAME by the base alone: only one of the two X files has HELPER.
  RunResult byBase = Run({".", "--recursive", "--callers=x:helper"});
  EXPECT_EQ(byBase.status, 0) << byBase.errors;
  EXPECT_EQ(byBase.report.substr(0, byBase.report.find('\n')), "   1  HELPER  b/X.PRG:4");
  RunResult twoX = Run({".", "--recursive", "--calls=X.PRG"});
  EXPECT_EQ(twoX.status, 2);
  EXPECT_EQ(twoX.errors, "vexo: X.PRG: more than one routine or program of that name: a/X.PRG; b/X.PRG\n");
  // Twins: the very spelling is one of them; another spelling is both.
  RunResult lower = Run({".", "--calls=tool.prg"});
  EXPECT_EQ(lower.status, 0) << lower.errors;
  EXPECT_EQ(lower.report.substr(0, lower.report.find('\n') + 1), "   1  tool.prg\n");
  RunResult mixed = Run({".", "--calls=Tool.prg"});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(mixed.errors, "vexo: Tool.prg: more than one routine or program of that name: TOOL.PRG; tool.prg\n");
}

// File names as DOS reads them: a path up and over, names of digits, a
// drive letter.
TEST(ProgramFileNames, ReadAsDosReadsThem) {
  TempDir dir;
  TempDir programDir;
  programDir.Write("VEXO.CFG", kMinimalConfig);
  dir.Write("app/MAIN.PRG", "DO sub\\MENU\n");
  dir.Write("app/sub/MENU.PRG", "USE ..\\data\\cust\nDO ..\\lib\\x\nDO 2nd\nUSE 1999\nDO C:TOOLS\n");
  dir.Write("app/data/CUST.DBF", DatabaseFile({{"RIGHT", 'C', 1}}));
  dir.Write("app/sub/data/CUST.DBF", DatabaseFile({{"WRONG", 'C', 1}}));
  dir.Write("app/lib/X.PRG", "");
  dir.Write("app/sub/2ND.PRG", "");
  dir.Write("app/sub/ND.PRG", "");
  dir.Write("app/sub/1999.DBF", DatabaseFile({{"YEAR", 'N', 4}}));
  dir.Write("app/sub/TOOLS.PRG", "");
  RunResult calls = RunInDir(dir.path(), {"app", "--calls=MAIN.PRG"}, programDir.path());
  EXPECT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN.PRG\n"
            "   2    sub/MENU.PRG  MAIN.PRG:1\n"
            "   3      lib/X.PRG  sub/MENU.PRG:2\n"
            "   4      sub/2ND.PRG  sub/MENU.PRG:3\n"
            "   5      sub/TOOLS.PRG  sub/MENU.PRG:5\n");
  RunResult sql = RunInDir(dir.path(), {"app", "--sql=sqlite"}, programDir.path());
  EXPECT_EQ(sql.status, 0) << sql.errors;
  EXPECT_TRUE(Has(sql.report, "-- data/CUST.DBF: 0 records\n")) << sql.report;
  EXPECT_TRUE(Has(sql.report, "-- sub/1999.DBF: 0 records\n")) << sql.report;
  EXPECT_FALSE(Has(sql.report, "WRONG")) << sql.report;
}

// The tree chart reads a procedure file's name as the model does: the
// drive letter dropped.
TEST(ProgramFileNames, TheTreeChartDropsTheDriveLetter) {
  TempDir dir;
  TempDir programDir;
  programDir.Write("VEXO.CFG", kMinimalConfig);
  dir.Write("MAIN.PRG", "SET PROCEDURE TO C:\\LIB\\PROCS\nDO Hello\n");
  dir.Write("lib/PROCS.PRG", "PROCEDURE Hello\nDO Deep\nRETURN\n");
  RunResult chart = RunInDir(dir.path(), {"MAIN.PRG", "T"}, programDir.path());
  EXPECT_EQ(chart.status, 0) << chart.errors;
  EXPECT_TRUE(Has(chart.report, "HELLO -(Procedure file: C:\\LIB\\PROCS.PRG)\n")) << chart.report;
  EXPECT_TRUE(Has(chart.report, "DEEP (External)\n")) << chart.report;
}

// A hostile program reaching out: nothing outside is read, each name is
// listed as outside with its text, and the message says how to take it in.
TEST(OutsideTheApplication, NothingIsReadAndEachNameIsListed) {
  TempDir dir;
  TempDir programDir;
  programDir.Write("VEXO.CFG", kMinimalConfig);
  dir.Write("secret.cfg", "PROCEDURE Stolen\n");
  dir.Write("OUTSIDE.PRG", "PROCEDURE Leaked\n");
  dir.Write("etc/T.DBF", DatabaseFile({{"SECRETFLD", 'C', 8}}));
  dir.Write("app/MAIN.PRG",
            "DO sub\\..\\..\\secret.cfg\nDO ..\\outside\nUSE ..\\etc\\t\nDO \\etc\\passwd\nUSE C:\\etc\\t\n"
            "USE link\\T\nDO NOTES.TXT\n");
  dir.Write("app/NOTES.TXT", "PROCEDURE Noted\n");
  ASSERT_EQ(::symlink((dir / "etc").c_str(), (dir / "app/link").c_str()), 0);

  RunResult json = RunInDir(dir.path(), {"app", "--json"}, programDir.path());
  ASSERT_EQ(json.status, 0) << json.errors;
  for (const char* word : {"STOLEN", "LEAKED", "SECRETFLD", "NOTED", "OUTSIDE.PRG\"", "T.DBF"}) {
    EXPECT_FALSE(Has(json.report, word)) << word;
  }
  Json doc = Json::parse(json.report);
  std::vector<int> outside;
  for (const Json& r : doc["programs"][0]["references"]) {
    if (r.value("outside", false)) outside.push_back(r["line"].get<int>());
  }
  EXPECT_EQ(outside, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  const std::string root = dir.path();
  EXPECT_TRUE(
      Has(json.errors, "vexo: MAIN.PRG:2: DO ..\\OUTSIDE is outside the application: not read (to take it in: vexo " +
                           root + " --recursive, or --include=" + root + ")\n"))
      << json.errors;
  EXPECT_TRUE(Has(json.errors,
                  "vexo: MAIN.PRG:4: DO \\ETC\\PASSWD is outside the application: not read (to take it "
                  "in: vexo / --recursive, or --include=/ETC)\n"))
      << json.errors;

  RunResult unused = RunInDir(dir.path(), {"app", "--unused"}, programDir.path());
  EXPECT_EQ(unused.status, 0) << unused.errors;
  EXPECT_TRUE(Has(unused.report,
                  "\nOutside the application (not read):\n"
                  "  SUB\\..\\..\\SECRET.CFG  do, MAIN.PRG:1\n"
                  "  ..\\OUTSIDE  do, MAIN.PRG:2\n"
                  "  ..\\ETC\\T  use, MAIN.PRG:3\n"
                  "  \\ETC\\PASSWD  do, MAIN.PRG:4\n"
                  "  C:\\ETC\\T  use, MAIN.PRG:5\n"
                  "  LINK\\T  use, MAIN.PRG:6\n"))
      << unused.report;
  RunResult calls = RunInDir(dir.path(), {"app", "--calls"}, programDir.path());
  EXPECT_TRUE(Has(calls.report, "..\\OUTSIDE (outside the application)  MAIN.PRG:2\n")) << calls.report;

  // The site: no page of a file outside, no link from the names.
  RunResult site = RunInDir(dir.path(), {"app", "--html=" + dir / "site"}, programDir.path());
  ASSERT_EQ(site.status, 0) << site.errors;
  const std::string manifest = dir.Read("site/vexo-manifest.txt");
  EXPECT_FALSE(Has(manifest, "outside")) << manifest;
  EXPECT_FALSE(Has(manifest, "t.dbf")) << manifest;
  const std::string listing = dir.Read("site/main.prg.html");
  EXPECT_FALSE(Has(listing, "LEAKED"));
  EXPECT_FALSE(Has(listing, "href=\"notes.txt.html\""));

  // Taken in with --include: the program and the table are read, a file
  // of no program extension still is not.
  RunResult included = RunInDir(dir.path(), {"app", "--include=" + root, "--json"}, programDir.path());
  ASSERT_EQ(included.status, 0) << included.errors;
  EXPECT_TRUE(Has(included.report, "LEAKED")) << included.report;
  EXPECT_TRUE(Has(included.report, "\"../OUTSIDE.PRG\"")) << included.report;
  RunResult tables = RunInDir(dir.path(), {"app", "--include=" + root, "--sql"}, programDir.path());
  ASSERT_EQ(tables.status, 0) << tables.errors;
  EXPECT_TRUE(Has(tables.report, "-- ../etc/T.DBF: 0 records\n")) << tables.report;
  EXPECT_FALSE(Has(included.report, "STOLEN"));
  EXPECT_FALSE(Has(included.report, "NOTED"));
  RunResult missing = RunInDir(dir.path(), {"app", "--include=" + root + "/none", "--json"}, programDir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.errors, "vexo: --include=" + root + "/none: no such directory\n");
}

}  // namespace
}  // namespace vexo
