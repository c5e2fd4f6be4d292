// libFuzzer entry: see line_one.h.
#include "line_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    actionLineOne(data, size);
    return 0;
}
