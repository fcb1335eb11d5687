// The model runs and their documents under hostile and unlucky conditions:
// files and directories that cannot be read, a configuration that is not
// whole, a document whose output fails or is interrupted, P or F= where the
// run takes neither, code pages of several bytes a character, and a main
// program that every menu calls back.  Every expected text is worked out by
// hand from the fixtures.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data_fixtures.h"
#include "platform/brk.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "run/status.h"
#include "test_support.h"

namespace vexo {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

/// Writes all of `bytes` to `fd`.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

/// Runs as RunInDir does, where file permissions hold.  Root reads every
/// file whatever its mode, so under root the run is made in a child process
/// that has become the user nobody first (the two directories are opened to
/// it).  Nothing when root cannot be given up.
std::optional<RunResult> RunWherePermissionsHold(const std::string& cwd, const std::vector<std::string>& args,
                                                 const std::string& programDir) {
  if (::geteuid() != 0) return RunInDir(cwd, args, programDir);
  for (const std::string& d : {cwd, programDir}) {
    if (::chmod(d.c_str(), 0777) != 0) return std::nullopt;
  }
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
    // Permissions must hold now, or the result says nothing.
    if (::geteuid() == 0) ::_exit(98);
    RunResult r = RunInDir(cwd, args, programDir);
    WriteAll(fds[1], std::to_string(r.status) + "\n" + std::to_string(r.report.size()) + "\n" + r.report + r.errors);
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  RunResult r;
  size_t line = got.find('\n');
  size_t sizeLine = got.find('\n', line + 1);
  if (line == std::string::npos || sizeLine == std::string::npos) return std::nullopt;
  r.status = std::stoi(got.substr(0, line));
  size_t reportSize = std::stoul(got.substr(line + 1, sizeLine - line - 1));
  r.report = got.substr(sizeLine + 1, reportSize);
  r.errors = got.substr(sizeLine + 1 + reportSize);
  return r;
}

#define SKIP_WITHOUT_PERMISSIONS(result)                                                        \
  do {                                                                                          \
    if (!(result)) {                                                                            \
      std::fprintf(stderr, "\n*** SKIPPED: running as root, and root could not be given up\n"); \
      GTEST_SKIP() << "file permissions cannot be made to hold";                                \
    }                                                                                           \
  } while (0)

class ModelRunSafetyTest : public ::testing::Test {
 protected:
  TempDir dir;
  TempDir programDir;
  void SetUp() override { programDir.Write("VEXO.CFG", kMinimalConfig); }
  RunResult Run(const std::vector<std::string>& args) { return RunInDir(dir.path(), args, programDir.path()); }
  std::optional<RunResult> RunWithPermissions(const std::vector<std::string>& args) {
    return RunWherePermissionsHold(dir.path(), args, programDir.path());
  }
};

// ---- files and directories that cannot be read -----------------------------

TEST_F(ModelRunSafetyTest, EveryModelRunNamesTheFilesItCannotRead) {
  dir.Write("MAIN.PRG", "DO SUB\nUSE CUST\n");
  dir.Write("SUB.PRG", "? 1\n");
  dir.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}}));
  dir.Write("LOST.DBF", DatabaseFile({{"CODE", 'N', 4}}));
  ASSERT_EQ(::chmod((dir / "SUB.PRG").c_str(), 0), 0);
  ASSERT_EQ(::chmod((dir / "LOST.DBF").c_str(), 0), 0);
  const std::string sub = "vexo: SUB.PRG: Permission denied\n";
  const std::string lost = "vexo: LOST.DBF: Permission denied\n";
  struct Case {
    std::vector<std::string> args;
    bool readsDatabases;  // the run reads the set's databases too
  } cases[] = {
      {{"*.*", "--calls"}, false},  {{"*.*", "--callers=MAIN.PRG"}, false}, {{"*.*", "--unused"}, false},
      {{"*.*", "--symbols"}, true}, {{"*.*", "--uses=NAME"}, true},         {{"*.*", "--json"}, true},
      {{"*.*", "--sql"}, true},     {{"*.*", "--html=site"}, true},
  };
  for (const Case& c : cases) {
    std::optional<RunResult> r = RunWithPermissions(c.args);
    SKIP_WITHOUT_PERMISSIONS(r);
    const std::string& mode = c.args[1];
    EXPECT_EQ(r->status, kStatusError) << mode;
    // Each file once, with the system's reason.
    EXPECT_EQ(CountOf(r->errors, sub), 1) << mode << "\n" << r->errors;
    EXPECT_EQ(CountOf(r->errors, lost), c.readsDatabases ? 1 : 0) << mode << "\n" << r->errors;
  }
  // The view is still made of what could be read.
  std::optional<RunResult> calls = RunWithPermissions({"*.*", "--calls"});
  SKIP_WITHOUT_PERMISSIONS(calls);
  EXPECT_EQ(calls->report, "   1  MAIN.PRG\n   2    SUB (unresolved)  MAIN.PRG:1\n");
}

