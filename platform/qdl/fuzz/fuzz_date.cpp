// libFuzzer entry: the date-time readers on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qdlDateDecodeOne(data, size);
    return 0;
}
