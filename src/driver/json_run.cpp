#include "driver/json_run.h"

#include <sys/stat.h>

#include <ctime>
#include <map>

#include "config/config.h"
#include "datafiles/records.h"
#include "driver/model_set.h"
#include "model/names.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "programs/programs.h"
#include "screen/screen.h"
#include "views/json.h"

namespace vexo {

namespace {

/// The kind of a file as the documentation run decides it: the extension
/// key of the configuration in the dispatch's order; a report or label
/// form that fails its test is undocumented.
std::string KindOf(const Configuration& cfg, const FileEntry& e, InputFile* in) {
  static const char* const kNames[] = {"program",      "database",     "memory",    "format",
                                       "dbase4_index", "dbase3_index", "fox_index", "clipper_index",
                                       "vue_file",     "reportform",   "labelform"};
  std::optional<ExtKey> kind = cfg.KindOf(e.MatchPattern());
  if (!kind) return "undocumented";
  if (*kind == ExtKey::ReportForm && !(in && IsReportFormFile(*in))) return "undocumented";
  if (*kind == ExtKey::LabelForm && !(in && IsLabelFormFile(*in))) return "undocumented";
  return kNames[static_cast<size_t>(*kind)];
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

/// The longest directory that holds every file of the set.
std::string BaseDirectory(const std::vector<FileEntry>& set) {
  if (set.empty()) return {};
  std::string base = set.front().dir;
  for (const FileEntry& e : set) {
    size_t n = 0;
    while (n < base.size() && n < e.dir.size() && base[n] == e.dir[n]) ++n;
    base.resize(n);
  }
  size_t slash = base.rfind('/');
  return slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
}

std::string Relative(const std::string& path, const std::string& base) {
  return path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

/// Size and modification time (UTC ISO 8601) of a file.
void Stat(const std::string& path, JsonFileFacts& f) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  f.size = static_cast<uint64_t>(st.st_size);
  std::tm tm{};
  time_t t = st.st_mtime;
  if (!gmtime_r(&t, &tm)) return;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm) > 0) f.modified = text;
}

JsonTable TableOf(const DataModel& data, const IndexOfTable& index) {
  if (index.table < 0) return JsonTable{"", index.why};
  return JsonTable{data.tables[static_cast<size_t>(index.table)].name, ""};
}

}  // namespace

void RunJsonDocument(RunContext& rc) {
  RequireDocumentOutput(rc, "--json");
  std::string encoding = rc.opt.encoding.empty() ? kDefaultCodePage : rc.opt.encoding;
  std::optional<CodePage> codePage = CodePage::Named(encoding);
  if (!codePage) ViewError(rc, "the code page " + encoding + " is not known");
  const Configuration& cfg = rc.config;

  DirectoryNames disk;
  std::vector<std::string> otherFiles;
  Model model = ModelOfTheSet(rc, otherFiles, disk, true);
  DataModel data = DataModelOfTheSet(rc, disk, &model);
  BindNames(model, data);
  std::string base = BaseDirectory(rc.FileSet);

  JsonDocument doc(*codePage,
                   JsonRunFacts{VEXO_VERSION, cfg.DialectName, cfg.Path, base.empty() ? "./" : base, encoding});
  std::map<std::string, int> modelFiles;
  for (size_t i = 0; i < model.files.size(); ++i) modelFiles.emplace(model.files[i].path, static_cast<int>(i));

  auto problems = [&](const std::string& path, const std::vector<std::string>& list) {
    for (const std::string& p : list) doc.AddProblem(path, p);
  };
  std::vector<bool> programDone(model.files.size(), false);
  for (const FileEntry& e : rc.FileSet) {
    const std::string diskPath = e.DiskPath();
    const std::string path = Relative(diskPath, base);
    std::unique_ptr<InputFile> in = InputFile::Open(diskPath, InputFile::Mode::Binary);
    JsonFileFacts facts;
    facts.path = path;
    facts.name = e.name;
    facts.kind = KindOf(cfg, e, in.get());
    if (facts.kind == "undocumented") facts.group = GroupOf(cfg, e);
    Stat(diskPath, facts);
    doc.AddFile(facts);
    if (!in) {
      doc.AddProblem(path, "the file cannot be read");
      continue;
    }
    ++rc.FilesProcessed;
    in->Rewind();
    const std::string& kind = facts.kind;
    if (kind == "program") {
      auto found = modelFiles.find(diskPath);
      if (found == modelFiles.end()) continue;
      auto text = InputFile::Open(diskPath, InputFile::Mode::Text);
      std::vector<std::string> heading = text ? HeadingComment(FirstLines(*text)) : std::vector<std::string>{};
      doc.AddProgram(path, model, found->second, heading);
      programDone[static_cast<size_t>(found->second)] = true;
    } else if (kind == "database") {
      DatabaseRecord r = ReadDatabaseRecord(*in);
      problems(path, r.problems);
      doc.AddDatabase(path, r);
    } else if (kind == "dbase3_index" || kind == "clipper_index" || kind == "fox_index") {
      IndexKind k = kind == "dbase3_index"    ? IndexKind::Dbase
                    : kind == "clipper_index" ? IndexKind::Clipper
                                              : IndexKind::FoxBase;
      IndexRecord r = ReadIndexRecord(*in, k);
      problems(path, r.problems);
      JsonTable table;
      for (const IndexOfTable& index : data.indexes) {
        if (index.path == diskPath) table = TableOf(data, index);
      }
      doc.AddIndex(path, r, table);
    } else if (kind == "dbase4_index") {
      MdxRecord r = ReadMdxRecord(*in);
      problems(path, r.problems);
      std::vector<JsonTable> tables;
      for (const IndexOfTable& index : data.indexes) {
        if (index.path == diskPath && index.multiple) tables.push_back(TableOf(data, index));
      }
      doc.AddMultipleIndex(path, r, tables);
    } else if (kind == "memory") {
      MemoryRecord r = ReadMemoryRecord(*in);
      problems(path, r.problems);
      doc.AddMemoryFile(path, r);
    } else if (kind == "reportform") {
      ReportFormRecord r = ReadReportFormRecord(*in);
      problems(path, r.problems);
      doc.AddReportForm(path, r);
    } else if (kind == "labelform") {
      LabelFormRecord r = ReadLabelFormRecord(*in);
      problems(path, r.problems);
      doc.AddLabelForm(path, r);
    } else if (kind == "vue_file") {
      ViewRecord r = ReadViewRecord(*in);
      problems(path, r.problems);
      doc.AddView(path, r);
    } else if (kind == "format") {
      auto text = InputFile::Open(diskPath, InputFile::Mode::Text);
      if (text) doc.AddScreen(path, ReadScreenRecord(*text));
    }
  }
  // The programs the set's programs call, found beside them: the document
  // is the whole application.
  for (size_t i = 0; i < model.files.size(); ++i) {
    if (programDone[i]) continue;
    const std::string& diskPath = model.files[i].path;
    auto text = InputFile::Open(diskPath, InputFile::Mode::Text);
    std::vector<std::string> heading = text ? HeadingComment(FirstLines(*text)) : std::vector<std::string>{};
    doc.AddProgram(Relative(diskPath, base), model, static_cast<int>(i), heading);
  }
  doc.AddSymbols(model, data);
  doc.Write([&rc](std::string_view piece) { Emit(rc, piece); });
}

}  // namespace vexo
