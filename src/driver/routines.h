// The report routines the dispatch calls, by name: the driver's table.
#pragma once
#include <functional>
#include <string>

#include "formats/records.h"
#include "run/run_context.h"

namespace vexo {

/// The report routines the dispatch calls, by name.  Tests replace entries to
/// see which routine the dispatch chose.
struct ReportRoutines {
  std::function<void(RunContext&)> DocumentProgram;
  std::function<void(RunContext&)> ListOrReformat;
  std::function<void(RunContext&)> XrefFile;
  std::function<void(RunContext&, const std::string&)> SearchFile;
  std::function<void(RunContext&)> ListDatabase;
  std::function<void(RunContext&, IndexKind)> ListIndexFile;
  std::function<void(RunContext&)> ListMultipleIndex;
  std::function<void(RunContext&)> ListMemoryFile;
  std::function<bool(RunContext&)> IsReportForm;
  std::function<void(RunContext&)> ListReportForm;
  std::function<bool(RunContext&)> IsLabelForm;
  std::function<void(RunContext&)> ListLabelForm;
  std::function<void(RunContext&)> ListViewFile;
  std::function<void(RunContext&)> MapScreenFormat;
  std::function<void(RunContext&, const std::string&)> TreeChartRun;
  std::function<void(RunContext&)> ListUndocumentedFiles;
  /// The real routines.
  static ReportRoutines Defaults();
};

}  // namespace vexo
