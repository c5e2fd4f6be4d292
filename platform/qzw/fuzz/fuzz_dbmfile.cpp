// libFuzzer entry: the dbm layer on a store's file of arbitrary bytes.
#include "dbmfile_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A store's file past a few megabytes says nothing more than a smaller one.
    if (size > (4u << 20)) return 0;
    qzwDbmFileOne(data, size);
    return 0;
}
