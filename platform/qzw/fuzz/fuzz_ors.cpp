// libFuzzer entry: the registration file's reader on arbitrary bytes.
#include "ors_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzwOrsFileOne(data, size);
    return 0;
}
