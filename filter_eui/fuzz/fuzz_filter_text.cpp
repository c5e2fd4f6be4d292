// libFuzzer entry: see filter_text_one.h.
#include "filter_text_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    filterTextOne(data, size);
    return 0;
}
