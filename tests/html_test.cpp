// The HTML site: its page names, the listing it shows, its links, the
// escaping of users' texts, and the rules of the directory it writes into.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "data_fixtures.h"
#include "listing_support.h"
#include "platform/owned_dir.h"
#include "platform/process.h"
#include "test_support.h"
#include "views/html.h"
#include "views/site_search.h"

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

TEST(CodeSearch, WordsPostingsAndShards) {
  // Words: letters, digits, '_' and UTF-8's bytes; ASCII letters in
  // capitals, each word once a line.
  EXPECT_EQ(CodeSearch::WordsOf("d\xC3\xA9-tag x_1 X_1 \"9\""),
            (std::vector<std::string>{"D\xC3\xA9", "TAG", "X_1", "9"}));
  EXPECT_EQ(CodeSearch::WordsOf(" ->  () "), std::vector<std::string>{});

  CodeSearch search(2);
  search.BeginFile("sub/A.PRG", "sub~a.prg.html");
  search.AddLine("use Cust");
  search.AddLine("? cust->name, \"a\\b\"");
  auto one = search.TakeShard();
  EXPECT_EQ(one.first, "code-sub~a.prg.js");
  EXPECT_EQ(one.second, "VEXO_LINES(\"code-sub~a.prg.js\",1,[\"use Cust\",\"? cust->name, \\\"a\\\\b\\\"\"]);\n");
  search.AddLine("x");
  auto two = search.TakeShard();
  EXPECT_EQ(two.first, "code-sub~a.prg@2.js");
  EXPECT_EQ(two.second, "VEXO_LINES(\"code-sub~a.prg@2.js\",3,[\"x\"]);\n");
  EXPECT_EQ(search.TakeShard().first, "") << "no lines since the last part";

  // A second file: CUST on its lines 1 and 38 (38 - 1 = 37, "11" in base 36).
  search.BeginFile("B.PRG", "b.prg.html");
  search.AddLine("Cust");
  for (int k = 2; k < 38; ++k) search.AddLine("");
  search.AddLine("cust");
  // A file of no lines still gets its (empty) shard.
  search.TakeShard();
  search.BeginFile("C.PRG", "c.prg.html");
  EXPECT_EQ(search.TakeShard().second, "VEXO_LINES(\"code-c.prg.js\",1,[]);\n");

  EXPECT_EQ(search.WordScript(),
            "// The words of the programs' lines: see the site's script.\nvar VEXO_CODE = {parts: 2, files: "
            "[[\"sub/A.PRG\",\"sub~a.prg.html\",\"code-sub~a.prg.js\"],[\"B.PRG\",\"b.prg.html\",\"code-b.prg.js\"],"
            "[\"C.PRG\",\"c.prg.html\",\"code-c.prg.js\"]],\n"
            "words: \"A 0:2\\nB 0:2\\nCUST 0:1,1;1:1,11\\nNAME 0:2\\nUSE 0:1\\nX 0:3\\n\"};\n");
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

/// A link's path with its %XX escapes read.
std::string UrlDecoded(const std::string& url) {
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return out;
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
      std::string file = UrlDecoded(hash == std::string::npos ? t : t.substr(0, hash));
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
  // The code search: gShop on lines 2 and 3 of MAIN.PRG and 1 of
  // REPORT.PRG; the lines' texts as the files have them.
  std::string words = ReadFile(site + "/search-words.js");
  EXPECT_NE(words.find("[\"MAIN.PRG\",\"main.prg.html\",\"code-main.prg.js\"],[\"REPORT.PRG\""), std::string::npos)
      << words;
  EXPECT_NE(words.find("\\nGSHOP 0:2,1;1:1\\n"), std::string::npos) << words;
  EXPECT_EQ(ReadFile(site + "/code-report.prg.js"), "VEXO_LINES(\"code-report.prg.js\",1,[\"? gShop\",\"RETURN\"]);\n");
  EXPECT_NE(ReadFile(site + "/code-main.prg.js").find(",\"gShop = \\\"<b>&Co</b>\\\"\""), std::string::npos);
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

TEST(HtmlSite, ProgramPagesShowTheFileAsWrittenColouredAndLinked) {
  TempDir work;
  work.Write("MAIN.PRG",
             "* note line\r\nn = UPPER(\"a'b\") + STR(12.5)\r\nIF n = \"X\"  && compare\r\n   SET TALK OFF\r\n"
             "ENDIF\r\nUSE CUST ALIAS C\r\nSET INDEX TO BYNAME\r\nSAVE TO KEPT\r\nDO SUB\r\n"
             "do  while .T.\r\nTEXT\r\n  IF 'this' is text\r\nENDTEXT\r\nENDDO\r\n");
  work.Write("SUB.PRG", "RETURN\r\n");
  work.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}}, 1));
  work.Write("BYNAME.NDX", NdxFile("UPPER(NAME)"));
  std::string site = work / "site";
  RunResult r = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string main = ReadFile(site + "/main.prg.html");
  auto line = [&](const std::string& page, int n) {
    std::string open = "<span class=\"l\" id=\"L" + std::to_string(n) + "\"><a class=\"n\" href=\"#L" +
                       std::to_string(n) + "\" aria-label=\"" + std::to_string(n) + "\"></a>";
    size_t at = page.find(open);
    if (at == std::string::npos) return std::string("(no line " + std::to_string(n) + ")");
    at += open.size();
    return page.substr(at, page.find("\n</span>", at) - at);
  };
  // The lines as the file has them (blanks and letter case kept), coloured.
  const std::pair<int, const char*> lines[] = {
      {1, "<span class=\"r\">* note line</span>"},
      {2,
       "<a class=\"v\" href=\"name-n.html\">n</a> = <span class=\"kb\">UPPER</span>(<span "
       "class=\"s\">&quot;a&#39;b&quot;</span>) + <span class=\"kb\">STR</span>(<span class=\"d\">12.5</span>)"},
      {3,
       "<span class=\"kc\">IF</span> <a class=\"v\" href=\"name-n.html\">n</a> = <span "
       "class=\"s\">&quot;X&quot;</span>  "
       "<span class=\"r\">&amp;&amp; compare</span>"},
      {4, "   <span class=\"kw\">SET</span> <span class=\"kw\">TALK</span> <span class=\"kw\">OFF</span>"},
      {5, "<span class=\"kc\">ENDIF</span>"},
      {9, "<span class=\"kw\">DO</span> <a class=\"c\" href=\"sub.prg.html\">SUB</a>"},
      // A control word of two words is one; a TEXT block's lines are text.
      {10, "<span class=\"kc\">do  while</span> .T."},
      {11, "<span class=\"kw\">TEXT</span>"},
      {12, "<span class=\"s\">  IF &#39;this&#39; is text</span>"},
      {13, "<span class=\"kw\">ENDTEXT</span>"},
      {14, "<span class=\"kc\">ENDDO</span>"},
  };
  for (const auto& [n, html] : lines) EXPECT_EQ(line(main, n), html) << "line " << n;
  // What it opens: the table with its alias, the index opened apart, the
  // memory file that is not in the application.
  EXPECT_NE(main.find("<h2>Files it opens</h2>\n<table>\n<tr><th>File</th><th>As</th><th>Lines</th></tr>\n"
                      "<tr><td><a href=\"cust.dbf.html\">CUST.DBF</a></td><td>table, alias <span "
                      "class=\"mono\">C</span></td><td><a href=\"main.prg.html#L6\">6</a></td></tr>\n"
                      "<tr><td><a href=\"byname.ndx.html\">BYNAME.NDX</a></td><td>index</td><td><a "
                      "href=\"main.prg.html#L7\">7</a></td></tr>\n"
                      "<tr><td>KEPT <span class=\"what\">(not in the application)</span></td><td>memory file "
                      "(SAVE)</td><td><a href=\"main.prg.html#L8\">8</a></td></tr>\n</table>\n"),
            std::string::npos)
      << main;
  // The reformat's text on a page of its own, as plain text, linked both
  // ways (the reformat writes the names in small letters, the keywords in
  // capitals); SUB.PRG it leaves as it is.
  EXPECT_NE(main.find("<a href=\"main.prg-reformatted.html\">the text the reformat makes of it</a>"),
            std::string::npos);
  std::string other = ReadFile(site + "/main.prg-reformatted.html");
  EXPECT_NE(other.find("makes of <a href=\"main.prg.html\">MAIN.PRG</a>"), std::string::npos);
  EXPECT_NE(other.find("<pre class=\"text\">* note line\nn = UPPER(&quot;a&#39;b&quot;) + STR(12.5)\n"),
            std::string::npos)
      << other;
  EXPECT_NE(other.find("\nUSE cust ALIAS c\nSET INDEX TO byname\nSAVE TO kept\nDO sub\n"), std::string::npos);
  EXPECT_NE(ReadFile(site + "/sub.prg-reformatted.html").find("<p>The reformat leaves the file as it is.</p>"),
            std::string::npos);
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(HtmlSite, NamePagesAndTheListsOfDeadCodeMissingFilesAndTables) {
  TempDir work;
  work.Write("MAIN.PRG",
             "USE CUST\r\n? NAME\r\nUSE ORDERS\r\n? NAME\r\nDO NOWHERE\r\nUSE GONE\r\nRETURN\r\n"
             "PROCEDURE Lone\r\nDO Inner\r\nRETURN\r\nPROCEDURE Inner\r\nRETURN\r\n");
  work.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}}, 1));
  work.Write("ORDERS.DBF", DatabaseFile({{"NAME", 'C', 20}, {"QTY", 'N', 5, 1}}, 3));
  std::string site = work / "site";
  RunResult r = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  // The field NAME of each table has a page: its table with its type and
  // width, its uses in one row for the program.
  std::string name = ReadFile(site + "/name-name.html");
  EXPECT_NE(name.find("<h2>Table</h2>\n<table>\n<tr><th>Table</th><th>Type</th><th>Width</th><th>Dec</th></tr>\n"
                      "<tr><td><a href=\"cust.dbf.html\">CUST.DBF</a></td><td>Character</td><td "
                      "class=\"num\">10</td><td class=\"num\">0</td></tr>\n</table>\n"),
            std::string::npos)
      << name;
  EXPECT_NE(name.find("<tr><td><a href=\"main.prg.html\">MAIN.PRG</a></td><td>line <a href=\"main.prg.html#L2\">2</a> "
                      "read</td></tr>"),
            std::string::npos)
      << name;
  std::string other = ReadFile(site + "/name-name-2.html");
  EXPECT_NE(
      other.find("<td><a href=\"orders.dbf.html\">ORDERS.DBF</a></td><td>Character</td><td class=\"num\">20</td>"),
      std::string::npos)
      << other;
  EXPECT_NE(other.find("<td>line <a href=\"main.prg.html#L4\">4</a> read</td>"), std::string::npos);
  // The search gives each file with its path.
  EXPECT_NE(
      ReadFile(site + "/search-index.js").find("[\"ORDERS.DBF\",\"database \xC2\xB7 ORDERS.DBF\",\"orders.dbf.html\"]"),
      std::string::npos);
  // LONE is called by nobody, INNER only by LONE.
  std::string dead = ReadFile(site + "/deadcode.html");
  EXPECT_NE(dead.find("2 routines and programs of 3."), std::string::npos) << dead;
  EXPECT_NE(dead.find(">LONE</a></td><td><a href=\"main.prg.html\">MAIN.PRG</a></td><td>no callers</td>"),
            std::string::npos)
      << dead;
  EXPECT_NE(dead.find(">INNER</a></td><td><a href=\"main.prg.html\">MAIN.PRG</a></td><td>called only from dead "
                      "code</td>"),
            std::string::npos);
  // NOWHERE is defined nowhere; GONE.DBF is not on disk.
  std::string missing = ReadFile(site + "/missing.html");
  EXPECT_NE(
      missing.find("<tr><td class=\"mono\">NOWHERE</td><td><a href=\"main.prg.html#L5\">MAIN.PRG:5</a></td></tr>"),
      std::string::npos)
      << missing;
  EXPECT_NE(missing.find("<tr><td class=\"mono\">GONE <span class=\"what\">(use)</span></td><td><a "
                         "href=\"main.prg.html#L6\">MAIN.PRG:6</a></td></tr>"),
            std::string::npos)
      << missing;
  // The tables with the lines that open them: one line each.
  std::string tables = ReadFile(site + "/tables.html");
  EXPECT_NE(tables.find("<tr><td><a href=\"orders.dbf.html\">ORDERS.DBF</a></td><td class=\"num\">3</td><td "
                        "class=\"num\">2</td><td><a href=\"main.prg.html\">MAIN.PRG</a>: line <a "
                        "href=\"main.prg.html#L3\">3</a></td></tr>"),
            std::string::npos)
      << tables;
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(HtmlSite, TwoDigitYearsAndCounts) {
  // The stored year byte: two digits below 80 are the 2000s, 80 to 99 the
  // 1980s and 1990s, 100 and over years since 1900.
  const std::pair<int, int> years[] = {{0, 2000},  {5, 2005},   {79, 2079},  {80, 1980},
                                       {99, 1999}, {100, 2000}, {126, 2026}, {255, 2155}};
  for (const auto& [stored, year] : years) EXPECT_EQ(UpdateYearOf(stored), year) << stored;

  TempDir work;
  std::string dbf = DatabaseFile({{"NAME", 'C', 10}}, 1);
  dbf[1] = '\0';  // the year byte: 2000
  work.Write("CUST.DBF", dbf);
  work.Write("MAIN.PRG", "USE CUST\r\nRETURN\r\n");
  std::string site = work / "site";
  RunResult r = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string cust = ReadFile(site + "/cust.dbf.html");
  EXPECT_NE(cust.find("<tr><th>Last update</th><td>2000-03-07</td></tr>"), std::string::npos) << cust;
  EXPECT_NE(cust.find(">MAIN.PRG</a>: line <a href=\"main.prg.html#L1\">1</a></li>"), std::string::npos) << cust;
  std::string index = ReadFile(site + "/index.html");
  EXPECT_NE(index.find("<span class=\"what\">1 record, 1 field</span>"), std::string::npos);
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
  // The code search typed in: "custno" is on one line each of
  // CUSTEDIT.PRG (19), CUSTPROC.PRG (12) and INVOICE.PRG (39, twice);
  // "custN" begins CUSTNAME too, on CUSTEDIT.PRG 4, CUSTPROC.PRG 14 and
  // ENDDAY.PRG 21 (a screen format is no program: CUSTSCR.FMT is not searched).
  Outcome checked =
      CheckSite(work / "site", shots, "main.prg.html", "--search custno=3 --search custN=6 --search qqqz=0");
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("search custno: 3 lines in 3 programs. in "), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("search custN: 6 lines in 4 programs. in "), std::string::npos) << checked.out;
  // A count that is not the site's is a problem the check names.
  Outcome wrong = CheckSite(work / "site", "", "", "--search custno=4");
  EXPECT_EQ(wrong.status, 1) << wrong.out << wrong.err;
  EXPECT_NE(wrong.out.find("index.html: search \"custno\": 3 lines found, 4 expected\n"), std::string::npos)
      << wrong.out;
  EXPECT_NE(checked.out.find(" 0 problems"), std::string::npos) << checked.out;
  EXPECT_TRUE(std::filesystem::exists(shots + "/index-1400.png"));
  EXPECT_TRUE(std::filesystem::exists(shots + "/program-800.png"));
  EXPECT_EQ(BrokenLinks(work / "site"), std::vector<std::string>{});
}

