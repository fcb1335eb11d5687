#include "driver/routines.h"
#include "datafiles/datafiles.h"
#include "programs/programs.h"
#include "report/undocumented.h"
#include "run/run_context.h"
#include "screen/screen.h"
#include "tree/tree.h"
#include "xref/xref.h"

namespace vexo {

ReportRoutines ReportRoutines::Defaults() {
  ReportRoutines r;
  r.DocumentProgram = vexo::DocumentProgram;
  r.ListOrReformat = vexo::ListOrReformat;
  r.XrefFile = vexo::XrefFile;
  r.SearchFile = vexo::SearchFile;
  r.ListDatabase = vexo::ListDatabase;
  r.ListIndexFile = vexo::ListIndexFile;
  r.ListMultipleIndex = vexo::ListMultipleIndex;
  r.ListMemoryFile = vexo::ListMemoryFile;
  r.IsReportForm = vexo::IsReportForm;
  r.ListReportForm = vexo::ListReportForm;
  r.IsLabelForm = vexo::IsLabelForm;
  r.ListLabelForm = vexo::ListLabelForm;
  r.ListViewFile = vexo::ListViewFile;
  r.MapScreenFormat = vexo::MapScreenFormat;
  r.TreeChartRun = vexo::TreeChartRun;
  r.ListUndocumentedFiles = vexo::ListUndocumentedFiles;
  return r;
}

}  // namespace vexo
