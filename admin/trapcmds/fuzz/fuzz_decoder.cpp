// libFuzzer entry: the trap tools' readers on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    trapTextDecodeOne(data, size);
    return 0;
}
