#include "app/file_set.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "app/rebuild_state.h"
#include "config/config.h"
#include "formats/readers.h"
#include "model/link_scripts.h"
#include "platform/files.h"
#include "platform/format.h"

namespace vexo {

namespace {

/// The first extension of a configuration list ("/DBF/" gives "DBF").
std::string FirstExtension(const std::string& list) {
  size_t start = list.find_first_not_of('/');
  if (start == std::string::npos) return {};
  return list.substr(start, list.find('/', start) - start);
}

/// The extensions a reference of `kind` may read ("/PRG/PRX/..."): a file
/// is read only as a file of its kind.
std::string ExtensionsOfKind(const Configuration& cfg, ReferenceKind kind) {
  const ReferenceKindTraits& traits = TraitsOf(kind);
  std::string list(traits.readAs);
  for (ExtKey key : traits.readKinds) {
    if (key == kNoKind) break;
    list += cfg.List(key);
  }
  return list;
}

/// Whether `name` ("DATA\\CUST.DBF") has an extension of the list.
bool HasExtensionOf(const std::string& name, const std::string& list) {
  DosName dos = ReadDosName(name);
  if (dos.parts.empty()) return false;
  std::string base, ext;
  SplitName(dos.parts.back(), base, ext);
  return !ext.empty() && (list + "/").find("/" + UpperAscii(ext.substr(1)) + "/") != std::string::npos;
}

/// The kinds of reference that name a file.
bool NamesAFile(ReferenceKind kind) {
  return kind != ReferenceKind::Call && kind != ReferenceKind::SetKey && kind != ReferenceKind::OnEvent &&
         kind != ReferenceKind::Run;
}

/// The name views show for each file at `paths` (as on disk): its
/// directory from the first root and NAME.EXT in capitals; files whose
/// names differ only in letter case keep their own spelling.
std::vector<std::string> ShownNames(DirectoryNames& disk, const std::vector<std::string>& paths) {
  std::vector<std::string> shown(paths.size());
  std::vector<std::string> own(paths.size());
  std::unordered_map<std::string, int> count;
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string dir, name;
    SplitPath(paths[i], dir, name);
    std::string shownDir = disk.DirectoryShown(paths[i]);
    own[i] = shownDir + name;
    shown[i] = shownDir + UpperAscii(name);
    ++count[shown[i]];
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (count[shown[i]] > 1) shown[i] = own[i];
  }
  return shown;
}

/// Tells the user of each name a program writes that leads out of the
/// application, and how to take its directory in.
void TellOutside(std::vector<ReadProblem>& problems, const Model& model,
                 const std::vector<std::pair<int, std::string>>& outside, const std::string& root) {
  constexpr size_t kMostTold = 50;
  for (size_t i = 0; i < outside.size() && i < kMostTold; ++i) {
    const Reference& r = model.references[static_cast<size_t>(outside[i].first)];
    const std::string& leadsTo = outside[i].second;
    std::string dir, name;
    SplitPath(leadsTo, dir, name);
    if (dir.size() > 1) dir.pop_back();
    // The directory that holds both the application and the file.
    std::string parent = root;
    while (!parent.empty() && !(dir.compare(0, parent.size(), parent) == 0 &&
                                (dir.size() == parent.size() || dir[parent.size()] == '/'))) {
      parent.resize(parent.rfind('/'));
    }
    problems.push_back({ReadProblem::Kind::Notice, "",
                        Format("vexo: %s:%u: %s %s is outside the application: not read (to take it in: vexo %s "
                               "--recursive, or --include=%s)",
                               model.files[static_cast<size_t>(r.file)].name.c_str(), static_cast<unsigned>(r.line),
                               UpperAscii(ReferenceKindName(r.kind)).c_str(), r.target.c_str(),
                               parent.empty() ? "/" : parent.c_str(), dir.c_str())});
  }
  if (outside.size() > kMostTold) {
    problems.push_back({ReadProblem::Kind::Notice, "",
                        Format("vexo: and %zu more names outside the application", outside.size() - kMostTold)});
  }
}

}  // namespace

