// libFuzzer entry: the index-file reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    indexDecodeOne(data, size);
    return 0;
}
