// The reader over the map program's bounds-checked GIF decoder, narrowed to
// the files mail tools exchange: GIF87a, no extension blocks, and data
// sub-blocks that lie wholly inside the file.
#include <cstdio>
#include <cstring>
#include <new>

#include "GifImage.h"
#include "widgets/src/pictures/GifDecode.h"

int decodeGif87(const uint8_t* data, size_t size, IndexedPicture* out, bool* hasColorTable) {
    // The size test comes first, since the header bytes up to index 12 are read without further
    // checks.
    if (size < 13 || memcmp(data, "GIF87a", 6) != 0 || data[12] != 0) return gifNotAccepted;
    size_t pos = 13;
    // The low three bits give the table size: 7 means 256 entries of 3 bytes, so pos becomes 13 +
    // 768 = 781.
    if (data[10] & 0x80) pos += 3 * (size_t(1) << ((data[10] & 7) + 1));
    // Skips the 10-byte image descriptor and the code-size byte before the data sub-blocks.
    pos += 11;
    if (pos > size) return gifNotAccepted;
    while (pos < size) {
        size_t count = data[pos++];
        if (count == 0) break;
        // Comparing with the bytes left avoids an overflowing sum; pos never exceeds size here. A
        // file that ends without the zero block still passes.
        if (count > size - pos) return gifNotAccepted;
        pos += count;
    }
    GifPicture* pic = new (std::nothrow) GifPicture;
    if (!pic) return gifOutOfMemory;
    int rc = gifDecode(data, size, pic);
    // The caller's picture is written only on success, and the pixels are swapped in rather than
    // copied.
    if (rc == gifOk) {
        out->width = pic->width;
        out->height = pic->height;
        out->pixels.swap(pic->indices);
        memcpy(out->red, pic->red, 256);
        memcpy(out->green, pic->green, 256);
        memcpy(out->blue, pic->blue, 256);
        if (hasColorTable) *hasColorTable = pic->hasColorTable;
    }
    delete pic;
    if (rc == gifOk) return gifRead;
    return rc == gifNoMemory ? gifOutOfMemory : gifNotAccepted;
}

int readGifFile(const std::string& path, IndexedPicture* out, bool* hasColorTable) {
    // "-" reads standard input, which is left open afterwards.
    FILE* f = path == "-" ? stdin : fopen(path.c_str(), "r");
    if (!f) return gifCannotRead;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    bool tooBig = false;
    try {
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
            bytes.insert(bytes.end(), buf, buf + n);
            // More than a whole picture of the largest accepted size.
            if (bytes.size() > 3 * gifMaxPixels) {
                tooBig = true;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading is reported just like a file over the limit.
        tooBig = true;
    }
    // Must be read before fclose, after which the stream is no longer valid.
    bool err = ferror(f) != 0;
    if (f != stdin) fclose(f);
    if (tooBig) return gifOutOfMemory;
    if (err) return gifCannotRead;
    return decodeGif87(bytes.data(), bytes.size(), out, hasColorTable);
}
