// libFuzzer entry: the local registration file's reader on arbitrary bytes.
#include "lrf_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lrfOne(data, size);
    return 0;
}
