// libFuzzer target: one datagram on each of pmd's UDP ports.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmdFuzzDatagram(data, size);
    return 0;
}
