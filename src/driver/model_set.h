// The file set of a model run: the set's programs and the programs they
// call, the databases and indexes of the set and of the programs, all looked
// up on disk beside them with letter case ignored; and the rules of the
// documents' output.
#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/run_context.h"
#include "model/model.h"
#include "model/tables.h"

namespace vexo {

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

/// "vexo: MESSAGE" on standard error, and the run ends with status 2.
[[noreturn]] void ViewError(RunContext& rc, const std::string& message);

/// The model of the set's program files; the programs and procedure files
/// they name are looked for beside them (letter case ignored, as the tree
/// chart does) and read too.  `otherFiles` learns the set's files of the
/// other known kinds (NAME.EXT).
/// `withNames` reads the names of the programs too.
Model ModelOfTheSet(RunContext& rc, std::vector<std::string>& otherFiles, DirectoryNames& disk,
                    bool withNames = false);

/// The databases and index files of the set, and those the set's programs
/// open (USE, INDEX, and the production MDX beside a database), found on
/// disk beside them with letter case ignored; every index given its table.
/// `programs` is the model of the set's programs when it is built already.
DataModel DataModelOfTheSet(RunContext& rc, DirectoryNames& disk, const Model* programs = nullptr);

/// A document goes to standard output or into a new or empty F= file;
/// P is refused.  Ends the run otherwise.
void RequireDocumentOutput(RunContext& rc, const char* option);

}  // namespace vexo
