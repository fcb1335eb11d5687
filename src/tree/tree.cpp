#include "tree/tree.h"

#include "driver/run_context.h"

namespace vexo {

void TreeChartRun(RunContext&, const std::string&) {}

}  // namespace vexo
