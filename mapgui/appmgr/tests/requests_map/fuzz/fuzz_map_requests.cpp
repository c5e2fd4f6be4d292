// libFuzzer: a connection's bytes through the map's requests with a map open.
#include "MapRequestHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapreqfuzz::prepare();
    mapreqfuzz::serve(data, size);
    return 0;
}
