#include "driver/run_context.h"
#include "programs/programs.h"

namespace vexo {

void ListOrReformat(RunContext&) {}

}  // namespace vexo
