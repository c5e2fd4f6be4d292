// libFuzzer target of one of the pager's readers (PAGER_FUZZ_KIND).
#include "decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PagerDecodeOne decode = pagerDecoder(PAGER_FUZZ_KIND);
    decode(data, size);
    return 0;
}
