// libFuzzer entry: the trap-stream reader on arbitrary bytes.
#include "trapstream_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trapStreamOne(data, size);
    return 0;
}
