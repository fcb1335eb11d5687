// The model views' run: the model of the file set's programs (and of the
// programs they call that are on disk beside them), then the chosen view
// on the report output, or as a DOT document; and the SQL schema.
#include "driver/view_run.h"

#include "config/config.h"
#include "driver/html_run.h"
#include "driver/json_run.h"
#include "driver/model_set.h"
#include "driver/tags_run.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/owned_dir.h"
#include "report/page.h"
#include "run/status.h"
#include "views/callgraph.h"
#include "views/sql.h"
#include "views/symbols.h"

namespace vexo {

namespace {

/// The end of a view that has no program to show: none in the set, or
/// none that could be read (each named already).
[[noreturn]] void NoProgramFile(RunContext& rc) {
  ViewError(rc, rc.unreadableNamed.empty() ? "the file set holds no program file"
                                           : "no program file of the set could be read");
}

/// Writes the view's lines to the report output; with P, in pages with the
/// view's title.
void WriteLines(RunContext& rc, PagedWriter& w, const std::string& title, const std::vector<std::string>& lines) {
  if (rc.settings.ToPrinter) PrintViewPageTitle(rc, w, title);
  for (const std::string& line : lines) {
    w.Emit(line);
    w.Emit("\n");
    if (rc.settings.ToPrinter && w.Lines() >= w.page.PageLength) {
      w.Printf("\n\nPage %3d\n\f", w.page.PageNumber++);
      PrintViewPageTitle(rc, w, title);
    }
  }
  if (rc.settings.ToPrinter) w.Printf("\n\nPage %3d\n\f", w.page.PageNumber);
}

SqlRows RowSettings(const LongOptions& opt, const CodePage& codePage, DirectoryNames& disk);

void RunSqlSchema(RunContext& rc, PagedWriter& w, const LongOptions& opt) {
  RequireDocumentOutput(rc, w, "--sql");
  std::optional<CodePage> codePage = CodePage::Named(opt.encoding.empty() ? kDefaultCodePage : opt.encoding);
  if (!codePage) ViewError(rc, "the code page " + opt.encoding + " is not known");
  DirectoryNames disk;
  DataModel data = DataModelOfTheSet(rc, disk);
  if (data.tables.empty() && data.indexes.empty()) ViewError(rc, "the file set holds no database or index file");
  rc.FilesProcessed = static_cast<int>(data.tables.size() + data.indexes.size());
  SqlTarget target = opt.sqlTarget == "sqlite" ? SqlTarget::Sqlite : SqlTarget::PostgreSql;
  auto emit = [&w](std::string_view piece) { w.Emit(piece); };
  if (!opt.rows) return WriteSqlScript(data, target, *codePage, VEXO_VERSION, nullptr, emit);
  SqlRows rows = RowSettings(opt, *codePage, disk);
  WriteSqlScript(data, target, *codePage, VEXO_VERSION, &rows, emit);
}

/// --csv=DIR: a CSV file of each table's rows, into a directory VEXO owns.
void RunCsvTables(RunContext& rc, PagedWriter& w, const LongOptions& opt) {
  if (rc.settings.ToPrinter) ViewError(rc, "--csv writes only into its directory: P is not taken with it");
  if (w.Owned()) ViewError(rc, "--csv writes only into its directory: F= is not taken with it");
  std::optional<CodePage> codePage = CodePage::Named(opt.encoding.empty() ? kDefaultCodePage : opt.encoding);
  if (!codePage) ViewError(rc, "the code page " + opt.encoding + " is not known");
  DirectoryNames disk;
  DataModel data = DataModelOfTheSet(rc, disk);
  std::vector<std::string> names = CsvFileNames(data, *codePage);
  if (names.empty()) ViewError(rc, "the file set holds no database with fields");
  rc.FilesProcessed = static_cast<int>(data.tables.size());
  const std::string& directory = opt.csvDirectory;
  for (const std::string& name : names) {
    if (!OwnedDirectory::PlainName(name)) ViewError(rc, "a table's name cannot be a file's: " + name);
  }
  OwnedDirectory dir;
  std::string why;
  if (!dir.Open(directory, why)) ViewError(rc, directory + ": " + why);
  std::vector<std::string> foreign = dir.Foreign(names);
  if (!foreign.empty()) {
    std::string list;
    for (size_t k = 0; k < foreign.size() && k < 5; ++k) list += (k ? ", " : "") + foreign[k];
    ViewError(rc, directory + ": " + list + " not written by VEXO (its " + OwnedDirectory::kManifest +
                      " does not name them); nothing written");
  }
  if (!dir.Begin(names, why)) ViewError(rc, directory + "/" + OwnedDirectory::kManifest + ": " + why);
  SqlRows rows = RowSettings(opt, *codePage, disk);
  // Each file goes to the directory as it is made: memory stays flat
  // whatever the size of a table.
  OwnedDirectory::File file;
  std::string current;
  auto failed = [&] { ViewError(rc, directory + "/" + current + ": " + why); };
  CsvFiles files{[&](const std::string& name) {
                   current = name;
                   if (!dir.Create(name, file, why)) failed();
                 },
                 [&](std::string_view bytes) {
                   if (!file.Add(bytes, why)) failed();
                 },
                 [&] {
                   if (!file.Close(why)) failed();
                 }};
  WriteCsvTables(data, *codePage, rows, files, [&rc](const std::string& table, const std::string& problem) {
    std::string line = SqlSafe(SqlPlace::Comment, table + ": " + problem);
    ErrorPrintf(rc, "vexo: %s\n", line.c_str());
  });
  if (!dir.Finish(why)) ViewError(rc, directory + ": " + why);
}

/// The settings of the rows: the modifiers, and how the tables and their
/// memo files are opened.
SqlRows RowSettings(const LongOptions& opt, const CodePage& codePage, DirectoryNames& disk) {
  SqlRows rows;
  rows.keepDeleted = opt.deleted == "keep";
  rows.keepBlanks = opt.keepBlanks;
  if (!opt.encoding.empty()) rows.encoding = &codePage;
  rows.openTable = [](const TableFile& t) { return InputFile::Open(t.path); };
  rows.openMemo = [&disk](const TableFile& t, std::string& name, bool& fox) -> std::unique_ptr<InputFile> {
    std::string dir, file;
    SplitPath(t.path, dir, file);
    // FoxPro's tables keep their memos in an .FPT, dBASE's in a .DBT.
    unsigned char v = t.record.version;
    bool foxFirst = v == 0xF5 || v == 0xFB || (v >= 0x30 && v <= 0x32);
    for (bool fpt : {foxFirst, !foxFirst}) {
      std::optional<std::string> found = disk.Resolve(dir, t.base + (fpt ? ".FPT" : ".DBT"));
      if (!found) continue;
      if (auto in = InputFile::Open(*found)) {
        name = *found;
        fox = fpt;
        return in;
      }
    }
    return nullptr;
  };
  return rows;
}

/// --uses and --symbols: the model with its names, tied to the databases of
/// the set and of the programs.
void RunNameView(RunContext& rc, PagedWriter& w, const LongOptions& opt) {
  DirectoryNames disk;
  std::vector<std::string> otherFiles;
  Model model = ModelOfTheSet(rc, otherFiles, disk, true);
  if (model.files.empty()) NoProgramFile(rc);
  DataModel data = DataModelOfTheSet(rc, disk, &model);
  BindNames(model, data);
  rc.FilesProcessed = static_cast<int>(model.files.size());
  w.page.PageNumber = 1;
  if (opt.view == ViewMode::Symbols) {
    // Without pages the view goes out as one text.
    if (rc.settings.ToPrinter) {
      WriteLines(rc, w, "SYMBOLS", SymbolsView(model, data));
    } else {
      WriteSymbols(model, data, [&w](std::string_view piece) { w.Emit(piece); });
    }
    return;
  }
  std::vector<std::string> lines = UsesView(model, data, opt.viewName);
  if (lines.empty()) lines.push_back("No uses of " + UpperAscii(opt.viewName));
  WriteLines(rc, w, "USES OF: " + UpperAscii(opt.viewName), lines);
}

}  // namespace

void RunView(RunContext& rc, PagedWriter& w, const LongOptions& opt) {
  // The documents are UTF-8 of their own; only the text views are converted.
  if (opt.view == ViewMode::Json || opt.view == ViewMode::Sql || opt.view == ViewMode::Html || opt.format == "dot") {
    w.utf8Users.reset();
  }
  if (opt.view == ViewMode::Sql) return RunSqlSchema(rc, w, opt);
  if (opt.view == ViewMode::Csv) return RunCsvTables(rc, w, opt);
  if (opt.view == ViewMode::Json) return RunJsonDocument(rc, w);
  if (opt.view == ViewMode::Html) return RunHtmlSite(rc, w, opt);
  if (opt.view == ViewMode::Tags || opt.view == ViewMode::Etags) return RunTagsFile(rc, w, opt);
  if (opt.view == ViewMode::Uses || opt.view == ViewMode::Symbols) return RunNameView(rc, w, opt);
  const bool dot = opt.format == "dot";
  if (dot) RequireDocumentOutput(rc, w, "--format=dot");
  // DOT is UTF-8, as every document is: users' texts from the code page.
  std::optional<CodePage> codePage = CodePage::Named(opt.encoding.empty() ? kDefaultCodePage : opt.encoding);
  if (!codePage) ViewError(rc, "the code page " + opt.encoding + " is not known");
  const DotLinks utf8{nullptr, [&codePage](const std::string& text) { return codePage->ToUtf8(text); }};
  std::vector<std::string> otherFiles;
  DirectoryNames disk;
  Model model = ModelOfTheSet(rc, otherFiles, disk);
  if (model.files.empty()) NoProgramFile(rc);
  rc.FilesProcessed = static_cast<int>(model.files.size());

  int named = -1;
  if (!opt.viewName.empty()) {
    std::string error;
    named = FindNamed(model, opt.viewName, error);
    if (named < 0) ViewError(rc, error);
  }
  w.page.PageNumber = 1;
  std::string shownName = opt.viewName.empty() ? std::string("all") : UpperAscii(opt.viewName);
  switch (opt.view) {
    case ViewMode::Calls: {
      std::vector<int> roots = named >= 0 ? std::vector<int>{named} : CallGraphRoots(model);
      if (dot) {
        std::vector<bool> only = Reached(model, roots);
        w.Emit(CallGraphDot(model, nullptr, &only, &utf8, opt.builtins));
      } else {
        WriteLines(rc, w, "CALL GRAPH: " + shownName, CallsView(model, roots));
      }
      break;
    }
    case ViewMode::Callers: {
      if (dot) {
        std::vector<bool> only = Reaching(model, named);
        w.Emit(CallGraphDot(model, nullptr, &only, &utf8, opt.builtins));
      } else {
        WriteLines(rc, w, "CALLERS OF: " + shownName, CallersView(model, named));
      }
      break;
    }
    case ViewMode::Unused: {
      std::vector<int> from;
      if (named >= 0) from.push_back(named);
      if (dot) {
        std::vector<int> starts = from.empty() ? MainPrograms(model) : from;
        std::vector<bool> reached = Reached(model, starts);
        w.Emit(CallGraphDot(model, &reached, nullptr, &utf8, opt.builtins));
      } else {
        auto exists = [&disk](const std::string& dir, const std::string& name) {
          return disk.Locate(dir, name).where == DirectoryNames::Where::Found;
        };
        WriteLines(rc, w, "UNUSED FROM: " + shownName, UnusedView(model, from, otherFiles, exists));
      }
      break;
    }
    case ViewMode::None:
    case ViewMode::Sql:
    case ViewMode::Csv:
    case ViewMode::Json:
    case ViewMode::Html:
    case ViewMode::Tags:
    case ViewMode::Etags:
    case ViewMode::Lsp:
    case ViewMode::Uses:
    case ViewMode::Symbols: break;
  }
}

}  // namespace vexo
