// DOS names on a Linux disk: wildcards, the split of a path and of a name,
// the file entry reports show, and the lookups of a name in a directory
// with its letter case ignored.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

/// A file name as a program writes it, read as DOS reads it: a drive
/// letter ("C:") is dropped, '\\' and '/' both separate the parts, "." parts
/// and empty parts are left out and ".." parts kept.
struct DosName {
  bool absolute = false;           // began at the root ("\\DATA\\CUST", "C:\\X")
  std::vector<std::string> parts;  // the directories and the name, as written
  /// The parts joined by '/' ("../data/cust").
  std::string Joined() const;
};
DosName ReadDosName(std::string_view written);

/// `path` with its "." and ".." parts folded away ("/a/b/../c" gives
/// "/a/c"); nothing when a ".." would climb above the start of an absolute
/// path.  No link is followed: the path need not exist.
std::optional<std::string> FoldPath(const std::string& path);

/// `path` relative to the directory `dir` (both absolute and folded, `dir`
/// without its final '/'): "sub/x" under it, "../lib/x" beside it.
std::string RelativeTo(const std::string& path, const std::string& dir);

/// The names of directories, each read once: lookups ignore letter case.
class DirectoryNames {
 public:
  /// The path on disk of `relative` (directories and a name, '/' between
  /// them) from `dir`, every part's letter case ignored.
  std::optional<std::string> Resolve(const std::string& dir, const std::string& relative);
  /// The name on disk of the file `name` in `dir`, letter case ignored.
  std::optional<std::string> Find(const std::string& dir, const std::string& name);

  /// The directories names are looked up in (each with its
  /// subdirectories), in order; the first is the one views name files
  /// from.  Directories that do not exist are left out.
  void Confine(const std::vector<std::string>& roots);
  void AddRoot(const std::string& dir);
  bool Confined() const { return !roots_.empty(); }

  enum class Where { Found, Missing, Outside };
  struct Located {
    Where where = Where::Missing;
    std::string path;  // as on disk, when found
    /// Outside: the folded absolute path the name leads to.
    std::string leadsTo;
  };
  /// The file a program of `fromDir` names as `written` (a DOS name, read
  /// by ReadDosName), letter case ignored: looked for from `fromDir`, then
  /// (a relative name) from each root in turn.  A name that leads out of
  /// every root, or a file that is a link to one outside, is Outside and
  /// not looked at further.
  Located Locate(const std::string& fromDir, std::string_view written);

  /// `path` (a file's path on disk) relative to the first root, as views
  /// name it: its directories as on disk, "" before a file of the root
  /// itself.
  std::string DirectoryShown(const std::string& path);
  /// The first root, absolute and folded.
  const std::string& FirstRoot() const;

 private:
  struct Root {
    std::string disk;  // as given, with its final '/' (or empty)
    std::string real;  // absolute, links followed, no final '/' ("" for "/")
  };
  /// The absolute path of a directory or file with its links followed
  /// (asked once), or nothing.
  std::optional<std::string> RealOf(const std::string& path);
  /// RealOf of a file found in a listing: its directory's, asked once.
  std::optional<std::string> RealOfFile(const std::string& path);
  bool InsideARoot(const std::string& real) const;
  std::optional<std::string> Below(const Root& root, const std::string& folded);

  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
  std::vector<Root> roots_;
  std::unordered_map<std::string, std::optional<std::string>> real_;
  /// The files of the listings read that their directories did not type as
  /// regular files (links, or of no told type), by path.
  std::unordered_set<std::string> maybeLinks_;
};

}  // namespace vexo
