// libFuzzer target of the topology daemon's message readers.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    topmDecodeOne(data, size);
    return 0;
}
