#include "gif_one.h"

#include <cstdlib>

#include "GifImage.h"

// A picture that decodes is whole (width x height pixels) and comes back the
// same through the writer.
int gifOne(const uint8_t* data, size_t size) {
    IndexedPicture pic;
    int rc = decodeGif87(data, size, &pic);
    if (rc != gifRead) return 1;
    if (pic.width <= 0 || pic.height <= 0 || pic.pixels.size() != size_t(pic.width) * size_t(pic.height)) abort();
    if (pic.pixels.size() > 1 << 20) return 0;
    std::vector<uint8_t> again = encodeGif87(pic);
    IndexedPicture back;
    if (decodeGif87(again.data(), again.size(), &back) != gifRead || back.pixels != pic.pixels) abort();
    return 0;
}
