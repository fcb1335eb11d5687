#include "driver/run_context.h"
#include "programs/programs.h"

namespace vexo {

void DocumentProgram(RunContext&) {}

void ProgramPageBreak(RunContext& rc) {
  PageState& p = rc.page;
  if (p.LineCount < p.PageLength) return;
  Printf(rc, "\n\nPage %3d\n", p.PageNumber);
  ++p.PageNumber;
  Emit(rc, "\n\f");
  PrintProgramTitle(rc);
  p.LineCount = 6;
}

}  // namespace vexo
