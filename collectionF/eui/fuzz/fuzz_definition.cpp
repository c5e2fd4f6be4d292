// libFuzzer entry: the definition reader on arbitrary bytes.
#include "definition_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    definitionOne(data, size);
    return 0;
}
