// libFuzzer entry: the node's byte decoders on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ulvoDecodeOne(data, size);
    return 0;
}
