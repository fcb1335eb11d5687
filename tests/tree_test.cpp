#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <new>
#include <random>
#include <string>

#include "report/page.h"
#include "run/status.h"
#include "test_support.h"
#include "tree/collect.h"
#include "tree/tree.h"

namespace vexo {
namespace {

/// A directory holding only a VEXO.CFG, standing for the program's own.
std::string ConfigDir() {
  static TempDir dir;
  static bool written = false;
  if (!written) {
    dir.Write("VEXO.CFG", kMinimalConfig);
    written = true;
  }
  return dir.path();
}

void SetDate(const std::string& path) { SetTestDate(path); }

/// The report's start: two line ends, then the printed page heading with the
/// TREE CHART title.
std::string TreeHeading(const std::string& name) {
  std::string rule(80, '-');
  std::string label = "TREE CHART: " + name;
  label.resize(31, ' ');
  return "\n\n\n" + std::string(kTitleText) + "\n" + rule + "\n" + label + std::string(16, ' ') +
         "   Last modified: 03-07-89 09:05a\n" + rule + "\n\n";
}

/// A record as "kind origin proc>callee", with "[procFile]" when one is set.
std::string Describe(const CallRecord& r) {
  std::string s = std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(static_cast<int>(r.origin)) + " " +
                  r.proc + ">" + r.callee;
  if (r.procFile) s += " [" + *r.procFile + "]";
  return s;
}

std::vector<std::string> Describe(const CallList& calls) {
  std::vector<std::string> all;
  for (size_t i = 0; i < calls.size(); ++i) all.push_back(Describe(calls[i]));
  return all;
}

class TreeTest : public ::testing::Test {
 protected:
  TempDir dir;
  TestRun run;
  RunContext& rc = run.rc;

