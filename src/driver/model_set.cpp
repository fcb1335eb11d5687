#include "driver/model_set.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "config/config.h"
#include "platform/files.h"
#include "run/status.h"

namespace vexo {

namespace {

/// The first extension of a configuration list ("/DBF/" gives "DBF").
std::string FirstExtension(const std::string& list) {
  size_t start = list.find_first_not_of('/');
  if (start == std::string::npos) return {};
  return list.substr(start, list.find('/', start) - start);
}

}  // namespace

[[noreturn]] void ViewError(RunContext& rc, const std::string& message) {
  ErrorPrintf(rc, "vexo: %s\n", message.c_str());
  EndRun(kStatusError);
}

/// The model of the set's program files; the programs and procedure files
/// they name are looked for beside them (letter case ignored, as the tree
/// chart does) and read too.
Model ModelOfTheSet(RunContext& rc, std::vector<std::string>& otherFiles, DirectoryNames& disk, bool withNames) {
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
  model.withNames = withNames;
  size_t next = 0;
  // The names already looked for, by the directory they were looked for
  // from.
  std::unordered_map<std::string, std::unordered_set<std::string>> lookedFrom;
  // Files are added as they are found; each is read once.
  constexpr size_t kMostFiles = 100000;
  while (next < programs.size()) {
    const ModelFile f = programs[next++];
    std::unique_ptr<InputFile> in = InputFile::Open(f.path, InputFile::Mode::Text);
    if (!in) {
      ReportUnreadable(rc, f.path);
      continue;
    }
    size_t firstReference = model.references.size();
    AddProgramText(model, rc.config, f, *in);
    std::string dir, name;
    SplitPath(f.path, dir, name);
    std::unordered_set<std::string>& looked = lookedFrom[dir];
    for (size_t i = firstReference; i < model.references.size() && programs.size() < kMostFiles; ++i) {
      const Reference& r = model.references[i];
      if (r.macro || r.target.empty()) continue;
      if (r.kind != ReferenceKind::Do && r.kind != ReferenceKind::SetProcedure) continue;
      // Each name is looked for once from each directory.
      if (looked.count(r.target) != 0) continue;
      looked.insert(r.target);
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

namespace {

/// The databases and index files of a run as they are found: each read
/// once into the data model.
class DataFiles {
 public:
  DataFiles(const Configuration& cfg, DirectoryNames& disk) : cfg_(cfg), disk_(disk) {}

  /// Reads the file at `path` as a file of `kind` (once).
  void Add(const std::string& path, ExtKey kind) {
    if (!seen_.insert(path).second) return;
    std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Binary);
    if (!in) {
      unreadable.push_back(path);
      return;
    }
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
  }

  /// The kind the documentation run gives a file of the pattern, when it
  /// is a database or an index file.
  std::optional<ExtKey> KindOf(const std::string& pattern) const {
    std::optional<ExtKey> k = cfg_.KindOf(pattern);
    bool isData = k && (*k == ExtKey::Database || *k == ExtKey::Dbase4Index || *k == ExtKey::Dbase3Index ||
                        *k == ExtKey::ClipperIndex || *k == ExtKey::FoxIndex);
    return isData ? k : std::nullopt;
  }

  /// The file a program names from `dir`; a name with no extension is
  /// tried with each kind's first extension.
  void Find(const std::string& dir, std::string wanted, const std::vector<ExtKey>& tried) {
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    std::string base, ext;
    SplitName(wanted, base, ext);
    if (!ext.empty()) {
      auto kind = KindOf("/" + UpperAscii(ext.substr(1)) + "/");
      if (!kind) return;
      if (auto path = disk_.Resolve(dir, wanted)) Add(*path, *kind);
      return;
    }
    for (ExtKey k : tried) {
      std::string e = FirstExtension(cfg_.List(k));
      if (e.empty()) continue;
      std::string named = wanted;
      named += '.';
      named += e;
      if (auto path = disk_.Resolve(dir, named)) {
        Add(*path, k);
        return;
      }
    }
  }

  /// The databases the programs USE (and their production MDX) and the
  /// indexes they open, looked for beside them; the (index, table) pairs
  /// of each routine.
  void FromPrograms(const Model& model) {
    const std::vector<ExtKey> singles =
        cfg_.CompilerDialect
            ? std::vector<ExtKey>{ExtKey::ClipperIndex, ExtKey::Dbase3Index, ExtKey::FoxIndex, ExtKey::Dbase4Index}
            : std::vector<ExtKey>{ExtKey::Dbase3Index, ExtKey::FoxIndex, ExtKey::Dbase4Index, ExtKey::ClipperIndex};
    // The USE each routine has in force, for the indexes it opens.
    std::map<std::pair<int, int>, const Reference*> inUse;
    // Each program's directory (as the place of its name in `dirs`), and
    // the names already looked for from each directory (the same name
    // finds the same files again).
    std::vector<int> dirOf(model.files.size(), -1);
    std::vector<std::string> dirs;
    std::unordered_map<std::string, int> dirIds;
    std::vector<std::unordered_set<std::string>> lookedFrom;
    std::string lookup;
    std::unordered_set<std::string> pairsSeen;
    std::string pair;
    for (const Reference& r : model.references) {
      if (r.macro || r.target.empty() || r.file < 0) continue;
      if (r.kind != ReferenceKind::Use && r.kind != ReferenceKind::Index) continue;
      if (r.kind == ReferenceKind::Use) inUse[{r.file, r.from}] = &r;
      if (r.kind == ReferenceKind::Index) {
        auto it = inUse.find({r.file, r.from});
        if (it != inUse.end()) {
          // Only whether a pair was opened together counts: each once.
          pair.assign(r.target);
          pair += '\n';
          pair += it->second->target;
          if (pairsSeen.count(pair) == 0) {
            pairsSeen.insert(pair);
            data.openedWith.emplace_back(BaseOf(r.target), BaseOf(it->second->target));
          }
        }
      }
      int& dirId = dirOf[static_cast<size_t>(r.file)];
      if (dirId < 0) {
        std::string dir, name;
        SplitPath(model.files[static_cast<size_t>(r.file)].path, dir, name);
        auto [at, added] = dirIds.emplace(dir, static_cast<int>(dirs.size()));
        if (added) {
          dirs.push_back(dir);
          lookedFrom.emplace_back();
        }
        dirId = at->second;
      }
      const std::string& dir = dirs[static_cast<size_t>(dirId)];
      lookup.assign(1, r.kind == ReferenceKind::Use ? 'u' : 'i');
      lookup += r.target;
      std::unordered_set<std::string>& looked = lookedFrom[static_cast<size_t>(dirId)];
      if (looked.count(lookup) != 0) continue;
      looked.insert(lookup);
      if (r.kind == ReferenceKind::Use) {
        Find(dir, r.target, {ExtKey::Database});
        // The production index of a database stands beside it.
        std::string base, ext;
        SplitName(r.target, base, ext);
        Find(dir, base, {ExtKey::Dbase4Index});
      } else if (r.kind == ReferenceKind::Index) {
        Find(dir, r.target, singles);
      }
    }
  }

  DataModel data;
  /// The files that could not be read, in the order met.
  std::vector<std::string> unreadable;

 private:
  /// NAME of DIR\NAME.EXT in capitals.
  static std::string BaseOf(const std::string& target) {
    std::string wanted = target;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    std::string dir, name, base, ext;
    SplitPath(wanted, dir, name);
    SplitName(name, base, ext);
    return UpperAscii(base);
  }

  const Configuration& cfg_;
  DirectoryNames& disk_;
  std::set<std::string> seen_;
};

}  // namespace

/// The databases and index files of the set, and those the set's programs
/// open (USE, INDEX, and the production MDX beside a database), found on
/// disk beside them with letter case ignored; every index given its table.
DataModel DataModelOfTheSet(RunContext& rc, DirectoryNames& disk, const Model* programs) {
  const Configuration& cfg = rc.config;
  DataFiles files(cfg, disk);
  bool anyProgram = false;
  for (const FileEntry& e : rc.FileSet) {
    if (auto kind = files.KindOf(e.MatchPattern())) files.Add(e.DiskPath(), *kind);
    if (cfg.InList(ExtKey::Program, e.MatchPattern())) anyProgram = true;
  }
  if (anyProgram) {
    if (programs) {
      files.FromPrograms(*programs);
    } else {
      std::vector<std::string> otherFiles;
      files.FromPrograms(ModelOfTheSet(rc, otherFiles, disk));
    }
  }
  for (const std::string& path : files.unreadable) ReportUnreadable(rc, path);
  AssignIndexTables(files.data);
  return std::move(files.data);
}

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

}  // namespace vexo
