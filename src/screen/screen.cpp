#include "screen/screen.h"

#include "driver/run_context.h"

namespace vexo {

void MapScreenFormat(RunContext&) {}

}  // namespace vexo
