// libFuzzer entry: nonipd's command-table reader on arbitrary bytes.
#include "table_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nonipdTableOne(data, size);
    return 0;
}
