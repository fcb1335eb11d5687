#include "driver/undocumented.h"

#include "driver/run_context.h"

namespace vexo {

void ListUndocumentedFiles(RunContext&) {}

}  // namespace vexo
