// libFuzzer entry: see filterfile_one.h.
#include "filterfile_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    filterFileOne(data, size);
    return 0;
}
