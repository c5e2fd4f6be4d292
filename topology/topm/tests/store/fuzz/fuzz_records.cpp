// libFuzzer entry point of the record decoders.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeOneRecord(data, size);
    return 0;
}