/// The longest directory that holds every file of the set.
std::string CommonDirectory(const std::vector<FileEntry>& set) {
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

namespace {

/// Confines the lookups of the reading's disk to the application: the
/// filespec's directory, the --include directories (and, as the model is
/// read, the directories of the configuration's libraries).  False, with a
/// Fatal problem, for an --include directory that does not exist.
bool ConfineToApplication(SetReading& reading) {
  DirectoryNames& disk = reading.disk;
  if (reading.failed) return false;
  if (disk.Confined()) return true;
  const std::vector<FileEntry>& set = reading.set.files;
  std::vector<std::string> roots{reading.set.directory};
  // A file set made by hand (not from a filespec) names its files from
  // the directory that holds them all.
  disk.Confine(roots);
  if (!set.empty()) {
    DirectoryNames::Located first = disk.Locate(set.front().dir, set.front().diskName);
    if (first.where != DirectoryNames::Where::Found) {
      roots.insert(roots.begin(), CommonDirectory(set));
      disk.Confine(roots);
    }
  }
  for (const std::string& dir : reading.options.includeDirs) {
    if (!IsDirectory(dir)) {
      reading.problems.push_back({ReadProblem::Kind::Fatal, dir, "--include=" + dir + ": no such directory"});
      reading.failed = true;
      return false;
    }
    disk.AddRoot(dir);
  }
  return true;
}

/// The set's program files, and the configuration's libraries beside the
/// first of them (their directories are the application's too); `seen`
/// learns their paths.  The reading's `otherFiles` learns the set's files
/// of the other known kinds.
std::vector<ModelFile> ProgramsOfTheSet(SetReading& reading, std::set<std::string>& seen) {
  const Configuration& cfg = reading.config;
  DirectoryNames& disk = reading.disk;
  std::vector<ModelFile> programs;
  for (const FileEntry& e : reading.set.files) {
    if (cfg.InList(ExtKey::Program, e.MatchPattern())) {
      programs.push_back(ModelFile{e.DiskPath(), e.base + e.extension});
      seen.insert(UpperAscii(e.DiskPath()));
    } else {
      // Files of a kind of the configuration: those a program may name.
      std::string pattern = e.MatchPattern();
      for (int k = 0; k < static_cast<int>(ExtKey::Count); ++k) {
        if (cfg.InList(static_cast<ExtKey>(k), pattern)) {
          reading.otherFiles.push_back(disk.DirectoryShown(e.DiskPath()) + e.name);
          break;
        }
      }
    }
  }
  if (programs.empty()) return programs;
  std::string dir, name;
  SplitPath(programs.front().path, dir, name);
  for (std::string library : cfg.Libraries()) {
    std::string base, ext;
    SplitName(library, base, ext);
    if (ext.empty()) library += ".PRG";
    std::replace(library.begin(), library.end(), '\\', '/');
    std::optional<std::string> path = disk.Resolve(dir, library);
    if (!path || !seen.insert(UpperAscii(*path)).second) continue;
    std::string pdir, pname;
    SplitPath(*path, pdir, pname);
    disk.AddRoot(pdir);
    programs.push_back(ModelFile{*path, UpperAscii(pname), true});
  }
  return programs;
}

/// What the name of a reference from `dir` finds: the path of the program
/// file it names (`program`: DO, SET PROCEDURE; only a file of a program
/// extension), "" for none, or '\n' and the place it leads to out of the
/// application.  A name without extension is looked for as its kind's
/// file.
std::string LookUp(const Configuration& cfg, DirectoryNames& disk, const std::string& dir, const Reference& r,
                   bool program) {
  std::string wanted = r.target;
  DosName dos = ReadDosName(wanted);
  std::string base, ext;
  if (!dos.parts.empty()) SplitName(dos.parts.back(), base, ext);
  if (ext.empty() && program) wanted += ".PRG";
  if (ext.empty() && r.kind == ReferenceKind::Use) wanted += "." + FirstExtension(cfg.List(ExtKey::Database));
  DirectoryNames::Located at = disk.Locate(dir, wanted);
  if (at.where == DirectoryNames::Where::Outside) return "\n" + at.leadsTo;
  if (program && at.where == DirectoryNames::Where::Found &&
      HasExtensionOf(wanted, ExtensionsOfKind(cfg, ReferenceKind::Do))) {
    return at.path;
  }
  return {};
}

/// The link scripts of the set, then those beside its program files, each
/// read once (its first MB: a script is a short list) into the model's
/// executables; `kept` (when not null) learns each script.
void AddLinkScripts(const SetReading& reading, Model& model,
                    std::vector<std::pair<std::string, LinkScriptText>>* kept) {
  DirectoryNames& disk = reading.disk;
  std::vector<std::string> paths;
  std::set<std::string> seen;
  for (const FileEntry& e : reading.set.files) {
    if (IsLinkScriptName(e.name) && seen.insert(e.DiskPath()).second) paths.push_back(e.DiskPath());
  }
  std::set<std::string> directories;
  for (const ModelFile& f : model.files) {
    std::string dir, name;
    SplitPath(f.path, dir, name);
    if (f.library || !directories.insert(dir).second) continue;
    for (const std::string& n : SearchDirectory(dir, "*.*")) {
      if (IsLinkScriptName(n) && seen.insert(dir + n).second) paths.push_back(dir + n);
    }
  }
  constexpr size_t kMostScriptBytes = size_t{1} << 20;
  for (const std::string& path : paths) {
    std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Binary);
    if (!in) continue;
    std::string text;
    for (int c = in->GetByte(); c >= 0 && text.size() < kMostScriptBytes; c = in->GetByte()) {
      text += static_cast<char>(c);
    }
    std::string dir, name;
    SplitPath(path, dir, name);
    std::string shown = disk.DirectoryShown(path) + UpperAscii(name);
    LinkScriptText script = ReadLinkScript(name, text);
    AddExecutables(model, shown, script);
    if (kept) kept->emplace_back(std::move(shown), std::move(script));
  }
}

}  // namespace

