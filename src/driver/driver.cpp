#include "driver/driver.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <optional>
#include <set>

#include "config/config.h"
#include "driver/lsp_run.h"
#include "driver/model_set.h"
#include "driver/options.h"
#include "driver/view_run.h"
#include "model/dialect_signs.h"
#include "platform/brk.h"
#include "platform/format.h"
#include "platform/owned_dir.h"
#include "programs/programs.h"
#include "report/page.h"
#include "run/status.h"

namespace vexo {

namespace {

/// The driver's own part of a run: the long options as read (the views'
/// among them), the routine table it dispatches to and the state of a run
/// of index files under one title.
struct Driving {
  LongOptions opt;
  ReportRoutines routines;
  /// The reformat's session (and the listing's carry from file to file).
  ReformatSession reformat;
  bool IndexRun = false;
  bool IndexTitleShown = false;
  /// The F= file as this run found it: made by the run, or its state when
  /// opened; a document that is not written whole leaves it so.
  bool reportFileCreated = false;
  std::optional<FileStamp> reportFileAtOpen;
  /// The document went out whole: written, flushed and closed.
  bool documentWritten = false;
};

}  // namespace

// ---- usage screen ----------------------------------------------------------

std::vector<std::string> UsageLines() {
  const std::string rule(78, '\xCD');
  auto frame = [&](const char* left, const char* right) { return left + rule + right; };
  auto text = [](std::string t) {
    t.resize(78, ' ');
    return "\xBA" + t + "\xBA";
  };
  return {
      std::string(80, ' '),
      frame("\xC9", "\xBB"),
      text(" VEXO " VEXO_VERSION "  -  documentation and analysis of xBase applications"),
      text(" dBASE III/IV, FoxBASE and Clipper programs and data files, on Linux."),
      frame("\xCC", "\xB9"),
      text(" Documents Report, Label, Screen, Database, Index, Program, Vue & Mem files."),
      text(" Produces treecharts, listings, & cross-ref's, reformats programs."),
      frame("\xCC", "\xB9"),
      text(" SYNTAX:      VEXO [filespec] <switch> <print option> <file output>"),
      frame("\xCC", "\xB9"),
      text(" FILESPEC:  Use a filename, or wildcards * ? ,  ie:  VEXO *.*"),
      text(""),
      text(" SWITCHES:  T  = Tree chart. Must specify full PRG file name, no wildcards."),
      text("            L  = List PRG file w/line #'s, indents & recasing."),
      text("            R  = Reformat PRG file with indentation & recasing."),
      text("            X  = Cross reference variables with line numbers."),
      text("        (none) = Standard documentation on each file matching the filespec."),
      text(""),
      text(" PRINT OPTION: P with/without other switches, ie: VEXO *.* P, VEXO *.PRG X P"),
      text("           OR: P followed by page width, ie: VEXO *.* P132"),
      text("           OR: P followed by page width & length, ie: VEXO *.* P132/72"),
      text("  FILE OUTPUT: to files and other DOS devices ie:  VEXO *.* F=doc.txt"),
      frame("\xC8", "\xBC"),
  };
}

namespace {

void ShowUsage(RunContext& rc) {
  for (const std::string& line : UsageLines()) {
    rc.console.Direct(line);
    rc.console.Notice(line);
  }
}

// ---- file set --------------------------------------------------------------

int CompareEntries(const FileEntry& a, const FileEntry& b) {
  // Names are held in capitals, so a plain comparison ignores letter case.
  if (int c = a.extension.compare(b.extension)) return c;
  return a.base.compare(b.base);
}

}  // namespace

void InsertFileSorted(std::vector<FileEntry>& set, FileEntry entry) {
  auto it = std::upper_bound(set.begin(), set.end(), entry,
                             [](const FileEntry& a, const FileEntry& b) { return CompareEntries(a, b) < 0; });
  set.insert(it, std::move(entry));
}

std::vector<FileEntry> BuildDirectoryFileSet(const std::string& root, bool recursive,
                                             const UnlistableDirectory& unlistable, const std::string& pattern) {
  std::vector<FileEntry> found;
  std::vector<std::string> dirs{root.empty() || root.back() == '/' ? root : root + "/"};
  std::set<std::pair<uint64_t, uint64_t>> visited;
  constexpr size_t kMostDirectories = 100000;
  while (!dirs.empty()) {
    std::string dir = std::move(dirs.back());
    dirs.pop_back();
    // A directory reached twice (a link back up) is read once.
    auto stamp = StampOfPath(dir.empty() ? "." : dir);
    if (!stamp || !visited.insert({stamp->device, stamp->inode}).second) continue;
    if (std::string why = WhyNotListable(dir); !why.empty()) {
      if (unlistable) unlistable(dir.empty() ? "." : dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir, why);
      continue;
    }
    OwnedFiles own(dir);
    for (const std::string& name : SearchDirectory(dir, pattern)) {
      if (!own.Holds(name)) found.push_back(MakeFileEntry(dir, name));
    }
    if (!recursive || visited.size() >= kMostDirectories) continue;
    std::vector<std::string> subdirectories;
    for (const std::string& name : ListSubdirectories(dir)) {
      if (!OwnedFiles(dir + name + "/").Any()) subdirectories.push_back(dir + name + "/");
    }
    // Depth first, in name order.
    for (auto it = subdirectories.rbegin(); it != subdirectories.rend(); ++it) dirs.push_back(*it);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const FileEntry& a, const FileEntry& b) { return CompareEntries(a, b) < 0; });
  return found;
}

