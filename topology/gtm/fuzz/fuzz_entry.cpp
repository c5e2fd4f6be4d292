// libFuzzer entry: the entry file reader on arbitrary bytes.
#include "read_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gtmEntryReadOne(data, size);
    return 0;
}
