// libFuzzer entry: the MIB library's module reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mibModuleOne(data, size);
    return 0;
}