std::string FilespecDirectoryOf(const std::vector<std::string>& fileArgs, bool directory) {
  if (fileArgs.empty()) return {};
  if (directory) return fileArgs[0].empty() || fileArgs[0].back() == '/' ? fileArgs[0] : fileArgs[0] + "/";
  // The files a shell expanded: the directory they all stand in.
  std::string common, name;
  SplitPath(fileArgs[0], common, name);
  for (const std::string& arg : fileArgs) {
    std::string dir;
    SplitPath(arg, dir, name);
    size_t n = 0;
    while (n < common.size() && n < dir.size() && common[n] == dir[n]) ++n;
    common.resize(n);
  }
  size_t slash = common.rfind('/');
  return slash == std::string::npos ? std::string() : common.substr(0, slash + 1);
}

std::vector<FileEntry> BuildFileSet(const std::vector<std::string>& fileArgs, bool leaveOutOwned) {
  std::vector<FileEntry> found;
  for (const std::string& filespec : fileArgs) {
    std::string dir, pattern;
    SplitPath(filespec, dir, pattern);
    std::optional<OwnedFiles> own;
    if (leaveOutOwned) own.emplace(dir);
    for (const std::string& name : SearchDirectory(dir, pattern)) {
      if (!own || !own->Holds(name)) found.push_back(MakeFileEntry(dir, name));
    }
  }
  // A sort that keeps equal entries in the order found gives the same set as
  // inserting each entry in turn.
  std::stable_sort(found.begin(), found.end(),
                   [](const FileEntry& a, const FileEntry& b) { return CompareEntries(a, b) < 0; });
  return found;
}

// ---- switches --------------------------------------------------------------

