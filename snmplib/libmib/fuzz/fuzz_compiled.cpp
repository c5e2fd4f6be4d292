// libFuzzer entry: the MIB library's compiled reader on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mibCompiledOne(data, size);
    return 0;
}
