// libFuzzer entry: the configuration program's reader on arbitrary bytes.
#include "conf_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    extmonconfConfOne(data, size);
    return 0;
}
