// libFuzzer entry: the collector's texts, read as the transfer tools do.
#include "readers_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bangFileOne(data, size);
    return 0;
}
