// libFuzzer entry: the stored-name parser on arbitrary field values.
#include "dn_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dnParseOne(data, size);
    return 0;
}
