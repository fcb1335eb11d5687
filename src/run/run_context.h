// The run's shared state: run settings, page state, configuration, the file
// being documented, the console and the report output.  The driver creates one
// and hands it to every report routine.
//
// Names: the members in capitals (ToPrinter, FileSet, PageLength,
// UndocumentedList...) are the names of the system's data model, kept as the
// reports' documentation writes them; the implementation's own members are
// in camel case with a small first letter (settings, exitStatus,
// progressDrawnAt...).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/output.h"
#include "run/configuration.h"
#include "run/current_file.h"
#include "run/page_state.h"
#include "run/settings.h"

namespace vexo {

struct RunContext;

/// How a run ends early: thrown by EndRun (and so by FatalExit and the
/// break handling), caught at the top of the run, which returns its status.
/// Any read, write or console call may end the run this way (a break is
/// polled there), so every handle of the system is held by an owner that
/// closes it as the stack unwinds (UniqueFd, the directory handles, the
/// input files, the outputs).
struct RunEnd {
  int status;
};

/// What a run is given from outside: the console, the standard streams and
/// the way to the printer.
struct Platform {
  Console* console = nullptr;
  ReportOutput* standardOutput = nullptr;
  ReportOutput* standardError = nullptr;
  /// Starts the printer; null when it cannot be started.
  std::function<std::unique_ptr<ReportOutput>()> openPrinter;
  /// The program's own path (to find VEXO.CFG beside it).
  std::string programPath;
  /// The value of $VEXO_CONFIG, when it is set.
  std::optional<std::string> configVariable;
  /// A monotonic clock in milliseconds, for the pace of progress on the
  /// console; without one progress is drawn every time (the tests' exact
  /// consoles).
  std::function<int64_t()> clockMs;
  /// Whether a reformat may write its new texts as unnamed files made
  /// durable together (see the reformat's session); off, each work file is named
  /// VEXO.$$$ from the start and made durable on its own.
  bool unnamedWorkFiles = true;
};

/// A platform whose console and standard streams are held in memory: for a
/// run made inside another (the language server's), whose screen and
/// report nobody sees.
struct MemoryPlatform {
  VirtualConsole console;
  MemoryOutput out, err;
  Platform platform;
  MemoryPlatform() {
    platform.console = &console;
    platform.standardOutput = &out;
    platform.standardError = &err;
  }
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;
};

/// A file of the set that no report documented.
struct UndocumentedEntry {
  const FileEntry* entry;
  bool listed = false;
};

struct RunContext {
  explicit RunContext(Platform& p);

  Platform& platform;
  Console& console;
  /// The report output: the run's paged writer, which owns where the report
  /// goes (standard output, the F= file or the printer).  The run's own
  /// layer writes to it only to end the run.
  ReportOutput* out;
  ReportOutput& errors;

  RunSettings settings;
  Configuration config;
  CurrentFile file;

  int FilesProcessed = 0;  // counted in full: a set may hold more than 65,535 files
  /// R with --diff or --check: the programs the reformat would change.
  int ProgramsToReformat = 0;

  /// The files of the run, ordered by extension and then base.
  std::vector<FileEntry> FileSet;
  std::vector<UndocumentedEntry> UndocumentedList;

  /// The shared 500-character line that WrapLine fills.
  std::string LineBuffer;

  uint16_t SavedCursorShape = 0;
  /// Raised to 2 by failures that let the run go on (a program file that
  /// could not be replaced, a report output that failed).
  int exitStatus = 0;
  /// The files a model run could not read, named on standard error once.
  std::set<std::string> unreadableNamed;
  /// When progress was last drawn (platform clock), -1 before the first.
  int64_t progressDrawnAt = -1;
};

/// The shortest time between two redraws of a progress figure (about 20 a
/// second).
constexpr int64_t kProgressIntervalMs = 50;

/// True when a progress figure may be redrawn now; the caller draws the
/// final figure whatever this says.
bool ProgressDue(RunContext& rc);

/// Copies a source line into rc.LineBuffer, broken as WrapText says for the
/// page's TextWidth and WrapIndent (the listing's `indentLevel` levels
/// drawn with the configuration's vertical line).
void WrapLine(RunContext& rc, const PageState& page, std::string& line, int16_t indentLevel = 0);

/// Formatted text on the standard error stream.
void ErrorPrintf(RunContext& rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// Formatted text through the console stream.
void ConsolePrintf(RunContext& rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vexo
