// libFuzzer entry: the map database's record decoders on arbitrary bytes.
#include "test_mapdb_decode_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mapdbDecodeOne(data, size);
    return 0;
}
