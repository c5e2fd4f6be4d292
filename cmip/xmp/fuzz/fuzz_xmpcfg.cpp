// libFuzzer target of the xmpcfg.dat reader.
#include "read_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xmpcfgReadOne(data, size);
    return 0;
}
