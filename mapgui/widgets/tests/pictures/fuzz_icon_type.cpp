// libFuzzer entry: the combined icon-type file reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iconTypeFileOne(data, size);
    return 0;
}
