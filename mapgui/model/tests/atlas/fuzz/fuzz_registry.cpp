// libFuzzer entry: the map program's registry readers on arbitrary bytes.
#include "registry_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    atlasRegistryOne(data, size);
    return 0;
}
