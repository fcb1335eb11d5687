// A directory of files the program writes and owns: a manifest in it names
// every file an earlier run wrote, so that a later run replaces and removes
// only those, and stops before writing anything when a name it would write
// belongs to someone else.  Each file is written under a temporary name and
// renamed into place; nothing is ever written through a link found in the
// directory.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vexo {

class OwnedDirectory {
 public:
  /// The manifest's name in the directory.
  static constexpr const char* kManifest = "vexo-manifest.txt";

  /// Opens `path`, creating it (and its missing parents) when it does not
  /// exist.  False with `why` set when it cannot.
  bool Open(const std::string& path, std::string& why);

  /// The names of `names` that exist in the directory but are no files of
  /// its manifest (the run must not touch them); empty when the run may go
  /// on.  A name of the manifest that is now a directory is refused too.
  std::vector<std::string> Foreign(const std::vector<std::string>& names) const;

  /// Records that the files `names` are about to be written: the manifest
  /// then names them and the earlier ones, so that a run ended half-way
  /// leaves no file that the next run would take for someone else's.
  bool Begin(const std::vector<std::string>& names, std::string& why);

  /// Writes one file: under a temporary name, then renamed over `name`.
  bool Write(const std::string& name, std::string_view bytes, std::string& why);

  /// Removes the files of the earlier manifest the run did not write, and
  /// writes the manifest of this run's files.  The files are not flushed to
  /// the disk one by one: each appears whole under its name or not at all,
  /// and a run ended half-way leaves a manifest that names them.
  bool Finish(std::string& why);

  /// A plain name for a file of the directory: no '/', not "." or "..", not
  /// empty, at most 255 bytes, no NUL or line end.
  static bool PlainName(std::string_view name);

 private:
  std::string path_;
  UniqueFd dir_;
  std::set<std::string> earlier_;  // the manifest's names when the run began
  std::vector<std::string> names_;
};

}  // namespace vexo