namespace {

constexpr std::string_view kSeparators = "=:;-/+.,";

std::string SwitchValue(const std::string& arg) {
  std::string v = arg.substr(1);
  if (!v.empty() && kSeparators.find(v[0]) != std::string_view::npos) v.erase(0, 1);
  return v;
}

void SingleLetter(RunContext& rc, const std::string& arg, RunMode mode) {
  if (arg.size() > 1) {
    FatalExit(rc, FatalKind::MessageBox, Format("Syntax error: invalid %c switch.\n", UpperChar(arg[0])));
  }
  rc.settings.WholeConfiguration = true;
  rc.settings.mode = mode;
}

namespace {

/// F=file: the report is appended to the file.
void FileSwitch(RunContext& rc, PagedWriter& w, Driving& d, const std::string& arg) {
  rc.settings.WholeConfiguration = true;
  std::string name = SwitchValue(arg);
  if (name.empty()) FatalExit(rc, FatalKind::MessageBox, "You must specify a filename with the F switch.\n");
  bool created = false;
  auto file = OpenAppendFile(name, &created);
  if (!file) {
    int error = errno;
    ErrorPrintf(rc, "vexo: %s: %s\n", name.c_str(), std::strerror(error));
    FatalExit(rc, FatalKind::MessageBox, "Unable to open output file\n");
  }
  w.SendTo(std::move(file));
  rc.settings.reportFileName = name;
  d.reportFileCreated = created;
  d.reportFileAtOpen = w.Owned()->Stamp();
  // From here on no read of the run opens the report file.
  SetReportFile(w.Owned()->Stamp());
  rc.settings.ToFile = true;
}

/// P[N][width[/length]]: the printed page layout.
void PrintSwitch(RunContext& rc, PagedWriter& w, Driving&, const std::string& arg) {
  if (const char* problem = ParsePrintOption(w.page, arg)) FatalExit(rc, FatalKind::MessageBox, problem);
  rc.settings.ToPrinter = true;
}

/// S=text: the search, ~ standing for a blank.
void SearchSwitch(RunContext& rc, PagedWriter&, Driving&, const std::string& arg) {
  rc.settings.WholeConfiguration = true;
  std::string text = SwitchValue(arg);
  if (text.empty()) FatalExit(rc, FatalKind::MessageBox, "You must specify a match string with the S switch.\n");
  for (char& c : text) {
    if (c == '~') c = ' ';
  }
  rc.settings.MatchText = text;
  rc.settings.mode = RunMode::Search;
}

/// L, R, T, X: a mode of one letter.
template <RunMode mode>
void ModeSwitch(RunContext& rc, PagedWriter&, Driving&, const std::string& arg) {
  SingleLetter(rc, arg, mode);
}

/// The switches by their first letter (either case); a word of another
/// letter is no switch and is passed over.
const struct SwitchRow {
  char letter;
  void (*apply)(RunContext&, PagedWriter&, Driving&, const std::string&);
} kSwitches[] = {
    {'F', FileSwitch},
    {'L', ModeSwitch<RunMode::Listing>},
    {'P', PrintSwitch},
    {'R', ModeSwitch<RunMode::Reformat>},
    {'S', SearchSwitch},
    {'T', ModeSwitch<RunMode::TreeChart>},
    {'X', ModeSwitch<RunMode::CrossReference>},
};

/// The option of a run whose report output is a document ("--json"), or
/// null.
const char* DocumentOption(const LongOptions& opt) {
  switch (opt.view) {
    case ViewMode::Json: return "--json";
    case ViewMode::Sql: return "--sql";
    case ViewMode::Calls:
    case ViewMode::Callers:
    case ViewMode::Unused: return opt.format == "dot" ? "--format=dot" : nullptr;
    default: return nullptr;
  }
}

/// A document takes no P, the site neither P nor F=: refused before any
/// file is opened or the spooler started.
void RefuseOutputsNotTaken(RunContext& rc, const Driving& d, const std::vector<std::string>& switches) {
  bool printer = false;
  bool file = false;
  for (const std::string& arg : switches) {
    if (arg.empty()) continue;
    printer = printer || UpperChar(arg[0]) == 'P';
    file = file || UpperChar(arg[0]) == 'F';
  }
  if (d.opt.view == ViewMode::Html) {
    if (printer) ViewError(rc, "--html writes only into its directory: P is not taken with it");
    if (file) ViewError(rc, "--html writes only into its directory: F= is not taken with it");
  } else if (d.opt.view == ViewMode::Tags || d.opt.view == ViewMode::Etags) {
    const std::string option = d.opt.view == ViewMode::Tags ? "--tags" : "--etags";
    if (printer) ViewError(rc, option + " writes only its file: P is not taken with it");
    if (file) ViewError(rc, option + " writes only its file: F= is not taken with it");
  } else if (const char* option = DocumentOption(d.opt); option && printer) {
    ViewError(rc, std::string(option) + " writes a document: P is not taken with it");
  }
}

}  // namespace

/// A word taken as the F or S switch whose value does not follow a
/// separator ("foo.txt", "summary.txt") is most often meant as something
/// else: the user is told what it does.
void SayWhatAStrayWordDoes(RunContext& rc, const std::string& arg) {
  const char letter = UpperChar(arg[0]);
  if ((letter != 'F' && letter != 'S') || arg.size() < 2 || kSeparators.find(arg[1]) != std::string_view::npos) return;
  std::string shown = arg;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  ErrorPrintf(rc, "vexo: '%s' is taken as the switch %c=%s\n", shown.c_str(), letter, shown.c_str() + 1);
}

void ParseSwitches(RunContext& rc, PagedWriter& w, Driving& d, const std::vector<std::string>& switches) {
  RefuseOutputsNotTaken(rc, d, switches);
  for (const std::string& arg : switches) {
    if (arg.empty()) continue;
    SayWhatAStrayWordDoes(rc, arg);
    for (const SwitchRow& row : kSwitches) {
      if (row.letter == UpperChar(arg[0])) {
        row.apply(rc, w, d, arg);
        break;
      }
    }
  }
  // The printer is started once every switch is known, and only when the
  // report does not go to a file.
  if (rc.settings.ToPrinter && (rc.settings.opt.diff || rc.settings.opt.check)) {
    ViewError(rc, std::string(rc.settings.opt.diff ? "--diff writes a document" : "--check lists names") +
                      ": P is not taken with it");
  }
  if (w.Owned() && w.utf8Users) w.Owned()->TakeUtf8();
  if (rc.settings.ToPrinter && !rc.settings.ToFile) {
    auto printer = rc.platform.openPrinter ? rc.platform.openPrinter() : nullptr;
    if (!printer) FatalExit(rc, FatalKind::MessageBox, "Unable to open printer\n");
    w.SendTo(std::move(printer));
  }
}

/// The F= file is never read as one of the files documented: one with a
/// kind of the configuration stops the run before anything is written; one
/// of no known kind (a text file matched by "*.*") is left out of the set.
void LeaveOutTheReportFile(RunContext& rc, PagedWriter& w) {
  if (!w.Owned()) return;
  auto report = w.Owned()->Stamp();
  if (!report || !report->regular) return;
  auto refuse = [&] {
    ErrorPrintf(rc, "vexo: %s: the report file is one of the files being documented\n",
                rc.settings.reportFileName.c_str());
    EndRun(kStatusError);
  };
  std::vector<FileEntry> kept;
  kept.reserve(rc.FileSet.size());
  for (FileEntry& e : rc.FileSet) {
    auto stamp = StampOfPath(e.DiskPath());
    if (!stamp || !stamp->SameFile(*report)) {
      kept.push_back(std::move(e));
      continue;
    }
    std::string pattern = e.MatchPattern();
    for (int k = 0; k < static_cast<int>(ExtKey::Count); ++k) {
      if (rc.config.InList(static_cast<ExtKey>(k), pattern)) refuse();
    }
  }
  if (kept.empty()) refuse();
  rc.FileSet = std::move(kept);
}

std::string ProgramDirectory(const std::string& programPath) {
  std::string dir, name;
  SplitPath(programPath, dir, name);
  return dir;
}

/// The file --config or $VEXO_CONFIG names for the run, or empty.
std::string NamedConfiguration(const RunContext& rc) {
  if (!rc.settings.opt.configPath.empty()) return rc.settings.opt.configPath;
  if (rc.platform.configVariable) return *rc.platform.configVariable;
  return {};
}

}  // namespace

