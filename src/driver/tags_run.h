// --tags and --etags: a tags file of the application for Vim or Emacs.
#pragma once
#include "driver/options.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

void RunTagsFile(RunContext& rc, PagedWriter& w, const LongOptions& opt);

}  // namespace vexo
