// libFuzzer entry: the audit record reader on arbitrary bytes.
#include "audit_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auditOne(data, size);
    return 0;
}
