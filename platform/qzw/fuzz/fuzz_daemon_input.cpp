// libFuzzer entry: the daemon skeleton's input side on arbitrary bytes.
#include "daemon_input_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzdInputOne(data, size);
    return 0;
}
