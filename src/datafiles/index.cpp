#include "datafiles/datafiles.h"

namespace vexo {


void ListIndexFile(RunContext&, IndexKind) {}

}  // namespace vexo
