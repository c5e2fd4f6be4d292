// libFuzzer entry: the client's event delivery on arbitrary bytes.
#include "client_event_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzwClientEventOne(data, size);
    return 0;
}
