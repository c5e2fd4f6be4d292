// libFuzzer target of the receive path's message decoder.
#include "receive_decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    receivefuzz::decodeOne(data, size);
    return 0;
}