namespace {

/// The directories of the program files, each once, in their order.
std::vector<std::string> DirectoriesOf(const std::vector<ModelFile>& programs) {
  std::vector<std::string> dirs;
  std::unordered_set<std::string> seen;
  for (const ModelFile& f : programs) {
    std::string fdir, fname;
    SplitPath(f.path, fdir, fname);
    if (seen.insert(fdir).second) dirs.push_back(fdir);
  }
  return dirs;
}

/// The files the programs' #include lines name, read for the names their
/// #define lines give: each looked for beside the file that includes it,
/// then in the application's directories, then in the --include ones, and
/// read once.  A cycle, and a chain deeper than compilers take, are
/// problems of the model: bounded whatever the files.
class IncludedFiles {
 public:
  /// `dirs`: the application's directories (DirectoriesOf the set's
  /// program files).
  IncludedFiles(const SourceProvider& sources, DirectoryNames& disk, Model& model, std::vector<std::string> dirs)
      : sources_(sources), disk_(disk), model_(model), dirs_(std::move(dirs)) {}

  /// The #include lines of the program file `file` of `dir`, from its
  /// reference `first` on.
  void OfProgram(int file, const std::string& dir, size_t first) {
    std::vector<std::string> names;
    for (size_t i = first; i < model_.references.size(); ++i) {
      const Reference& r = model_.references[i];
      if (r.kind == ReferenceKind::Include) names.push_back(r.target);
    }
    for (const std::string& name : names) Follow(file, {}, dir, name);
  }

 private:
  static constexpr size_t kDeepest = 64;

  void Problem(int file, const std::string& name, std::string problem) {
    if (model_.sourceProblems.size() < Model::kMostSourceProblems)
      model_.sourceProblems.push_back({file, name, std::move(problem)});
  }

