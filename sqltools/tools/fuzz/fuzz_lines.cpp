// libFuzzer entry: sqltrapload's trap-log line reader on arbitrary bytes.
#include "lines_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trapLinesOne(data, size);
    return 0;
}
