// The view file listing's area records.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/records.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// Makes one empty area record; null when there is no memory for it.
using AreaAllocator = std::function<std::unique_ptr<AreaRecord>()>;

/// The view file listing with its records made by `allocate`.  When a record
/// cannot be made, "Allocation error in view file." goes to the report and
/// the run ends with the out-of-memory status.
void ListViewFileWith(RunContext& rc, PagedWriter& w, const AreaAllocator& allocate);

}  // namespace vexo