  /// The file `written` that `file` (or the included file shown as
  /// `shownFrom`) of `dir` includes.
  void Follow(int file, const std::string& shownFrom, const std::string& dir, const std::string& written) {
    const std::string* found = Find(dir, written);
    if (!found) return;
    DirectoryNames::Located at;
    at.path = *found;
    std::string pdir, pname;
    SplitPath(at.path, pdir, pname);
    const std::string shown = disk_.DirectoryShown(at.path) + UpperAscii(pname);
    auto inChain = std::find(chain_.begin(), chain_.end(), at.path);
    if (inChain != chain_.end()) {
      std::string cycle;
      for (auto it = inChain; it != chain_.end(); ++it)
        cycle += shownChain_[static_cast<size_t>(it - chain_.begin())] + " -> ";
      Problem(file, shownFrom, "#include cycle: " + cycle + shown + " (each file read once)");
      return;
    }
    if (!read_.insert(at.path).second) return;
    if (chain_.size() >= kDeepest) {
      Problem(file, shownFrom,
              "#include nested deeper than " + std::to_string(kDeepest) + " files: " + shown + " not read");
      return;
    }
    std::unique_ptr<InputFile> in = sources_.OpenText(at.path);
    if (!in) return;
    std::vector<std::string> nested;
    AddIncludedText(model_, *in, nested);
    in.reset();
    chain_.push_back(at.path);
    shownChain_.push_back(shown);
    for (const std::string& name : nested) Follow(-1, shown, pdir, name);
    chain_.pop_back();
    shownChain_.pop_back();
  }

  /// The path of the file `written` that a file of `dir` includes: beside
  /// it, else in the directories of the program files in their order, else
  /// from the application's roots and the --include directories; null when
  /// none has it.  Each name is looked for once from each directory.
  const std::string* Find(const std::string& dir, const std::string& written) {
    auto [known, fresh] = found_.try_emplace(dir + '\n' + written);
    if (fresh) {
      auto from = [&](const std::string& d) {
        DirectoryNames::Located at = disk_.Locate(d, written);
        return at.where == DirectoryNames::Where::Found && at.path.compare(0, d.size(), d) == 0 ? at.path : "";
      };
      std::string path = from(dir);
      for (size_t d = 0; path.empty() && d < dirs_.size(); ++d) {
        if (dirs_[d] != dir) path = from(dirs_[d]);
      }
      if (path.empty()) {
        DirectoryNames::Located at = disk_.Locate(dir, written);
        if (at.where == DirectoryNames::Where::Found) path = at.path;
      }
      known->second = path;
    }
    return known->second.empty() ? nullptr : &known->second;
  }

  const SourceProvider& sources_;
  DirectoryNames& disk_;
  Model& model_;
  std::set<std::string> read_;
  std::unordered_map<std::string, std::string> found_;
  std::vector<std::string> dirs_;  // the application's, in order
  /// The files being read, each included by the one before it.
  std::vector<std::string> chain_;
  std::vector<std::string> shownChain_;
};

/// What the names of the programs read so far found, by the directory they
/// were looked for from: a path, "" for none, or the place it leads to out
/// of the application after a '\n'; the path each reference's name was
/// found as, and the names outside.
struct NameLookups {
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> lookedFrom;
  std::vector<std::pair<size_t, const std::string*>> foundAs;
  std::vector<std::pair<int, std::string>> outside;
  std::unordered_set<std::string> reached;  // of the program being read
};

/// Looks up the names of the references from `first` on, of the program at
/// `path`: the program files they find join `programs` (each once, up to
/// kMostFiles); `kept` (when not null) learns what each found.
void FollowNames(const Configuration& cfg, DirectoryNames& disk, const std::string& path, Model& model, size_t first,
                 NameLookups& lookups, ProgramRead* kept, std::vector<ModelFile>& programs,
                 std::set<std::string>& seen) {
  constexpr size_t kMostFiles = 100000;
  std::string dir, name;
  SplitPath(path, dir, name);
  std::unordered_map<std::string, std::string>& looked = lookups.lookedFrom[dir];
  std::string key;
  lookups.reached.clear();
  for (size_t i = first; i < model.references.size(); ++i) {
    Reference& r = model.references[i];
    if (r.macro || r.target.empty() || !NamesAFile(r.kind)) continue;
    const bool program = r.kind == ReferenceKind::Do || r.kind == ReferenceKind::SetProcedure;
    // A plain name of another kind stays in its program's directory:
    // only a path can lead out.
    if (!program && r.target.find_first_of("\\/:") == std::string::npos && r.target[0] != '.') continue;
    key.assign(1, program ? 'p' : 'f');
    key += r.target;
    auto [known, fresh] = looked.try_emplace(key);
    if (fresh) known->second = LookUp(cfg, disk, dir, r, program);
    const std::string& answer = known->second;
    if (!answer.empty() && answer[0] == '\n') {
      r.found = Reference::kOutside;
      lookups.outside.emplace_back(static_cast<int>(i), answer.substr(1));
      if (kept) kept->outside.emplace_back(i - first, answer.substr(1));
      continue;
    }
    if (!program || answer.empty()) continue;
    lookups.foundAs.emplace_back(i, &answer);  // the map's strings stay where they are
    if (kept) {
      kept->foundAs.emplace_back(i - first, answer);
      if (lookups.reached.insert(answer).second) kept->reaches.push_back(answer);
    }
    // Each name is followed once from each directory.
    if (!fresh || programs.size() >= kMostFiles || !seen.insert(UpperAscii(answer)).second) continue;
    std::string pdir, pname;
    SplitPath(answer, pdir, pname);
    programs.push_back(ModelFile{answer, UpperAscii(pname)});
  }
}

}  // namespace

