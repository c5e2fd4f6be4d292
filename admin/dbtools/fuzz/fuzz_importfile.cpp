// libFuzzer entry: the import files' field splitter on arbitrary bytes.
#include "importfile_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    importFileOne(data, size);
    return 0;
}
