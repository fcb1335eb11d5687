// Whole runs of the driver on a virtual platform: usage screen, file set,
// switches, dispatch, index runs, the status box, fatal ends and breaks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "driver/driver.h"
#include "driver/options.h"
#include "platform/brk.h"
#include "report/page.h"
#include "run/status.h"
#include "test_support.h"
#include "tree/tree.h"

namespace vexo {
namespace {

/// Routines that only record which one the dispatch chose and for which file.
struct Recorder {
  std::vector<std::string> calls;
  ReportRoutines Routines() {
    ReportRoutines r = ReportRoutines::Defaults();
    auto rec = [this](const char* name) {
      return [this, name](RunContext& rc, PagedWriter&) {
        calls.push_back(std::string(name) + ":" + rc.file.CurrentName);
      };
    };
    r.DocumentProgram = rec("DocumentProgram");
    r.ListOrReformat = [this](RunContext& rc, PagedWriter&, ReformatSession&) {
      calls.push_back("ListOrReformat:" + rc.file.CurrentName);
    };
    r.XrefFile = rec("XrefFile");
    r.ListDatabase = rec("ListDatabase");
    r.ListMultipleIndex = rec("ListMultipleIndex");
    r.ListMemoryFile = rec("ListMemoryFile");
    r.ListReportForm = rec("ListReportForm");
    r.ListLabelForm = rec("ListLabelForm");
    r.ListViewFile = rec("ListViewFile");
    r.MapScreenFormat = rec("MapScreenFormat");
    r.ListUndocumentedFiles = [this](RunContext& rc, PagedWriter&) {
      for (auto& u : rc.UndocumentedList) calls.push_back("Undocumented:" + u.entry->name);
    };
    r.SearchFile = [this](RunContext& rc, PagedWriter&, const std::string& text) {
      calls.push_back("SearchFile:" + rc.file.CurrentName + ":" + text);
    };
    r.ListIndexFile = [this](RunContext& rc, PagedWriter& w, IndexKind k) {
      const char* kind = k == IndexKind::Dbase ? "dBASE" : k == IndexKind::Clipper ? "Clipper" : "FoxBASE";
      calls.push_back(std::string("ListIndexFile:") + kind + ":" + rc.file.CurrentName);
      w.Emit("<index " + rc.file.CurrentName + ">\n");
    };
    r.TreeChartRun = [this](RunContext&, PagedWriter&, const std::string& name) {
      calls.push_back("TreeChartRun:" + name);
    };
    return r;
  }
};

class DriverTest : public ::testing::Test {
 protected:
  TempDir dir;
  Recorder rec;
  TempDir programDir;  // VEXO.CFG stands beside the program
  void SetUp() override { programDir.Write("VEXO.CFG", kMinimalConfig); }
  RunResult Run(const std::vector<std::string>& args) {
    return RunInDir(dir.path(), args, programDir.path(), rec.Routines());
  }
};

TEST_F(DriverTest, UsageScreenIsTwentyThreeFramedLines) {
  RunResult r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, "");
  const std::string rule(78, '\xCD');
  EXPECT_EQ(r.console->Row(0), std::string(80, ' '));
  EXPECT_EQ(r.console->Row(1), "\xC9" + rule + "\xBB");
  EXPECT_EQ(r.console->Row(4), "\xCC" + rule + "\xB9");
  EXPECT_EQ(r.console->Row(7), "\xCC" + rule + "\xB9");
  EXPECT_EQ(r.console->Row(9), "\xCC" + rule + "\xB9");
  EXPECT_EQ(r.console->Row(22), "\xC8" + rule + "\xBC");
  auto framed = [](std::string t) {
    t.resize(78, ' ');
    return "\xBA" + t + "\xBA";
  };
  EXPECT_EQ(r.console->Row(5), framed(" Documents Report, Label, Screen, Database, Index, Program, Vue & Mem files."));
  EXPECT_EQ(r.console->Row(8), framed(" SYNTAX:      VEXO [filespec] <switch> <print option> <file output>"));
  EXPECT_EQ(r.console->Row(11), framed(""));
  EXPECT_EQ(r.console->Row(12), framed(" SWITCHES:  T  = Tree chart. Must specify full PRG file name, no wildcards."));
  EXPECT_EQ(r.console->Row(21), framed("  FILE OUTPUT: to files and other DOS devices ie:  VEXO *.* F=doc.txt"));
  EXPECT_EQ(r.console->Row(23), std::string(80, ' '));  // nothing else: no status box
  for (const std::string& line : UsageLines()) EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(r.console->Notices().size(), 23u);
}

TEST_F(DriverTest, NoFilesFoundWinsOverSwitchErrors) {
  RunResult r = Run({"*.XYZ", "L2"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.console->At(21, 2, 15), "No files found.");
  EXPECT_EQ(r.report, "");
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(DriverTest, FilesComeInExtensionThenNameOrder) {
  for (const char* n : {"z.prg", "A.PRG", "b.dbf", "A.DBF", "README"}) dir.Write(n, "x\n");
  RunResult r = Run({"*.*"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> want = {"ListDatabase:A.DBF", "ListDatabase:B.DBF", "DocumentProgram:A.PRG",
                                   "DocumentProgram:Z.PRG", "Undocumented:README"};
  EXPECT_EQ(rec.calls, want);
}

TEST_F(DriverTest, InsertFileSortedKeepsEqualEntriesInOrder) {
  std::vector<FileEntry> set;
  auto e = [](const char* base, const char* ext, const char* disk) {
    FileEntry f;
    f.base = base;
    f.extension = ext;
    f.diskName = disk;
    return f;
  };
  InsertFileSorted(set, e("B", ".PRG", "1"));
  InsertFileSorted(set, e("A", ".PRG", "2"));
  InsertFileSorted(set, e("A", ".PRG", "3"));
  InsertFileSorted(set, e("README", "", "4"));
  InsertFileSorted(set, e("Z", ".DBF", "5"));
  std::string order;
  for (auto& f : set) order += f.diskName;
  EXPECT_EQ(order, "45231");
}

TEST_F(DriverTest, SwitchesChooseTheRunMode) {
  dir.Write("MAIN.PRG", "x\n");
  struct Case {
    std::vector<std::string> args;
    std::string call;
  } cases[] = {
      {{"MAIN.PRG", "L", "X"}, "XrefFile:MAIN.PRG"},
      {{"MAIN.PRG", "x", "l"}, "ListOrReformat:MAIN.PRG"},
      {{"MAIN.PRG", "S=abc", "T"}, "TreeChartRun:MAIN.PRG"},
      {{"MAIN.PRG", "Q"}, "DocumentProgram:MAIN.PRG"},
      {{"MAIN.PRG", "S=DO~WHILE"}, "SearchFile:MAIN.PRG:DO WHILE"},
      {{"MAIN.PRG", "s:=x"}, "SearchFile:MAIN.PRG:=x"},
  };
  for (const Case& c : cases) {
    rec.calls.clear();
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1];
    ASSERT_FALSE(rec.calls.empty()) << c.args[1];
    EXPECT_EQ(rec.calls[0], c.call);
  }
}

TEST_F(DriverTest, SwitchErrorsShowTheErrorBox) {
  dir.Write("MAIN.PRG", "x\n");
  struct Case {
    std::string arg;
    std::string message;
  } cases[] = {
      {"L2", "Syntax error: invalid L switch."},
      {"Rx", "Syntax error: invalid R switch."},
      {"TT", "Syntax error: invalid T switch."},
      {"x1", "Syntax error: invalid X switch."},
      {"F", "You must specify a filename with the F switch."},
      {"F=", "You must specify a filename with the F switch."},
      {"S=", "You must specify a match string with the S switch."},
      {"P64", "Page width must be between 65 and 234."},
      {"P132/9", "Page length must be between 10 and 999."},
      {"F=nodir/out.txt", "Unable to open output file"},
  };
  for (const Case& c : cases) {
    RunResult r = Run({"MAIN.PRG", c.arg});
    EXPECT_EQ(r.status, 2) << c.arg;
    EXPECT_EQ(r.console->WrittenAt(21, 2), c.message + "\n") << c.arg;
    EXPECT_EQ(r.console->WrittenAt(22, 2), "Files processed:");
    EXPECT_EQ(r.console->WrittenAt(22, 25), "   0\n\n\n");
    EXPECT_EQ(r.console->WrittenAt(20, 0), "\xDA" + std::string(46, '\xC4') + "\xBF");
    // The line ends after the count scroll the finished box up by one row.
    EXPECT_EQ(r.console->At(20, 2, static_cast<int>(c.message.size())), c.message) << c.arg;
    EXPECT_EQ(r.console->Notices().back(), c.message);
    EXPECT_TRUE(rec.calls.empty()) << c.arg;
    // The report is on the screen, so the box moved it up four lines.
    EXPECT_EQ(r.report, "\n\n\n\n") << c.arg;
  }
}

TEST_F(DriverTest, OutputFileIsAppendedWithPrintedLayout) {
  dir.Write("A.NDX", "");
  dir.Write("OUT.TXT", "old\n");
  for (auto args :
       {std::vector<std::string>{"A.NDX", "P", "F=OUT.TXT"}, std::vector<std::string>{"A.NDX", "F=OUT.TXT", "P"}}) {
    dir.Write("OUT.TXT", "old\n");
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(r.printer, "");
    std::string out = dir.Read("OUT.TXT");
    ASSERT_EQ(out.substr(0, 4), "old\n");
    // Printed heading, the entry, the form feed that ends the index run; no
    // closing line ends with both P and F.
    std::string heading = std::string("\n") + kTitleText + "\n" + std::string(80, '-') + "\n" + "INDEXES" +
                          std::string(54, ' ') + "Last Modified\n" + std::string(80, '-') + "\n\n";
    EXPECT_EQ(out.substr(4), heading + "<index A.NDX>\n\f");
  }
}

TEST_F(DriverTest, SeparatorRuleOfTheFSwitch) {
  dir.Write("MAIN.PRG", "x\n");
  Run({"MAIN.PRG", "F=:A"});
  EXPECT_TRUE(IsRegularFile(dir / ":A"));
  Run({"MAIN.PRG", "FDOC.TXT"});
  EXPECT_TRUE(IsRegularFile(dir / "DOC.TXT"));
  // F alone reads the whole configuration; the report is in the file.
  EXPECT_EQ(dir.Read("DOC.TXT"), "\n\n\n\n");
}

TEST_F(DriverTest, IndexRunSharesOneTitleAndEndsWithFormFeed) {
  dir.Write("X.NDX", "");
  dir.Write("Y.NTX", "");
  dir.Write("Z.PRG", "");
  dir.Write("W.MDX", "");
  RunResult r = Run({"*.*", "P"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> want = {"ListMultipleIndex:W.MDX", "ListIndexFile:dBASE:X.NDX",
                                   "ListIndexFile:Clipper:Y.NTX", "DocumentProgram:Z.PRG"};
  EXPECT_EQ(rec.calls, want);
  std::string heading = std::string("\n") + kTitleText + "\n" + std::string(80, '-') + "\n" + "INDEXES" +
                        std::string(54, ' ') + "Last Modified\n" + std::string(80, '-') + "\n\n";
  EXPECT_EQ(r.printer, heading + "<index X.NDX>\n<index Y.NTX>\n\f\n\n\n\n");
  // Progress lines: the MDX (file 1) and the program (file 4), none for the
  // index files.
  std::vector<std::string> progress;
  for (auto& [at, text] : r.console->Writes()) {
    if (text.rfind("Scanning", 0) == 0)
      progress.push_back(std::to_string(at.row) + "," + std::to_string(at.col) + ":" + text);
  }
  std::vector<std::string> wantProgress = {"22,2:Scanning        W.MDX     1              ",
                                           "22,2:Scanning        Z.PRG     4              "};
  EXPECT_EQ(progress, wantProgress);
}

TEST_F(DriverTest, RecognitionTestsDecideReportAndLabelForms) {
  dir.Write("A.FRM", "x");
  dir.Write("B.LBL", "x");
  dir.Write("C.TXT", "x");
  Recorder& r = rec;
  ReportRoutines routines = r.Routines();
  bool form = false;
  routines.IsReportForm = [&](RunContext&) { return form; };
  routines.IsLabelForm = [&](RunContext&) { return form; };
  RunInDir(dir.path(), {"*.*"}, programDir.path(), routines);
  std::vector<std::string> want = {"Undocumented:A.FRM", "Undocumented:B.LBL", "Undocumented:C.TXT"};
  EXPECT_EQ(r.calls, want);
  r.calls.clear();
  form = true;
  RunInDir(dir.path(), {"*.*"}, programDir.path(), routines);
  want = {"ListReportForm:A.FRM", "ListLabelForm:B.LBL", "Undocumented:C.TXT"};
  EXPECT_EQ(r.calls, want);
}

TEST_F(DriverTest, EveryKindReachesItsRoutine) {
  for (const char* n : {"A.DBF", "A.MEM", "A.FMT", "A.VUE", "A.IDX", "A.PRG"}) dir.Write(n, "");
  RunResult r = Run({"*.*"});
  std::vector<std::string> want = {"ListDatabase:A.DBF",   "MapScreenFormat:A.FMT", "ListIndexFile:FoxBASE:A.IDX",
                                   "ListMemoryFile:A.MEM", "DocumentProgram:A.PRG", "ListViewFile:A.VUE"};
  EXPECT_EQ(rec.calls, want);
}

TEST_F(DriverTest, NormalEndShowsTheFinalBox) {
  dir.Write("A.PRG", "");
  dir.Write("B.PRG", "");
  RunResult r = Run({"*.PRG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.report, "\n\n\n\n");
  // The final box stood at rows 20-23 and then scrolled up by the line ends
  // after the count; find it by its lines.
  std::string files = "\xB3 Files processed:" + std::string(29, ' ') + "\xB3";
  files.replace(25, 4, "   2");
  EXPECT_EQ(r.console->Row(20), "\xDA" + std::string(46, '\xC4') + "\xBF" + std::string(32, ' '));
  EXPECT_EQ(r.console->Row(21).substr(0, 48), files);
  EXPECT_EQ(r.console->Row(22).substr(0, 48), "\xB3 Done." + std::string(40, ' ') + "\xB3");
  EXPECT_EQ(r.console->Row(23).substr(0, 48), "\xC0" + std::string(46, '\xC4') + "\xD9");
  EXPECT_EQ(r.console->Notices().back(), "Files processed: 2");
}

TEST_F(DriverTest, FileThatCannotBeOpenedIsCountedAndSkipped) {
  dir.Write("A.PRG", "");
  dir.Write("B.PRG", "");
  if (geteuid() == 0) {
    // Root reads any file: make one unreadable another way.
    ASSERT_EQ(::unlink((dir / "A.PRG").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent/target", (dir / "A.PRG").c_str()), 0);
    // A dangling link is not a regular file, so the search leaves it out;
    // name it on the command line together with a real file instead.
  } else {
    ASSERT_EQ(::chmod((dir / "A.PRG").c_str(), 0), 0);
  }
  RunResult r = Run({"*.PRG"});
  if (geteuid() != 0) {
    EXPECT_EQ(r.errors, "\n\n\ncan't open A.PRG\nvexo: A.PRG: Permission denied\n");
    EXPECT_EQ(rec.calls, std::vector<std::string>{"DocumentProgram:B.PRG"});
    EXPECT_EQ(r.status, 2);
  } else {
    EXPECT_EQ(rec.calls, std::vector<std::string>{"DocumentProgram:B.PRG"});
  }
}

TEST_F(DriverTest, ShellExpandedFileArgumentsFormTheSet) {
  dir.Write("foo.prg", "");
  dir.Write("bar.prg", "");
  RunResult r = Run({"foo.prg", "bar.prg", "X"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> want = {"XrefFile:BAR.PRG", "XrefFile:FOO.PRG"};
  EXPECT_EQ(rec.calls, want);
}

TEST_F(DriverTest, BreakDuringTheFileLoopShowsTheBreakBox) {
  for (const char* n : {"A.PRG", "B.PRG", "C.PRG"}) dir.Write(n, "");
  ReportRoutines routines = rec.Routines();
  int seen = 0;
  routines.DocumentProgram = [&](RunContext&, PagedWriter& w) {
    if (++seen == 2) RaiseBreak();
    w.Emit("page\n");  // the next write notices the break
  };
  RunResult r = RunInDir(dir.path(), {"*.PRG", "F=OUT.TXT"}, programDir.path(), routines);
  ClearBreak();
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(dir.Read("OUT.TXT"), "page\n");
  EXPECT_EQ(r.console->WrittenAt(21, 0), "\xB3 User terminated" + std::string(30, ' ') + "\xB3");
  EXPECT_EQ(r.console->WrittenAt(22, 0), "\xB3 Files processed:" + std::string(29, ' ') + "\xB3");
  EXPECT_EQ(r.console->WrittenAt(22, 25), "   1\n\n\n");
  EXPECT_EQ(r.console->Notices()[r.console->Notices().size() - 2], "User terminated");
  EXPECT_FALSE(IsRegularFile(dir / "VEXO.$$$"));
}

TEST_F(DriverTest, TreeChartRunEndsQuietly) {
  dir.Write("MAIN.PRG", "");
  RunResult r = Run({"MAIN.PRG", "T"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rec.calls, std::vector<std::string>{"TreeChartRun:MAIN.PRG"});
  EXPECT_EQ(r.report, "");
  // No "Files to be processed" line in a tree chart run.
  for (int row = 0; row < 25; ++row) EXPECT_EQ(r.console->Row(row).find("Files to be"), std::string::npos);
}

TEST_F(DriverTest, PrinterThatCannotStartEndsTheRun) {
  dir.Write("MAIN.PRG", "");
  Platform p;
  VirtualConsole con;
  MemoryOutput out, err;
  p.console = &con;
  p.standardOutput = &out;
  p.standardError = &err;
  p.openPrinter = [] { return std::unique_ptr<ReportOutput>(); };
  p.programPath = programDir / "vexo";
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  int status = RunVexo({"vexo", "MAIN.PRG", "P"}, p, rec.Routines());
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(con.WrittenAt(21, 2), "Unable to open printer\n");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DriverTest, HelpAndVersionGoToStandardOutput) {
  RunResult v = Run({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.report, "vexo " VEXO_VERSION
                      "\n"
                      "Copyright (C) 2027 The VEXO developers\n"
                      "License MIT: <https://opensource.org/licenses/MIT>.\n"
                      "This is free software: you are free to change and redistribute it.\n"
                      "There is NO WARRANTY, to the extent permitted by law.\n");
  RunResult h = Run({"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.report.rfind("Usage: vexo FILESPEC", 0), 0u);
  // Neither draws anything on the console.
  EXPECT_EQ(h.console->Row(20), std::string(80, ' '));
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// ---- long options --------------------------------------------------------------

TEST_F(DriverTest, ShortHelpAndOptionsAnywhere) {
  RunResult h = Run({"-h"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.report, HelpText());
  EXPECT_NE(h.report.find("  -h, --help"), std::string::npos);
  // An option after the filespec and the switches.
  dir.Write("MAIN.PRG", "x\n");
  RunResult v = Run({"MAIN.PRG", "X", "--version"});
  EXPECT_EQ(v.report.rfind("vexo " VEXO_VERSION "\nCopyright", 0), 0u);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(DriverTest, BadOptionsEndTheRunBeforeAnything) {
  dir.Write("MAIN.PRG", "x\n");
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"MAIN.PRG", "--xref"}, "vexo: unknown option '--xref' (see vexo --help)\n"},
      {{"--vers"}, "vexo: unknown option '--vers' (see vexo --help)\n"},
      {{"MAIN.PRG", "-x"}, "vexo: unknown option '-x' (see vexo --help)\n"},
      {{"MAIN.PRG", "--brief=yes"}, "vexo: option '--brief' takes no value (see vexo --help)\n"},
      {{"MAIN.PRG", "--config"}, "vexo: option '--config' needs a value (see vexo --help)\n"},
      {{"MAIN.PRG", "--config="}, "vexo: option '--config' needs a value (see vexo --help)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, kStatusError) << c.error;
    EXPECT_EQ(r.errors, c.error);
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(r.console->Row(20), std::string(80, ' ')) << c.error;
  }
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(DriverTest, WordsThatLookLikeOptionsButNameFiles) {
  // An existing file that begins with '-' is a file; after "--" every word
  // is a file or a switch.
  dir.Write("-A.PRG", "x\n");
  dir.Write("--B.PRG", "x\n");
  RunResult r = Run({"-A.PRG", "--B.PRG"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"DocumentProgram:--B.PRG", "DocumentProgram:-A.PRG"}));
  rec.calls.clear();
  RunResult after = Run({"--", "-A.PRG"});
  EXPECT_EQ(after.status, 0) << after.errors;
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"DocumentProgram:-A.PRG"}));
}

TEST_F(DriverTest, ConfigurationNamedByOptionOrEnvironment) {
  dir.Write("MAIN.PRG", "x\n");
  dir.Write("mine.cfg", kMinimalConfig);
  std::string beside = programDir / "VEXO.CFG";
  auto show = [&](std::vector<std::string> args, std::optional<std::string> variable) {
    return RunInDir(dir.path(), args, programDir.path(), rec.Routines(), variable);
  };
  EXPECT_EQ(show({"--show-config"}, std::nullopt).report, beside + "\n");
  EXPECT_EQ(show({"--show-config"}, "mine.cfg").report, "mine.cfg\n");
  // The option goes before the variable; its value may be the next word.
  EXPECT_EQ(show({"--show-config", "--config", "other.cfg"}, "mine.cfg").errors,
            "vexo: other.cfg: No such file or directory\n");
  EXPECT_EQ(show({"--config=mine.cfg", "--show-config"}, "other.cfg").report, "mine.cfg\n");
  // A named file that cannot be read stops the run: no fallback to the
  // VEXO.CFG beside the program.
  RunResult missing = show({"MAIN.PRG", "--config=none.cfg"}, std::nullopt);
  EXPECT_EQ(missing.status, kStatusError);
  EXPECT_EQ(missing.errors, "vexo: none.cfg: No such file or directory\n");
  EXPECT_TRUE(rec.calls.empty());
  RunResult named = show({"MAIN.PRG"}, "mine.cfg");
  EXPECT_EQ(named.status, 0) << named.errors;
  EXPECT_EQ(rec.calls, std::vector<std::string>{"DocumentProgram:MAIN.PRG"});
}

TEST_F(DriverTest, NoConfigurationListsThePlacesLookedIn) {
  TempDir bare;
  dir.Write("MAIN.PRG", "x\n");
  RunResult r = RunInDir(dir.path(), {"MAIN.PRG"}, bare.path(), rec.Routines());
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_NE(r.console->Row(21).find("VEXO.CFG file not found."), std::string::npos);
  EXPECT_EQ(r.errors, "vexo: VEXO.CFG not found; looked in: ./VEXO.CFG, " + bare.path() + "/VEXO.CFG, " + bare.path() +
                          "/../share/vexo/VEXO.CFG\n");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

// ---- the status box ----------------------------------------------------------

/// True when the rows of the status box hold its frame whole and nothing
/// right of it.
void ExpectBoxWhole(const VirtualConsole& con) {
  for (int row = 21; row <= 22; ++row) {
    EXPECT_EQ(con.At(row, 0, 1), "\xB3") << row;
    EXPECT_EQ(con.At(row, 47, 1), "\xB3") << row << ": " << con.Row(row);
    EXPECT_EQ(con.At(row, 48, 32), std::string(32, ' ')) << row << ": " << con.Row(row);
  }
}

TEST(StatusBox, LongNamesAreCutInsideTheBox) {
  TempDir dir;
  dir.Write("VEXO.CFG", kMinimalConfig);
  const std::string name = "ACCOUNTS_RECEIVABLE_MONTHLY.PRG";
  dir.Write(name, "x = 1\n");
  RunResult doc = RunInDir(dir.path(), {name, "F=out.txt"}, dir.path());
  EXPECT_EQ(doc.status, 0) << doc.errors;
  // "Scanning " and the name in the 12 columns of an 8.3 name.
  bool shown = false;
  for (const auto& [pos, text] : doc.console->Writes()) shown |= text.find("Scanning ACCOUNTS_RE~     1") == 0;
  EXPECT_TRUE(shown);
  ExpectBoxWhole(*doc.console);

  RunResult tree = RunInDir(dir.path(), {name, "T"}, dir.path());
  ExpectBoxWhole(*tree.console);
  // The notice keeps the whole name.
  ASSERT_FALSE(tree.console->Notices().empty());
  EXPECT_EQ(tree.console->Notices().back(), "No calls for " + name);
  const std::string absent = "NO_SUCH_PROGRAM_OF_A_VERY_LONG_NAME.PRG";
  TestRun missing;
  DrawStatusBox(missing.rc);
  TreeChartRun(missing.rc, missing.w, absent);
  EXPECT_EQ(missing.rc.exitStatus, kStatusError);
  EXPECT_EQ(missing.console.At(21, 2, 44), "NO_SUCH_PROGRAM_OF_A_VERY_LONG_N~ not found.");
  EXPECT_EQ(missing.console.Notices().back(), absent + " not found.");
  ExpectBoxWhole(missing.console);
}

TEST(StatusBox, NotDrawnWhenTheReportGoesIntoAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int saved = ::dup(STDOUT_FILENO);
  ASSERT_EQ(::dup2(fds[1], STDOUT_FILENO), STDOUT_FILENO);
  std::unique_ptr<Console> con = OpenSystemConsole();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_NE(dynamic_cast<PlainConsole*>(con.get()), nullptr);
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST_F(DriverTest, MessagesNameTheFileAndTheReason) {
  dir.Write("MAIN.PRG", "x\n");
  RunResult r = Run({"MAIN.PRG", "F=no/such/dir/out.txt"});
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(r.errors, "vexo: no/such/dir/out.txt: No such file or directory\n");
  EXPECT_EQ(r.console->Notices().back(), "Unable to open output file");
}

TEST(TreeMessages, MainProgramThatCannotBeReadIsNotCalledMissing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  dir.Write("MAIN.PRG", "do a\n");
  ASSERT_EQ(::chmod((dir / "MAIN.PRG").c_str(), 0), 0);
  TestRun run;
  TreeChartRun(run.rc, run.w, dir / "MAIN.PRG");
  EXPECT_EQ(run.rc.exitStatus, kStatusError);
  EXPECT_EQ(run.console.Notices().back(), dir / "MAIN.PRG" + " cannot be read.");
  EXPECT_EQ(run.err.Text(), "vexo: " + dir / "MAIN.PRG" + ": Permission denied\n");
}

}  // namespace
}  // namespace vexo

namespace vexo {
namespace {

TEST(ClosedPipe, ReaderThatLeavesEndsTheRunQuietly) {
  TempDir dir;
  dir.Write("VEXO.CFG", kMinimalConfig);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "x = " + std::to_string(i) + "\n";
  dir.Write("MAIN.PRG", text);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // the reader has gone
  auto old = ::signal(SIGPIPE, SIG_IGN);
  std::FILE* f = ::fdopen(fds[1], "w");
  ASSERT_NE(f, nullptr);
  StdioOutput out(f, true, false, false);
  out.StopOnClosedPipe(true);
  VirtualConsole console;
  MemoryOutput err;
  Platform p;
  p.console = &console;
  p.standardOutput = &out;
  p.standardError = &err;
  p.programPath = dir / "vexo";
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  int status = RunVexo({"vexo", "MAIN.PRG", "L"}, p);
  ASSERT_EQ(chdir(cwd), 0);
  ::signal(SIGPIPE, old);
  EXPECT_EQ(status, kStatusPipe);
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(console.StreamLog().find("Done."), std::string::npos);
}

}  // namespace
}  // namespace vexo
