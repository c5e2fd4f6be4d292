// Nearest-neighbour copies of a picture at another size, through index
// tables that spread the source rows and columns evenly.
#include "widgets/src/pictures/PictureScale.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "widgets/Pictures.h"

// Builds scaled copies of decoded pictures by sampling. copyImageAtSize limits the sides,
// allocates an image, has scaleIndexTable work out which source column and row feeds each target
// position, and then copies pixels through the two tables. Pixels of 8, 16 or 32 bits are moved as
// bytes, others through Xlib's pixel calls.
void scaleIndexTable(int source, int target, int* table) {
    if (target <= 0) return;
    if (source <= 0) {
        for (int i = 0; i < target; ++i) table[i] = 0;
        return;
    }
    // Enlarging repeats positions. From 2 to 4, acc runs 2, 4, 6, 4 and passes the target only at
    // the third step, giving 0, 0, 1, 1.
    if (source < target) {
        int acc = 0, index = 0;
        for (int pos = 0; pos < target; ++pos) {
            acc += source;
            if (acc > target) {
                ++index;
                acc -= target;
            }
            table[pos] = index < source ? index : source - 1;
        }
        return;
    }
    // Shrinking takes a position near the middle of each group. From 6 to 2, half is 1 and acc
    // reaches 6 at positions 2 and 5, giving 1 and 4. Equal sizes give half 0 and map each
    // position to itself.
    int half = source / (2 * target);
    int acc = 0, next = 0;
    for (int i = 0; i < source && next < target; ++i) {
        acc += target;
        if (acc >= source) {
            acc -= source;
            int v = i - half;
            table[next++] = v < 0 ? 0 : v;
        }
    }
    while (next < target) table[next++] = source - 1;
}

int copyImageAtSize(XImage* source, int width, int height, Display* display, XImage** result) {
    *result = nullptr;
    if (!source || width <= 0 || height <= 0) return pictureNoScaledMemory;
    width = limitPictureSide(width);
    height = limitPictureSide(height);
    const int bpp = source->bits_per_pixel;
    const bool whole = bpp == 8 || bpp == 16 || bpp == 32;
    // Whole bytes a pixel; other pixel sizes are copied pixel by pixel in
    // a 32-bit layout.
    const int pad = whole ? source->bitmap_pad : 32;
    const size_t pixelBytes = whole ? static_cast<size_t>(bpp / 8) : 4;
    const size_t line = static_cast<size_t>(width) * pixelBytes;
    char* data = static_cast<char*>(malloc(line * static_cast<size_t>(height)));
    if (!data) return pictureNoScaledMemory;

    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // From here data belongs to the image: XDestroyImage frees both, so the later failure paths do
    // not free data themselves.
    XImage* out = XCreateImage(display, visual, source->depth, ZPixmap, 0, data, width, height, whole ? pad : 32,
                               static_cast<int>(line));
    if (!out) {
        free(data);
        return pictureNoMemory;
    }
    // The server's pixel size for the depth must be the one the lines were
    // measured for.
    if ((whole && out->bits_per_pixel != bpp) || static_cast<size_t>(out->bits_per_pixel) > 8 * pixelBytes) {
        XDestroyImage(out);
        return pictureNoMemory;
    }
    std::vector<int> cols, rows;
    // An allocation exception is turned into a return code here, after the image is destroyed.
    try {
        cols.resize(static_cast<size_t>(width));
        rows.resize(static_cast<size_t>(height));
    } catch (...) {
        XDestroyImage(out);
        return pictureNoScaledMemory;
    }
    scaleIndexTable(source->width, width, cols.data());
    scaleIndexTable(source->height, height, rows.data());
    for (int y = 0; y < height; ++y) {
        if (whole) {
            const char* src = source->data + static_cast<size_t>(rows[y]) * source->bytes_per_line;
            char* dst = data + static_cast<size_t>(y) * line;
            // With equal widths the column table is the identity, so the whole row can be copied
            // at once.
            if (width == source->width) {
                memcpy(dst, src, line);
                continue;
            }
            for (int x = 0; x < width; ++x)
                memcpy(dst + x * pixelBytes, src + static_cast<size_t>(cols[x]) * pixelBytes, pixelBytes);
        } else {
            for (int x = 0; x < width; ++x) XPutPixel(out, x, y, XGetPixel(source, cols[x], rows[y]));
        }
    }
    *result = out;
    return pictureOk;
}
