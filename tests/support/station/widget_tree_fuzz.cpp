// libFuzzer entry: see widget_tree_one.h.
#include "station/widget_tree_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    widgetTreeOne(data, size);
    return 0;
}
