// The files no report documented, listed at the end of the run.
#pragma once

#include "report/paged_writer.h"

namespace vexo {

struct RunContext;

void ListUndocumentedFiles(RunContext& rc, PagedWriter& w);

}  // namespace vexo