Model ReadProgramsModel(SetReading& reading, bool withNames) {
  if (!ConfineToApplication(reading)) return {};
  const Configuration& cfg = reading.config;
  DirectoryNames& disk = reading.disk;
  RebuildState* keep = reading.keep;
  std::set<std::string> seen;
  std::vector<ModelFile> programs = ProgramsOfTheSet(reading, seen);
  Model model;
  model.significantLength = cfg.SignificantLength;
  model.withNames = withNames;
  NameLookups lookups;
  NameUses room;  // the blocks each kept program's uses are read into
  std::vector<std::string> dirs = DirectoriesOf(programs);
  if (keep) keep->directories = dirs;
  IncludedFiles included(reading.options.sources, disk, model, std::move(dirs));
  // Files are added as they are found; each is read once.
  for (size_t next = 0; next < programs.size();) {
    const ModelFile f = programs[next++];
    std::unique_ptr<InputFile> in = reading.options.sources.OpenText(f.path);
    if (!in) {
      reading.problems.push_back({ReadProblem::Kind::Unreadable, f.path, ""});
      if (keep) keep->unreadable.push_back(f.path);
      continue;
    }
    size_t firstReference = model.references.size();
    ProgramRead* kept = nullptr;
    if (keep) {
      kept = &keep->programs.emplace_back();
      kept->part = ReadProgramPart(cfg, f, *in, withNames, &room);
      kept->uses = MoveNamesInto(kept->part, model.nameTable, &room);
      AddProgramPart(model, kept->part, &kept->uses);
    } else {
      AddProgramText(model, cfg, f, *in);
    }
    std::string dir, name;
    SplitPath(f.path, dir, name);
    included.OfProgram(static_cast<int>(model.files.size() - 1), dir, firstReference);
    FollowNames(cfg, disk, f.path, model, firstReference, lookups, kept, programs, seen);
  }
  // Every file named by its path from the filespec's directory.
  std::vector<std::string> paths;
  paths.reserve(model.files.size());
  for (const ModelFile& f : model.files) paths.push_back(f.path);
  std::vector<std::string> shown = ShownNames(disk, paths);
  std::unordered_map<std::string, int> fileOfPath;
  for (size_t f = 0; f < model.files.size(); ++f) {
    model.files[f].name = shown[f];
    fileOfPath.emplace(model.files[f].path, static_cast<int>(f));
  }
  for (const auto& [ref, path] : lookups.foundAs) {
    auto it = fileOfPath.find(*path);
    if (it != fileOfPath.end()) model.references[ref].found = it->second;
  }
  TellOutside(reading.problems, model, lookups.outside, disk.FirstRoot());
  ResolveCalls(model, cfg);
  AddLinkScripts(reading, model, keep ? &keep->scripts : nullptr);
  if (keep) keep->shownNames = std::move(shown);
  return model;
}

