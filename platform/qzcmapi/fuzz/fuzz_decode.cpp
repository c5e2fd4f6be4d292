// libFuzzer entry: QZcDecode on arbitrary bytes, self-checked.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzcmapiDecodeOne(data, size);
    return 0;
}