TEST_F(ModelRunSafetyTest, TheOnlyProgramUnreadableIsSaidSo) {
  dir.Write("SUB.PRG", "? 1\n");
  ASSERT_EQ(::chmod((dir / "SUB.PRG").c_str(), 0), 0);
  std::optional<RunResult> r = RunWithPermissions({"SUB.PRG", "--calls"});
  SKIP_WITHOUT_PERMISSIONS(r);
  EXPECT_EQ(r->status, kStatusError);
  EXPECT_EQ(r->errors, "vexo: SUB.PRG: Permission denied\nvexo: no program file of the set could be read\n");
  EXPECT_EQ(r->report, "");
}

TEST_F(ModelRunSafetyTest, DirectoriesThatCannotBeReadUnderRecursive) {
  dir.Write("MAIN.PRG", "? 1\n");
  dir.Write("locked/A.PRG", "? 2\n");    // neither read nor search permission
  dir.Write("listonly/B.PRG", "? 3\n");  // names readable, files not reachable
  dir.Write("open/C.PRG", "? 4\n");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod((dir / "listonly").c_str(), 0444), 0);
  std::optional<RunResult> r = RunWithPermissions({".", "--recursive", "--calls"});
  SKIP_WITHOUT_PERMISSIONS(r);
  EXPECT_EQ(r->status, kStatusError);
  EXPECT_EQ(r->errors, "vexo: ./listonly: Permission denied\nvexo: ./locked: Permission denied\n");
  EXPECT_EQ(r->report, "   1  open/C.PRG\n   2  MAIN.PRG\n");
}

// ---- a configuration that is not whole -------------------------------------

TEST_F(ModelRunSafetyTest, ConfigurationErrorsNeverGoIntoADocument) {
  std::string config = kMinimalConfig;
  const std::string labelLine = "labelform = LBL\r\n";
  config.erase(config.find(labelLine), labelLine.size());
  programDir.Write("VEXO.CFG", config);
  dir.Write("MAIN.PRG", "DO SUB\n");
  dir.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}}));
  dir.Write("EMPTY.OUT", "");
  const std::vector<std::vector<std::string>> documents = {
      {"--json"}, {"--sql"}, {"--calls", "--format=dot"}, {"--unused", "--format=dot"}};
  for (const std::vector<std::string>& document : documents) {
    for (const char* output : {"", "F=NEW.OUT", "F=EMPTY.OUT"}) {
      std::vector<std::string> args{"*.*"};
      args.insert(args.end(), document.begin(), document.end());
      if (*output) args.emplace_back(output);
      RunResult r = Run(args);
      std::string what = document[0] + " " + output;
      EXPECT_EQ(r.status, kStatusError) << what;
      EXPECT_EQ(r.report, "") << what;
      EXPECT_EQ(r.errors, "vexo: VEXO.CFG error: missing definition for LABELFORM extensions\n") << what;
      // The new file is not left behind, the empty one stays empty.
      EXPECT_FALSE(Exists(dir / "NEW.OUT")) << what;
      EXPECT_EQ(dir.Read("EMPTY.OUT"), "") << what;
    }
  }
  // A text view's report is the seed's: the message is in it.
  RunResult text = Run({"*.*", "--calls"});
  EXPECT_EQ(text.status, kStatusError);
  EXPECT_EQ(text.report, "\n\n\nVEXO.CFG error: missing definition for LABELFORM extensions\n");
}

