#include "datafiles/datafiles.h"

namespace vexo {


void ListMultipleIndex(RunContext&) {}

}  // namespace vexo
