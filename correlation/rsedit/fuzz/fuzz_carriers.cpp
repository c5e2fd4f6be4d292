// libFuzzer entry: see carriers_one.h.
#include "carriers_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rseditCarriersOne(data, size);
    return 0;
}