/// Each file of a directory: its inode and its change time, which a file
/// rewritten or replaced does not keep.
std::map<std::string, std::pair<ino_t, long>> Stamps(const std::string& dir) {
  std::map<std::string, std::pair<ino_t, long>> stamps;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) == 0) {
      stamps[e.path().filename()] = {st.st_ino,
                                     static_cast<long>(st.st_ctim.tv_sec * 1000000000L + st.st_ctim.tv_nsec)};
    }
  }
  return stamps;
}

TEST(HtmlSite, ASecondRunOverTheSameApplicationWritesNothing) {
  TempDir work;
  WriteShop(work);
  std::string site = work / "site";
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir()).status, 0);
  auto first = Stamps(site);
  ASSERT_TRUE(first.count("index.html") && first.count("vexo-manifest.txt"));
  ::usleep(20000);  // a rewrite would show in the change times
  RunResult again = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(Stamps(site), first) << "no file, not even the manifest, is written again";

  // REPORT.PRG's new line changes its page and the pages that show its
  // lines (the name gshop's), and nothing else of the data files.
  work.Write("REPORT.PRG", "? gShop\r\n? gShop\r\nRETURN\r\n");
  ::usleep(20000);
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir()).status, 0);
  auto third = Stamps(site);
  EXPECT_NE(third["report.prg.html"], first["report.prg.html"]);
  EXPECT_NE(third["name-gshop.html"], first["name-gshop.html"]);
  EXPECT_EQ(third["cust.dbf.html"], first["cust.dbf.html"]);
  EXPECT_EQ(third["byname.ndx.html"], first["byname.ndx.html"]);
  EXPECT_EQ(third["vexo.css"], first["vexo.css"]);
  EXPECT_NE(ReadFile(site + "/report.prg.html").find("id=\"L3\""), std::string::npos);
  EXPECT_EQ(ReadFile(site + "/vexo-manifest.txt").find("Unfinished"), std::string::npos) << "the run finished";
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(HtmlSite, ARunOverTheSameInputsMakesTheSiteThatAFullRunWould) {
  // A run over unchanged inputs makes no page; whatever differs from what
  // the last run left (a page edited or removed by hand, a file of the
  // application changed, another option) makes the pages again, and the
  // site is then the one a run into a new directory writes.
  TempDir work;
  WriteShop(work);
  std::string site = work / "site";
  auto run = [&](std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"*.*", "--html=" + site};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunInDir(work.path(), args, ShippedConfigDir());
    EXPECT_EQ(r.status, 0) << r.errors;
  };
  auto fresh = [&](std::vector<std::string> extra = {}) {
    std::string other = work / "fresh";
    std::filesystem::remove_all(other);
    std::vector<std::string> args = {"*.*", "--html=" + other};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunInDir(work.path(), args, ShippedConfigDir()).status, 0);
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(other)) {
      files[e.path().filename()] = ReadFile(e.path());
    }
    std::filesystem::remove_all(other);
    return files;
  };
  auto files = [&] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(site)) all[e.path().filename()] = ReadFile(e.path());
    return all;
  };
  run();
  std::map<std::string, std::string> made = files();
  ASSERT_TRUE(made.count("vexo-inputs.txt"));
  run();
  EXPECT_EQ(files(), made);

  // A page edited by hand, and the front page removed: both come back (the
  // inputs file has the page's new stamp).
  work.Write("site/report.prg.html", "mine");
  std::filesystem::remove(site + "/index.html");
  run();
  made.erase("vexo-inputs.txt");
  std::map<std::string, std::string> now = files();
  now.erase("vexo-inputs.txt");
  EXPECT_EQ(now, made);
  // The front page's bytes edited, its stamp kept alike.
  std::string front = ReadFile(site + "/index.html");
  front[front.size() - 2] = 'X';
  work.Write("site/index.html", front);
  run();
  EXPECT_EQ(ReadFile(site + "/index.html"), made["index.html"]);

  // A program changed: the site follows it.
  ::usleep(20000);
  work.Write("REPORT.PRG", "? gShop\r\n? gShop\r\nRETURN\r\n");
  run();
  now = files();
  EXPECT_NE(now["report.prg.html"], made["report.prg.html"]);
  std::map<std::string, std::string> expected = fresh();
  now.erase("vexo-inputs.txt");
  now.erase("vexo-manifest.txt");
  expected.erase("vexo-inputs.txt");
  expected.erase("vexo-manifest.txt");
  EXPECT_EQ(now, expected);
  // Another option shapes the pages: --encoding changes the code page.
  work.Write("REPORT.PRG", "? \"\x82\"\r\n");
  run();
  std::string before = ReadFile(site + "/report.prg.html");
  run({"--encoding=CP1252"});
  EXPECT_NE(ReadFile(site + "/report.prg.html"), before);
  EXPECT_EQ(ReadFile(site + "/report.prg.html"), fresh({"--encoding=CP1252"})["report.prg.html"]);
}

