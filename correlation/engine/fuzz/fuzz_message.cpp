// libFuzzer entry: see message_one.h.
#include "message_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrcorrMessageOne(data, size);
    return 0;
}
