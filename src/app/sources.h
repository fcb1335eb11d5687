// Where the texts of an application's programs come from: the disk, or the
// disk with texts held in memory laid over it (an editor's unsaved
// buffers).  Only program texts are held; data files are always the disk's.
#pragma once
#include <map>
#include <memory>
#include <string>

namespace vexo {

class InputFile;

class SourceProvider {
 public:
  /// The disk alone.
  SourceProvider() = default;
  /// The disk with `held` (texts by disk path, in the code page's bytes)
  /// read in place of those files.
  explicit SourceProvider(std::map<std::string, std::string> held) : held_(std::move(held)) {}

  /// The text of the program at `path`, read as text; null when it is
  /// neither held nor readable on disk.
  std::unique_ptr<InputFile> OpenText(const std::string& path) const;
  /// Holds `text` for `path` from now on.
  void Hold(const std::string& path, std::string text) { held_[path] = std::move(text); }
  /// The text held for `path`, or null.
  const std::string* Held(const std::string& path) const;

 private:
  std::map<std::string, std::string> held_;
};

}  // namespace vexo
