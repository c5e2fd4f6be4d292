// libFuzzer target of the paging service's request reader.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pageRequestDecodeOne(data, size);
    return 0;
}
