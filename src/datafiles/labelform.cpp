#include "datafiles/datafiles.h"

namespace vexo {

bool IsLabelForm(RunContext&) { return false; }
void ListLabelForm(RunContext&) {}

}  // namespace vexo
