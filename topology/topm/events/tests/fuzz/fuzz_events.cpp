// libFuzzer entry point of the event decoders.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOneEvent(data, size);
    return 0;
}
