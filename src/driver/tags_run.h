// --tags and --etags: a tags file of the application for Vim or Emacs.
#pragma once
#include "run/run_context.h"

namespace vexo {

void RunTagsFile(RunContext& rc);

}  // namespace vexo
