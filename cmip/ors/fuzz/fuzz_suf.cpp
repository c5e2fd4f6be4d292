// libFuzzer entry: the start-up file's reader and writer on arbitrary bytes.
#include "lrf_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sufOne(data, size);
    return 0;
}
