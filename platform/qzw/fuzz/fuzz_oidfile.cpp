// libFuzzer entry: the OID-file reader on arbitrary bytes.
#include "oidfile_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzwOidFileOne(data, size);
    return 0;
}