void ReadRunConfiguration(RunContext& rc, PagedWriter& w, const std::string& programDir) {
  const ConfigurationRequest request{rc.settings.WholeConfiguration, rc.settings.opt.dialect};
  const ConfigurationRead read = ReadConfiguration(rc.config, request, NamedConfiguration(rc), programDir);
  if (read.search.found.empty()) {
    // A named file is the configuration: no other is taken in its place.
    if (read.search.named.empty()) ShowMessage(rc, 21, 2, "VEXO.CFG file not found.         \n\n\n");
    ErrorPrintf(rc, "vexo: %s\n", NotFoundText(read.search).c_str());
    FatalExit(rc, FatalKind::Quiet, "", kStatusError);
  }
  EndOnConfigurationProblems(rc, w, read.problems);
}

void EndOnConfigurationProblems(RunContext& rc, PagedWriter& w, const std::vector<ConfigurationProblem>& problems) {
  bool missing = false;
  for (const ConfigurationProblem& p : problems) {
    switch (p.kind) {
      case ConfigurationProblem::Kind::Stop: FatalExit(rc, FatalKind::MessageBox, p.message);
      case ConfigurationProblem::Kind::UnknownDialect:
        ErrorPrintf(rc, "vexo: %s\n", p.message.c_str());
        FatalExit(rc, FatalKind::Quiet, "", kStatusError);
      case ConfigurationProblem::Kind::Missing:
        // A document carries only its own bytes: the messages go to
        // standard error then.
        if (rc.settings.quietReportOutput) {
          ErrorPrintf(rc, "vexo: %s", p.message.c_str());
        } else {
          if (!missing) w.Emit("\n\n\n");
          w.Emit(p.message);
        }
        missing = true;
        break;
    }
  }
  if (missing) FatalExit(rc, FatalKind::Quiet, "", kStatusError);
}

