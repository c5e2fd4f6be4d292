// Nearest-neighbour scaling of the background picture to the zoomed map, with
// the holding area under the picture left as plain background.
#include <X11/Intrinsic.h>

#include <climits>
#include <cstdlib>

#include "widgets/src/pictures/IconType.h"

XImage* scaleImage(Display* display, XImage* image, int width, int height, int scaledRows, unsigned long fill) {
    if (!image) return nullptr;
    if (width == image->width && height == image->height) return image;
    if (width <= 0 || height <= 0 || image->width <= 0 || image->height <= 0) return nullptr;
    if (scaledRows < 0) scaledRows = 0;
    if (scaledRows > height) scaledRows = height;

    int pad;
    size_t bytesPerLine;
    if (image->depth == 1) {
        pad = 8;
        bytesPerLine = (static_cast<size_t>(width) + 7) / 8;
    } else if (image->depth == 24) {
        pad = 32;
        bytesPerLine = 4 * static_cast<size_t>(width);
    } else if (image->bits_per_pixel <= 8) {
        pad = 8;
        bytesPerLine = static_cast<size_t>(width);
    } else {
        // 15 and 16 bits: whole pixels of the source's size, 32-bit lines.
        pad = 32;
        bytesPerLine = (static_cast<size_t>(width) * image->bits_per_pixel + 31) / 32 * 4;
    }
    if (bytesPerLine > INT_MAX || bytesPerLine > SIZE_MAX / static_cast<size_t>(height)) return nullptr;
    size_t bytes = bytesPerLine * static_cast<size_t>(height);
    // A test of what memory there is before the toolkit allocator, which
    // would end the program instead of answering null.
    void* probe = malloc(bytes);
    if (!probe) return nullptr;
    free(probe);
    char* data = XtMalloc(bytes);
    if (!data) return nullptr;
    XImage* out = XCreateImage(display, nullptr, image->depth, image->format, image->xoffset, data, width, height,
                               pad, static_cast<int>(bytesPerLine));
    if (!out) {
        XtFree(data);
        return nullptr;
    }
    for (int j = 0; j < scaledRows; ++j) {
        int sy = static_cast<int>(static_cast<long long>(image->height) * j / scaledRows);
        for (int i = 0; i < width; ++i) {
            int sx = static_cast<int>(static_cast<long long>(image->width) * i / width);
            XPutPixel(out, i, j, XGetPixel(image, sx, sy));
        }
    }
    unsigned long rest = image->depth == 1 ? 0 : fill;
    for (int j = scaledRows; j < height; ++j) {
        for (int i = 0; i < width; ++i) XPutPixel(out, i, j, rest);
    }
    return out;
}
