#include "datafiles/datafiles.h"

namespace vexo {


void ListViewFile(RunContext&) {}

}  // namespace vexo
