// libFuzzer entry: a record as root's trace reader formats it.
#include "record_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ntlReaderRecordOne(data, size);
    return 0;
}
