// The view file listing's area records.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/run_context.h"

namespace vexo {

/// One work area of a view file, as the listing gathers it.
struct AreaRecord {
  int16_t number = 0;
  std::string database;
  std::string alias;
  /// The master index first, then the others, all that the area names.
  std::vector<std::string> indexFiles;
  std::string formatFile;  // empty: none
  bool related = false;
  std::string relatedInto;  // the alias of the area related into
  std::string relation;
  std::string filter;  // empty: none
};

/// Makes one empty area record; null when there is no memory for it.
using AreaAllocator = std::function<std::unique_ptr<AreaRecord>()>;

/// The view file listing with its records made by `allocate`.  When a record
/// cannot be made, "Allocation error in view file." goes to the report and
/// the run ends with the out-of-memory status.
void ListViewFileWith(RunContext& rc, const AreaAllocator& allocate);

}  // namespace vexo
