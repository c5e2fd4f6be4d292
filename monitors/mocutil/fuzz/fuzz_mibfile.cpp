// libFuzzer entry: the mib.odi reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mocutilMibFileOne(data, size);
    return 0;
}
