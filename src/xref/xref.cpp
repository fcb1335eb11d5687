#include "xref/xref.h"

#include "driver/run_context.h"

namespace vexo {

void XrefFile(RunContext&) {}

}  // namespace vexo
