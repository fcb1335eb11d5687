#include "datafiles/datafiles.h"

namespace vexo {

bool IsReportForm(RunContext&) { return false; }
void ListReportForm(RunContext&) {}

}  // namespace vexo
