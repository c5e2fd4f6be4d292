// libFuzzer entry: the registration database writer on arbitrary file bytes.
#include "orsfile_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orsFileOne(data, size);
    return 0;
}
