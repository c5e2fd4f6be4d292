// libFuzzer entry: the data-storage reader on arbitrary bytes.
#include "storage_read_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gtmStorageReadOne(data, size);
    return 0;
}
