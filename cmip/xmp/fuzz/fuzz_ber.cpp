// libFuzzer target of the BER decoder of objects.
#include "ber_decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    berfuzz::decodeOne(data, size);
    return 0;
}
