// libFuzzer entry: the readers of event values and of the sieve's
// attributes on arbitrary octets.
#include "value_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzeValueOne(data, size);
    return 0;
}
