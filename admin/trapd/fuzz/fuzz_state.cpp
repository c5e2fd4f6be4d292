// libFuzzer entry: trapd's readers of its state files on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trapdStateDecodeOne(data, size);
    return 0;
}
