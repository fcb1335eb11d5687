// The libFuzzer entry of one target, chosen at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::RunFuzzTarget(VEXO_FUZZ_TARGET, data, size);
  return 0;
}
