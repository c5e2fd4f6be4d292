// libFuzzer entry: the octet-string symbol type on arbitrary bytes.
#include "symtype_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    symbolTypeOne(data, size);
    return 0;
}
