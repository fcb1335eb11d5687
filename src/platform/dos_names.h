// DOS names on a Linux disk: wildcards, the split of a path and of a name,
// the file entry reports show, and the lookups of a name in a directory
// with its letter case ignored.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vexo {

/// True when `name` matches the DOS wildcard pattern (`*`, `?`), letter case
/// ignored.  A pattern with a point matches base and extension separately
/// (`*.*` takes names without an extension too); one without a point matches
/// the whole name, so `*` takes every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

/// The name of an entry of `dir` equal to `name` without regard to letter
/// case (the exact name first); nothing when there is none.
std::optional<std::string> FindNameIgnoringCase(const std::string& dir, const std::string& name);

/// Splits a path into its directory part (with its final '/', or empty) and
/// the name.
void SplitPath(const std::string& path, std::string& dir, std::string& name);

/// Splits a name at its last point: base, and extension with its point.
void SplitName(std::string_view name, std::string& base, std::string& ext);

/// One file of the file set.  name, base and extension are in capitals, as
/// reports show them; diskName is the name as it stands on disk and dir the
/// directory it was found in (with its final '/', or empty).
struct FileEntry {
  std::string name;
  std::string base;
  std::string extension;  // with its point, empty when the name has none
  std::string diskName;
  std::string dir;
  std::string DiskPath() const { return dir + diskName; }
  /// The extension without its point (empty when there is none).
  std::string BareExtension() const { return extension.empty() ? std::string() : extension.substr(1); }
  /// "/EXT/", the text looked for in an extension list ("//" without one).
  std::string MatchPattern() const { return "/" + BareExtension() + "/"; }
};

/// The entry of the file `diskName` found in `dir`.
FileEntry MakeFileEntry(const std::string& dir, const std::string& diskName);

/// The names of directories, each read once: lookups ignore letter case.
class DirectoryNames {
 public:
  /// The path on disk of `relative` (directories and a name, '/' between
  /// them) from `dir`, every part's letter case ignored.
  std::optional<std::string> Resolve(const std::string& dir, const std::string& relative);
  /// The name on disk of the file `name` in `dir`, letter case ignored.
  std::optional<std::string> Find(const std::string& dir, const std::string& name);

 private:
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

}  // namespace vexo