namespace {

void ConfigurationStep(RunContext& rc, PagedWriter& w, const std::string& programDir) {
  MoveTo(rc.console, kAtBoxFirstLine);
  rc.console.Stream(rc.settings.WholeConfiguration ? "Reading entire configuration file..."
                                                   : "ZIP-SKIM! of configuration file...  ");
  ReadRunConfiguration(rc, w, programDir);
  MoveTo(rc.console, kAtBoxFirstLine);
  rc.console.Stream(std::string(38, ' '));
  if (w.page.PlainLines) {
    rc.config.vertical_line = '|';
    rc.config.branch_line = '-';
    rc.config.endbranch_line = '+';
  }
  BuildHeadingLines(w, rc.config.horizontal_line);
}

namespace {

/// A model view's configuration: the sections only the model reads, and,
/// with `dialect_detect = yes` and no --dialect, the dialect the
/// application's files show (the configuration read again for it).
void ChooseModelDialect(RunContext& rc, PagedWriter& w, const std::string& programDir) {
  ReadModelSections(rc.config);
  if (!rc.settings.opt.dialect.empty() || !rc.config.DialectDetect) return;
  std::vector<std::string> programs;
  std::vector<std::string> names;
  std::set<std::string> dirs;
  for (const FileEntry& e : rc.FileSet) {
    names.push_back(e.name);
    if (rc.config.InList(ExtKey::Program, e.MatchPattern())) programs.push_back(e.DiskPath());
    dirs.insert(e.dir);
  }
  DialectSign sign = DialectSignsOf(programs, names);
  // The link scripts and headers beside the set count too.
  for (auto dir = dirs.begin(); dir != dirs.end() && sign != DialectSign::Harbour; ++dir) {
    std::vector<std::string> beside;
    for (const char* pattern : {"*.CH", "*.RMK", "*.LNK", "*.CLP", "*.HBP", "*.HBM", "*.HBC"}) {
      for (std::string& name : SearchDirectory(*dir, pattern)) beside.push_back(std::move(name));
    }
    const DialectSign found = DialectSignsOf({}, beside);
    if (found > sign) sign = found;
  }
  if (sign == DialectSign::None) return;
  const std::string found = sign == DialectSign::Harbour ? "HARBOUR" : "CLIPPER";
  const std::vector<std::string>& known = rc.config.KnownDialects;
  if (EqualIgnoringCase(found, rc.config.DialectName) ||
      std::none_of(known.begin(), known.end(), [&](const std::string& d) { return EqualIgnoringCase(d, found); })) {
    return;
  }
  rc.settings.opt.dialect = found;
  ConfigurationStep(rc, w, programDir);
  ReadModelSections(rc.config);
  if (!rc.settings.opt.quiet) {
    ErrorPrintf(rc, "vexo: reading the application as %s; --dialect=NAME chooses another\n", found.c_str());
  }
}

}  // namespace

// ---- the file loop ---------------------------------------------------------

/// Chooses and calls the report routine for the open file.
void DispatchFile(RunContext& rc, PagedWriter& w, Driving& d, const FileEntry& e);

bool IsSingleKeyIndexExtension(RunContext& rc, const FileEntry& e, const std::string& pattern) {
  return e.extension.size() == 4 && e.extension[3] == 'X' && !rc.config.InList(ExtKey::Dbase4Index, pattern);
}

void ProcessFileSet(RunContext& rc, PagedWriter& w, Driving& d) {
  Console& con = rc.console;
  w.SetLines(0, LineCounter::Second);
  MoveTo(con, kAtBoxFirstLine);
  ConsolePrintf(rc, "Files to be processed: %4d        ", static_cast<int>(rc.FileSet.size()));
  if (rc.settings.ToFile || rc.settings.ToPrinter || rc.settings.mode == RunMode::Reformat) {
    MoveTo(con, kAtBoxSecondLine);
  } else {
    MoveTo(con, kAtBelowBox);
  }
  rc.FilesProcessed = 0;
  for (const FileEntry& e : rc.FileSet) {
    auto file = InputFile::Open(e.DiskPath(), InputFile::Mode::Binary);
    if (!file) {
      ErrorPrintf(rc, "\n\n\ncan't open %s\n", e.name.c_str());
      ErrorPrintf(rc, "vexo: %s: %s\n", e.DiskPath().c_str(), WhyNotReadable(e.DiskPath()).c_str());
      FailAndGoOn(rc);
      ++rc.FilesProcessed;
      continue;
    }
    rc.file.input = file.get();
    rc.file.entry = &e;
    FormatFileDate(rc.file, *file);
    rc.file.CurrentName = e.base + e.extension;
    std::string pattern = e.MatchPattern();
    if (IsSingleKeyIndexExtension(rc, e, pattern)) {
      d.IndexRun = true;
    } else {
      if (d.IndexRun && rc.settings.ToPrinter) w.Emit("\f");
      const bool last = &e == &rc.FileSet.back();
      if ((rc.settings.ToFile || rc.settings.ToPrinter || rc.settings.mode == RunMode::Reformat) &&
          (ProgressDue(rc) || last)) {
        CursorPos pos = con.ReadCursor();
        con.SetCursor(pos.row, 2);
        con.Direct(Format("Scanning %s  %4d              ",
                          FitInBox(Format("%8s%-3s", e.base.c_str(), e.extension.c_str()), 12).c_str(),
                          rc.FilesProcessed + 1));
      }
      d.IndexRun = false;
      d.IndexTitleShown = false;
    }
    DispatchFile(rc, w, d, e);
    rc.file.input = nullptr;
    rc.file.entry = nullptr;
    file.reset();
    ++rc.FilesProcessed;
  }
  if (d.IndexRun && rc.settings.ToPrinter) w.Emit("\f");
}

/// The one message for a report that could not be written: where it went
/// and, when the system said, why.
void ReportWriteFailed(RunContext& rc) {
  std::string where = rc.settings.ToFile      ? rc.settings.reportFileName
                      : rc.settings.ToPrinter ? std::string("the print spooler")
                                              : std::string("standard output");
  int error = rc.out->ErrorNumber();
  std::string why = error                                          ? std::strerror(error)
                    : rc.settings.ToPrinter && !rc.settings.ToFile ? "the spooler failed"
                                                                   : "";
  ErrorPrintf(rc, "vexo: %s: the report could not be written completely%s%s%s\n", where.c_str(),
              why.empty() ? "" : " (", why.c_str(), why.empty() ? "" : ")");
  FailAndGoOn(rc);
}

void EndOfRun(RunContext& rc, PagedWriter& w, Driving& d) {
  if (!rc.UndocumentedList.empty()) d.routines.ListUndocumentedFiles(rc, w);
  rc.UndocumentedList.clear();
  rc.config.Release();
  if (!(rc.settings.ToPrinter && rc.settings.ToFile)) w.Emit("\n\n\n\n");
  w.Flush();
  // One message for a report that failed, whether the writes or the close
  // (the spooler's end) told it.
  bool failed = w.Failed();
  if (failed) ReportWriteFailed(rc);
  NormalEndBox(rc);
  if (!w.Close() && !failed) ReportWriteFailed(rc);
  rc.console.SetCursorShape(rc.SavedCursorShape);
}

/// The end of a view's run: the output flushed and closed, one message
/// when it failed, the final box.
void EndOfViewRun(RunContext& rc, PagedWriter& w, Driving& d) {
  rc.config.Release();
  w.Flush();
  bool failed = w.Failed();
  if (!w.Close()) failed = true;
  if (failed) ReportWriteFailed(rc);
  d.documentWritten = !failed;
  NormalEndBox(rc);
  rc.console.SetCursorShape(rc.SavedCursorShape);
}

void WriteToStandardOutput(RunContext& rc, const std::string& text) {
  rc.platform.standardOutput->Write(text);
  rc.platform.standardOutput->Flush();
}

/// --lsp: the language server, which talks only on standard input and
/// output.
void ServeLanguage(RunContext& rc, const std::vector<std::string>& words) {
  if (!words.empty()) ViewError(rc, "--lsp talks only on standard input and output: it takes no filespec, F= or P");
  rc.exitStatus = RunLanguageServer(rc);
}

/// The file set of the filespec words; true when it is a directory.  A
/// directory as the filespec is every file in it; with --recursive, it and a
/// pattern's directory are searched with their subdirectories.
bool TakeFileSet(RunContext& rc, const Driving& d, const std::vector<std::string>& fileArgs) {
  const bool directory = fileArgs.size() == 1 && IsDirectory(fileArgs[0]);
  std::string dir, pattern = "*";
  if (directory) {
    dir = fileArgs[0].back() == '/' ? fileArgs[0] : fileArgs[0] + "/";
  } else if (!fileArgs.empty()) {
    SplitPath(fileArgs[0], dir, pattern);
  }
  rc.settings.FilespecDirectory = FilespecDirectoryOf(fileArgs, directory);
  if (directory || (rc.settings.opt.recursive && fileArgs.size() == 1)) {
    auto unlistable = [&rc](const std::string& where, const std::string& why) {
      ErrorPrintf(rc, "vexo: %s: %s\n", where.c_str(), why.c_str());
      FailAndGoOn(rc);
    };
    rc.FileSet = BuildDirectoryFileSet(dir, rc.settings.opt.recursive, unlistable, pattern);
  } else {
    rc.FileSet = BuildFileSet(fileArgs, d.opt.view != ViewMode::None);
  }
  if (rc.FileSet.empty()) {
    ShowMessage(rc, 21, 2, "No files found.                \n\n\n");
    EndRun(kStatusError);
  }
  return directory;
}

/// R with --diff or --check: only with R, the diff as a document.
void CheckPreview(RunContext& rc, PagedWriter& w, const Driving& d) {
  w.utf8Users.reset();  // the diff holds the files' own bytes
  const char* option = rc.settings.opt.diff ? "--diff" : "--check";
  if (rc.settings.mode != RunMode::Reformat || d.opt.view != ViewMode::None) {
    ViewError(rc, std::string(option) + " is taken with R only");
  }
  if (rc.settings.opt.diff) RequireDocumentOutput(rc, w, option);
}

void EndOfPreview(RunContext& rc, PagedWriter& w, Driving& d) {
  // Only the diff or the names went to the report.
  rc.UndocumentedList.clear();
  EndOfViewRun(rc, w, d);
  if (rc.settings.opt.check && rc.ProgramsToReformat > 0 && rc.exitStatus < kStatusWouldChange) {
    rc.exitStatus = kStatusWouldChange;
  }
}

void Run(RunContext& rc, PagedWriter& w, Driving& d, const std::vector<std::string>& args) {
  Console& con = rc.console;
  // The long options are taken out and checked before anything else; the
  // switches' rules read the words that remain.
  std::vector<std::string> words;
  if (auto problem = TakeLongOptions(args, d.opt, words)) {
    ErrorPrintf(rc, "vexo: %s (see vexo --help)\n", problem->c_str());
    EndRun(kStatusError);
  }
  rc.settings.opt = static_cast<const RunOptions&>(d.opt);  // the views' own stay with the driver
  if (d.opt.help) return WriteToStandardOutput(rc, HelpText());
  if (d.opt.version) return WriteToStandardOutput(rc, VersionText());
  if (d.opt.view == ViewMode::Lsp) return ServeLanguage(rc, words);
  rc.settings.quietReportOutput =
      DocumentOption(d.opt) != nullptr || d.opt.view == ViewMode::Html || rc.settings.opt.diff;
  if (d.opt.showConfig) {
    ConfigurationSearch search = FindConfiguration(NamedConfiguration(rc), ProgramDirectory(rc.platform.programPath));
    if (search.found.empty()) {
      ErrorPrintf(rc, "vexo: %s\n", NotFoundText(search).c_str());
      EndRun(kStatusError);
    }
    return WriteToStandardOutput(rc, search.found + "\n");
  }
  if (words.empty()) {
    ShowUsage(rc);
    return;
  }
  if (rc.settings.opt.utf8) {
    w.utf8Users = CodePage::Named(rc.settings.opt.encoding.empty() ? kDefaultCodePage : rc.settings.opt.encoding);
    rc.platform.standardOutput->TakeUtf8();
  }
  MoveTo(con, kAtBelowBox);
  con.Stream("\n\n\n\n\n");
  DrawStatusBox(rc);
  w.SetLines(0, LineCounter::Second);
  SetBreakHandler([&rc] { OnBreak(rc); });
  rc.SavedCursorShape = con.ReadCursorShape();

  // A shell expands an unquoted wildcard before the program sees it: the
  // first argument and every following one that names an existing file are
  // the files of the set; the switches follow.
  size_t firstSwitch = 1;
  while (firstSwitch < words.size() && IsRegularFile(words[firstSwitch])) ++firstSwitch;
  const bool directory =
      TakeFileSet(rc, d, std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(firstSwitch)));

