// libFuzzer target of the service monitor's trap dispatch plan.
#include "trap_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    servmonTrapOne(data, size);
    return 0;
}
