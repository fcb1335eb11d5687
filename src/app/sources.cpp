/*
 * Opens program texts by exact path, a held text hiding the file on disk.
 */
#include "app/sources.h"

#include "platform/files.h"

namespace vexo {

// An empty held text still counts: the pointer is tested, not the length.
std::unique_ptr<InputFile> SourceProvider::OpenText(const std::string& path) const {
  if (const std::string* held = Held(path)) return InputFile::FromBytes(*held, InputFile::Mode::Text);
  return InputFile::Open(path, InputFile::Mode::Text);
}

// Points into the map, so a later Hold of this path changes the text behind it.
const std::string* SourceProvider::Held(const std::string& path) const {
  auto found = held_.find(path);
  return found == held_.end() ? nullptr : &found->second;
}

}  // namespace vexo