void FindNamesOf(const Configuration& cfg, DirectoryNames& disk, ProgramRead& program) {
  program.foundAs.clear();
  program.outside.clear();
  program.reaches.clear();
  std::string dir, name;
  SplitPath(program.part.files.front().path, dir, name);
  std::unordered_map<std::string, std::string> looked;
  std::unordered_set<std::string> reached;
  std::string key;
  const std::vector<Reference>& references = program.part.references;
  for (size_t i = 0; i < references.size(); ++i) {
    const Reference& r = references[i];
    if (r.macro || r.target.empty() || !NamesAFile(r.kind)) continue;
    const bool isProgram = r.kind == ReferenceKind::Do || r.kind == ReferenceKind::SetProcedure;
    if (!isProgram && r.target.find_first_of("\\/:") == std::string::npos && r.target[0] != '.') continue;
    key.assign(1, isProgram ? 'p' : 'f');
    key += r.target;
    auto [known, fresh] = looked.try_emplace(key);
    if (fresh) known->second = LookUp(cfg, disk, dir, r, isProgram);
    const std::string& answer = known->second;
    if (!answer.empty() && answer[0] == '\n') {
      program.outside.emplace_back(i, answer.substr(1));
      continue;
    }
    if (!isProgram || answer.empty()) continue;
    program.foundAs.emplace_back(i, answer);
    if (reached.insert(answer).second) program.reaches.push_back(answer);
  }
}

Model AssembleModel(RebuildState& state, std::vector<ReadProblem>& problems, Model&& old) {
  // The old model's table goes on (the parts' uses name its entries), and
  // its lists' room is taken again.
  Model model;
  model.nameTable = std::move(old.nameTable);
  model.names = std::move(old.names);
  model.names.clear();
  model.references = std::move(old.references);
  model.references.clear();
  model.definitions = std::move(old.definitions);
  model.definitions.clear();
  old = Model();
  size_t definitions = 0, references = 0;
  for (const ProgramRead& p : state.programs) {
    definitions += p.part.definitions.size();
    references += p.part.references.size();
  }
  model.definitions.reserve(definitions);
  model.references.reserve(references);
  model.significantLength = state.config.SignificantLength;
  model.withNames = state.options.withNames;
  for (const std::string& path : state.unreadable) problems.push_back({ReadProblem::Kind::Unreadable, path, ""});
  std::unordered_map<std::string, int> fileOfPath;
  for (size_t f = 0; f < state.programs.size(); ++f) {
    fileOfPath.emplace(state.programs[f].part.files.front().path, static_cast<int>(f));
  }
  std::vector<std::pair<int, std::string>> outside;
  IncludedFiles included(state.options.sources, state.disk, model, state.directories);
  for (const ProgramRead& p : state.programs) {
    const size_t first = model.references.size();
    AddProgramPart(model, p.part, &p.uses);
    std::string dir, name;
    SplitPath(p.part.files.front().path, dir, name);
    included.OfProgram(static_cast<int>(model.files.size() - 1), dir, first);
    for (const auto& [ref, leadsTo] : p.outside) {
      model.references[first + ref].found = Reference::kOutside;
      outside.emplace_back(static_cast<int>(first + ref), leadsTo);
    }
    for (const auto& [ref, path] : p.foundAs) {
      auto it = fileOfPath.find(path);
      if (it != fileOfPath.end()) model.references[first + ref].found = it->second;
    }
  }
  for (size_t f = 0; f < model.files.size(); ++f) model.files[f].name = state.shownNames[f];
  TellOutside(problems, model, outside, state.disk.FirstRoot());
  ResolveCalls(model, state.config);
  for (const auto& [shown, script] : state.scripts) AddExecutables(model, shown, script);
  return model;
}

namespace {

/// The databases and index files of a run as they are found: each read
/// once into the data model.
class DataFiles {
 public:
  DataFiles(const Configuration& cfg, DirectoryNames& disk, std::map<std::string, DataFileRecord>* kept)
      : cfg_(cfg), disk_(disk), kept_(kept) {}

