// The tree chart of calls (T run).
#pragma once
#include <string>

namespace vexo {

struct RunContext;

/// The whole tree chart run for the main program named as typed.
void TreeChartRun(RunContext& rc, const std::string& mainName);

}  // namespace vexo
