// libFuzzer entry: the mail tool's uudecode decoder on arbitrary bytes.
#include "uudecode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uudecodeOne(data, size);
    return 0;
}
