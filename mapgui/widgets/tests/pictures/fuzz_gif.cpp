// libFuzzer entry: the GIF decoder on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gifDecodeOne(data, size);
    return 0;
}
