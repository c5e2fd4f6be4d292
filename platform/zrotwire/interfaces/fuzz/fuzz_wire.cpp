// libFuzzer entry: the graph wire's decoders on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrotDecodeOne(data, size);
    return 0;
}
