// libFuzzer entry: the tree walker's mount-table reader on arbitrary bytes.
#include "decode_mount_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mountLineDecodeOne(data, size);
    return 0;
}
