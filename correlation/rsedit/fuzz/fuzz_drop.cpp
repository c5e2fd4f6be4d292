// libFuzzer entry: see drop_one.h.
#include "drop_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rseditDropOne(data, size);
    return 0;
}