  void Write(const std::string& name, const std::string& text) {
    dir.Write(name, text);
    SetDate(dir / name);
  }
  /// The records of one program file read on its own.
  std::vector<std::string> Calls(const std::string& text) {
    Write("MAIN.PRG", text);
    TreeCollection tc(dir.path() + "/");
    CollectCalls(rc, tc, "MAIN.PRG");
    return Describe(tc.calls);
  }
  /// The records of a whole collection from MAIN.PRG.
  std::vector<std::string> Collected() {
    TreeCollection tc(dir.path() + "/");
    EXPECT_TRUE(CollectProgramTree(rc, tc, "MAIN.PRG"));
    return Describe(tc.calls);
  }
  /// The report of a tree chart run on MAIN.PRG, after its heading.
  std::string Chart() {
    TreeChartRun(rc, run.w, dir / "MAIN.PRG");
    const std::string& report = run.Report();
    std::string heading = TreeHeading("MAIN.PRG");
    EXPECT_EQ(report.substr(0, heading.size()), heading);
    return report.size() >= heading.size() ? report.substr(heading.size()) : report;
  }
};

using Records = std::vector<std::string>;

// ---- collection ---------------------------------------------------------

TEST_F(TreeTest, StatementsThatCall) {
  struct Case {
    const char* text;
    Records want;
  } cases[] = {
      {"do a\ndo b\ndo a\n", {"0 1 MAIN.PRG>A", "0 1 MAIN.PRG>B"}},
      {"do while .t.\ndo case\nDO WHIL x\n  do &prog\n", {"6 1 MAIN.PRG>&PROG"}},
      {"report form sales to print\nlabel form mail\nREPO FORM x.rpt\n",
       {"3 1 MAIN.PRG>SALES.FRM", "4 1 MAIN.PRG>MAIL.LBL", "3 1 MAIN.PRG>X.RPT"}},
      {"on key label f1 do showkeys\ndo calc\n", {"0 20 MAIN.PRG>SHOWKEYS", "0 1 MAIN.PRG>CALC"}},
      {"on error\ndo calc\n", {"0 1 MAIN.PRG>CALC"}},
      {"on key do &prog\n", {"6 20 MAIN.PRG>&PROG"}},
      {"on sele pad a of m do s1\non page at line 60 do foot\nON ERROR DO errh\non read do r\n"
       "on escape do x\n",
       {"0 21 MAIN.PRG>S1", "0 22 MAIN.PRG>FOOT", "0 23 MAIN.PRG>ERRH", "0 24 MAIN.PRG>R"}},
      {"set format to\nset format to scr\nset color to w\n", {"2 1 MAIN.PRG>SCR.FMT"}},
      {"run\n! dir\nrun copy a b\n!dir\n", {"1 1 MAIN.PRG>DIR", "1 1 MAIN.PRG>COPY"}},
      {"text\ndo a\n  endt\ndo b\ntext\ndo c\n", {"0 1 MAIN.PRG>B"}},
      {"  @ 1,1 say 'do x'\n\t? 'do y'\n * do z\nd\ndo w\n", {"0 1 MAIN.PRG>W"}},
      {"do calc with x\nprocedure calc\ndo print\ndo calc\nproc other\ndo print\n",
       {"0 1 MAIN.PRG>CALC", "5 1 CALC>CALC", "0 1 CALC>PRINT", "5 1 OTHER>OTHER", "0 1 OTHER>PRINT"}},
      {"set procedure to procs\ndo a\nset proc to\ndo b\n", {"0 1 MAIN.PRG>A [PROCS.PRG]", "0 1 MAIN.PRG>B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Calls(c.text), c.want) << c.text;
}

TEST_F(TreeTest, OddLinesAreReadSafely) {
  std::string text = "do\n=\n(((\ndo (\non key label\nset\nset procedure\nreport\nreport form\n\r\n";
  text += "on key label f1 do\nlabel form\n!\n";
  text += "do " + std::string(300, 'a') + "\n";  // read in pieces of 254 characters
  text += std::string("do b\0c\n", 7);           // the line ends at the NUL
  text += "do \xC4\xE9\n";                       // bytes above 127 are kept as they are
  text +=
      "do d\n\x1a"
      "do e\n";  // Ctrl-Z ends the text
  std::vector<std::string> calls = Calls(text);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "0 1 MAIN.PRG>" + std::string(251, 'A'));
  EXPECT_EQ(calls[1], "0 1 MAIN.PRG>B");
  EXPECT_EQ(calls[2], "0 1 MAIN.PRG>\xC4\xE9");
  EXPECT_EQ(calls[3], "0 1 MAIN.PRG>D");
}

TEST_F(TreeTest, ProcedureHeadingSeenBeforeMakesNoRecord) {
  Write("MAIN.PRG", "do sub\nprocedure calc\n");
  Write("sub.prg", "procedure calc\ndo x\n");
  EXPECT_EQ(Collected(), (Records{"0 0 MAIN.PRG>SUB.PRG", "5 1 CALC>CALC", "0 1 CALC>X"}));
}

TEST_F(TreeTest, ProgramFoundOnDiskIgnoringCase) {
  Write("MAIN.PRG", "do sub\ndo Menu\ndo missing\nreport form sales\n");
  Write("SUB.PRG", "");
  Write("menu.prg", "do calc\n");
  Write("Sales.Frm", "\x02\x00\x1a binary");
  EXPECT_EQ(Collected(), (Records{"0 0 MAIN.PRG>SUB.PRG", "0 0 MAIN.PRG>MENU.PRG", "0 1 MAIN.PRG>MISSING",
                                  "3 0 MAIN.PRG>SALES.FRM", "0 1 MENU.PRG>CALC"}));
}

TEST_F(TreeTest, ProcedureFileNamingAnotherIsReadToo) {
  Write("MAIN.PRG", "set procedure to procs\ndo x\n");
  Write("PROCS.PRG", "set procedure to other\n");
  Write("other.prg", "procedure y\n");
  EXPECT_EQ(Collected(), (Records{"0 1 MAIN.PRG>X [PROCS.PRG]", "5 1 Y>Y [OTHER.PRG]"}));
}

TEST_F(TreeTest, ProcedureFilesNamingEachOtherEnd) {
  Write("MAIN.PRG", "set procedure to a\ndo x\n");
  Write("A.PRG", "set procedure to b\n");
  Write("B.PRG", "set procedure to a\n");
  EXPECT_EQ(Collected(), (Records{"0 1 MAIN.PRG>X [A.PRG]"}));
}

TEST_F(TreeTest, ProcedureFileNamedByTheLastProgramIsRead) {
  Write("MAIN.PRG", "do menu\n");
  Write("MENU.PRG", "set procedure to procs\n");
  Write("PROCS.PRG", "procedure p\ndo q\n");
  EXPECT_EQ(Collected(), (Records{"0 0 MAIN.PRG>MENU.PRG", "5 1 P>P [PROCS.PRG]", "0 1 P>Q [PROCS.PRG]"}));
}

TEST_F(TreeTest, LibraryFilesAreReadAfterTheMainProgram) {
  rc.config.LibraryText = "util\tLIB\\ext.prg";
  Write("MAIN.PRG", "do helper\n");
  Write("UTIL.PRG", "procedure helper\ndo inner\n");
  Write("lib/EXT.PRG", "procedure more\n");
  EXPECT_FALSE(rc.config.CompilerDialect);
  EXPECT_EQ(Collected(), (Records{"0 1 MAIN.PRG>HELPER", "5 5 HELPER>HELPER", "0 5 HELPER>INNER", "5 5 MORE>MORE"}));
  EXPECT_TRUE(rc.config.CompilerDialect);
}

TEST_F(TreeTest, ScanningLineCountsCallsAndLines) {
  Write("MAIN.PRG", "do menu\n");
  std::string menu;
  for (int i = 0; i < 11; ++i) menu += "* comment\n";
  Write("MENU.PRG", menu + "report form sales\n");
  Write("SALES.FRM", "x\ny\n");
  Collected();
  EXPECT_EQ(run.console.At(22, 2, 43), "Scanning:      SALES.FRM     2   Line:    2");
}

TEST_F(TreeTest, RecordOutOfMemoryEndsWithStatusOne) {
  Write("MAIN.PRG", "do a\n");
  TreeCollection tc(dir.path() + "/");
  tc.allocationHook = [](bool) { throw std::bad_alloc(); };
  try {
    CollectProgramTree(rc, tc, "MAIN.PRG");
    FAIL() << "the run goes on";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusOutOfMemory);
  }
  EXPECT_EQ(run.console.Notices(), std::vector<std::string>{"out of memory!"});
}

TEST_F(TreeTest, ProcedureFileEntryOutOfMemoryIsFatal) {
  Write("MAIN.PRG", "set procedure to procs\n");
  TreeCollection tc(dir.path() + "/");
  tc.allocationHook = [](bool procFileEntry) {
    if (procFileEntry) throw std::bad_alloc();
  };
  try {
    CollectProgramTree(rc, tc, "MAIN.PRG");
    FAIL() << "the run goes on";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusOutOfMemory);
  }
  // The message stands in the error box (and on standard error without a
  // terminal).
  EXPECT_EQ(run.console.Notices(), std::vector<std::string>{"Out of memory!"});
  EXPECT_NE(run.console.StreamLog().find("Out of memory!\n"), std::string::npos);
}

// ---- the chart ----------------------------------------------------------

TEST_F(TreeTest, ReportAndExternalsChart) {
  Write("MAIN.PRG", "do menu\ndo cleanup\n");
  Write("menu.prg", "report form sales\ndo calc\n");
  Write("SALES.FRM", "\x02\x00\x10\x00");
  RunResult r = RunInDir(dir.path(), {"MAIN.PRG", "T"}, ConfigDir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, TreeHeading("MAIN.PRG") +
                          "MAIN.PRG\n"
                          "  -MENU.PRG\n"
                          "  |  --SALES.FRM (Report)\n"
                          "  |  -+CALC (External)\n"
                          "  -+CLEANUP (External)\n"
                          "MAIN.PRG (End)\n\n\n\n\n");
  const VirtualConsole& con = *r.console;
  EXPECT_EQ(con.At(20, 0, 48), "\xDA" + std::string(46, '\xC4') + "\xBF");
  EXPECT_EQ(con.At(21, 0, 48), "\xB3 Calls processed:             5" + std::string(15, ' ') + "\xB3");
  EXPECT_EQ(con.At(22, 0, 48), "\xB3 Done." + std::string(40, ' ') + "\xB3");
  EXPECT_EQ(con.At(23, 0, 48), "\xC0" + std::string(46, '\xC4') + "\xD9");
}

TEST_F(TreeTest, ProcedureFileChart) {
  Write("MAIN.PRG", "set procedure to procs\ndo calc\n");
  Write("PROCS.PRG", "procedure calc\ndo printit\n");
  RunResult r = RunInDir(dir.path(), {"MAIN.PRG", "T"}, ConfigDir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, TreeHeading("MAIN.PRG") +
                          "MAIN.PRG\n"
                          "  -CALC -(Procedure file: PROCS.PRG)\n"
                          "  |  -+PRINTIT (External)\n"
                          "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, EveryLabel) {
  Write("MAIN.PRG",
        "procedure start\nset format to scr\nlabel form mail\nrun dir\ndo &prog\n"
        "on selection pad x of m do s1\non page at line 60 do footer\non error do errh\n"
        "on readerror do rerr\non key label f1 do showkeys\ndo calc\n");
  EXPECT_EQ(Chart(),
            "MAIN.PRG\n"
            "  --START (Procedure)\n"
            "  --SCR.FMT (Format)\n"
            "  --MAIL.LBL (Label)\n"
            "  --DIR (Run)\n"
            "  --&PROG (Macro)\n"
            "  --S1 (On Selection)\n"
            "  --FOOTER (On Page)\n"
            "  --ERRH (On Error)\n"
            "  --RERR (On Readerror)\n"
            "  --SHOWKEYS (On Key)\n"
            "  -+CALC (External)\n"
            "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, OnKeyCallToProgramOnDiskHasNoOnLabel) {
  Write("MAIN.PRG",
        "set procedure to procs\non key label f2 do help\non key label f4 do helper\n"
        "on key label f3 do nohelp\n");
  Write("HELP.PRG", "do helpscr\n");
  Write("PROCS.PRG", "procedure helper\n");
  EXPECT_EQ(Chart(),
            "MAIN.PRG\n"
            "  -HELP.PRG\n"
            "  |  -+HELPSCR (External)\n"
            "  --HELPER (On Key) -(Procedure file: PROCS.PRG)\n"
            "  -+NOHELP (On Key)\n"
            "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, EndBranchSkipsShallowerLevelsAndKeepsNames) {
  Write("MAIN.PRG", "do a\ndo ext\ndo z\nrun my-tool\n");
  Write("A.PRG", "do b\n");
  Write("B.PRG", "do c\n");
  // X is known only as a procedure named X.PRG, so the walk finds no records
  // for it and says so after the name.
  Write("Z.PRG", "procedure x.prg\n");
  Write("EXT.PRG", "do x\n");
  EXPECT_EQ(Chart(),
            "MAIN.PRG\n"
            "  -A.PRG\n"
            "  |  -B.PRG\n"
            "  |  |  -+C (External)\n"
            "  -EXT.PRG\n"
            "  |  -X +(External\n"
            "  --Z.PRG\n"
            "  -+MY-TOOL (Run)\n"
            "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, CompiledDialectLooksCallsUpAsPrograms) {
  rc.config.CompilerDialect = true;
  Write("MAIN.PRG", "do ext\ndo z\n");
  Write("EXT.PRG", "do x\n");
  Write("Z.PRG", "procedure x.prg\n");
  EXPECT_EQ(Chart(),
            "MAIN.PRG\n"
            "  -EXT.PRG\n"
            "  |  -X +(Procedure file: Z.PRG)\n"
            "  -+Z.PRG\n"
            "MAIN.PRG (End)\n\n\n\n\n");
}

TEST(MarkExternalCalls, UnknownTargetsAndProgramNames) {
  CallList calls;
  auto add = [&](const char* file, const char* callee, CallKind kind = CallKind::Do) {
    CallRecord r;
    r.kind = kind;
    r.file = r.proc = file;
    r.callee = callee;
    calls.Append(r);
  };
  add("MAIN.PRG", "SUB");
  add("MAIN.PRG", "NOWHERE");
  add("MAIN.PRG", "GONE.FRM", CallKind::Report);
  add("sub.prg", "MAIN.PRG");
  MarkExternalCalls(calls);
  EXPECT_EQ(Describe(calls),
            (Records{"0 1 MAIN.PRG>SUB.PRG", "9 1 MAIN.PRG>NOWHERE", "3 1 MAIN.PRG>GONE.FRM", "0 1 sub.prg>MAIN.PRG"}));
}

TEST(TreeIndent, TabLengthAndLineCharacters) {
  TestRun run;
  EXPECT_EQ(TreeIndent(run.rc, 1), "  -");
  EXPECT_EQ(TreeIndent(run.rc, 3), "  |  |  -");
  run.rc.config.tablength = 4;
  EXPECT_EQ(TreeIndent(run.rc, 2), "    |    -");
  run.rc.config.tablength = 40;  // at most 18 in the chart
  EXPECT_EQ(TreeIndent(run.rc, 1), std::string(18, ' ') + "-");
  run.rc.config.tablength = 0;
  run.rc.config.vertical_line = '\xB3';
  run.rc.config.branch_line = '\xC3';
  EXPECT_EQ(TreeIndent(run.rc, 2), "\xB3\xC3");
}

TEST_F(TreeTest, TabLengthFourChart) {
  rc.config.tablength = 4;
  rc.config.endbranch_line = '\\';
  Write("MAIN.PRG", "do a\n");
  Write("A.PRG", "do b\n");
  EXPECT_EQ(Chart(),
            "MAIN.PRG\n"
            "    -A.PRG\n"
            "    |    -\\B (External)\n"
            "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, PageBreakUnderPrintOption) {
  rc.settings.ToPrinter = true;
  run.w.page.PageLength = 20;
  std::string text;
  for (int i = 1; i <= 15; ++i) text += "do x" + std::to_string(i) + "\n";
  Write("MAIN.PRG", text);
  std::string body = Chart();
  // 7 title lines, the main program counted twice, then one for each line
  // written: the page is full after the eleventh call.
  std::string want = "MAIN.PRG\n";
  for (int i = 1; i <= 11; ++i) want += "  --X" + std::to_string(i) + " (External)\n";
  want += "\f" + TreeHeading("MAIN.PRG").substr(2);
  for (int i = 12; i <= 14; ++i) want += "  --X" + std::to_string(i) + " (External)\n";
  want += "  -+X15 (External)\nMAIN.PRG (End)\n\n\n\n\n\f";
  EXPECT_EQ(body, want);
  EXPECT_EQ(run.w.page.PageNumber, 2);
}

TEST_F(TreeTest, RingOfCallsEnds) {
  Write("MAIN.PRG", "do a\n");
  Write("A.PRG", "do b\n");
  Write("B.PRG", "do a\n");
  std::string want = "MAIN.PRG\n";
  for (int level = 1; level <= 21; ++level) {
    std::string prefix;
    for (int i = 1; level > i; ++i) prefix += "  |";
    want += prefix + (level == 21 ? "  +" : "  -") + (level % 2 ? "A.PRG" : "B.PRG");
    want += level == 21 ? " -(Continues)\n" : "\n";
  }
  EXPECT_EQ(Chart(), want + "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, RingResumesAfterTheCut) {
  // MAIN calls itself through A; A also calls C.
  Write("MAIN.PRG", "do a\n");
  Write("A.PRG", "do main\ndo c\n");
  auto prefix = [](int level) {
    std::string s;
    for (int i = 1; i < level; ++i) s += "  |";
    return s;
  };
  std::string want = "MAIN.PRG\n";
  for (int level = 1; level < 21; ++level) want += prefix(level) + "  -" + (level % 2 ? "A.PRG\n" : "MAIN.PRG\n");
  want += prefix(21) + "  +A.PRG -(Continues)\n";
  // The walk goes on after the A at level 19, as when its records are done:
  // the C of each A above it follows, the C of the A at level 19 included.
  for (int level = 18; level >= 2; level -= 2) want += prefix(level) + "  -+C (External)\n";
  EXPECT_EQ(Chart(), want + "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, RingsWithManyCallsStaySmall) {
  // Every program of the menu goes back to the menu: after the first chain
  // is cut, a call back into the ring is marked at once instead of being
  // unrolled for every choice at every level.
  Write("MAIN.PRG", "do menu\n");
  Write("MENU.PRG", "do p1\ndo p2\ndo p3\ndo p4\ndo p5\n");
  for (int k = 1; k <= 5; ++k) Write("P" + std::to_string(k) + ".PRG", "do menu\n");
  auto prefix = [](int level) {
    std::string s;
    for (int i = 1; i < level; ++i) s += "  |";
    return s;
  };
  std::string want = "MAIN.PRG\n";
  for (int level = 1; level < 21; ++level) want += prefix(level) + "  -" + (level % 2 ? "MENU.PRG\n" : "P1.PRG\n");
  want += prefix(21) + "  +MENU.PRG -(Continues)\n";
  for (int level = 18; level >= 2; level -= 2) {
    for (int k = 2; k <= 5; ++k) {
      want += prefix(level) + "  -P" + std::to_string(k) + ".PRG\n";
      want += prefix(level + 1) + "  +MENU.PRG -(Continues)\n";
    }
  }
  EXPECT_EQ(Chart(), want + "MAIN.PRG (End)\n\n\n\n\n");
}

TEST_F(TreeTest, MainProgramNotFound) {
  TreeChartRun(rc, run.w, dir / "MISSING.PRG");
  EXPECT_EQ(rc.exitStatus, kStatusError);
  std::string message = (dir / "MISSING.PRG") + " not found.                 ";
  EXPECT_EQ(run.console.At(21, 2, static_cast<int>(message.size())), message);
  EXPECT_EQ(run.console.Notices(), std::vector<std::string>{(dir / "MISSING.PRG") + " not found."});
  EXPECT_EQ(run.Report(), "");

  Write("MAIN.PRG", "do a\n");
  RunResult r = RunInDir(dir.path(), {"*.PRG", "T"}, ConfigDir());
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(r.console->At(21, 2, 30), "*.PRG not found.              ");
  EXPECT_EQ(r.report, "");
}

TEST_F(TreeTest, NoCallsInMainProgram) {
  Write("main.prg", "? 'hello'\ndo while .t.\nenddo\n");
  RunResult r = RunInDir(dir.path(), {"MAIN.PRG", "T"}, ConfigDir());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console->At(22, 2, 44), "No calls for MAIN.PRG                       ");
  EXPECT_EQ(r.console->At(21, 2, 32), "Tree:           MAIN.PRG        ");
  EXPECT_EQ(r.report, "");
}

TEST_F(TreeTest, MainProgramInAnotherDirectory) {
  Write("app/MAIN.PRG", "do menu\n");
  Write("app/Menu.Prg", "do calc\n");
  TreeChartRun(rc, run.w, dir / "app/main.prg");
  EXPECT_EQ(run.Report(), TreeHeading("MAIN.PRG") +
                              "MAIN.PRG\n"
                              "  -MENU.PRG\n"
                              "  |  -+CALC (External)\n"
                              "MAIN.PRG (End)\n\n\n\n\n");
}

// ---- the indexes give the answers of the plain searches ------------------

std::optional<size_t> LinearByProc(const std::vector<CallRecord>& v, std::string_view name) {
  for (size_t i = 0; i < v.size(); ++i)
    if (SameName(v[i].proc, name)) return i;
  return std::nullopt;
}

std::optional<size_t> LinearByFile(const std::vector<CallRecord>& v, std::string_view name) {
  for (size_t i = 0; i < v.size(); ++i)
    if (SameName(v[i].file, name)) return i;
  return std::nullopt;
}

std::optional<size_t> LinearByName(const std::vector<CallRecord>& v, const std::string& name) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (SameName(v[i].proc, name)) return i;
    if (!HasPoint(name) && SameName(v[i].proc, name + ".prg")) return i;
  }
  return std::nullopt;
}

bool LinearIsRecorded(const std::vector<CallRecord>& v, const std::string& file, const std::string& proc,
                      const std::string* name) {
  std::optional<size_t> r = LinearByProc(v, proc);
  if (!r) return false;
  if (!name) return true;
  for (size_t i = *r; i < v.size() && SameName(v[i].file, file); ++i) {
    if (SameName(v[i].callee, *name)) return true;
  }
  return false;
}

TEST(CallListIndex, SameAnswersAsSearchingTheList) {
  std::mt19937 rng(7);
  const std::vector<std::string> names = {"a", "A.PRG", "b", "B.prg", "c", "MAIN.PRG", "main.prg", "d.x"};
  auto pick = [&] { return names[rng() % names.size()]; };
  for (int round = 0; round < 10; ++round) {
    CallList calls;
    std::vector<CallRecord> plain;
    std::string file = pick();
    for (int step = 0; step < 120; ++step) {
      if (rng() % 5 == 0) file = pick();
      if (!plain.empty() && rng() % 4 == 0) {
        size_t i = rng() % plain.size();
        std::string callee = pick();
        calls.SetCallee(i, callee);
        plain[i].callee = callee;
      } else {
        CallRecord r;
        r.file = file;
        r.proc = rng() % 3 ? file : pick();
        r.callee = pick();
        calls.Append(r);
        plain.push_back(r);
      }
      for (const std::string& n : names) {
        ASSERT_EQ(calls.FindCallByProc(n), LinearByProc(plain, n));
        ASSERT_EQ(calls.FindCallByFile(n), LinearByFile(plain, n));
        ASSERT_EQ(calls.FindCallByName(n), LinearByName(plain, n));
        for (const std::string& p : names) {
          ASSERT_EQ(calls.IsRecordedCall(n, p, nullptr), LinearIsRecorded(plain, n, p, nullptr));
          for (const std::string& c : names) {
            ASSERT_EQ(calls.IsRecordedCall(n, p, &c), LinearIsRecorded(plain, n, p, &c))
                << round << " " << step << " " << n << " " << p << " " << c;
          }
        }
      }
    }
    for (uint32_t i = 0; i < plain.size(); ++i) EXPECT_EQ(calls.FindCallByNumber(i), i);
    EXPECT_EQ(calls.FindCallByNumber(static_cast<uint32_t>(plain.size())), std::nullopt);
  }
}

TEST_F(TreeTest, LargeTreeIsChartedWhole) {
  // 5,000 programs in a binary tree, ten calls each: 50,000 calls.
  const int kPrograms = 5000;
  for (int i = 0; i < kPrograms; ++i) {
    std::string text;
    int calls = 0;
    for (int child : {2 * i + 1, 2 * i + 2}) {
      if (child < kPrograms) {
        text += "do p" + std::to_string(child) + "\n";
        ++calls;
      }
    }
    for (int k = 0; calls < 10; ++k, ++calls) {
      std::string id = std::to_string(i) + "_" + std::to_string(k);
      text += k % 3 == 0 ? "do x" + id + "\n" : k % 3 == 1 ? "report form r" + id + "\n" : "run t" + id + "\n";
    }
    dir.Write(i == 0 ? "MAIN.PRG" : "P" + std::to_string(i) + ".PRG", text);
  }
  SetDate(dir / "MAIN.PRG");
  std::string body = Chart();
  size_t lines = 0;
  for (char c : body) lines += c == '\n';
  EXPECT_EQ(lines, 1 + 50000 + 5u);  // main, the calls, the end line and four empty lines
  EXPECT_EQ(body.substr(0, 32), "MAIN.PRG\n  -P1.PRG\n  |  -P3.PRG\n");
}

TEST_F(TreeTest, BriefChartsAProgramOnce) {
  Write("MAIN.PRG", "do a\ndo b\n");
  Write("A.PRG", "do c\n");
  Write("B.PRG", "do a\n");
  Write("C.PRG", "report form r\n");
  const std::string full =
      "MAIN.PRG\n"
      "  -A.PRG\n"
      "  |  -C.PRG\n"
      "  |  |  -+R.FRM (Report)\n"
      "  -B.PRG\n"
      "  |  -A.PRG\n"
      "  |  |  -C.PRG\n"
      "  |  |  |  -+R.FRM (Report)\n"
      "MAIN.PRG (End)\n\n\n\n\n";
  RunResult whole = RunInDir(dir.path(), {"MAIN.PRG", "T"}, ConfigDir());
  EXPECT_EQ(whole.report, TreeHeading("MAIN.PRG") + full);
  for (const std::string& n : whole.console->Notices()) EXPECT_EQ(n.find(kTreeShortenedNote), std::string::npos);

  const std::string brief =
      "MAIN.PRG\n"
      "  -A.PRG\n"
      "  |  -C.PRG\n"
      "  |  |  -+R.FRM (Report)\n"
      "  -B.PRG\n"
      "  |  +A.PRG (Charted above)\n"
      "MAIN.PRG (End)\n\n\n\n\n";
  RunResult shortened = RunInDir(dir.path(), {"--brief", "MAIN.PRG", "T"}, ConfigDir());
  EXPECT_EQ(shortened.status, 0) << shortened.errors;
  EXPECT_EQ(shortened.report, TreeHeading("MAIN.PRG") + brief);
  EXPECT_EQ(shortened.console->Notices().back(), std::string("vexo: ") + kTreeShortenedNote);
  rc.settings.opt.brief = true;
  EXPECT_EQ(Chart(), brief);
}

TEST_F(TreeTest, ChartOfSharedCalleesStaysBounded) {
  // Each program calls the next three: the paths number in the billions
  // within the depth limit, the calls fewer than 200.
  const int kPrograms = 60;
  for (int i = 0; i < kPrograms; ++i) {
    std::string text;
    for (int k = 1; k <= 3 && i + k < kPrograms; ++k) text += "do p" + std::to_string(i + k) + "\n";
    Write(i == 0 ? "MAIN.PRG" : "P" + std::to_string(i) + ".PRG", text);
  }
  std::string body = Chart();
  size_t lines = 0;
  for (char c : body) lines += c == '\n';
  // The full chart up to the bound, then at most one line per call and the
  // end lines.
  EXPECT_GT(lines, kTreeFullChartLines);
  EXPECT_LE(lines, kTreeFullChartLines + 3 * kPrograms + 6);
  EXPECT_NE(body.find(std::string(".PRG") + kTreeChartedAboveLabel + "\n"), std::string::npos);
  EXPECT_EQ(run.console.Notices().back(), std::string("vexo: ") + kTreeShortenedNote);
  // The first 100,000 lines hold no shortened line.
  size_t at = 0;
  for (size_t n = 0; n < kTreeFullChartLines; ++n) at = body.find('\n', at) + 1;
  EXPECT_EQ(body.substr(0, at).find(kTreeChartedAboveLabel), std::string::npos);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(TreeProgress, LineCountIsRedrawnAtAPaceAndEndsOnItsFigure) {
  TempDir dir;
  std::string text = "do a\n";
  for (int i = 2; i <= 1000; ++i) text += "x = 1\n";
  dir.Write("MAIN.PRG", text);
  TestRun run;
  int64_t now = 0;
  int reads = 0;
  // A clock that moves ten milliseconds each time it is read.
  run.platform.clockMs = [&] {
    ++reads;
    return (now += 10) - 10;
  };
  TreeChartRun(run.rc, run.w, dir / "MAIN.PRG");
  const std::string& log = run.console.StreamLog();
  int draws = 0;
  for (size_t at = log.find("\b\b\b\b"); at != std::string::npos; at = log.find("\b\b\b\b", at + 4)) ++draws;
  // The clock is read on lines 32, 64 ... 992 (at 0, 10 ... 300 ms); the
  // count is drawn 50 ms apart: lines 32, 192, 352 ... 992, then the final
  // 1000.
  EXPECT_EQ(reads, 31);
  EXPECT_EQ(draws, 8);
  EXPECT_NE(log.find("\b\b\b\b1000"), std::string::npos);
  EXPECT_NE(log.find("\b\b\b\b  32"), std::string::npos);
  EXPECT_NE(log.find("\b\b\b\b 192"), std::string::npos);
  EXPECT_NE(log.find("\b\b\b\b 992"), std::string::npos);
  EXPECT_EQ(log.find("\b\b\b\b 960"), std::string::npos);
}

// The call list's two tables: every pair or name put in is found again,
// whatever was taken out around it (a removal moves up the entries that
// probed past it), and nothing else is found.
TEST(CallListTables, RunCalleesKeepEveryPairThroughRemovals) {
  RunCallees table;
  auto key = [](uint64_t run, uint64_t callee) { return (run << 32) | callee; };
  for (uint32_t n = 0; n < 6000; ++n) table.Insert(key(n / 7, n % 7 * 1000 + n), n).count = n + 1;
  for (uint32_t n = 0; n < 6000; n += 3) table.Erase(key(n / 7, n % 7 * 1000 + n));
  table.Erase(key(99999, 1));  // not there: nothing changes
  for (uint32_t n = 0; n < 6000; ++n) {
    const RunCallees::Entry* e = table.Find(key(n / 7, n % 7 * 1000 + n));
    if (n % 3 == 0) {
      EXPECT_EQ(e, nullptr) << n;
    } else {
      ASSERT_NE(e, nullptr) << n;
      EXPECT_EQ(e->last, n);
      EXPECT_EQ(e->count, n + 1);
    }
  }
  // Inserting a pair that is there gives its entry back unchanged.
  EXPECT_EQ(table.Insert(key(1 / 7, 1 % 7 * 1000 + 1), 77).last, 1u);
  EXPECT_EQ(table.Insert(key(0, 0), 5).count, 0u);
}

TEST(CallListTables, NameIdsIgnoreLetterCase) {
  NameIds ids;
  EXPECT_EQ(ids.Find("MAIN.PRG"), NameIds::kNone);
  EXPECT_EQ(ids.Add("Main.prg"), 0u);
  for (int n = 1; n <= 3000; ++n) EXPECT_EQ(ids.Add("P" + std::to_string(n)), static_cast<uint32_t>(n));
  EXPECT_EQ(ids.Find("MAIN.PRG"), 0u);
  EXPECT_EQ(ids.Find("main.PRG"), 0u);
  EXPECT_EQ(ids.Find("p2999"), 2999u);
  EXPECT_EQ(ids.Find("P3001"), NameIds::kNone);
  EXPECT_EQ(ids.Find("MAIN.PR"), NameIds::kNone);
  EXPECT_EQ(ids.size(), 3001u);
}

}  // namespace
}  // namespace vexo
