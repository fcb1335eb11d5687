// The application's main programs, the one rule every view starts from:
// --unused, --calls without a NAME and the site's front page agree on them.
// Every expected view is worked out by hand from the sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/link_scripts.h"
#include "test_support.h"

namespace vexo {
namespace {

class MainsTest : public ::testing::Test {
 protected:
  TempDir dir;
  RunResult Run(std::vector<std::string> args) { return RunInDir(dir.path(), args, ShippedConfigDir()); }
};

/// The list under `heading` on a page, up to the next heading.
std::string Section(const std::string& page, const std::string& heading) {
  size_t at = page.find("<h2>" + heading + "</h2>");
  if (at == std::string::npos) return "";
  size_t end = page.find("<h2>", at + 4);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(MainsTest, ARingOfProgramsStartsFromItsFirstInEveryView) {
  // MAIN and MENU call each other: nobody is uncalled, so the main program
  // is the first of the ring, and every view starts there.
  dir.Write("MAIN.PRG", "DO MENU\nRETURN\n");
  dir.Write("MENU.PRG", "DO MAIN\nRETURN\n");
  RunResult unused = Run({"MAIN.PRG", "MENU.PRG", "--unused"});
  ASSERT_EQ(unused.status, 0) << unused.errors;
  EXPECT_EQ(unused.report.substr(0, unused.report.find("\n\nFiles")),
            "Main programs: MAIN.PRG\n\nNot reached:\n  (none)");
  RunResult calls = Run({"MAIN.PRG", "MENU.PRG", "--calls"});
  ASSERT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN.PRG\n   2    MENU.PRG  MAIN.PRG:1\n   3      MAIN.PRG  MENU.PRG:1  [recursive, see 1]\n");
  const std::string site = dir.path() + "/site";
  RunResult html = Run({"MAIN.PRG", "MENU.PRG", "--html=" + site});
  ASSERT_EQ(html.status, 0) << html.errors;
  std::string index = ReadFile(site + "/index.html");
  for (const char* heading : {"Main programs", "Roots of the call graph"}) {
    std::string list = Section(index, heading);
    EXPECT_NE(list.find(">MAIN.PRG</a>"), std::string::npos) << heading;
    EXPECT_EQ(list.find(">MENU.PRG</a>"), std::string::npos) << heading;
  }
}

TEST(LinkScripts, EachKindNamesItsExecutablesAndPrograms) {
  struct Case {
    const char* file;
    const char* text;
    std::vector<LinkedExecutable> executables;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      // FI and FILE lists, a path and an object, OUTPUT naming it; LIB and
      // comments are no programs.
      {"APP.LNK",
       "# main first\r\nOUTPUT shop\r\nFI main, lib\\menu.obj\r\nLIB clipper\r\nFILE c:\\x\\tool\r\n",
       {{"SHOP.EXE", {"MAIN", "MENU", "TOOL"}}},
       {}},
      {"APP.LNK", "FILE main\n", {{"APP.EXE", {"MAIN"}}}, {}},
      // Only .EXE targets are executables; a rule continues after '\'.
      {"APP.RMK",
       "// make\nshop.exe: main.obj \\\n  menu.obj clipper.lib\nmain.obj: main.prg\ntool.exe: tool.obj\n",
       {{"SHOP.EXE", {"MAIN", "MENU"}}, {"TOOL.EXE", {"TOOL"}}},
       {}},
      {"SHOP.CLP", "main\nmenu.prg\n\nshop.clp\n", {{"SHOP.EXE", {"MAIN", "MENU"}}}, {"names itself"}},
      // Options, C sources and libraries' files are no programs.
      {"shop.hbp",
       "-oshopper -w3\nmain.prg tool.c\nmenu hbct.hbc shop.hbp\n",
       {{"SHOPPER", {"MAIN", "MENU"}}},
       {"names itself"}},
      {"LIB.HBM", "-w3\n", {}, {}},
  };
  for (const Case& c : cases) {
    LinkScriptText got = ReadLinkScript(c.file, c.text);
    ASSERT_EQ(got.executables.size(), c.executables.size()) << c.file << ": " << c.text;
    for (size_t i = 0; i < c.executables.size(); ++i) {
      EXPECT_EQ(got.executables[i].name, c.executables[i].name) << c.text;
      EXPECT_EQ(got.executables[i].programs, c.executables[i].programs) << c.text;
    }
    EXPECT_EQ(got.problems, c.problems) << c.text;
  }
  EXPECT_FALSE(IsLinkScriptName("APP.PRG"));
}

class LinkedApplication : public MainsTest {
 protected:
  void SetUp() override {
    // Two executables share MENU; OLD is linked by neither.
    dir.Write("MAIN.PRG", "FUNCTION Main()\n   Menu()\n   RETURN NIL\n");
    dir.Write("MENU.PRG", "FUNCTION Menu()\n   RETURN NIL\n");
    dir.Write("TOOL.PRG", "FUNCTION Tool()\n   Menu()\n   RETURN NIL\n");
    dir.Write("OLD.PRG", "FUNCTION Old()\n   RETURN NIL\n");
    dir.Write("APP.LNK", "OUTPUT app\nFI main, menu\nFILE gone.obj\nFI app.lnk\nLIB clipper\n");
    dir.Write("TOOL.RMK", "tool.exe: tool.obj \\\n   menu.obj\n\ntool.obj: tool.prg\n");
  }
};

TEST_F(LinkedApplication, UnusedFromEachExecutablesMain) {
  // The scripts are found beside the programs; each executable's first
  // program is a main program.
  RunResult r = Run({"*.PRG", "--unused", "--dialect=CLIPPER"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report,
            "Main programs: MAIN.PRG, TOOL.PRG\n"
            "\n"
            "Not reached:\n"
            "  OLD.PRG\n"
            "  OLD  OLD.PRG:1\n"
            "\n"
            "Executables:\n"
            "  APP.EXE (APP.LNK): MAIN.PRG, MENU.PRG\n"
            "  TOOL.EXE (TOOL.RMK): TOOL.PRG, MENU.PRG\n"
            "\n"
            "Programs no executable links:\n"
            "  OLD.PRG\n"
            "\n"
            "Link scripts' problems:\n"
            "  APP.LNK: names itself\n"
            "  APP.LNK: GONE is no program of the set\n"
            "\n"
            "Files no program names:\n"
            "  (none)\n"
            "\n"
            "Named by programs but not on disk:\n"
            "  (none)\n"
            "\n"
            "Called but defined nowhere:\n"
            "  (none)\n");
  // --calls starts from the same main programs (OLD is a root nobody calls).
  RunResult calls = Run({"*.PRG", "--calls", "--dialect=CLIPPER"});
  ASSERT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN  MAIN.PRG:1\n   2    MENU  MAIN.PRG:2\n   3  OLD  OLD.PRG:1\n   4  TOOL  TOOL.PRG:1\n"
            "   5    MENU  TOOL.PRG:2  [see 2]\n");
}

TEST_F(LinkedApplication, TheDocumentNamesTheExecutables) {
  RunResult r = Run({"*.PRG", "--json", "--dialect=CLIPPER"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const nlohmann::json doc = nlohmann::json::parse(r.report);
  EXPECT_EQ(doc["executables"], nlohmann::json::parse(R"([
      {"name": "APP.EXE", "script": "APP.LNK", "main": "MAIN.PRG", "programs": ["MAIN.PRG", "MENU.PRG"]},
      {"name": "TOOL.EXE", "script": "TOOL.RMK", "main": "TOOL.PRG", "programs": ["TOOL.PRG", "MENU.PRG"]}])"));
  EXPECT_EQ(doc["problems"], nlohmann::json::parse(R"([
      {"file": "APP.LNK", "problem": "names itself"},
      {"file": "APP.LNK", "problem": "GONE is no program of the set"}])"));
}

}  // namespace
}  // namespace vexo
