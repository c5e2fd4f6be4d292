// libFuzzer entry: the filter text parser on arbitrary text, self-checked.
#include "parse_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emsParseOne(data, size);
    return 0;
}
