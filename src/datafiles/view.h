// The view file listing's area records.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/readers.h"
#include "run/run_context.h"

namespace vexo {

/// The view file listing with its records made by `allocate`.  When a record
/// cannot be made, "Allocation error in view file." goes to the report and
/// the run ends with the out-of-memory status.
void ListViewFileWith(RunContext& rc, const AreaAllocator& allocate);

}  // namespace vexo
