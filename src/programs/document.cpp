#include "driver/run_context.h"
#include "programs/programs.h"

namespace vexo {

void DocumentProgram(RunContext&) {}
void ProgramPageBreak(RunContext&) {}

}  // namespace vexo
