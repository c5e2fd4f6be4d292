// libFuzzer entry: the object-class definition parser on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mocutilParserOne(data, size);
    return 0;
}
