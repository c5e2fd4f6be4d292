// libFuzzer entry: the mail-folder reader on arbitrary bytes.
#include "folder_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    folderOne(data, size);
    return 0;
}
