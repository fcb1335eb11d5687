// The run of a model view (--calls, --callers, --unused).
#pragma once
#include "driver/options.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// Builds the model of the file set and writes the view the long options
/// chose; the file set and the whole configuration are ready.
void RunView(RunContext& rc, PagedWriter& w, const LongOptions& opt);

}  // namespace vexo
