// The file of the set being documented.
#pragma once
#include <string>

#include "platform/dos_names.h"
#include "platform/files.h"

namespace vexo {

struct CurrentFile {
  InputFile* input = nullptr;
  const FileEntry* entry = nullptr;
  std::string CurrentName;
  std::string FileDateText;
};

}  // namespace vexo
