// libFuzzer: a connection's bytes through the server's dispatch.
#include "DispatchHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dispatchfuzz::prepare();
    dispatchfuzz::serve(data, size);
    return 0;
}
