// libFuzzer entry: the symbol-type table readers on arbitrary bytes.
#include "symtab_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    topmSymtabOne(data, size);
    return 0;
}
