// libFuzzer target of the error element decoder.
#include "error_decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    errorfuzz::decodeOne(data, size);
    return 0;
}
