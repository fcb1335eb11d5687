// The listings of the binary dBASE files.
#pragma once
#include <cstdint>

#include "formats/readers.h"
#include "run/run_context.h"

namespace vexo {

/// The next two bytes of the input file, low byte first (0 for bytes beyond
/// the end).
uint16_t ReadFileWord(RunContext& rc);

void ListDatabase(RunContext& rc);
void ListIndexFile(RunContext& rc, IndexKind kind);
void ListMultipleIndex(RunContext& rc);
void ListMemoryFile(RunContext& rc);
bool IsReportForm(RunContext& rc);
void ListReportForm(RunContext& rc);
bool IsLabelForm(RunContext& rc);
void ListLabelForm(RunContext& rc);
void ListViewFile(RunContext& rc);

}  // namespace vexo