  /// Reads the file at `path` as a file of `kind` (once).  Its name is
  /// its path until Named gives every file the name views show.
  void Add(const std::string& path, ExtKey kind) {
    if (!seen_.insert(path).second) return;
    DataFileRecord record;
    auto known = kept_ ? kept_->find(path) : std::map<std::string, DataFileRecord>::iterator();
    if (kept_ && known != kept_->end()) {
      record = known->second;
    } else {
      record = Read(path, kind);
      if (kept_) kept_->emplace(path, record);
    }
    if (std::holds_alternative<std::monostate>(record)) {
      unreadable.push_back(path);
    } else if (auto* table = std::get_if<DatabaseRecord>(&record)) {
      AddTable(data, path, path, std::move(*table));
    } else if (auto* mdx = std::get_if<MdxRecord>(&record)) {
      AddMultipleIndex(data, path, path, *mdx);
    } else {
      AddIndex(data, path, path, std::get<IndexRecord>(record));
    }
  }

  /// What the file at `path` holds as a file of `kind`.
  static DataFileRecord Read(const std::string& path, ExtKey kind) {
    std::unique_ptr<InputFile> in = InputFile::Open(path, InputFile::Mode::Binary);
    if (!in) return {};
    switch (kind) {
      case ExtKey::Database: return ReadDatabaseRecord(*in);
      case ExtKey::Dbase4Index: return ReadMdxRecord(*in);
      case ExtKey::Dbase3Index: return ReadIndexRecord(*in, IndexKind::Dbase);
      case ExtKey::ClipperIndex: return ReadIndexRecord(*in, IndexKind::Clipper);
      case ExtKey::FoxIndex: return ReadIndexRecord(*in, IndexKind::FoxBase);
      default: return {};
    }
  }