TEST(HtmlSite, ADirectoryInUseByAnotherRunIsLeftAlone) {
  TempDir work;
  WriteShop(work);
  std::filesystem::create_directory(work / "site");
  // Another run holds the directory: this process takes its lock.
  UniqueFd held(::open((work / "site").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(held);
  ASSERT_EQ(::flock(held.Get(), LOCK_EX | LOCK_NB), 0);
  RunResult r = RunInDir(work.path(), {"*.*", "--html=site"}, ShippedConfigDir());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("vexo: site: in use by another run\n"), std::string::npos) << r.errors;
  EXPECT_TRUE(std::filesystem::is_empty(work / "site"));
  // Once the other run is over, the directory is free.
  held.Reset();
  RunResult later = RunInDir(work.path(), {"*.*", "--html=site"}, ShippedConfigDir());
  EXPECT_EQ(later.status, 0) << later.errors;
  EXPECT_TRUE(std::filesystem::exists(work / "site/index.html"));
}

TEST(HtmlSite, ARunThatFailsHalfWayLeavesASiteTheNextRunFinishes) {
  TempDir work;
  WriteShop(work);
  std::string site = work / "site";
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir()).status, 0);
  // REPORT.PRG's page cannot be written: a directory stands where its
  // temporary file goes.
  work.Write("REPORT.PRG", "? gShop\r\n? 2\r\nRETURN\r\n");
  std::filesystem::create_directory(site + "/.vexo-tmp-report.prg.html");
  RunResult failed = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  EXPECT_EQ(failed.status, 2);
  EXPECT_NE(failed.errors.find("report.prg.html: "), std::string::npos) << failed.errors;
  EXPECT_NE(ReadFile(site + "/vexo-manifest.txt").find("\n# Unfinished: "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(site + "/index.html")) << "a site half-written shows no front page";

  std::filesystem::remove(site + "/.vexo-tmp-report.prg.html");
  RunResult next = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(next.status, 0) << next.errors;
  EXPECT_EQ(ReadFile(site + "/vexo-manifest.txt").find("Unfinished"), std::string::npos);
  EXPECT_NE(ReadFile(site + "/report.prg.html").find("id=\"L2\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(site + "/index.html"));
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(SiteDirectory, ARunStoppedHalfWayLooksUnfinishedAndTheNextFinishesIt) {
  TempDir work;
  std::string why;
  {
    OwnedDirectory dir;
    ASSERT_TRUE(dir.Open(work / "d", why)) << why;
    ASSERT_TRUE(dir.Begin({"a.html", "b.html", "index.html"}, why));
    dir.SetFrontPage("index.html");
    for (const char* name : {"a.html", "b.html", "index.html"}) ASSERT_TRUE(dir.Write(name, "one", why)) << why;
    ASSERT_TRUE(dir.Finish(why)) << why;
  }
  EXPECT_EQ(
      work.Read("d/vexo-manifest.txt"),
      "# Files written by vexo --html; a later run replaces and removes only these.\na.html\nb.html\nindex.html\n");
  {
    // The next run writes a.html as it was and a new c.html, and stops
    // while it writes the front page: the manifest tells it had put one
    // file in place when it began changing the directory.
    OwnedDirectory dir;
    ASSERT_TRUE(dir.Open(work / "d", why)) << why;
    EXPECT_FALSE(dir.EarlierUnfinished());
    ASSERT_TRUE(dir.Begin({"a.html", "c.html", "index.html"}, why));
    dir.SetFrontPage("index.html");
    ASSERT_TRUE(dir.Write("a.html", "one", why));
    EXPECT_FALSE(dir.Changed()) << "the same bytes are not written";
    ASSERT_TRUE(dir.Write("c.html", "two", why));
    EXPECT_TRUE(dir.Changed());
    OwnedDirectory::File open;
    ASSERT_TRUE(dir.Create("index.html", open, why));
    ASSERT_TRUE(open.Add("half", why));
  }  // stopped: the file being written is dropped
  std::string manifest = work.Read("d/vexo-manifest.txt");
  EXPECT_NE(manifest.find("\n# Unfinished: the run writing these files has put 1 of 3 in place;"), std::string::npos)
      << manifest;
  for (const char* name : {"\na.html\n", "\nb.html\n", "\nc.html\n", "\nindex.html\n"}) {
    EXPECT_NE(manifest.find(name), std::string::npos) << name << " is still the site's";
  }
  EXPECT_FALSE(std::filesystem::exists(work / "d/index.html")) << "no front page of a site half-written";
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(work / "d")) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 4u) << "a.html, b.html, c.html and the manifest; no temporary file is left";
  {
    OwnedDirectory dir;
    ASSERT_TRUE(dir.Open(work / "d", why)) << why;
    EXPECT_TRUE(dir.EarlierUnfinished());
    EXPECT_EQ(dir.Foreign({"a.html", "c.html", "index.html"}), std::vector<std::string>{});
    ASSERT_TRUE(dir.Begin({"a.html", "c.html", "index.html"}, why));
    for (const char* name : {"a.html", "c.html", "index.html"}) ASSERT_TRUE(dir.Write(name, "three", why)) << why;
    ASSERT_TRUE(dir.Finish(why)) << why;
  }
  EXPECT_EQ(
      work.Read("d/vexo-manifest.txt"),
      "# Files written by vexo --html; a later run replaces and removes only these.\na.html\nc.html\nindex.html\n");
  EXPECT_FALSE(std::filesystem::exists(work / "d/b.html"));
  EXPECT_EQ(work.Read("d/index.html"), "three");
}

TEST(SiteDirectory, BytesComparedPieceByPiece) {
  // Files longer than the piece held at a time: the same bytes leave the
  // file as it is; bytes that differ late, or a longer or shorter file,
  // give the new bytes whole.
  std::string base;
  for (int k = 0; base.size() < (700u << 10); ++k) base += std::to_string(k) + "\n";
  std::string late = base;
  late[late.size() - 3] = 'x';
  // Each case is written over the one before it.
  const std::pair<std::string, bool> cases[] = {
      {base, true}, {late, false}, {base + "more", false}, {base.substr(0, 300000), false}, {base, false}};
  TempDir work;
  std::string why;
  {
    OwnedDirectory dir;
    ASSERT_TRUE(dir.Open(work / "d", why));
    ASSERT_TRUE(dir.Begin({"f.txt"}, why));
    ASSERT_TRUE(dir.Write("f.txt", base, why));
    ASSERT_TRUE(dir.Finish(why));
  }
  for (const auto& [bytes, unchanged] : cases) {
    auto before = Stamps(work / "d");
    ::usleep(20000);
    OwnedDirectory dir;
    ASSERT_TRUE(dir.Open(work / "d", why));
    ASSERT_TRUE(dir.Begin({"f.txt"}, why));
    OwnedDirectory::File file;
    ASSERT_TRUE(dir.Create("f.txt", file, why));
    for (size_t at = 0; at < bytes.size(); at += 100000) ASSERT_TRUE(file.Add(bytes.substr(at, 100000), why));
    ASSERT_TRUE(file.Close(why)) << why;
    ASSERT_TRUE(dir.Finish(why));
    std::string now = work.Read("d/f.txt");
    EXPECT_TRUE(now == bytes) << "the file holds the bytes of the run, " << now.size() << " of " << bytes.size();
    EXPECT_EQ(before["f.txt"] == Stamps(work / "d")["f.txt"], unchanged) << bytes.size();
    EXPECT_EQ(dir.Changed(), !unchanged);
  }
}

TEST(SiteDirectory, PartsOfAFileAreItsOwner) {
  const std::pair<const char*, const char*> parts[] = {
      {"main.prg@2.html", "main.prg.html"},
      {"a@10.html", "a.html"},
      {"x@3", "x"},
      {"a@1.html", ""},
      {"a@02.html", ""},
      {"a@.html", ""},
      {"@2.html", ""},
      {"a@2x.html", ""},
      {"main.prg.html", ""},
  };
  for (const auto& [name, whole] : parts) EXPECT_EQ(OwnedDirectory::WholeOfPart(name), whole) << name;
  EXPECT_EQ(OwnedDirectory::PartName("main.prg.html", 2), "main.prg@2.html");
  EXPECT_EQ(OwnedDirectory::PartName("main.prg.html", 1), "main.prg.html");
  EXPECT_EQ(OwnedDirectory::PartName("x", 3), "x@3");

  // A part someone else put where a run would write one is refused, and a
  // run may write parts only of its own files.
  TempDir work;
  work.Write("d/a@2.html", "mine");
  std::string why;
  OwnedDirectory dir;
  ASSERT_TRUE(dir.Open(work / "d", why));
  EXPECT_EQ(dir.Foreign({"a.html", "b.html"}), std::vector<std::string>{"a@2.html"});
  EXPECT_EQ(dir.Foreign({"b.html"}), std::vector<std::string>{});
  ASSERT_TRUE(dir.Begin({"b.html"}, why));
  EXPECT_FALSE(dir.Write("a@2.html", "x", why));
  EXPECT_TRUE(dir.Write("b@2.html", "x", why)) << why;
  EXPECT_EQ(work.Read("d/a@2.html"), "mine");
}

TEST(HtmlSite, ALongListingGoesOnInParts) {
  TempDir work;
  // 12,001 lines: parts of 5,000 lines, 5,000 and 2,001; a call of SUB on
  // line 7,000.
  std::string text;
  for (int k = 1; k <= 12001; ++k) text += k == 7000 ? "DO SUB\r\n" : "x = " + std::to_string(k) + "\r\n";
  work.Write("MAIN.PRG", text);
  work.Write("SUB.PRG", "RETURN\r\n");
  std::string site = work / "site";
  RunResult r = RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir());
  ASSERT_EQ(r.status, 0) << r.errors;
  std::string one = ReadFile(site + "/main.prg.html");
  std::string two = ReadFile(site + "/main.prg@2.html");
  std::string three = ReadFile(site + "/main.prg@3.html");
  EXPECT_FALSE(std::filesystem::exists(site + "/main.prg@4.html"));
  // Each part holds its lines, numbered on from the part before.
  EXPECT_NE(one.find("id=\"L5000\""), std::string::npos);
  EXPECT_EQ(one.find("id=\"L5001\""), std::string::npos);
  EXPECT_NE(one.find("<a href=\"main.prg%402.html\">The listing goes on from line 5001</a>"), std::string::npos);
  EXPECT_NE(two.find("<pre class=\"listing\" style=\"counter-reset: line 5000\"><span class=\"l\" id=\"L5001\">"),
            std::string::npos);
  EXPECT_NE(two.find("id=\"L10000\""), std::string::npos);
  EXPECT_EQ(two.find("id=\"L10001\""), std::string::npos);
  EXPECT_NE(two.find("<a href=\"main.prg.html\">the lines before</a>"), std::string::npos);
  EXPECT_NE(three.find("id=\"L12001\""), std::string::npos);
  EXPECT_EQ(three.find("The listing goes on"), std::string::npos);
  // The call's line links to SUB; SUB's caller links to the call's part.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(two, m, std::regex("<span class=\"l\" id=\"L7000\">[^\n]*\n")));
  EXPECT_NE(m.str().find("href=\"sub.prg.html\""), std::string::npos) << m.str();
  EXPECT_NE(ReadFile(site + "/sub.prg.html").find("href=\"main.prg%402.html#L7000\""), std::string::npos);
  EXPECT_NE(ReadFile(site + "/name-x.html").find("href=\"main.prg%403.html#L12001\""), std::string::npos);
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  EXPECT_NE(ReadFile(site + "/vexo-manifest.txt").find("\nmain.prg@3.html\n"), std::string::npos);
  // The texts of the lines for the code search go in the same parts.
  EXPECT_EQ(ReadFile(site + "/code-main.prg@2.js").rfind("VEXO_LINES(\"code-main.prg@2.js\",5001,[\"x = 5001\",", 0),
            0u);
  EXPECT_NE(ReadFile(site + "/code-main.prg@2.js").find(",\"DO SUB\","), std::string::npos);
  EXPECT_NE(ReadFile(site + "/code-main.prg@3.js").find("\"x = 12001\"]);\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(site + "/code-main.prg@4.js"));

  // Shorter, the program has one page again: its parts go.
  work.Write("MAIN.PRG", "DO SUB\r\n");
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=" + site}, ShippedConfigDir()).status, 0);
  EXPECT_FALSE(std::filesystem::exists(site + "/main.prg@2.html"));
  EXPECT_FALSE(std::filesystem::exists(site + "/main.prg@3.html"));
  EXPECT_FALSE(std::filesystem::exists(site + "/code-main.prg@2.js"));
  EXPECT_EQ(ReadFile(site + "/vexo-manifest.txt").find("@"), std::string::npos);
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

TEST(HtmlSite, ASiteIsNoPartOfTheApplication) {
  // The site in the application's own directory, and in a subdirectory
  // of it read with --recursive: the next run gives the same pages, and
  // lists none of the site's files.
  TempDir work;
  WriteShop(work);
  work.Write("notes.txt", "mine");
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=."}, ShippedConfigDir()).status, 0);
  std::string index = work.Read("index.html");
  EXPECT_NE(index.find("notes.txt"), std::string::npos) << "the user's own files are still the application's";
  ASSERT_EQ(RunInDir(work.path(), {"*.*", "--html=."}, ShippedConfigDir()).status, 0);
  EXPECT_EQ(work.Read("index.html"), index);
  EXPECT_EQ(index.find("vexo.css</a>"), std::string::npos);
  EXPECT_EQ(index.find("vexo-manifest"), std::string::npos);

  TempDir tree;
  WriteShop(tree);
  RunResult first = RunInDir(tree.path(), {".", "--recursive", "--html=doc/site"}, ShippedConfigDir());
  ASSERT_EQ(first.status, 0) << first.errors;
  std::string front = tree.Read("doc/site/index.html");
  tree.Write("doc/site/mine.txt", "a note beside the pages");
  RunResult second = RunInDir(tree.path(), {".", "--recursive", "--html=doc/site"}, ShippedConfigDir());
  ASSERT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(tree.Read("doc/site/index.html"), front);
  EXPECT_EQ(front.find("site~"), std::string::npos);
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
