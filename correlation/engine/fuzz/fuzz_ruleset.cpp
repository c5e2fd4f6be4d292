// libFuzzer entry: see ruleset_one.h.
#include "ruleset_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrcorrRuleSetOne(data, size);
    return 0;
}
