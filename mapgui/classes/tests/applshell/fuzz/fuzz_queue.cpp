// libFuzzer entry: the queue reader on arbitrary bytes.
#include "read_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    applQueueReadOne(data, size);
    return 0;
}
