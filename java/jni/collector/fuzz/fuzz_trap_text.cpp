// libFuzzer target of the collector's trap handling.
#include "trap_text_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    collectorTrapTextOne(data, size);
    return 0;
}
