#include "app/application.h"

#include <sys/stat.h>

#include <ctime>
#include <map>
#include <set>

#include "app/file_set.h"
#include "app/rebuild_state.h"
#include "config/config.h"
#include "formats/readers.h"
#include "model/names.h"
#include "platform/files.h"
#include "programs/programs.h"
#include "run/file_kinds.h"

namespace vexo {

const std::vector<std::string>* RecordProblems(const FileRecord& record) {
  return std::visit(
      [](const auto& r) -> const std::vector<std::string>* {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, ScreenRecord>) {
          return nullptr;
        } else {
          return &r.problems;
        }
      },
      record);
}

namespace {

/// The kind of a file as the documentation run decides it: the extension
/// key of the configuration in the dispatch's order; a report or label
/// form that fails its test is undocumented.
std::string KindOf(const Configuration& cfg, const FileEntry& e, InputFile* in) {
  std::optional<ExtKey> kind = cfg.KindOf(e.MatchPattern());
  if (!kind) return std::string(kUndocumentedKind);
  if (*kind == ExtKey::ReportForm && !(in && IsReportFormFile(*in))) return std::string(kUndocumentedKind);
  if (*kind == ExtKey::LabelForm && !(in && IsLabelFormFile(*in))) return std::string(kUndocumentedKind);
  return std::string(FileKindOf(*kind).name);
}

/// The undocumented-files group of a file: its extension group's label, or
/// "Other files".
std::string GroupOf(const Configuration& cfg, const FileEntry& e) {
  std::string pattern = e.MatchPattern();
  for (const ExtensionGroup& group : cfg.ExtensionGroupList) {
    if (group.extensions.find(pattern) != std::string::npos) return group.message;
  }
  return "Other files";
}

/// The path of a file from the filespec's directory (a file reached
/// through an --include or library directory beside it: "../lib/X.PRG").
std::string Relative(const std::string& path, const std::string& base, DirectoryNames& disk) {
  if (path.compare(0, base.size(), base) == 0) return path.substr(base.size());
  std::string dir, name;
  SplitPath(path, dir, name);
  return disk.DirectoryShown(path) + name;
}

/// Size and modification time (UTC ISO 8601) of a file.
void Stat(const std::string& path, FileFacts& f) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  f.size = static_cast<uint64_t>(st.st_size);
  std::tm tm{};
  time_t t = st.st_mtime;
  if (!gmtime_r(&t, &tm)) return;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm) > 0) f.modified = text;
}

IndexTable TableOf(const DataModel& data, const IndexOfTable& index) {
  if (index.table < 0) return IndexTable{"", index.why};
  return IndexTable{data.tables[static_cast<size_t>(index.table)].name, ""};
}

std::vector<std::string> HeadingOf(const SourceProvider& sources, const std::string& diskPath) {
  auto text = sources.OpenText(diskPath);
  return text ? HeadingComment(FirstLines(*text)) : std::vector<std::string>{};
}

/// Reads what a file of a known kind holds.
void ReadRecord(ApplicationFile& f, InputFile& in, const Application& app) {
  const std::string& kind = f.facts.kind;
  if (kind == "database") {
    f.record = ReadDatabaseRecord(in);
  } else if (kind == "dbase3_index" || kind == "clipper_index" || kind == "fox_index") {
    IndexKind k = kind == "dbase3_index"    ? IndexKind::Dbase
                  : kind == "clipper_index" ? IndexKind::Clipper
                                            : IndexKind::FoxBase;
    f.record = ReadIndexRecord(in, k);
    IndexTable table;
    for (const IndexOfTable& index : app.data.indexes) {
      if (index.path == f.diskPath) table = TableOf(app.data, index);
    }
    f.tables.push_back(table);
  } else if (kind == "dbase4_index") {
    f.record = ReadMdxRecord(in);
    for (const IndexOfTable& index : app.data.indexes) {
      if (index.path == f.diskPath && index.multiple) f.tables.push_back(TableOf(app.data, index));
    }
  } else if (kind == "memory") {
    f.record = ReadMemoryRecord(in);
  } else if (kind == "reportform") {
    f.record = ReadReportFormRecord(in);
  } else if (kind == "labelform") {
    f.record = ReadLabelFormRecord(in);
  } else if (kind == "vue_file") {
    f.record = ReadViewRecord(in);
  } else if (kind == "format") {
    auto text = InputFile::Open(f.diskPath, InputFile::Mode::Text);
    if (text) f.record = ReadScreenRecord(*text);
  }
}

/// A file of the set: its facts, and its record or its program.
ApplicationFile ReadSetFile(const Configuration& cfg, const SourceProvider& sources, const FileEntry& e,
                            Application& app, const std::map<std::string, int>& modelFiles, DirectoryNames& disk) {
  ApplicationFile f;
  f.diskPath = e.DiskPath();
  f.facts.path = Relative(f.diskPath, app.base, disk);
  f.facts.name = disk.DirectoryShown(f.diskPath) + e.name;
  std::unique_ptr<InputFile> in = InputFile::Open(f.diskPath, InputFile::Mode::Binary);
  f.facts.kind = KindOf(cfg, e, in.get());
  if (f.facts.kind == "undocumented") f.facts.group = GroupOf(cfg, e);
  Stat(f.diskPath, f.facts);
  f.readable = in != nullptr;
  if (!in) {
    app.problems.push_back({ReadProblem::Kind::Unreadable, f.diskPath, ""});
    return f;
  }
  ++app.filesRead;
  in->Rewind();
  if (f.facts.kind != "program") {
    ReadRecord(f, *in, app);
  } else if (auto found = modelFiles.find(f.diskPath); found != modelFiles.end()) {
    f.modelFile = found->second;
    f.heading = HeadingOf(sources, f.diskPath);
  }
  return f;
}

