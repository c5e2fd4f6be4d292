// libFuzzer target of the request readers.
#include "request_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jqzwRequestOne(data, size);
    return 0;
}
