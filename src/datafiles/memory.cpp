#include "datafiles/datafiles.h"

namespace vexo {


void ListMemoryFile(RunContext&) {}

}  // namespace vexo