/// A file the set's programs name, found beside them: no file of the set.
ApplicationFile FileBeside(const Application& app, const std::string& path, const std::string& name, const char* kind,
                           DirectoryNames& disk) {
  ApplicationFile f;
  f.diskPath = path;
  f.facts.path = Relative(path, app.base, disk);
  f.facts.name = name;
  f.facts.kind = kind;
  f.inSet = false;
  Stat(path, f.facts);
  return f;
}

/// The model and data model of the set, with the names bound: nothing
/// more after a Fatal problem.
void ReadModels(Application& app, SetReading& reading) {
  const ReadOptions& options = reading.options;
  app.encoding = options.encoding.empty() ? kDefaultCodePage : options.encoding;
  app.codePage = CodePage::Named(app.encoding);
  app.base = reading.set.directory;
  if (!app.codePage) {
    reading.problems.push_back({ReadProblem::Kind::Fatal, "", "the code page " + app.encoding + " is not known"});
    reading.failed = true;
    return;
  }
  app.model = ReadProgramsModel(reading, options.withNames);
  if (reading.failed) return;
  const size_t before = reading.problems.size();
  app.data = ReadDataModel(reading, &app.model);
  if (reading.failed) return;
  if (reading.keep) {
    reading.keep->dataProblems.assign(reading.problems.begin() + static_cast<std::ptrdiff_t>(before),
                                      reading.problems.end());
  }
  BindNames(app.model, app.data);
}

}  // namespace

/// Every file of the set with its record, then the programs and data
/// files the programs reach beside them.
void ReadFilesOfTheSet(Application& app, const ApplicationFileSet& set, const Configuration& cfg,
                       const SourceProvider& sources, DirectoryNames& disk) {
  app.files.clear();
  // A set made by hand, not from a filespec: the directory of its files.
  for (const FileEntry& e : set.files) {
    if (e.dir.compare(0, app.base.size(), app.base) != 0) app.base = CommonDirectory(set.files);
  }
  std::map<std::string, int> modelFiles;
  for (size_t i = 0; i < app.model.files.size(); ++i) {
    modelFiles.emplace(app.model.files[i].path, static_cast<int>(i));
  }
  std::set<std::string> known;
  for (const FileEntry& e : set.files) {
    app.files.push_back(ReadSetFile(cfg, sources, e, app, modelFiles, disk));
    known.insert(app.files.back().diskPath);
  }
  // The programs the set's programs call, found beside them: the
  // application is whole.
  for (size_t i = 0; i < app.model.files.size(); ++i) {
    const std::string& path = app.model.files[i].path;
    if (!known.insert(path).second) continue;
    ApplicationFile f = FileBeside(app, path, app.model.files[i].name, "program", disk);
    f.readable = true;
    f.modelFile = static_cast<int>(i);
    f.heading = HeadingOf(sources, path);
    app.files.push_back(std::move(f));
  }
  // And the databases and indexes they open, found beside them.
  auto beside = [&](const std::string& path, const std::string& name, const char* kind) {
    if (!known.insert(path).second) return;
    ApplicationFile f = FileBeside(app, path, name, kind, disk);
    std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Binary);
    f.readable = in != nullptr;
    if (in) ReadRecord(f, *in, app);
    app.files.push_back(std::move(f));
  };
  for (const TableFile& t : app.data.tables) beside(t.path, t.name, "database");
  for (const IndexOfTable& i : app.data.indexes) {
    const char* kind = i.multiple                     ? "dbase4_index"
                       : i.kind == IndexKind::Clipper ? "clipper_index"
                       : i.kind == IndexKind::FoxBase ? "fox_index"
                                                      : "dbase3_index";
    beside(i.path, i.name, kind);
  }
  // Files whose names differ only in letter case keep their own spelling.
  std::map<std::string, int> named;
  for (const ApplicationFile& f : app.files) ++named[f.facts.name];
  for (ApplicationFile& f : app.files) {
    if (named[f.facts.name] < 2) continue;
    std::string dir, name;
    SplitPath(f.diskPath, dir, name);
    f.facts.name = disk.DirectoryShown(f.diskPath) + name;
  }
}

Application ReadApplication(const ApplicationFileSet& set, const Configuration& config, const ReadOptions& options) {
  Application app;
  std::shared_ptr<RebuildState> state;
  DirectoryNames own;
  DirectoryNames* disk = &own;
  const ApplicationFileSet* readSet = &set;
  const Configuration* readConfig = &config;
  const ReadOptions* readOptions = &options;
  if (options.rebuildable) {
    // The reading keeps its inputs: a rebuild reads from the same.
    state = std::make_shared<RebuildState>();
    state->set = set;
    state->config = config;
    state->options = options;
    disk = &state->disk;
    readSet = &state->set;
    readConfig = &state->config;
    readOptions = &state->options;
  }
  SetReading reading(*readSet, *readConfig, *readOptions, *disk);
  reading.keep = state.get();
  ReadModels(app, reading);
  app.problems = std::move(reading.problems);
  app.otherFiles = std::move(reading.otherFiles);
  if (reading.failed) return app;
  if (options.withFiles) ReadFilesOfTheSet(app, *readSet, *readConfig, readOptions->sources, *disk);
  app.rebuild = std::move(state);
  return app;
}

}  // namespace vexo
