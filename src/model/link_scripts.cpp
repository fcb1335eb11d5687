#include "model/link_scripts.h"

#include <cstddef>
#include <unordered_map>

#include "model/model.h"
#include "platform/dos_names.h"
#include "platform/files.h"

namespace vexo {
namespace {

enum class ScriptKind { None, Lnk, Rmk, Clp, Hbp };

ScriptKind KindOf(std::string_view fileName) {
  std::string base, ext;
  SplitName(fileName, base, ext);
  const std::string e = UpperAscii(ext);
  if (e == ".LNK") return ScriptKind::Lnk;
  if (e == ".RMK") return ScriptKind::Rmk;
  if (e == ".CLP") return ScriptKind::Clp;
  if (e == ".HBP" || e == ".HBM") return ScriptKind::Hbp;
  return ScriptKind::None;
}

/// The lines of `text`, '\r' dropped.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

/// The words of `line`, split at blanks, tabs and commas.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsComment(std::string_view line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return true;
  return line[i] == '#' || line[i] == ';' || line[i] == '*' || line.substr(i, 2) == "//";
}

/// NAME.EXT of a word: its directories dropped.
std::string FileOf(std::string_view word) {
  size_t slash = word.find_last_of("\\/:");
  return UpperAscii(slash == std::string_view::npos ? word : word.substr(slash + 1));
}

class Reader {
 public:
  explicit Reader(std::string_view fileName) : self_(FileOf(fileName)) {
    std::string ext;
    SplitName(self_, base_, ext);
  }

  /// Adds the program `word` names to `exe` (object, source or bare name;
  /// libraries and other files are no programs).
  void Program(LinkedExecutable& exe, std::string_view word) {
    std::string file = FileOf(word);
    if (file.empty()) return;
    if (file == self_) {
      if (!namedSelf_) out.problems.push_back("names itself");
      namedSelf_ = true;
      return;
    }
    std::string base, ext;
    SplitName(file, base, ext);
    if (base.empty() || !(ext.empty() || ext == ".OBJ" || ext == ".PRG" || ext == ".O")) return;
    if (exe.programs.size() < kMostLinked) exe.programs.push_back(base);
  }

  void Add(LinkedExecutable exe) {
    if (!exe.programs.empty()) out.executables.push_back(std::move(exe));
  }

  const std::string& Base() const { return base_; }
  LinkScriptText out;

