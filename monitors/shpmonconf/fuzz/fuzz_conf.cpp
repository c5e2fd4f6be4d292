// libFuzzer entry: the shpmon.conf reader on arbitrary bytes.
#include "conf_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    shpmonConfOne(data, size);
    return 0;
}
