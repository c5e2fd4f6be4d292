// libFuzzer entry: the feeder's configuration reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    omConfigOne(data, size);
    return 0;
}
