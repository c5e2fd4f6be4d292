// libFuzzer entry: see dump_one.h.
#include "dump_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dumpOne(data, size);
    return 0;
}
