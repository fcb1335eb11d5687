// Screen format files: the row-by-column map of @ SAY and @ GET positions.
#pragma once

namespace vexo {

struct RunContext;

void MapScreenFormat(RunContext& rc);

}  // namespace vexo
