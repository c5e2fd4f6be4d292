// libFuzzer entry: stored values of any type read back as rows.
#include "rows_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qdlRowsOne(data, size);
    return 0;
}