// ---- a document whose output fails or is interrupted -----------------------

/// A program of many routines: its JSON document runs to some 300 KB.
std::string ManyRoutines() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "PROCEDURE P" + std::to_string(i) + "\nRETURN\n";
  return text;
}

TEST(DocumentOutput, ADocumentNotWrittenWholeLeavesItsFileAsItWas) {
  TempDir dir;
  dir.Write("VEXO.CFG", kMinimalConfig);
  dir.Write("MAIN.PRG", ManyRoutines());
  dir.Write("EMPTY.JSON", "");
  // Files may grow to a few KB: the document's writes fail part way, as on
  // a full disk.
  const std::string limit = "ulimit -f 8;";
  Outcome fresh = RunBinary(dir.path(), "MAIN.PRG --json F=NEW.JSON", limit);
  EXPECT_EQ(fresh.status, kStatusError);
  EXPECT_NE(fresh.err.find("vexo: NEW.JSON: the report could not be written completely (File too large)"),
            std::string::npos)
      << fresh.err;
  EXPECT_FALSE(Exists(dir / "NEW.JSON"));
  Outcome empty = RunBinary(dir.path(), "MAIN.PRG --json F=EMPTY.JSON", limit);
  EXPECT_EQ(empty.status, kStatusError);
  EXPECT_TRUE(Exists(dir / "EMPTY.JSON"));
  EXPECT_EQ(dir.Read("EMPTY.JSON"), "");
  // Without the limit the same run writes its document whole.
  Outcome whole = RunBinary(dir.path(), "MAIN.PRG --json F=NEW.JSON");
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(dir.Read("NEW.JSON").substr(0, 1), "{");
}

TEST_F(ModelRunSafetyTest, AnInterruptedDocumentWritesNothingMore) {
  dir.Write("MAIN.PRG", "DO SUB\n");
  dir.Write("SUB.PRG", "? 1\n");
  // The break comes as the programs are read.
  SetBeforeOpenHook([](const std::string& path) {
    if (path.ends_with(".PRG")) RaiseBreak();
  });
  RunResult toStandardOutput = Run({"*.PRG", "--json"});
  RunResult toFile = Run({"*.PRG", "--json", "F=NEW.JSON"});
  RunResult dot = Run({"*.PRG", "--calls", "--format=dot"});
  SetBeforeOpenHook(nullptr);
  ClearBreak();
  EXPECT_EQ(toStandardOutput.status, kStatusBreak);
  EXPECT_EQ(toStandardOutput.report, "");
  EXPECT_EQ(toFile.status, kStatusBreak);
  EXPECT_FALSE(Exists(dir / "NEW.JSON"));
  EXPECT_EQ(dot.status, kStatusBreak);
  EXPECT_EQ(dot.report, "");
}

// ---- P and F= where the run takes neither -----------------------------------

TEST(DocumentOutput, RefusedOutputsStartNothing) {
  TempDir dir;
  dir.Write("VEXO.CFG", kMinimalConfig);
  dir.Write("MAIN.PRG", "DO SUB\n");
  // Spoolers that say they were started.
  for (const char* spooler : {"lp", "lpr"}) {
    dir.Write(spooler, "#!/bin/sh\ntouch STARTED\ncat >/dev/null\n");
    ASSERT_EQ(::chmod((dir / spooler).c_str(), 0755), 0);
  }
  const std::string path = "PATH='" + dir.path() + "':\"$PATH\"";
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"MAIN.PRG --json P", "vexo: --json writes a document: P is not taken with it\n"},
      {"MAIN.PRG --sql P132", "vexo: --sql writes a document: P is not taken with it\n"},
      {"MAIN.PRG --calls --format=dot P", "vexo: --format=dot writes a document: P is not taken with it\n"},
      {"MAIN.PRG --html=site P", "vexo: --html writes only into its directory: P is not taken with it\n"},
      {"MAIN.PRG --html=site F=NEW.TXT", "vexo: --html writes only into its directory: F= is not taken with it\n"},
  };
  for (const Case& c : cases) {
    Outcome o = RunBinary(dir.path(), c.args, path);
    EXPECT_EQ(o.status, kStatusError) << c.args;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    EXPECT_FALSE(Exists(dir / "STARTED")) << c.args;
    EXPECT_FALSE(Exists(dir / "NEW.TXT")) << c.args;
    EXPECT_FALSE(Exists(dir / "site")) << c.args;
    fs::remove_all(dir / "STARTED");
    fs::remove_all(dir / "NEW.TXT");
    fs::remove_all(dir / "site");
  }
  // The spoolers stand in for the real ones: a text view with P starts one.
  Outcome paged = RunBinary(dir.path(), "MAIN.PRG --calls P", path);
  EXPECT_EQ(paged.status, 0) << paged.err;
  EXPECT_TRUE(Exists(dir / "STARTED"));
}

