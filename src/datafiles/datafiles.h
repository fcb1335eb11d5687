// The listings of the binary dBASE files.
#pragma once
#include <cstdint>

#include "datafiles/records.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// The next two bytes of the input file, low byte first (0 for bytes beyond
/// the end).
uint16_t ReadFileWord(RunContext& rc);

void ListDatabase(RunContext& rc, PagedWriter& w);
void ListIndexFile(RunContext& rc, PagedWriter& w, IndexKind kind);
void ListMultipleIndex(RunContext& rc, PagedWriter& w);
void ListMemoryFile(RunContext& rc, PagedWriter& w);
bool IsReportForm(RunContext& rc);
void ListReportForm(RunContext& rc, PagedWriter& w);
bool IsLabelForm(RunContext& rc);
void ListLabelForm(RunContext& rc, PagedWriter& w);
void ListViewFile(RunContext& rc, PagedWriter& w);

}  // namespace vexo
