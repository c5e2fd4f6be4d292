// libFuzzer target of the lock message decoder.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrlockDecodeOne(data, size);
    return 0;
}
