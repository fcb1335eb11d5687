// The HTML site: its page names, the listing it shows, its links, the
// escaping of users' texts, and the rules of the directory it writes into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "data_fixtures.h"
#include "listing_support.h"
#include "platform/process.h"
#include "test_support.h"
#include "views/html.h"

namespace vexo {
namespace {

TEST(HtmlNames, PageNamesUrlsAndEscapes) {
  const std::pair<const char*, const char*> pages[] = {
      {"MAIN.PRG", "main.prg.html"}, {"sub/Main.Prg", "sub~main.prg.html"}, {"A B#%.PRG", "a_b__.prg.html"},
      {".hidden", "_.hidden.html"},  {"\xC3\x87\x41.DBF", "__a.dbf.html"},  {"x-y_z.ntx", "x-y_z.ntx.html"},
  };
  for (const auto& [path, page] : pages) EXPECT_EQ(PageNameOf(path), page) << path;
  EXPECT_EQ(UrlEncoded("main.prg-2.html"), "main.prg-2.html");
  EXPECT_EQ(UrlEncoded("a b#c?d%\xC3\x87"), "a%20b%23c%3Fd%25%C3%87");
  EXPECT_EQ(HtmlEscaped("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(HtmlListing, LinesAsTheListingIndentsAndRecasesThem) {
  TestRun t;
  SetTestDialect(t.rc.config);
  std::string longLine(70000, 'a');
  auto in =
      InputFile::FromBytes("if x\ny = 1\ntext\n  keep  ME\nendtext\nendif\n" + longLine + "\nz", InputFile::Mode::Text);
  struct Seen {
    int depth;
    std::string text;
    bool cut;
  };
  std::vector<Seen> seen;
  ListProgramLines(t.rc, *in, [&](const ListedLine& l) { seen.push_back({l.depth, std::string(l.text), l.cut}); });
  ASSERT_EQ(seen.size(), 8u);
  const Seen expected[] = {{0, "IF x", false},    {1, "y = 1", false}, {1, "TEXT", false}, {0, "  keep  ME", false},
                           {1, "ENDTEXT", false}, {0, "ENDIF", false}, {0, "", true},      {0, "z", false}};
  for (size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(seen[k].depth, expected[k].depth) << "line " << k + 1;
    if (k != 6) {
      EXPECT_EQ(seen[k].text, expected[k].text) << "line " << k + 1;
    }
    EXPECT_EQ(seen[k].cut, expected[k].cut) << "line " << k + 1;
  }
  EXPECT_EQ(seen[6].text, std::string(kListedLineRoom, 'a'));
  EXPECT_TRUE(t.Report().empty()) << "nothing goes to the report";
}

/// Every id of a page, and every href and src of it.
struct PageLinks {
  std::set<std::string> ids;
  std::vector<std::string> targets;
};

PageLinks LinksOf(const std::string& html) {
  PageLinks p;
  static const std::regex id(R"re(\sid="([^"]*)")re");
  static const std::regex target(R"re(\s(?:xlink:href|href|src)="([^"]*)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it) {
    p.ids.insert((*it)[1]);
  }
  for (auto it = std::sregex_iterator(html.begin(), html.end(), target); it != std::sregex_iterator(); ++it) {
    p.targets.push_back((*it)[1]);
  }
  return p;
}

/// The links of every page of the site that go nowhere; empty when all of
/// them reach a page of the site and an id in it.
std::vector<std::string> BrokenLinks(const std::string& dir) {
  std::map<std::string, PageLinks> pages;
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename();
    files.insert(name);
    if (name.size() > 5 && name.substr(name.size() - 5) == ".html") pages[name] = LinksOf(ReadFile(e.path()));
  }
  std::vector<std::string> broken;
  for (const auto& [name, page] : pages) {
    for (const std::string& t : page.targets) {
      size_t hash = t.find('#');
      std::string file = hash == std::string::npos ? t : t.substr(0, hash);
      std::string fragment = hash == std::string::npos ? "" : t.substr(hash + 1);
      if (file.empty()) file = name;
      if (file.find(':') != std::string::npos || file.find('/') != std::string::npos || !files.count(file)) {
        broken.push_back(name + " -> " + t);
      } else if (!fragment.empty() && (!pages.count(file) || !pages[file].ids.count(fragment))) {
        broken.push_back(name + " -> " + t);
      }
    }
  }
  return broken;
}

void WriteShop(const TempDir& dir) {
  dir.Write("MAIN.PRG",
            "* The shop's main program\r\nPUBLIC gShop\r\ngShop = \"<b>&Co</b>\"\r\nDO WHILE .T.\r\n"
            "USE CUST INDEX BYNAME\r\nDO REPORT\r\nENDDO\r\n");
  dir.Write("REPORT.PRG", "? gShop\r\nRETURN\r\n");
  dir.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}, {"QTY", 'N', 5, 1}}, 2));
  dir.Write("BYNAME.NDX", NdxFile("UPPER(NAME)"));
}

TEST(HtmlSite, PagesLinkCallsFilesAndNames) {
  TempDir work;
  WriteShop(work);
  std::string site = work / "site";
  RunResult r = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.report, "") << "the site is written only into its directory";

  std::string main = ReadFile(site + "/main.prg.html");
  // The DO of line 6 reaches the program REPORT.PRG; the USE of line 5 its
  // database and index; line 3 assigns the public variable.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(main, m, std::regex("<span class=\"l\" id=\"L6\">[^\n]*\n")));
  EXPECT_NE(m.str().find("href=\"report.prg.html\""), std::string::npos) << m.str();
  ASSERT_TRUE(std::regex_search(main, m, std::regex("<span class=\"l\" id=\"L5\">[^\n]*\n")));
  EXPECT_NE(m.str().find("href=\"cust.dbf.html\""), std::string::npos) << m.str();
  EXPECT_NE(m.str().find("href=\"byname.ndx.html\""), std::string::npos) << m.str();
  ASSERT_TRUE(std::regex_search(main, m, std::regex("<span class=\"l\" id=\"L3\">[^\n]*\n")));
  EXPECT_NE(m.str().find("href=\"name-gshop.html\""), std::string::npos) << m.str();
  // Users' text is escaped, never markup.
  EXPECT_NE(main.find("&quot;&lt;b&gt;&amp;Co&lt;/b&gt;&quot;"), std::string::npos);
  EXPECT_EQ(main.find("<b>&Co"), std::string::npos);
  EXPECT_NE(main.find("<pre class=\"heading\">* The shop&#39;s main program\n</pre>"), std::string::npos);

  std::string report = ReadFile(site + "/report.prg.html");
  EXPECT_NE(report.find("href=\"main.prg.html#L6\""), std::string::npos) << "its caller, at the line of the call";
  std::string cust = ReadFile(site + "/cust.dbf.html");
  EXPECT_NE(cust.find("href=\"main.prg.html#L5\""), std::string::npos) << "the program line that opens it";
  EXPECT_NE(cust.find("UPPER(NAME)"), std::string::npos) << "the index on it, with its key";
  std::string name = ReadFile(site + "/name-gshop.html");
  for (const char* place : {"main.prg.html#L2", "main.prg.html#L3", "report.prg.html#L1"}) {
    EXPECT_NE(name.find(std::string("href=\"") + place + "\""), std::string::npos) << place;
  }
  std::string index = ReadFile(site + "/index.html");
  EXPECT_NE(index.find("<script src=\"search-index.js\"></script>"), std::string::npos);
  EXPECT_NE(index.find("<div id=\"search\" hidden>"), std::string::npos) << "without scripts the box stays hidden";
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  // Links, scripts and the style sheet all stay in the directory
  // (BrokenLinks takes any scheme or path for a broken link).
  EXPECT_NE(index.find("<link rel=\"stylesheet\" href=\"vexo.css\">"), std::string::npos);

  // A second run gives the same bytes.
  std::string before = main + report + cust + index;
  RunResult again = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(ReadFile(site + "/main.prg.html") + ReadFile(site + "/report.prg.html") +
                ReadFile(site + "/cust.dbf.html") + ReadFile(site + "/index.html"),
            before);
}

TEST(HtmlSite, NamesThatAgreeGetSuffixesAndTheScreenMapIsUtf8) {
  TempDir work;
  work.Write("MAIN.PRG", "DO main\r\n");
  work.Write("main.prg", "RETURN\r\n");
  // A double box from row 1, column 1 to row 3, column 5, and a text whose
  // byte 0xB5 is 'Á' in code page 850 (in 437 it would be a box piece).
  work.Write("S.FMT", "@ 1,1 TO 3,5 DOUBLE\r\n@ 2,2 SAY \"\xB5\"\r\n");
  std::string site = work / "site";
  RunResult r = RunInDir(work.path(), {"*.*", "--encoding=CP850", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(std::filesystem::exists(site + "/main.prg.html"));
  EXPECT_TRUE(std::filesystem::exists(site + "/main.prg-2.html"));
  std::string screen = ReadFile(site + "/s.fmt.html");
  // Rows 1 to 3 of the map: the corners and sides in code page 437's
  // double lines, the text in code page 850.
  EXPECT_NE(screen.find("\n \xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97"), std::string::npos);
  EXPECT_NE(screen.find("\n \xE2\x95\x91\xC3\x81  \xE2\x95\x91"), std::string::npos);
  EXPECT_NE(screen.find("\n \xE2\x95\x9A\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x9D"), std::string::npos);
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(HtmlSite, TheDirectoryKeepsWhatIsNotItsOwn) {
  TempDir work;
  WriteShop(work);
  std::string site = work / "site";
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir()).status, 0);
  ASSERT_TRUE(std::filesystem::exists(site + "/report.prg.html"));
  EXPECT_NE(ReadFile(site + "/vexo-manifest.txt").find("\nreport.prg.html\n"), std::string::npos);

  // A file of the user's in the directory stays; a page of a program no
  // longer in the set goes; a link where a page stands is replaced, and
  // what it points to is left as it is.
  work.Write("site/notes.txt", "mine");
  work.Write("outside.txt", "keep");
  ASSERT_EQ(::unlink((site + "/index.html").c_str()), 0);
  ASSERT_EQ(::symlink((work / "outside.txt").c_str(), (site + "/index.html").c_str()), 0);
  ASSERT_EQ(::unlink((work / "REPORT.PRG").c_str()), 0);
  RunResult second = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(second.status, 0) << second.errors;
  EXPECT_FALSE(std::filesystem::exists(site + "/report.prg.html"));
  EXPECT_EQ(ReadFile(site + "/notes.txt"), "mine");
  EXPECT_EQ(ReadFile(work / "outside.txt"), "keep");
  struct stat st {};
  ASSERT_EQ(::lstat((site + "/index.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(site + "/vexo-manifest.txt").find("report.prg.html"), std::string::npos);

  // A page name that is someone else's file stops the run before anything
  // is written.
  TempDir other;
  WriteShop(other);
  other.Write("site/main.prg.html", "my own page");
  RunResult refused = RunInDir(other.path(), {"*.*", "--html=" + (other / "site")}, ShippedConfigDir());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("main.prg.html is not of an earlier site"), std::string::npos) << refused.errors;
  EXPECT_NE(refused.errors.find("nothing written"), std::string::npos) << refused.errors;
  EXPECT_EQ(ReadFile(other / "site/main.prg.html"), "my own page");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(other / "site")) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
}

TEST(HtmlSite, ADirectoryThatCannotBeIsAnError) {
  TempDir work;
  WriteShop(work);
  work.Write("plain.txt", "a file");
  RunResult r = RunInDir(work.path(), {"*.*", "--html=plain.txt"}, ShippedConfigDir());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("vexo: plain.txt: not a directory"), std::string::npos) << r.errors;
  EXPECT_EQ(ReadFile(work / "plain.txt"), "a file");
}

TEST(HtmlSite, ReportOutputsAreRefused) {
  TempDir work;
  WriteShop(work);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"*.*", "F=out.txt", "--html=site"},
                                               std::vector<std::string>{"*.*", "P", "--html=site"}}) {
    RunResult r = RunInDir(work.path(), args, ShippedConfigDir());
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_NE(r.errors.find("--html writes only into its directory"), std::string::npos) << r.errors;
    EXPECT_FALSE(std::filesystem::exists(work / "site")) << args[1];
  }
}

