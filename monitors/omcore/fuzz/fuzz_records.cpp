// libFuzzer entry: the feeder's record stream and parser on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    omRecordsOne(data, size);
    return 0;
}
