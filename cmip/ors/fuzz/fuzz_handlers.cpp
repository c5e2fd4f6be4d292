// libFuzzer entry: the master's request handlers on arbitrary requests.
#include "handlers_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orsHandlersOne(data, size);
    return 0;
}
