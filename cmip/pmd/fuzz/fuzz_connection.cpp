// libFuzzer target: the bytes one connection sends to pmd.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmdFuzzConnection(data, size);
    return 0;
}