  rc.settings.ToPrinter = false;
  ParseSwitches(rc, w, d, std::vector<std::string>(words.begin() + static_cast<long>(firstSwitch), words.end()));
  w.counting = rc.settings.ToPrinter;  // only a run that breaks pages reads the counts
  // A dialect chosen for the run, and every model view, need the dialect's
  // word sections: the whole file.
  if (!rc.settings.opt.dialect.empty() || d.opt.view != ViewMode::None) rc.settings.WholeConfiguration = true;
  ConfigurationStep(rc, w, ProgramDirectory(rc.platform.programPath));
  if (d.opt.view != ViewMode::None) ChooseModelDialect(rc, w, ProgramDirectory(rc.platform.programPath));
  LeaveOutTheReportFile(rc, w);

  const bool preview = rc.settings.opt.diff || rc.settings.opt.check;
  if (preview) CheckPreview(rc, w, d);

  if (d.opt.view != ViewMode::None) {
    // A view replaces the switches' run.
    RunView(rc, w, d.opt);
    EndOfViewRun(rc, w, d);
    return;
  }

  if (rc.settings.mode == RunMode::TreeChart) {
    if (directory) {
      ViewError(rc, words[0] + " is a directory: the tree chart needs its main program named (" +
                        (words[0].back() == '/' ? words[0] : words[0] + "/") + "MAIN.PRG T)");
    }
    d.routines.TreeChartRun(rc, w, words[0]);
    FatalExit(rc, FatalKind::Quiet, "", rc.exitStatus);
  }
  ProcessFileSet(rc, w, d);
  if (preview) return EndOfPreview(rc, w, d);
  FinishReformats(rc, d.reformat);
  EndOfRun(rc, w, d);
}

