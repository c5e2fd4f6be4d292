// libFuzzer entry: the field-definition file reader on arbitrary bytes.
#include "fieldfile_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fieldFileOne(data, size);
    return 0;
}