  /// Every file named by its path from the filespec's directory.
  void Named() {
    std::vector<std::string> paths;
    std::unordered_map<std::string, size_t> placeOf;
    auto add = [&](const std::string& path) {
      if (placeOf.emplace(path, paths.size()).second) paths.push_back(path);
    };
    for (const TableFile& t : data.tables) add(t.path);
    for (const IndexOfTable& i : data.indexes) add(i.path);
    std::vector<std::string> shown = ShownNames(disk_, paths);
    for (TableFile& t : data.tables) t.name = shown[placeOf[t.path]];
    for (IndexOfTable& i : data.indexes) i.name = shown[placeOf[i.path]];
    for (auto& [name, problem] : data.problems) {
      auto at = placeOf.find(name);
      if (at != placeOf.end()) name = shown[at->second];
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

  /// The file a program names from `dir`, read when it is of one of the
  /// kinds `tried`; a name with no extension is tried with each kind's
  /// first extension.  The path it was found as, or "".
  std::string Find(const std::string& dir, const std::string& wanted, const std::vector<ExtKey>& tried) {
    DosName dos = ReadDosName(wanted);
    if (dos.parts.empty()) return {};
    std::string base, ext;
    SplitName(dos.parts.back(), base, ext);
    if (!ext.empty()) {
      auto kind = KindOf("/" + UpperAscii(ext.substr(1)) + "/");
      if (!kind || std::find(tried.begin(), tried.end(), *kind) == tried.end()) return {};
      DirectoryNames::Located at = disk_.Locate(dir, wanted);
      if (at.where != DirectoryNames::Where::Found) return {};
      Add(at.path, *kind);
      return at.path;
    }
    for (ExtKey k : tried) {
      std::string e = FirstExtension(cfg_.List(k));
      if (e.empty()) continue;
      std::string named = wanted;
      named += '.';
      named += e;
      DirectoryNames::Located at = disk_.Locate(dir, named);
      if (at.where == DirectoryNames::Where::Outside) return {};
      if (at.where == DirectoryNames::Where::Found) {
        Add(at.path, k);
        return at.path;
      }
    }
    return {};
  }

  /// The databases the programs USE (and their production MDX) and the
  /// indexes they open, looked for beside them; the (index, table) pairs
  /// of each routine.
  void FromPrograms(const Model& model) {
    const std::vector<ExtKey> singles =
        cfg_.CompilerDialect
            ? std::vector<ExtKey>{ExtKey::ClipperIndex, ExtKey::Dbase3Index, ExtKey::FoxIndex, ExtKey::Dbase4Index}
            : std::vector<ExtKey>{ExtKey::Dbase3Index, ExtKey::FoxIndex, ExtKey::Dbase4Index, ExtKey::ClipperIndex};
    // The table each routine's last USE found, for the indexes it opens,
    // as the place of its path in `paths` (-1: none found).
    std::map<std::pair<int, int>, int> inUse;
    // Each program's directory (as the place of its name in `dirs`), and
    // what each name looked for from each directory found (the same name
    // finds the same files again), as the place of the path in `paths`.
    std::vector<int> dirOf(model.files.size(), -1);
    std::vector<std::string> dirs;
    std::unordered_map<std::string, int> dirIds;
    std::vector<std::unordered_map<std::string, int>> lookedFrom;
    std::vector<std::string> paths;
    std::unordered_map<std::string, int> pathIds;
    std::string lookup;
    std::unordered_set<uint64_t> pairsSeen;
    for (const Reference& r : model.references) {
      if (r.macro || r.target.empty() || r.file < 0 || r.found == Reference::kOutside) continue;
      if (r.kind != ReferenceKind::Use && r.kind != ReferenceKind::Index) continue;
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
      std::unordered_map<std::string, int>& looked = lookedFrom[static_cast<size_t>(dirId)];
      auto known = looked.find(lookup);
      if (known == looked.end()) {
        std::string path;
        if (r.kind == ReferenceKind::Use) {
          path = Find(dir, r.target, {ExtKey::Database});
          // The production index of a database stands beside it.
          std::string base, ext;
          SplitName(r.target, base, ext);
          Find(dir, base, {ExtKey::Dbase4Index});
        } else {
          path = Find(dir, r.target, singles);
        }
        int id = -1;
        if (!path.empty()) {
          auto [at, added] = pathIds.emplace(path, static_cast<int>(paths.size()));
          if (added) paths.push_back(std::move(path));
          id = at->second;
        }
        known = looked.emplace(lookup, id).first;
      }
      const int pathId = known->second;
      if (r.kind == ReferenceKind::Use) {
        inUse[{r.file, r.from}] = pathId;
        if (pathId >= 0) data.usedAt.emplace(std::make_pair(r.file, r.line), paths[static_cast<size_t>(pathId)]);
        continue;
      }
      // Only whether a pair was opened together counts: each once.
      auto it = inUse.find({r.file, r.from});
      if (it == inUse.end() || pathId < 0 || it->second < 0) continue;
      const uint64_t pair =
          (static_cast<uint64_t>(static_cast<uint32_t>(pathId)) << 32) | static_cast<uint32_t>(it->second);
      if (pairsSeen.insert(pair).second) {
        data.openedWith.emplace_back(paths[static_cast<size_t>(pathId)], paths[static_cast<size_t>(it->second)]);
      }
    }
  }

  DataModel data;
  /// The files that could not be read, in the order met.
  std::vector<std::string> unreadable;

 private:
  const Configuration& cfg_;
  DirectoryNames& disk_;
  std::map<std::string, DataFileRecord>* kept_;
  std::set<std::string> seen_;
};

}  // namespace

DataModel ReadDataModel(SetReading& reading, const Model* programs) {
  const Configuration& cfg = reading.config;
  if (!ConfineToApplication(reading)) return {};
  DataFiles files(cfg, reading.disk, reading.keep ? &reading.keep->dataFiles : nullptr);
  bool anyProgram = false;
  for (const FileEntry& e : reading.set.files) {
    if (auto kind = files.KindOf(e.MatchPattern())) files.Add(e.DiskPath(), *kind);
    if (cfg.InList(ExtKey::Program, e.MatchPattern())) anyProgram = true;
  }
  if (anyProgram) {
    if (programs) {
      files.FromPrograms(*programs);
    } else {
      files.FromPrograms(ReadProgramsModel(reading, false));
    }
  }
  files.Named();
  for (const std::string& path : files.unreadable)
    reading.problems.push_back({ReadProblem::Kind::Unreadable, path, ""});
  AssignIndexTables(files.data);
  return std::move(files.data);
}

}  // namespace vexo
