// libFuzzer entry of the registration parse.
#include "parse_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registrationParseOne(data, size);
    return 0;
}
