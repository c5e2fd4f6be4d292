// libFuzzer entry: the help map reader on arbitrary bytes.
#include <cstdlib>

#include "helpmap_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        if (!helpMapPrepare()) abort();
        atexit(helpMapCleanUp);
        return true;
    }();
    (void)ready;
    helpMapOne(data, size);
    return 0;
}
