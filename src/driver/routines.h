// The report routines the dispatch calls, by name: the driver's table.
#pragma once
#include <functional>
#include <string>

#include "formats/records.h"
#include "programs/reformat_session.h"
#include "report/paged_writer.h"
#include "run/run_context.h"

namespace vexo {

/// The report routines the dispatch calls, by name.  Tests replace entries to
/// see which routine the dispatch chose.
struct ReportRoutines {
  std::function<void(RunContext&, PagedWriter&)> DocumentProgram;
  std::function<void(RunContext&, PagedWriter&, ReformatSession&)> ListOrReformat;
  std::function<void(RunContext&, PagedWriter&)> XrefFile;
  std::function<void(RunContext&, PagedWriter&, const std::string&)> SearchFile;
  std::function<void(RunContext&, PagedWriter&)> ListDatabase;
  std::function<void(RunContext&, PagedWriter&, IndexKind)> ListIndexFile;
  std::function<void(RunContext&, PagedWriter&)> ListMultipleIndex;
  std::function<void(RunContext&, PagedWriter&)> ListMemoryFile;
  std::function<bool(RunContext&)> IsReportForm;
  std::function<void(RunContext&, PagedWriter&)> ListReportForm;
  std::function<bool(RunContext&)> IsLabelForm;
  std::function<void(RunContext&, PagedWriter&)> ListLabelForm;
  std::function<void(RunContext&, PagedWriter&)> ListViewFile;
  std::function<void(RunContext&, PagedWriter&)> MapScreenFormat;
  std::function<void(RunContext&, PagedWriter&, const std::string&)> TreeChartRun;
  std::function<void(RunContext&, PagedWriter&)> ListUndocumentedFiles;
  /// The real routines.
  static ReportRoutines Defaults();
};

}  // namespace vexo