/// A program file, by the run's mode: reformatted, cross-referenced, listed
/// or documented.
void DispatchProgram(RunContext& rc, PagedWriter& w, Driving& d) {
  ReportRoutines& r = d.routines;
  switch (rc.settings.mode) {
    case RunMode::Reformat:
      MoveTo(rc.console, kAtBoxLineNumber);
      rc.console.Stream("Line: ");
      if (rc.settings.opt.diff || rc.settings.opt.check) {
        PreviewReformat(rc, w, d.reformat);
        break;
      }
      r.ListOrReformat(rc, w, d.reformat);
      ReplaceWithReformatted(rc, d.reformat);
      break;
    case RunMode::CrossReference: r.XrefFile(rc, w); break;
    case RunMode::Listing: r.ListOrReformat(rc, w, d.reformat); break;
    default: r.DocumentProgram(rc, w);
  }
}

void DispatchFile(RunContext& rc, PagedWriter& w, Driving& d, const FileEntry& e) {
  ReportRoutines& r = d.routines;
  auto indexTitle = [&] {
    if (!d.IndexTitleShown) {
      PrintIndexesTitle(rc, w);
      d.IndexTitleShown = true;
    }
    rc.file.input->Rewind();
  };
  auto undocumented = [&] { rc.UndocumentedList.push_back(UndocumentedEntry{&e, false}); };

  if (rc.settings.mode == RunMode::Search) {
    r.SearchFile(rc, w, rc.settings.MatchText);
    return;
  }
  std::optional<ExtKey> kind = rc.config.KindOf(e.MatchPattern());
  // A reformat that only looks writes nothing of the other files.
  if (rc.settings.mode == RunMode::Reformat && (rc.settings.opt.diff || rc.settings.opt.check) &&
      kind != ExtKey::Program)
    return;
  if (!kind) return undocumented();
  switch (*kind) {
    case ExtKey::Database: r.ListDatabase(rc, w); break;
    case ExtKey::ReportForm:
      if (!r.IsReportForm(rc)) return undocumented();
      rc.file.input->Rewind();
      r.ListReportForm(rc, w);
      break;
    case ExtKey::Dbase4Index: r.ListMultipleIndex(rc, w); break;
    case ExtKey::Dbase3Index:
      indexTitle();
      r.ListIndexFile(rc, w, IndexKind::Dbase);
      break;
    case ExtKey::ClipperIndex:
      indexTitle();
      r.ListIndexFile(rc, w, IndexKind::Clipper);
      break;
    case ExtKey::FoxIndex:
      indexTitle();
      r.ListIndexFile(rc, w, IndexKind::FoxBase);
      break;
    case ExtKey::Program: DispatchProgram(rc, w, d); break;
    case ExtKey::Memory: r.ListMemoryFile(rc, w); break;
    case ExtKey::Format: r.MapScreenFormat(rc, w); break;
    case ExtKey::VueFile: r.ListViewFile(rc, w); break;
    case ExtKey::LabelForm:
      if (!r.IsLabelForm(rc)) return undocumented();
      rc.file.input->Rewind();
      r.ListLabelForm(rc, w);
      break;
    case ExtKey::Count: undocumented(); break;
  }
}

