// libFuzzer entry: a slave's application of an update event to its database.
#include "events_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eventsOne(data, size);
    return 0;
}
