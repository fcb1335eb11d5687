// The model views' run: the model of the file set's programs (and of the
// programs they call that are on disk beside them), then the chosen view
// on the report output, or as a DOT document.
#include "driver/view_run.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "config/config.h"
#include "driver/status.h"
#include "model/model.h"
#include "model/tables.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "report/page.h"
#include "views/callgraph.h"
#include "views/sql.h"

namespace vexo {

namespace {

/// The names of directories, each read once: lookups ignore letter case.
class DirectoryNames {
 public:
  /// The path on disk of `relative` (directories and a name, '/' between
  /// them) from `dir`, every part's letter case ignored.
  std::optional<std::string> Resolve(const std::string& dir, const std::string& relative) {
    std::string at = dir;
    std::string rest = relative;
    for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
      std::string part = rest.substr(0, slash);
      if (part.empty() || part == ".") continue;
      std::optional<std::string> found = FindNameIgnoringCase(at, part);
      if (!found) return std::nullopt;
      at += *found + "/";
    }
    std::optional<std::string> name = Find(at, rest);
    if (!name) return std::nullopt;
    return at + *name;
  }

  /// The name on disk of `name` in `dir`, letter case ignored.
  std::optional<std::string> Find(const std::string& dir, const std::string& name) {
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
      std::unordered_map<std::string, std::string> names;
      for (const std::string& n : SearchDirectory(dir, "*")) names.emplace(UpperAscii(n), n);
      it = listings_.emplace(dir, std::move(names)).first;
    }
    auto found = it->second.find(UpperAscii(name));
    if (found == it->second.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

[[noreturn]] void ViewError(RunContext& rc, const std::string& message) {
  ErrorPrintf(rc, "vexo: %s\n", message.c_str());
  throw RunEnd{kStatusError};
}

/// The model of the set's program files; the programs and procedure files
/// they name are looked for beside them (letter case ignored, as the tree
/// chart does) and read too.
Model ModelOfTheSet(RunContext& rc, std::vector<std::string>& otherFiles, DirectoryNames& disk) {
  std::vector<ModelFile> programs;
  std::set<std::string> seen;
  for (const FileEntry& e : rc.FileSet) {
    if (rc.config.InList(ExtKey::Program, e.MatchPattern())) {
      programs.push_back(ModelFile{e.DiskPath(), e.base + e.extension});
      seen.insert(UpperAscii(e.DiskPath()));
    } else {
      // Files of a kind of the configuration: those a program may name.
      std::string pattern = e.MatchPattern();
      for (int k = 0; k < static_cast<int>(ExtKey::Count); ++k) {
        if (rc.config.InList(static_cast<ExtKey>(k), pattern)) {
          otherFiles.push_back(e.base + e.extension);
          break;
        }
      }
    }
  }
  // The configuration's libraries, beside the first program of the set.
  if (!programs.empty()) {
    std::string dir, name;
    SplitPath(programs.front().path, dir, name);
    for (std::string library : rc.config.Libraries()) {
      std::string base, ext;
      SplitName(library, base, ext);
      if (ext.empty()) library += ".PRG";
      std::optional<std::string> path = disk.Resolve(dir, library);
      if (!path || !seen.insert(UpperAscii(*path)).second) continue;
      std::string pdir, pname;
      SplitPath(*path, pdir, pname);
      programs.push_back(ModelFile{*path, UpperAscii(pname), true});
    }
  }
  Model model;
  model.significantLength = rc.config.SignificantLength;
  size_t next = 0;
  std::unordered_set<std::string> looked;
  // Files are added as they are found; each is read once.
  constexpr size_t kMostFiles = 100000;
  while (next < programs.size()) {
    const ModelFile f = programs[next++];
    std::unique_ptr<InputFile> in = InputFile::Open(f.path, InputFile::Mode::Text);
    if (!in) continue;
    size_t firstReference = model.references.size();
    AddProgramText(model, rc.config, f, *in);
    std::string dir, name;
    SplitPath(f.path, dir, name);
    for (size_t i = firstReference; i < model.references.size() && programs.size() < kMostFiles; ++i) {
      const Reference& r = model.references[i];
      if (r.macro || r.target.empty()) continue;
      if (r.kind != ReferenceKind::Do && r.kind != ReferenceKind::SetProcedure) continue;
      // Each name is looked for once from each directory.
      if (!looked.insert(dir + '\n' + r.target).second) continue;
      std::string wanted = r.target;
      std::replace(wanted.begin(), wanted.end(), '\\', '/');
      std::string base, ext;
      SplitName(wanted, base, ext);
      if (ext.empty()) wanted += ".PRG";
      std::optional<std::string> path = disk.Resolve(dir, wanted);
      if (!path) continue;
      if (!seen.insert(UpperAscii(*path)).second) continue;
      std::string pdir, pname;
      SplitPath(*path, pdir, pname);
      programs.push_back(ModelFile{*path, UpperAscii(pname)});
    }
  }
  ResolveCalls(model, rc.config);
  return model;
}

/// The first extension of a configuration list ("/DBF/" gives "DBF").
std::string FirstExtension(const std::string& list) {
  size_t start = list.find_first_not_of('/');
  if (start == std::string::npos) return {};
  return list.substr(start, list.find('/', start) - start);
}

/// The databases and index files of the set, and those the set's programs
/// open (USE, INDEX, and the production MDX beside a database), found on
/// disk beside them with letter case ignored; every index given its table.
DataModel DataModelOfTheSet(RunContext& rc, DirectoryNames& disk) {
  const Configuration& cfg = rc.config;
  DataModel data;
  std::set<std::string> seen;
  auto add = [&](const std::string& path, ExtKey kind) {
    if (!seen.insert(path).second) return;
    std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Binary);
    if (!in) return;
    std::string dir, name;
    SplitPath(path, dir, name);
    name = UpperAscii(name);
    switch (kind) {
      case ExtKey::Database: AddTable(data, path, name, ReadDatabaseRecord(*in)); break;
      case ExtKey::Dbase4Index: AddMultipleIndex(data, path, name, ReadMdxRecord(*in)); break;
      case ExtKey::Dbase3Index: AddIndex(data, path, name, ReadIndexRecord(*in, IndexKind::Dbase)); break;
      case ExtKey::ClipperIndex: AddIndex(data, path, name, ReadIndexRecord(*in, IndexKind::Clipper)); break;
      case ExtKey::FoxIndex: AddIndex(data, path, name, ReadIndexRecord(*in, IndexKind::FoxBase)); break;
      default: break;
    }
  };
  const ExtKey kinds[] = {ExtKey::Database, ExtKey::Dbase4Index, ExtKey::Dbase3Index, ExtKey::ClipperIndex,
                          ExtKey::FoxIndex};
  auto kindOf = [&](const std::string& pattern) -> std::optional<ExtKey> {
    for (ExtKey k : kinds) {
      if (cfg.InList(k, pattern)) return k;
    }
    return std::nullopt;
  };
  bool programs = false;
  for (const FileEntry& e : rc.FileSet) {
    if (auto kind = kindOf(e.MatchPattern())) add(e.DiskPath(), *kind);
    if (cfg.InList(ExtKey::Program, e.MatchPattern())) programs = true;
  }
  if (programs) {
    std::vector<std::string> otherFiles;
    Model model = ModelOfTheSet(rc, otherFiles, disk);
    // A name with no extension is tried with each kind's first extension.
    auto find = [&](const std::string& dir, std::string wanted, const std::vector<ExtKey>& tried) {
      std::replace(wanted.begin(), wanted.end(), '\\', '/');
      std::string base, ext;
      SplitName(wanted, base, ext);
      if (!ext.empty()) {
        auto kind = kindOf("/" + UpperAscii(ext.substr(1)) + "/");
        if (!kind) return;
        if (auto path = disk.Resolve(dir, wanted)) add(*path, *kind);
        return;
      }
      for (ExtKey k : tried) {
        std::string e = FirstExtension(cfg.List(k));
        if (e.empty()) continue;
        if (auto path = disk.Resolve(dir, wanted + "." + e)) {
          add(*path, k);
          return;
        }
      }
    };
    const std::vector<ExtKey> singles = cfg.CompilerDialect
                                            ? std::vector<ExtKey>{ExtKey::ClipperIndex, ExtKey::Dbase3Index,
                                                                  ExtKey::FoxIndex, ExtKey::Dbase4Index}
                                            : std::vector<ExtKey>{ExtKey::Dbase3Index, ExtKey::FoxIndex,
                                                                  ExtKey::Dbase4Index, ExtKey::ClipperIndex};
    // The table each routine has in use, for the indexes it opens.
    std::map<std::pair<int, int>, std::string> inUse;
    auto baseOf = [](const std::string& target) {
      std::string wanted = target;
      std::replace(wanted.begin(), wanted.end(), '\\', '/');
      std::string dir, name, base, ext;
      SplitPath(wanted, dir, name);
      SplitName(name, base, ext);
      return UpperAscii(base);
    };
    for (const Reference& r : model.references) {
      if (r.macro || r.target.empty() || r.file < 0) continue;
      if (r.kind == ReferenceKind::Use) inUse[{r.file, r.from}] = baseOf(r.target);
      if (r.kind == ReferenceKind::Index) {
        auto it = inUse.find({r.file, r.from});
        if (it != inUse.end()) data.openedWith.emplace_back(baseOf(r.target), it->second);
      }
      std::string dir, name;
      SplitPath(model.files[static_cast<size_t>(r.file)].path, dir, name);
      if (r.kind == ReferenceKind::Use) {
        find(dir, r.target, {ExtKey::Database});
        // The production index of a database stands beside it.
        std::string base, ext;
        SplitName(r.target, base, ext);
        find(dir, base, {ExtKey::Dbase4Index});
      } else if (r.kind == ReferenceKind::Index) {
        find(dir, r.target, singles);
      }
    }
  }
  AssignIndexTables(data);
  return data;
}

/// Writes the view's lines to the report output; with P, in pages with the
/// view's title.
void WriteLines(RunContext& rc, const std::string& title, const std::vector<std::string>& lines) {
  if (rc.ToPrinter) PrintViewPageTitle(rc, title);
  for (const std::string& line : lines) {
    Emit(rc, line);
    Emit(rc, "\n");
    if (rc.ToPrinter && ++rc.page.LineCount >= rc.page.PageLength) {
      Printf(rc, "\n\nPage %3d\n\f", rc.page.PageNumber++);
      PrintViewPageTitle(rc, title);
    }
  }
  if (rc.ToPrinter) Printf(rc, "\n\nPage %3d\n\f", rc.page.PageNumber);
}

/// A document goes to standard output or into a new or empty F= file;
/// P is refused.
void RequireDocumentOutput(RunContext& rc, const char* option) {
  if (rc.ToPrinter) ViewError(rc, std::string(option) + " writes a document: P is not taken with it");
  if (rc.ownedOutput) {
    // A document goes into a new or empty file, never after other text.
    auto stamp = rc.ownedOutput->Stamp();
    if (stamp && stamp->regular && stamp->size > 0) {
      ViewError(rc, rc.reportFileName + ": a document is written only into a new or empty file");
    }
  }
}

void RunSqlSchema(RunContext& rc) {
  RequireDocumentOutput(rc, "--sql");
  std::optional<CodePage> codePage = CodePage::Named(rc.opt.encoding.empty() ? kDefaultCodePage : rc.opt.encoding);
  if (!codePage) ViewError(rc, "the code page " + rc.opt.encoding + " is not known");
  DirectoryNames disk;
  DataModel data = DataModelOfTheSet(rc, disk);
  if (data.tables.empty() && data.indexes.empty()) ViewError(rc, "the file set holds no database or index file");
  rc.FilesProcessed = static_cast<int>(data.tables.size() + data.indexes.size());
  SqlTarget target = rc.opt.sqlTarget == "sqlite" ? SqlTarget::Sqlite : SqlTarget::PostgreSql;
  Emit(rc, SqlSchema(data, target, *codePage, VEXO_VERSION));
}

}  // namespace

void RunView(RunContext& rc) {
  const LongOptions& opt = rc.opt;
  if (opt.view == ViewMode::Sql) return RunSqlSchema(rc);
  const bool dot = opt.format == "dot";
  if (dot) RequireDocumentOutput(rc, "--format=dot");
  std::vector<std::string> otherFiles;
  DirectoryNames disk;
  Model model = ModelOfTheSet(rc, otherFiles, disk);
  if (model.files.empty()) ViewError(rc, "the file set holds no program file");
  rc.FilesProcessed = static_cast<int>(model.files.size());

  int named = -1;
  if (!opt.viewName.empty()) {
    std::string error;
    named = FindNamed(model, opt.viewName, error);
    if (named < 0) ViewError(rc, error);
  }
  rc.page.PageNumber = 1;
  std::string shownName = opt.viewName.empty() ? std::string("all") : UpperAscii(opt.viewName);
  switch (opt.view) {
    case ViewMode::Calls: {
      std::vector<int> roots = named >= 0 ? std::vector<int>{named} : Roots(model);
      if (dot) {
        std::vector<bool> only = Reached(model, roots);
        Emit(rc, CallGraphDot(model, nullptr, &only));
      } else {
        WriteLines(rc, "CALL GRAPH: " + shownName, CallsView(model, roots));
      }
      break;
    }
    case ViewMode::Callers: {
      if (dot) {
        std::vector<bool> only = Reaching(model, named);
        Emit(rc, CallGraphDot(model, nullptr, &only));
      } else {
        WriteLines(rc, "CALLERS OF: " + shownName, CallersView(model, named));
      }
      break;
    }
    case ViewMode::Unused: {
      std::vector<int> from;
      if (named >= 0) from.push_back(named);
      if (dot) {
        std::vector<int> starts = from.empty() ? MainPrograms(model) : from;
        std::vector<bool> reached = Reached(model, starts);
        Emit(rc, CallGraphDot(model, &reached, nullptr));
      } else {
        auto exists = [&disk](const std::string& dir, const std::string& name) {
          return disk.Resolve(dir, name).has_value();
        };
        WriteLines(rc, "UNUSED FROM: " + shownName, UnusedView(model, from, otherFiles, exists));
      }
      break;
    }
    case ViewMode::None:
    case ViewMode::Sql:
      break;
  }
}

}  // namespace vexo