TEST(HtmlSite, TheCallGraphIsDrawnByGraphviz) {
  NEED(std::system("command -v dot >/dev/null 2>&1") == 0, "Graphviz dot");
  TempDir work;
  WriteShop(work);
  std::string site = work / "site";
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir()).status, 0);
  std::string graph = ReadFile(site + "/callgraph.html");
  size_t svg = graph.find("<svg");
  ASSERT_NE(svg, std::string::npos) << graph;
  EXPECT_NE(graph.find("href=\"report.prg.html\"", svg), std::string::npos) << "its nodes link to the pages";
  EXPECT_EQ(graph.find("<!--"), std::string::npos);
  EXPECT_NE(ReadFile(site + "/callgraph.dot").find("digraph calls"), std::string::npos);
}

TEST(HtmlSite, TheExampleApplicationInABrowser) {
  NEED(HavePython(), "python3");
  NEED(HaveSiteBrowser(), "chromium");
  NEED(std::system("command -v dot >/dev/null 2>&1") == 0, "Graphviz dot");
  // The example application as it is shipped, its pages made by the built
  // program; every page opened in one headless Chromium, which must see
  // no message, error or missing resource.  The screenshots of the index
  // and of the main program stay in the build directory for a reviewer.
  TempDir work;
  for (const auto& e : std::filesystem::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples")) {
    std::filesystem::copy_file(e.path(), work / e.path().filename().string());
  }
  Outcome built = RunBinary(work.path(), "'*.*' --html=site");
  ASSERT_EQ(built.status, 0) << built.err;
  std::string shots = std::filesystem::path(VEXO_BINARY).parent_path().string() + "/site-screenshots";
  std::filesystem::create_directories(shots);
  Outcome checked = CheckSite(work / "site", shots, "main.prg.html");
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find(" 0 problems"), std::string::npos) << checked.out;
  EXPECT_TRUE(std::filesystem::exists(shots + "/index.png"));
  EXPECT_TRUE(std::filesystem::exists(shots + "/program.png"));
  EXPECT_EQ(BrokenLinks(work / "site"), std::vector<std::string>{});
}

TEST(RunProgram, OutputTimeLimitAndMissingPrograms) {
  std::string input(1 << 20, 'x');  // more than a pipe holds: written and read side by side
  ProgramResult cat = RunProgram({"cat"}, input, 10000, 2u << 20);
  EXPECT_TRUE(cat.started);
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.output, input);
  EXPECT_EQ(cat.why, "");

  ProgramResult capped = RunProgram({"cat"}, input, 10000, 1000);
  EXPECT_TRUE(capped.cut);
  EXPECT_EQ(capped.output.size(), 1000u);

  ProgramResult slow = RunProgram({"sleep", "10"}, "", 200, 1000);
  EXPECT_TRUE(slow.timedOut);
  EXPECT_NE(slow.why.find("time limit"), std::string::npos) << slow.why;

  ProgramResult failing = RunProgram({"sh", "-c", "exit 3"}, "ignored", 10000, 1000);
  EXPECT_EQ(failing.status, 3);
  EXPECT_EQ(failing.why, "it ended with status 3");

  ProgramResult missing = RunProgram({"/nonexistent/program"}, "", 1000, 1000);
  EXPECT_FALSE(missing.started);
}

}  // namespace
}  // namespace vexo
