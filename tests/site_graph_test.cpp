// The site's call graph on a small model made by hand: who calls whom, a
// routine's neighbourhood two levels each way, the program files' depths
// from the main program, the overview's levels, the two pictures' DOT and
// the page's fall-backs when a picture is too big or cannot be drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"
#include "views/site_graph.h"

namespace vexo {
namespace {

/// Five program files:
///   MAIN.PRG (file 0, def 0)  DO MENU; FMT() twice; GONE() (defined nowhere); LEN() (built-in)
///   MENU.PRG (file 1, def 1)  DO PICK
///     PICK (def 2, line 5)    FMT(); PICK() (itself); MENU() (back up)
///   LIB.PRG  (file 2, def 3, routines only: its first routine runs it)
///     FMT (def 4, line 1)     PAD()
///     PAD (def 5, line 4)     MENU()
///   RING1.PRG (file 3, def 6) DO RING2
///   RING2.PRG (file 4, def 7) DO RING1; FMT()
/// MAIN is the main program; RING1 and RING2 call each other, and nothing
/// else calls them.
Model SmallModel() {
  Model m;
  for (const char* name : {"MAIN.PRG", "MENU.PRG", "LIB.PRG", "RING1.PRG", "RING2.PRG"})
    m.files.push_back(ModelFile{name, name});
  auto def = [&](const char* name, DefinitionKind kind, int file, uint32_t line) {
    Definition d;
    d.name = name;
    d.kind = kind;
    d.file = file;
    d.line = line;
    m.definitions.push_back(d);
  };
  def("MAIN", DefinitionKind::Program, 0, 0);
  def("MENU", DefinitionKind::Program, 1, 0);
  def("PICK", DefinitionKind::Procedure, 1, 5);
  def("LIB", DefinitionKind::Program, 2, 0);
  def("FMT", DefinitionKind::Function, 2, 1);
  def("PAD", DefinitionKind::Function, 2, 4);
  def("RING1", DefinitionKind::Program, 3, 0);
  def("RING2", DefinitionKind::Program, 4, 0);
  m.definitions[3].module = true;
  m.definitions[3].entry = 4;
  auto call = [&](int from, int to, const char* target, ReferenceKind kind = ReferenceKind::Call,
                  bool builtin = false) {
    Reference r;
    r.kind = kind;
    r.target = target;
    r.from = from;
    r.to = to;
    r.file = m.definitions[static_cast<size_t>(from)].file;
    r.line = static_cast<uint32_t>(m.references.size() + 1);
    r.builtin = builtin;
    m.references.push_back(r);
  };
  call(0, 1, "MENU", ReferenceKind::Do);
  call(0, 4, "FMT");
  call(0, 4, "FMT");
  call(0, -1, "GONE");
  call(0, -1, "LEN", ReferenceKind::Call, true);
  call(1, 2, "PICK", ReferenceKind::Do);
  call(2, 4, "FMT");
  call(2, 2, "PICK");
  call(2, 1, "MENU");
  call(4, 5, "PAD");
  call(5, 1, "MENU");
  call(6, 7, "RING2", ReferenceKind::Do);
  call(7, 6, "RING1", ReferenceKind::Do);
  call(7, 4, "FMT");
  return m;
}

GraphTexts PlainTexts(const Model& m) {
  return {[&m](int d) {
            const Definition& def = m.definitions[static_cast<size_t>(d)];
            return def.kind == DefinitionKind::Program ? m.files[static_cast<size_t>(def.file)].name : def.name;
          },
          [&m](int d) {
            const Definition& def = m.definitions[static_cast<size_t>(d)];
            std::string page = "f" + std::to_string(def.file) + ".html";
            return def.line ? page + "#L" + std::to_string(def.line) : page;
          },
          [](const std::string& name) { return name; }, [](const std::string& text) { return text; }};
}

TEST(SiteGraph, CallsCallersAndNeighbourhoods) {
  const Model m = SmallModel();
  const CallIndex index = IndexCalls(m);
  // Each pair once, in the order of the calls; a routine's call of itself apart.
  EXPECT_EQ(index.calls[0], (std::vector<int>{1, 4}));
  EXPECT_EQ(index.calls[2], (std::vector<int>{4, 1}));
  EXPECT_EQ(index.callers[1], (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(index.callers[4], (std::vector<int>{0, 2, 7}));
  EXPECT_TRUE(index.callsItself[2]);
  EXPECT_FALSE(index.callsItself[4]);
  EXPECT_EQ(index.unresolved[0], std::vector<std::string>{"GONE"});
  EXPECT_EQ(index.builtins[0], std::vector<std::string>{"LEN"});

  // FMT, two on a level: MAIN (nobody calls it) and PICK (called by MENU)
  // of its three callers; PAD, which calls MENU.
  Neighbourhood fmt = NeighbourhoodOf(index, 4, 2);
  ASSERT_EQ(fmt.callers.near.size(), 2u);
  EXPECT_EQ(fmt.callers.near[0].definition, 0);
  EXPECT_EQ(fmt.callers.near[0].next, std::vector<int>{});
  EXPECT_EQ(fmt.callers.near[1].definition, 2);
  EXPECT_EQ(fmt.callers.near[1].next, std::vector<int>{1});
  EXPECT_EQ(fmt.callers.more, 1u);
  ASSERT_EQ(fmt.calls.near.size(), 1u);
  EXPECT_EQ(fmt.calls.near[0].definition, 5);
  EXPECT_EQ(fmt.calls.near[0].next, std::vector<int>{1});

  // MENU, one on a level: PICK's calls leave MENU itself out.
  Neighbourhood menu = NeighbourhoodOf(index, 1, 1);
  ASSERT_EQ(menu.callers.near.size(), 1u);
  EXPECT_EQ(menu.callers.near[0].definition, 0);
  EXPECT_EQ(menu.callers.more, 2u);
  ASSERT_EQ(menu.calls.near.size(), 1u);
  EXPECT_EQ(menu.calls.near[0].definition, 2);
  EXPECT_EQ(menu.calls.near[0].next, std::vector<int>{4});
  EXPECT_EQ(menu.calls.near[0].more, 0u);
  // MAIN: MENU's one call shown and its second level cut at one.
  Neighbourhood main = NeighbourhoodOf(index, 0, 1);
  EXPECT_EQ(main.calls.near[0].next, std::vector<int>{2});
  EXPECT_EQ(main.calls.more, 1u);

  // As the page shows it: the links, "+1 more", the names defined nowhere.
  const std::string row = NeighbourhoodHtml(m, index, 0, PlainTexts(m), 1);
  EXPECT_EQ(row,
            "<tr><th scope=\"row\"><a href=\"f0.html\">MAIN.PRG</a></th><td>\xE2\x80\x94</td><td><ul><li><a "
            "href=\"f1.html\">MENU.PRG</a>, which calls <a href=\"f1.html#L5\">PICK</a></li><li>+1 more</li>"
            "<li class=\"flag\">GONE: defined nowhere</li></ul></td></tr>\n");
  const std::string pick = NeighbourhoodHtml(m, index, 2, PlainTexts(m), 8);
  EXPECT_NE(pick.find("<li><a href=\"f2.html#L1\">FMT</a> <span class=\"what\">in LIB.PRG</span>, which calls "
                      "<a href=\"f2.html#L4\">PAD</a></li>"),
            std::string::npos)
      << pick;
  EXPECT_NE(pick.find("(and itself)"), std::string::npos) << pick;
}

TEST(SiteGraph, FilesByDepthAndTheOverviewsLevels) {
  const Model m = SmallModel();
  const CallIndex index = IndexCalls(m);
  const FileCalls calls = FileCallsOf(m, index, {0});
  EXPECT_EQ(calls.depth, (std::vector<int>{0, 1, 1, -1, -1}));
  EXPECT_EQ(calls.holdsMain, (std::vector<bool>{true, false, false, false, false}));
  // MAIN->MENU, MAIN->LIB, MENU->LIB (PICK), LIB->MENU (PAD), the ring, RING2->LIB.
  const std::map<std::pair<int, int>, int> edges = {{{0, 1}, 1}, {{0, 2}, 1}, {{1, 2}, 1}, {{2, 1}, 1},
                                                    {{3, 4}, 1}, {{4, 3}, 1}, {{4, 2}, 1}};
  EXPECT_EQ(calls.edges, edges);
  EXPECT_EQ(calls.fanIn, (std::vector<int>{0, 2, 3, 1, 1}));
  EXPECT_EQ(calls.fanOut, (std::vector<int>{2, 1, 1, 1, 2}));

  Overview all = OverviewOf(calls, 8, 8);
  EXPECT_TRUE(all.whole);
  ASSERT_EQ(all.levels.size(), 3u);
  EXPECT_EQ(all.levels[1].files, (std::vector<int>{1, 2}));
  EXPECT_EQ(all.levels[2].depth, -1);
  EXPECT_EQ(all.levels[2].files, (std::vector<int>{3, 4}));

  // One file a level: the busiest (LIB, 4 files in and out; RING2, 3).
  Overview one = OverviewOf(calls, 1, 8);
  EXPECT_FALSE(one.whole);
  ASSERT_EQ(one.levels.size(), 3u);
  EXPECT_EQ(one.levels[1].files, std::vector<int>{2});
  EXPECT_EQ(one.levels[1].more, 1u);
  EXPECT_EQ(one.levels[2].files, std::vector<int>{4});
  EXPECT_EQ(one.levels[2].more, 1u);

  // One level: the deeper files counted; those not reached still a level.
  Overview shallow = OverviewOf(calls, 8, 1);
  EXPECT_FALSE(shallow.whole);
  ASSERT_EQ(shallow.levels.size(), 2u);
  EXPECT_EQ(shallow.levels[0].files, std::vector<int>{0});
  EXPECT_EQ(shallow.deeperFiles, 2u);
  EXPECT_EQ(shallow.levels[1].depth, -1);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SiteGraph, TheTwoPictures) {
  const Model m = SmallModel();
  const CallIndex index = IndexCalls(m);
  const FileCalls calls = FileCallsOf(m, index, {0});
  GraphLimits limits;
  const std::string dot = DetailedGraphDot(m, index, calls, PlainTexts(m), limits);
  // A table a file: the program on top (the main one in blue), a row a
  // routine; LIB.PRG's top is its file, not one more node.
  EXPECT_TRUE(Has(dot, "f0 [label=<<TABLE")) << dot;
  EXPECT_TRUE(Has(dot, "<TD PORT=\"d0\" BGCOLOR=\"#cfe0f5\" HREF=\"f0.html\" TOOLTIP=\"MAIN.PRG\"><B>MAIN.PRG</B>"))
      << dot;
  EXPECT_TRUE(Has(dot, "<TD PORT=\"d2\" ALIGN=\"LEFT\" HREF=\"f1.html#L5\" TOOLTIP=\"PICK\">PICK</TD>")) << dot;
  EXPECT_TRUE(Has(dot, "<TD PORT=\"d6\" BGCOLOR=\"#e6e6e6\"")) << "not reached, in grey\n" << dot;
  EXPECT_TRUE(Has(dot, "calls GONE (defined nowhere)")) << dot;
  EXPECT_FALSE(Has(dot, "LEN")) << "no built-in unless asked";
  EXPECT_TRUE(Has(dot, "{ rank=same; f1; f2; }")) << dot;
  // The calls between files, port to port; those across a level (PICK's
  // and PAD's, between MENU and LIB) keep the levels; the calls inside a
  // file are not drawn.
  for (const char* edge :
       {"f0:d0 -> f1:d1;", "f0:d0 -> f2:d4;", "f1:d2 -> f2:d4 [constraint=false];",
        "f2:d5 -> f1:d1 [constraint=false];", "f3:d6 -> f4:d7;", "f4:d7 -> f3:d6;", "f4:d7 -> f2:d4;"}) {
    EXPECT_TRUE(Has(dot, edge)) << edge << "\n" << dot;
  }
  EXPECT_FALSE(Has(dot, "f1:d2 -> f1:d1")) << dot;
  EXPECT_FALSE(Has(dot, "f2:d4 -> f2:d5")) << dot;
  EXPECT_FALSE(Has(dot, "dashed")) << dot;
  limits.builtins = true;
  EXPECT_TRUE(Has(DetailedGraphDot(m, index, calls, PlainTexts(m), limits), "built-in LEN"));

  // A link script's executable stands above its main program.
  Model linked = SmallModel();
  linked.executables.push_back(Executable{"SHOP.EXE", "SHOP.LNK", {0, 1, 3}});
  const std::string withExe = DetailedGraphDot(linked, index, calls, PlainTexts(linked), limits);
  EXPECT_TRUE(Has(withExe,
                  "x0 [shape=box, style=filled, fillcolor=\"#f5ecd0\", label=<<B>SHOP.EXE</B><BR/><FONT "
                  "POINT-SIZE=\"9\">SHOP.LNK, 3 programs</FONT>>"))
      << withExe;
  EXPECT_TRUE(Has(withExe, "  x0 -> f0:d0;\n  { rank=min; x0; }")) << withExe;

  // The overview at one file a level: the rest of a level in a box linked
  // to its list; only the calls down the levels.
  const std::string over = OverviewGraphDot(m, index, calls, OverviewOf(calls, 1, 8), PlainTexts(m));
  EXPECT_TRUE(Has(over, "rankdir=LR;")) << over;
  EXPECT_TRUE(Has(over, "m1 [fillcolor=\"#ffffff\", color=\"#999999\", label=\"+1 more file\", href=\"#depth-1\""))
      << over;
  EXPECT_TRUE(Has(over, "m2 [fillcolor=\"#ffffff\", color=\"#999999\", label=\"+1 more file\", href=\"#depth-none\""))
      << over;
  EXPECT_TRUE(Has(over, "1 call defined nowhere")) << over;
  EXPECT_TRUE(Has(over, "{ rank=same; l1; f2; m1; }")) << over;
  for (const char* edge : {"  f0 -> f2;", "  f0 -> m1;", "  f4 -> f2;", "  f4 -> m2;", "  m2 -> f4;"}) {
    EXPECT_TRUE(Has(over, edge)) << edge << "\n" << over;
  }
  EXPECT_FALSE(Has(over, "m1 -> f2")) << "across a level\n" << over;
  EXPECT_TRUE(Has(OverviewGraphDot(linked, index, calls, OverviewOf(calls, 1, 8), PlainTexts(linked)), "  x0 -> f0;"));
  EXPECT_FALSE(Has(over, "f2 -> m1")) << "back up\n" << over;
}

/// A drawer that keeps the DOT it was given and answers with an SVG of the
/// size its table gives for the direction of the graph.
struct FakeDot {
  std::vector<std::string> given;
  std::string detailed = "100pt\" height=\"50pt";
  std::string overview = "80pt\" height=\"40pt";
  bool works = true;
  GraphPainter Painter() {
    return [this](const std::string& dot, std::string& svg, std::string& why) {
      given.push_back(dot);
      if (!works) {
        why = "Graphviz dot could not be run (no such file)";
        return false;
      }
      const bool lr = dot.find("rankdir=LR") != std::string::npos;
      svg = "<?xml version=\"1.0\"?>\n<!-- made -->\n<svg width=\"" + (lr ? overview : detailed) +
            "\" viewBox=\"0 0 10 10\"><!-- " + (lr ? "overview" : "detailed") + " --><g/></svg>\n";
      return true;
    };
  }
};

TEST(SiteGraph, ThePageFallsBackToTheOverviewNeverToNothing) {
  const Model m = SmallModel();
  GraphLimits limits;
  struct Case {
    const char* what;
    size_t routines;
    std::string detailedSize;
    bool works;
    size_t drawings;
    std::vector<std::string> shown, notShown;
  };
  const std::vector<Case> cases = {
      {"every routine",
       300,
       "100pt\" height=\"50pt",
       true,
       1,
       {"<svg style=\"max-height: 85vh\" width=\"100pt\" height=\"50pt\" viewBox=\"0 0 10 10\"><g/></svg>",
        "id=\"graph-tools\" hidden", "its name on top stands for the program", "<script>"},
       {"<!--", "class=\"note\""}},
      {"too wide a picture",
       300,
       "5000pt\" height=\"50pt",
       true,
       2,
       {"A picture of every routine would be 5000 by 50 points, more than a screen",
        "<svg style=\"max-height: 85vh\" width=\"80pt\" height=\"40pt\"",
        "the columns go by calls from the main programs"},
       {"5000pt\" height"}},
      {"too many routines",
       3,
       "100pt\" height=\"50pt",
       true,
       1,
       {"The application has more than 3 routines: the program files stand for their routines.",
        "<svg style=\"max-height: 85vh\" width=\"80pt\""},
       {}},
      {"no Graphviz",
       300,
       "",
       false,
       2,
       {"No picture: Graphviz dot could not be run (no such file).  The list below gives the same levels"},
       {"<svg", "<script>"}},
  };
  for (const Case& c : cases) {
    FakeDot fake;
    fake.detailed = c.detailedSize;
    fake.works = c.works;
    limits.routines = c.routines;
    const std::string body = CallGraphBody(m, PlainTexts(m), fake.Painter(), limits);
    EXPECT_EQ(fake.given.size(), c.drawings) << c.what;
    for (const std::string& s : c.shown) EXPECT_TRUE(Has(body, s)) << c.what << ": " << s << "\n" << body;
    for (const std::string& s : c.notShown) EXPECT_FALSE(Has(body, s)) << c.what << ": " << s << "\n" << body;
    // Whatever the picture, the list of the files by depth.
    for (const char* s :
         {"<h3 id=\"depth-0\">The main programs</h3>", "<h3 id=\"depth-1\">1 call from a main program</h3>",
          "<h3 id=\"depth-none\">Not reached from a main program</h3>",
          "<tr><td><a href=\"f2.html\">LIB.PRG</a></td><td class=\"num\">1</td><td class=\"num\">3</td></tr>"}) {
      EXPECT_TRUE(Has(body, s)) << c.what << ": " << s << "\n" << body;
    }
  }
  // The link scripts' executables: their main programs are the mains.
  Model linked = SmallModel();
  linked.executables.push_back(Executable{"SHOP.EXE", "SHOP.LNK", {0, 1}});
  FakeDot drawn;
  const std::string withExe = CallGraphBody(linked, PlainTexts(linked), drawn.Painter(), GraphLimits{});
  EXPECT_TRUE(
      Has(withExe,
          "<h2>Executables of the link scripts</h2>\n<ul>\n<li>SHOP.EXE <span class=\"what\">(SHOP.LNK)</span>: "
          "<a href=\"f0.html\">MAIN.PRG</a>, <a href=\"f1.html\">MENU.PRG</a></li>\n</ul>\n"))
      << withExe;
  EXPECT_TRUE(Has(withExe, ", yellow boxes the executables the link scripts make.")) << withExe;
  FakeDot none;
  EXPECT_EQ(CallGraphBody(Model{}, PlainTexts(m), none.Painter(), limits),
            "<h1>Call graph</h1>\n<p class=\"meta\">0 routines and programs in 0 program files.</p>\n<p>The "
            "application has no programs.</p>\n");
  EXPECT_TRUE(none.given.empty());
}

TEST(SiteGraph, SvgSize) {
  double w = 0, h = 0;
  EXPECT_TRUE(SvgSize("<svg width=\"617pt\" height=\"58.5pt\"\n viewBox=\"0 0 1 1\">", w, h));
  EXPECT_EQ(w, 617);
  EXPECT_EQ(h, 58.5);
  EXPECT_FALSE(SvgSize("<svg viewBox=\"0 0 1 1\"><rect width=\"3\" height=\"4\"/></svg>", w, h));
  EXPECT_FALSE(SvgSize("no picture", w, h));
}

TEST(SiteGraph, ASiteWithGraphviz) {
  NEED(std::system("command -v dot >/dev/null 2>&1") == 0, "Graphviz dot");
  TempDir work;
  work.Write("MAIN.PRG", "DO REPORT\r\n? LEN(\"x\")\r\n? MISSING(1)\r\nRETURN\r\n");
  work.Write("REPORT.PRG",
             "? Fmt(2)\r\nRETURN\r\nFUNCTION Fmt(n)\r\nRETURN Pad(n)\r\nFUNCTION Pad(n)\r\nRETURN STR(n)\r\n");
  for (bool builtins : {false, true}) {
    const std::string site = work / (builtins ? "with" : "without");
    std::vector<std::string> args = {"*.*", "--dialect=clipper", "--html=" + site};
    if (builtins) args.push_back("--builtins");
    RunResult r = RunInDir(work.path(), args, ShippedConfigDir());
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string graph = ReadFile(site + "/callgraph.html");
    // Two files, one a level: every routine drawn, MAIN.PRG's MISSING
    // marked; LEN and STR named only when asked.
    EXPECT_TRUE(Has(graph, "its name on top stands for the program")) << graph;
    EXPECT_TRUE(Has(graph, ">calls MISSING (defined nowhere)<")) << graph;
    EXPECT_EQ(Has(graph, ">built&#45;in LEN<"), builtins) << graph;
    EXPECT_EQ(Has(graph, ">built&#45;in STR<"), builtins) << graph;
    EXPECT_TRUE(Has(graph, "xlink:href=\"report.prg.html#L3\"")) << "FMT's row leads to its line\n" << graph;
    EXPECT_FALSE(Has(graph, "<!--"));
    // MAIN.PRG: REPORT.PRG two levels down, through FMT.
    const std::string main = ReadFile(site + "/main.prg.html");
    EXPECT_TRUE(
        Has(main,
            "<tr><th scope=\"row\"><a href=\"main.prg.html\">MAIN.PRG</a></th><td>\xE2\x80\x94</td><td><ul><li><a "
            "href=\"report.prg.html\">REPORT.PRG</a>, which calls <a href=\"report.prg.html#L3\">FMT</a></li>"
            "<li class=\"flag\">MISSING: defined nowhere</li></ul></td></tr>"))
        << main;
    // PAD: called by FMT, which REPORT.PRG calls.
    const std::string report = ReadFile(site + "/report.prg.html");
    EXPECT_TRUE(Has(report,
                    "<tr><th scope=\"row\"><a href=\"report.prg.html#L5\">PAD</a></th><td><ul><li><a "
                    "href=\"report.prg.html#L3\">FMT</a>, called by <a href=\"report.prg.html\">REPORT.PRG</a></li>"
                    "</ul></td><td>\xE2\x80\x94</td></tr>"))
        << report;
  }
}

}  // namespace
}  // namespace vexo
