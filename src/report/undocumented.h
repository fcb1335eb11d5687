// The files no report documented, listed at the end of the run.
#pragma once

namespace vexo {

struct RunContext;

void ListUndocumentedFiles(RunContext& rc);

}  // namespace vexo
