// libFuzzer entry: the operation stream readers on arbitrary octets.
#include "stream_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzeStreamOne(data, size);
    return 0;
}
