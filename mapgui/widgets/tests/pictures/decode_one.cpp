// The byte decoders of pictures on arbitrary input.
#include "decode_one.h"

#include "widgets/src/pictures/GifDecode.h"
#include "widgets/src/pictures/IconType.h"

int gifDecodeOne(const uint8_t* data, size_t size) {
    GifPicture pic;
    return gifDecode(data, size, &pic);
}

int iconTypeFileOne(const uint8_t* data, size_t size) {
    IconTypeFile file;
    // Both the count the file brings and a registered count of 3.
    int rc = parseIconTypeFile(data, size, 0, &file);
    IconTypeFile again;
    parseIconTypeFile(data, size, 3, &again);
    return rc;
}
