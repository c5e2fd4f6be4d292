// libFuzzer entry: evlogreport's handling of a reply on arbitrary octets.
#include "replies_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzeRepliesOne(data, size);
    return 0;
}