// ---- option values ------------------------------------------------------------

TEST_F(ModelRunSafetyTest, FixedChoicesInAnyCaseAndModifiersWithoutTheirMode) {
  dir.Write("MAIN.PRG", "DO SUB\n");
  dir.Write("CUST.DBF", DatabaseFile({{"NAME", 'C', 10}}));
  const std::pair<std::vector<std::string>, std::vector<std::string>> same[] = {
      {{"*.*", "--sql=SQLITE"}, {"*.*", "--sql=sqlite"}},
      {{"*.*", "--sql=PostgreSQL"}, {"*.*", "--sql"}},
      {{"*.*", "--calls", "--format=DOT"}, {"*.*", "--calls", "--format=dot"}},
      {{"*.*", "--calls", "--format=Text"}, {"*.*", "--calls"}},
      {{"*.*", "--calls", "--dialect=DBASE3"}, {"*.*", "--calls", "--dialect=dbase3"}},
  };
  for (const auto& [given, plain] : same) {
    RunResult a = Run(given);
    RunResult b = Run(plain);
    EXPECT_EQ(a.status, 0) << given.back() << "\n" << a.errors;
    EXPECT_EQ(a.report, b.report) << given.back();
    EXPECT_FALSE(a.report.empty()) << given.back();
  }
  const std::string refused =
      "vexo: option '--format' is taken with --calls, --callers and --unused only (see vexo --help)\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"*.*", "--format=dot"},
                                             {"*.*", "--format=dot", "--json"},
                                             {"*.*", "--format=text", "--symbols"},
                                             {"*.*", "--calls", "--format=dot", "--sql"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, kStatusError) << args[1];
    EXPECT_EQ(r.errors, refused) << args[1];
    EXPECT_EQ(r.report, "") << args[1];
  }
}

TEST_F(ModelRunSafetyTest, CodePagesOfSeveralBytesACharacterAreRefused) {
  for (const char* name : {"SHIFT_JIS", "CP932", "GBK", "BIG5", "EUC-JP", "EUC-KR", "UTF-16"}) {
    std::string why;
    EXPECT_FALSE(CodePage::Named(name, &why).has_value()) << name;
    EXPECT_EQ(why, "its characters take more than one byte") << name;
  }
  for (const char* name : {"CP437", "cp850", "ISO-8859-1", "KOI8-R", "UTF-8"}) {
    EXPECT_TRUE(CodePage::Named(name).has_value()) << name;
  }
  std::string why;
  EXPECT_FALSE(CodePage::Named("NO-SUCH-PAGE", &why).has_value());
  EXPECT_EQ(why, "iconv does not know it");

  dir.Write("MAIN.PRG", "* \x82\xA0\n");
  RunResult r = Run({"*.PRG", "--json", "--encoding=SHIFT_JIS"});
  EXPECT_EQ(r.status, kStatusError);
  EXPECT_EQ(r.errors,
            "vexo: bad value 'SHIFT_JIS' for option '--encoding': its characters take more than one byte (a one-byte "
            "code page iconv knows, such as CP437 or CP850, or UTF-8) (see vexo --help)\n");
  EXPECT_EQ(r.report, "");
}

// ---- the call graph's roots and its DOT text --------------------------------

