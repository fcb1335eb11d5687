// The run's shared state: run settings, page state, configuration, the file
// being documented, the console and the report output.  The driver creates one
// and hands it to every report routine.
//
// Names: the members in capitals (ToPrinter, FileSet, LineCount,
// UndocumentedList...) are the names of the system's data model, kept as the
// reports' documentation writes them; the implementation's own members are
// in camel case with a small first letter (opt, exitStatus, workFilePath,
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
#include "run/page_state.h"

namespace vexo {

struct ReportRoutines;
struct RunContext;

enum class RunMode { Documentation, TreeChart, Listing, Reformat, CrossReference, Search };

/// The model views the long options choose; the last one given wins.
enum class ViewMode { None, Calls, Callers, Unused, Uses, Symbols, Sql, Json, Html, Csv, Tags, Etags, Lsp };

/// What the long options asked for.
struct LongOptions {
  ViewMode view = ViewMode::None;
  std::string viewName;                  // NAME of --calls=, --callers=, --unused=; empty when not given
  std::string format = "text";           // --format=text|dot
  std::string sqlTarget = "postgresql";  // --sql=sqlite|postgresql
  std::string htmlDirectory;             // --html=DIR
  std::string csvDirectory;              // --csv=DIR
  bool rows = false;                     // --rows: --sql copies the rows too
  std::string deleted;                   // --deleted=keep|skip, empty when not given (skip)
  bool keepBlanks = false;               // --keep-blanks: texts keep their trailing blanks
  std::string tagsFile;                  // --tags=FILE, --etags=FILE; empty for the default name
  std::string encoding;                  // --encoding=NAME, empty when not given (CP437)
  std::string configPath;                // --config=FILE, empty when not given
  std::string dialect;                   // --dialect=NAME, empty when not given
  bool brief = false;                    // --brief: the tree chart charts a program once
  bool quiet = false;                    // --quiet: no "Files processed", progress or notes on standard error
  bool builtins = false;                 // --builtins: DOT graphs draw the built-in calls
  bool recursive = false;                // --recursive: a directory filespec takes its subdirectories
  bool diff = false;                     // --diff: R prints what it would change, writes nothing
  bool check = false;                    // --check: R lists the programs it would change
  bool utf8 = false;                     // --utf8: the text reports and views in UTF-8
  std::vector<std::string> includeDirs;  // --include=DIR, in order: more directories of the application
  bool help = false;                     // --help or -h
  bool version = false;
  bool showConfig = false;
};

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
  /// durable together (see PendingReformat); off, each work file is named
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

/// A reformatted text that waits, in an unnamed work file, until the texts of
/// its batch are on the disk together; only then does it take the name
/// VEXO.$$$ and its program file's place.  One flush of the file system for
/// a batch costs what one flush for every file would cost once.
struct PendingReformat {
  const FileEntry* entry = nullptr;
  /// The work file, locked, and its stamp.
  UniqueFd work;
  FileStamp workId;
  std::optional<FileStamp> sourceStamp;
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
  /// Where the report goes now: standard output, the F= file or the printer.
  ReportOutput* out;
  std::unique_ptr<ReportOutput> ownedOutput;
  ReportOutput& errors;

  // Run settings.
  RunMode mode = RunMode::Documentation;
  LongOptions opt;
  bool ToFile = false;
  bool ToPrinter = true;
  bool WholeConfiguration = false;
  std::string MatchText;
  int FilesProcessed = 0;  // counted in full: a set may hold more than 65,535 files
  /// --utf8: the code page users' text is converted from on its way to the
  /// report; nothing when the report takes the bytes as they are (no --utf8,
  /// or a document, which is UTF-8 already or the files' own bytes).
  std::optional<CodePage> utf8Users;
  /// R with --diff or --check: the programs the reformat would change.
  int ProgramsToReformat = 0;
  bool IndexRun = false;
  bool IndexTitleShown = false;

  PageState page;
  Configuration config;
  std::string RuleLine;
  std::string TitlePad;
  std::string PrintedTitle;

