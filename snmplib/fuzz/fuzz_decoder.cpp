// libFuzzer entry: the message decoder on arbitrary bytes.
#include "decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    snmpDecodeOne(data, size);
    return 0;
}