TEST_F(ModelRunSafetyTest, CallsStartFromTheMainProgramEvenWhenItIsCalledBack) {
  // MAIN calls MENU, which calls MAIN back and LIST: every program is
  // called, and MAIN is the main program, as --unused finds it.
  dir.Write("MAIN.PRG", "DO MENU\n");
  dir.Write("MENU.PRG", "DO MAIN\nDO LIST\n");
  dir.Write("LIST.PRG", "? 1\n");
  RunResult unused = Run({"*.PRG", "--unused"});
  EXPECT_EQ(unused.report.substr(0, unused.report.find('\n')), "Main programs: MAIN.PRG");
  RunResult calls = Run({"*.PRG", "--calls"});
  EXPECT_EQ(calls.status, 0) << calls.errors;
  EXPECT_EQ(calls.report,
            "   1  MAIN.PRG\n"
            "   2    MENU.PRG  MAIN.PRG:1\n"
            "   3      MAIN.PRG  MENU.PRG:1  [recursive, see 1]\n"
            "   4      LIST.PRG  MENU.PRG:2\n");
  // The set's order is LIST, MAIN, MENU: the definitions d0, d1, d2.
  RunResult dot = Run({"*.PRG", "--calls", "--format=dot"});
  EXPECT_EQ(dot.status, 0) << dot.errors;
  EXPECT_EQ(dot.report,
            "digraph calls {\n"
            "  rankdir=LR;\n"
            "  node [shape=box];\n"
            "  subgraph cluster_0 {\n"
            "    label=\"LIST.PRG\";\n"
            "    d0 [label=\"LIST.PRG\"];\n"
            "  }\n"
            "  subgraph cluster_1 {\n"
            "    label=\"MAIN.PRG\";\n"
            "    d1 [label=\"MAIN.PRG\"];\n"
            "  }\n"
            "  subgraph cluster_2 {\n"
            "    label=\"MENU.PRG\";\n"
            "    d2 [label=\"MENU.PRG\"];\n"
            "  }\n"
            "  d1 -> d2;\n"
            "  d2 -> d0;\n"
            "  d2 -> d1;\n"
            "}\n");
}

TEST_F(ModelRunSafetyTest, DotIsUtf8AndShowsAMacroAsWritten) {
  // 0x9B is the cent sign in CP437 and o with a stroke in CP850; the other
  // name is UTF-8 already (n, e acute).
  dir.Write("caf\x9B.prg", "DO &cProg\n");
  dir.Write("n\xC3\xA9.prg", "x = 1\n");
  RunResult cp437 = Run({"*.PRG", "--calls", "--format=dot"});
  EXPECT_EQ(cp437.status, 0) << cp437.errors;
  EXPECT_TRUE(IsValidUtf8(cp437.report)) << cp437.report;
  EXPECT_NE(cp437.report.find("    label=\"CAF\xC2\xA2.PRG\";\n    d0 [label=\"CAF\xC2\xA2.PRG\"];\n"),
            std::string::npos)
      << cp437.report;
  EXPECT_NE(cp437.report.find("    d1 [label=\"N\xC3\xA9.PRG\"];\n"), std::string::npos) << cp437.report;
  EXPECT_NE(cp437.report.find("  u0 [label=\"&CPROG\", shape=ellipse, style=dashed];\n"), std::string::npos)
      << cp437.report;
  RunResult cp850 = Run({"*.PRG", "--unused", "--format=dot", "--encoding=CP850"});
  EXPECT_EQ(cp850.status, 0) << cp850.errors;
  EXPECT_NE(cp850.report.find("d0 [label=\"CAF\xC3\xB8.PRG\"];"), std::string::npos) << cp850.report;

  // The site's program page names the macro call as the text view does.
  RunResult site = Run({"*.PRG", "--html=site"});
  EXPECT_EQ(site.status, 0) << site.errors;
  std::string pages;
  for (const auto& page : fs::directory_iterator(dir / "site")) pages += ReadFile(page.path().string());
  EXPECT_NE(pages.find("&amp;CPROG (not found)"), std::string::npos);
  EXPECT_EQ(pages.find("&amp;&amp;CPROG"), std::string::npos);
}

}  // namespace
}  // namespace vexo
