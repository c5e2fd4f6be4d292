// libFuzzer entry: the icon reader on arbitrary bytes.
#include "read_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    applIconReadOne(data, size);
    return 0;
}