  /// The directory of the filespec (with its final '/', or empty): views
  /// name files by their paths from it.
  std::string FilespecDirectory;
  /// The files of the run, ordered by extension and then base.
  std::vector<FileEntry> FileSet;
  std::vector<UndocumentedEntry> UndocumentedList;

  // The file being documented.
  InputFile* input = nullptr;
  const FileEntry* entry = nullptr;
  std::string CurrentName;
  std::string FileDateText;

  /// The shared 500-character line that WrapLine fills.
  std::string LineBuffer;
  /// Nesting depth of the listing; 0 elsewhere.
  int16_t IndentLevel = 0;
  /// Listing state that carries from file to file.
  bool ContinuationPending = false;
  char OpenQuote = 0;

  uint16_t SavedCursorShape = 0;
  /// Raised to 2 by failures that let the run go on (a program file that
  /// could not be replaced, a report output that failed).
  int exitStatus = 0;
  /// The reformat's work file while it exists; removed by every cleanup,
  /// but only while the name is still the file this run created
  /// (workFileId).  workFileLock holds the file's lock until the
  /// replacement is over: another run takes a locked work file as busy.
  std::string workFilePath;
  /// The name the F= switch gave the report file, for messages.
  std::string reportFileName;
  /// The report output carries a document (JSON, SQL, DOT) or nothing at
  /// all (the site): the run's messages and blank lines go to standard
  /// error, never into it.
  bool quietReportOutput = false;
  /// The F= file as this run found it: made by the run, or its state when
  /// opened; a document that is not written whole leaves it so.
  bool reportFileCreated = false;
  std::optional<FileStamp> reportFileAtOpen;
  /// The document went out whole: written, flushed and closed.
  bool documentWritten = false;
  /// The files a model run could not read, named on standard error once.
  std::set<std::string> unreadableNamed;
  FileStamp workFileId;
  UniqueFd workFileLock;
  /// The program file as the reformat opened it: it is replaced only when
  /// its name still names that file in that state.
  std::optional<FileStamp> sourceStamp;
  /// The work file of the current program has no name yet (workFilePath is
  /// empty, workFileLock holds it).
  bool workFileUnnamed = false;
  /// Reformatted texts waiting for their batch's flush, in file order.
  std::vector<PendingReformat> pendingReformats;
  /// When progress was last drawn (platform clock), -1 before the first.
  int64_t progressDrawnAt = -1;
  /// The backups NAME.BAK made in this run, as (device, inode): a backup of
  /// this run is never removed to make room for another.
  std::set<std::pair<uint64_t, uint64_t>> BackupsMade;

  /// The report routines the driver's dispatch calls (the driver's table).
  std::shared_ptr<ReportRoutines> routines;
};

/// The shortest time between two redraws of a progress figure (about 20 a
/// second).
constexpr int64_t kProgressIntervalMs = 50;

/// True when a progress figure may be redrawn now; the caller draws the
/// final figure whatever this says.
bool ProgressDue(RunContext& rc);

/// Removes the reformat's work file when its name is still the file this
/// run created, and lets go of its lock.
void RemoveWorkFile(RunContext& rc);

/// Copies a source line into rc.LineBuffer, broken as WrapText says for the
/// page's TextWidth and WrapIndent (the listing's levels drawn with the
/// configuration's vertical line), and counts the lines made in LineCount.
void WrapLine(RunContext& rc, std::string& line);

/// Report text through the report output.
void Emit(RunContext& rc, std::string_view text);
/// Writes text already in the report's form (converted by the two below).
void EmitRaw(RunContext& rc, std::string_view text);
/// With --utf8, users' text in UTF-8 from the run's code page, and VEXO's
/// own characters (frames, chart and box characters) in UTF-8 from code page
/// 437; without it, the text as it is.
std::string UsersText(const RunContext& rc, std::string_view text);
std::string OwnText(const RunContext& rc, std::string_view text);
/// Formatted report text; the template is always a literal.
void Printf(RunContext& rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

/// Formatted text on the standard error stream.
void ErrorPrintf(RunContext& rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// Formatted text through the console stream.
void ConsolePrintf(RunContext& rc, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vexo
