// The --json run: the whole application as one JSON document.
#pragma once
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// Writes the document of the file set (the set's files, the programs they
/// call, the databases and indexes they open) to the report output.
void RunJsonDocument(RunContext& rc, PagedWriter& w);

}  // namespace vexo
