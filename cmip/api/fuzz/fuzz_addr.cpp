// libFuzzer entry: the address readers on arbitrary bytes.
#include "addr_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    addrDecodeOne(data, size);
    return 0;
}
