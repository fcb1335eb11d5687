// Helpers for driving the run in-process: a virtual console, captured
// report output and error stream, and scoped temporary directories.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/console.h"
#include "platform/output.h"
#include "run/run_context.h"

namespace vexo {

/// A run context on a virtual platform, for calling report routines directly.
struct TestRun {
  VirtualConsole console;
  MemoryOutput out;
  MemoryOutput err;
  MemoryOutput printer;
  Platform platform;
  RunContext rc;
  std::unique_ptr<InputFile> file;
  FileEntry entryStorage;

  TestRun();
  /// Makes `bytes` the current input file named `name` (NAME.EXT), with the
  /// date text "03-07-89 09:05a".
  void SetInput(const std::string& name, std::string bytes);
  /// The report text so far.
  const std::string& Report() const { return out.Text(); }
};

/// A temporary directory, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  /// Full path of a name inside the directory (with a final '/' for "").
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

/// The result of a whole run on a virtual platform.
struct RunResult {
  int status = 0;
  std::string report;   // standard output
  std::string errors;   // standard error
  std::string printer;  // what went to the print spooler
  std::unique_ptr<VirtualConsole> console;
};

/// Runs VEXO in-process with the arguments (without the program name) from
/// the directory `cwd`; VEXO.CFG beside the program is taken from `programDir`.
/// `configVariable` stands for $VEXO_CONFIG.
RunResult RunInDir(const std::string& cwd, const std::vector<std::string>& args, const std::string& programDir = "",
                   ReportRoutines routines = ReportRoutines::Defaults(),
                   std::optional<std::string> configVariable = std::nullopt);

/// What the built program did.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs the built program through the shell in `dir` with a time limit and
/// an empty standard input; `env` (assignments) stands before it.
Outcome RunBinary(const std::string& dir, const std::string& args, const std::string& env = "");

/// Runs a shell command in `dir` with an empty standard input.
Outcome RunCommand(const std::string& dir, const std::string& command);

/// Runs the HTML site's check (tools/site_check.py, with python3) over the
/// site in `dir`, both passes: the static one over every page's links,
/// anchors and page rules, and the browser one that opens every page in a
/// headless Chromium.  With a `screenshotDir`, a page of each kind is saved
/// there as KIND-1400.png and KIND-800.png, `programPage` (a page name
/// inside the site) as the program's.  `options` are more arguments for the checker
/// ("--no-browser", "--page-timeout 5", ...), `env` assignments before it.
/// Status 0: clean; 1: problems, one "page: problem" line each on out, then a
/// summary line; 2: the check could not run (err says why).
Outcome CheckSite(const std::string& dir, const std::string& screenshotDir = "", const std::string& programPage = "",
                  const std::string& options = "", const std::string& env = "");

/// Whether python3 is there, and the browser the site check would start.
bool HavePython();
bool HaveSiteBrowser();

/// The shipped configuration file's path in the source tree, and its
/// directory (with a final '/').
std::string ShippedConfigPath();
std::string ShippedConfigDir();

/// Gives a file the modification time 03-07-89 09:05 (local time), the date
/// text "03-07-89 09:05a".
void SetTestDate(const std::string& path);

/// Reads a whole file.
std::string ReadFile(const std::string& path);

/// True in CI (CI=true); true in a build under the sanitizers.
bool InCi();
bool SanitizedBuild();

}  // namespace vexo

/// For tests that need a big part (a database server, a browser, Graphviz):
/// skips loudly when the part is missing, and in CI a missing part fails.
/// Under the sanitizers these tests do not run, nor in a second pass of
/// the same tests (VEXO_BIG_PARTS_DONE set).
#define NEED(present, what)                                                                           \
  do {                                                                                                \
    if (::vexo::SanitizedBuild()) GTEST_SKIP() << "not run under the sanitizers";                     \
    if (std::getenv("VEXO_BIG_PARTS_DONE")) GTEST_SKIP() << "run once, in the first test pass";       \
    if (!(present)) {                                                                                 \
      if (::vexo::InCi()) FAIL() << what << " is missing";                                            \
      std::fprintf(stderr, "\n*** SKIPPED: %s is missing (tools/setup.sh test installs it)\n", what); \
      GTEST_SKIP() << what << " is missing";                                                          \
    }                                                                                                 \
  } while (0)

namespace vexo {}  // namespace vexo

namespace vexo {

/// A small complete configuration: the usual extensions, one dialect with a
/// few control words and keywords, and one extension group.
extern const char* const kMinimalConfig;

}  // namespace vexo
