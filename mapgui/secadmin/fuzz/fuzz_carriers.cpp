// libFuzzer entry: the carriers file's reader on arbitrary bytes.
#include "carriers_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    carriersOne(data, size);
    return 0;
}
