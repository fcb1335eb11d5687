#include "datafiles/datafiles.h"

namespace vexo {

uint16_t ReadFileWord(RunContext& rc) {
  unsigned char b[2] = {0, 0};
  rc.input->Read(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
void ListDatabase(RunContext&) {}

}  // namespace vexo
