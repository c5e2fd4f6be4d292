// libFuzzer entry: qzevlogd's request, filter and log record readers on
// arbitrary octets.
#include "requests_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzevlogRequestsOne(data, size);
    return 0;
}