/// At an early end: the texts reformatted whole before it still replace
/// their programs, as they would have one by one.  Nothing that fails here
/// can end the run a second time; a text left out stays unnamed, and the
/// system drops it.
void FinishReformatsAtEnd(RunContext& rc, ReformatSession& session, int& status) {
  // The work file of the program at hand goes first: only texts written
  // whole replace their programs.
  session.RemoveWorkFile();
  if (session.pending.empty()) return;
  try {
    FinishReformats(rc, session);
  } catch (...) {
    session.pending.clear();
  }
  if (rc.exitStatus > status) status = rc.exitStatus;
}

/// A document that did not go out whole leaves its F= file as the run
/// found it: a file the run made is removed, an empty one emptied again.
/// A file that held text, or another file put under the name, is not
/// touched.
void PutBackTheReportFile(const RunContext& rc, const Driving& d) {
  if (!rc.settings.quietReportOutput || !rc.settings.ToFile || d.documentWritten) return;
  const std::optional<FileStamp>& found = d.reportFileAtOpen;
  if (!found || !found->regular) return;
  if (d.reportFileCreated) {
    RemoveIfSameFile(rc.settings.reportFileName, *found);
  } else if (found->size == 0) {
    EmptyIfSameFile(rc.settings.reportFileName, *found);
  }
}

}  // namespace

int RunVexo(const std::vector<std::string>& args, Platform& platform, ReportRoutines routines) {
  RunContext rc(platform);
  PagedWriter w(*platform.standardOutput);
  rc.out = &w;
  Driving d;
  d.routines = std::move(routines);
  SetReportFile(std::nullopt);
  int status = kStatusOk;
  try {
    try {
      Run(rc, w, d, args);
      status = rc.exitStatus;
    } catch (const std::bad_alloc&) {
      FatalExit(rc, FatalKind::MessageBox, "Out of memory\n");
    }
  } catch (const RunEnd& end) {
    status = end.status;
    FinishReformatsAtEnd(rc, d.reformat, status);
  } catch (const OutputClosed&) {
    // The reader of the report left: the run stops at once and quietly,
    // after its cleanup.
    SetBreakHandler(nullptr);
    FinishReformatsAtEnd(rc, d.reformat, status);
    rc.config.Release();
    rc.console.SetCursorShape(rc.SavedCursorShape);
    status = kStatusPipe;
  }
  SetBreakHandler(nullptr);
  w.Close();
  PutBackTheReportFile(rc, d);
  SetReportFile(std::nullopt);
  return status;
}

void ChooseDialectOfTheSet(RunContext& rc, PagedWriter& w, const std::string& programDir) {
  ChooseModelDialect(rc, w, programDir);
}

}  // namespace vexo
