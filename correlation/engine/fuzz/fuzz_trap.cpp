// libFuzzer entry: see trap_one.h.
#include "trap_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrcorrTrapOne(data, size);
    return 0;
}