 private:
  std::string self_;
  std::string base_;
  bool namedSelf_ = false;
};

/// A command word of a linker's script that ends a FILE list.
bool IsLnkCommand(std::string_view word) {
  const std::string w = UpperAscii(word);
  return w == "OUT" || w == "OUTPUT" || w == "LIB" || w == "LIBRARY" || w == "FI" || w == "FILE";
}

void ReadLnk(Reader& reader, const std::vector<std::string_view>& lines) {
  LinkedExecutable exe;
  for (std::string_view line : lines) {
    if (IsComment(line)) continue;
    std::vector<std::string_view> words = Words(line);
    for (size_t i = 0; i < words.size(); ++i) {
      std::string w = UpperAscii(words[i]);
      if (w == "FI" || w == "FILE") {
        // The names up to the next command word of the line.
        while (i + 1 < words.size() && !IsLnkCommand(words[i + 1])) reader.Program(exe, words[++i]);
      } else if ((w == "OUT" || w == "OUTPUT") && i + 1 < words.size()) {
        exe.name = FileOf(words[++i]);
      }
    }
  }
  if (exe.name.empty()) exe.name = reader.Base();
  std::string base, ext;
  SplitName(exe.name, base, ext);
  if (ext.empty()) exe.name += ".EXE";
  reader.Add(std::move(exe));
}

void ReadRmk(Reader& reader, const std::vector<std::string_view>& lines) {
  // Dependency lines "TARGET.EXE: A.OBJ B.OBJ", continued by a final '\'.
  std::string logical;
  auto take = [&reader](const std::string& text) {
    size_t colon = text.find(':');
    // A drive letter ("C:\APP.EXE") is no rule's colon.
    if (colon == 1 && text.size() > 2 && (text[2] == '\\' || text[2] == '/')) colon = text.find(':', 2);
    if (colon == std::string::npos) return;
    std::vector<std::string_view> targets = Words(std::string_view(text).substr(0, colon));
    if (targets.size() != 1) return;
    std::string target = FileOf(targets.front());
    std::string base, ext;
    SplitName(target, base, ext);
    if (ext != ".EXE") return;
    LinkedExecutable exe{target, {}};
    for (std::string_view w : Words(std::string_view(text).substr(colon + 1))) reader.Program(exe, w);
    reader.Add(std::move(exe));
  };
  for (std::string_view line : lines) {
    if (logical.empty() && IsComment(line)) continue;
    bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.remove_suffix(1);
    logical.append(line.data(), line.size());
    logical += ' ';
    if (continued) continue;
    take(logical);
    logical.clear();
  }
  take(logical);
}

void ReadClp(Reader& reader, const std::vector<std::string_view>& lines) {
  LinkedExecutable exe{reader.Base() + ".EXE", {}};
  for (std::string_view line : lines) {
    if (IsComment(line)) continue;
    for (std::string_view w : Words(line)) reader.Program(exe, w);
  }
  reader.Add(std::move(exe));
}

void ReadHbp(Reader& reader, const std::vector<std::string_view>& lines) {
  LinkedExecutable exe;
  for (std::string_view line : lines) {
    if (IsComment(line)) continue;
    for (std::string_view w : Words(line)) {
      if (w[0] == '-') {
        if (w.size() > 2 && w[1] == 'o') exe.name = FileOf(w.substr(2));
        continue;
      }
      std::string base, ext;
      SplitName(FileOf(w), base, ext);
      // Sources only (a bare name is one): a project names its C files,
      // libraries and other projects the same way.
      if (ext.empty() || ext == ".PRG" || ext == ".HBP" || ext == ".HBM") reader.Program(exe, w);
    }
  }
  if (exe.name.empty()) exe.name = reader.Base();
  reader.Add(std::move(exe));
}

}  // namespace

bool IsLinkScriptName(std::string_view fileName) { return KindOf(fileName) != ScriptKind::None; }

LinkScriptText ReadLinkScript(std::string_view fileName, std::string_view text) {
  Reader reader(fileName);
  const std::vector<std::string_view> lines = Lines(text);
  switch (KindOf(fileName)) {
    case ScriptKind::Lnk: ReadLnk(reader, lines); break;
    case ScriptKind::Rmk: ReadRmk(reader, lines); break;
    case ScriptKind::Clp: ReadClp(reader, lines); break;
    case ScriptKind::Hbp: ReadHbp(reader, lines); break;
    case ScriptKind::None: break;
  }
  return std::move(reader.out);
}

void AddExecutables(Model& model, const std::string& shown, const LinkScriptText& script) {
  for (const std::string& p : script.problems) model.linkProblems.emplace_back(shown, p);
  // The program definitions by their file's base name.
  std::unordered_map<std::string, int> programs;
  for (size_t d = 0; d < model.definitions.size(); ++d) {
    const Definition& def = model.definitions[d];
    if (def.kind != DefinitionKind::Program) continue;
    std::string dir, file, base, ext;
    SplitPath(model.files[static_cast<size_t>(def.file)].path, dir, file);
    SplitName(file, base, ext);
    programs.emplace(UpperAscii(base), static_cast<int>(d));
  }
  for (const LinkedExecutable& linked : script.executables) {
    Executable exe{linked.name, shown, {}};
    for (const std::string& name : linked.programs) {
      auto it = programs.find(name);
      if (it == programs.end()) {
        model.linkProblems.emplace_back(shown, name + " is no program of the set");
        continue;
      }
      exe.programs.push_back(it->second);
    }
    if (!exe.programs.empty()) model.executables.push_back(std::move(exe));
  }
}

}  // namespace vexo
