// The --lsp run: the language server on standard input and output.
#pragma once
#include "lsp/server.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// The model of one workspace folder, as `vexo DIR --recursive` builds it,
/// in a run of its own whose console and streams are in memory (what it
/// says becomes the notices); the configuration is found as `outer`'s run
/// would find it, the folder's own VEXO.CFG first.
FolderModel BuildFolderModel(const Platform& outer, const FolderRequest& request);

/// Serves the Language Server Protocol on the platform's standard input
/// and output until `exit`; the run's status is the protocol's (0 after
/// shutdown, else 1).
int RunLanguageServer(RunContext& rc);

}  // namespace vexo
