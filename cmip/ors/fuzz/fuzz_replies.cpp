// libFuzzer entry: a slave's taking of a transfer reply into its database.
#include "replies_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    repliesOne(data, size);
    return 0;
}
