// libFuzzer entry: see tokens_one.h.
#include "tokens_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrcorrTokensOne(data, size);
    return 0;
}
