// The --html run: the application as a site of linked pages in a directory.
#pragma once
#include "run/run_context.h"

namespace vexo {

/// Writes the site of the file set into the directory of --html.
void RunHtmlSite(RunContext& rc);

}  // namespace vexo
