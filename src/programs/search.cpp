#include "driver/run_context.h"
#include "programs/programs.h"

namespace vexo {

void SearchFile(RunContext&, const std::string&) {}

}  // namespace vexo
