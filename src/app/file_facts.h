// What the documents say of every file of the set before its contents: its
// place, kind, size and time; and which table an index belongs to.
#pragma once
#include <cstdint>
#include <string>

namespace vexo {

struct FileFacts {
  std::string path;   // relative to the filespec's directory
  std::string name;   // as reported
  std::string kind;   // the extension key, or "undocumented"
  std::string group;  // undocumented files: the extension group's label ("Other files" when none)
  uint64_t size = 0;
  std::string modified;  // UTC ISO 8601
};

/// The table an index belongs to, and why none.
struct IndexTable {
  std::string table;  // NAME.EXT of the database, empty when none
  std::string why;
};

}  // namespace vexo
