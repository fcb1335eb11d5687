// The cross-reference of variables (X run).
#pragma once

namespace vexo {

struct RunContext;

/// The cross-reference of one program file.
void XrefFile(RunContext& rc);

}  // namespace vexo
