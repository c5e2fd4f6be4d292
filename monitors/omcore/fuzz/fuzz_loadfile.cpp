// libFuzzer entry: the feeder's bulk load file reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    omLoadFileOne(data, size);
    return 0;
}
