// The --lsp run: the language server on standard input and output.
#pragma once
#include "run/run_context.h"

namespace vexo {

/// Serves the Language Server Protocol on the platform's standard input
/// and output until `exit`; the run's status is the protocol's (0 after
/// shutdown, else 1).
int RunLanguageServer(RunContext& rc);

}  // namespace vexo
