#include "driver/run_context.h"
#include "programs/programs.h"

namespace vexo {

void ReplaceWithReformatted(RunContext&) {}

}  // namespace vexo
