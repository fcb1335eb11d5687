// The --html run: the application as a site of linked pages in a directory.
#pragma once
#include "driver/options.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// Writes the site of the file set into the directory of --html.
void RunHtmlSite(RunContext& rc, PagedWriter& w, const LongOptions& opt);

}  // namespace vexo
