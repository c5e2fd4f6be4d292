// libFuzzer entry: the mail tool's GIF reader on arbitrary bytes.
#include "gif_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gifOne(data, size);
    return 0;
}
