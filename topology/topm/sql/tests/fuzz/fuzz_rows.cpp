// libFuzzer entry: the relational topology store's readers over tables of
// arbitrary contents.
#include "rows_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    topoRowsOne(data, size);
    return 0;
}
