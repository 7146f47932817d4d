// libFuzzer's entry points for one target, chosen when the executable is built.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PRALINOR_FUZZ_TARGET(data, size); }
