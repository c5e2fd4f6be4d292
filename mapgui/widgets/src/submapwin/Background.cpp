// Background pictures of a submap window and the rubber-band zoom numbers.
#include "submapwin/Background.h"

#include <Xm/Xm.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "qztl.h"
#include "widgets/Pictures.h"

namespace {

// Loads a background picture, gives it back to the right owner, and computes the zoom for a rubber
// band. GetMyGraphics tries Motif's pixmap lookup first and falls back to the picture cache at the
// GIF's own screen size; its cached flag must reach releaseBackground with the image. zoomForBand
// turns the band into a zoom factor and passes it through capZoomToMapSize last.
void trace(const char* text) { QZuTraceS(80, 0x2000000, "qzw", 3, 0, "%s", text); }

// A GIF's logical screen size, read from its first 13 bytes. False (with the
// trace record) when the file is too short to have them. A file that cannot
// be opened keeps the default size: the picture cache then reports it.
bool gifScreenSize(const char* file, unsigned int* width, unsigned int* height) {
    FILE* f = std::fopen(file, "rb");
    if (f == nullptr) return true;
    unsigned char magic[6];
    // Width and height are stored low byte first, so the bytes 0x26 0x02 give 38 + 2 * 256 = 550.
    // The unsigned type keeps bytes above 127 from turning negative.
    unsigned char screen[7];
    bool ok = true;
    if (std::fread(magic, 1, sizeof magic, f) != sizeof magic) {
        trace("LoadGIF: No magic number.");
        ok = false;
    } else if (std::fread(screen, 1, sizeof screen, f) != sizeof screen) {
        trace("LoadGIF: error reading screen descriptor.");
        ok = false;
    } else {
        *width = static_cast<unsigned int>(screen[0] | (screen[1] << 8));
        *height = static_cast<unsigned int>(screen[2] | (screen[3] << 8));
    }
    std::fclose(f);
    return ok;
}

}  // namespace

// Sets cached to true only when the returned image belongs to the picture cache; otherwise a
// non-null image is the caller's own.
XImage* GetMyGraphics(Display* display, const char* file, Pixel foreground, Pixel background, bool* cached) {
    *cached = false;
    Screen* screen = DefaultScreenOfDisplay(display);
    Pixmap pixmap = XmGetPixmap(screen, const_cast<char*>(file), foreground, background);
    if (pixmap != XmUNSPECIFIED_PIXMAP) {
        Window root;
        int x, y;
        unsigned int width = 0, height = 0, border, depth;
        XImage* image = nullptr;
        if (XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth) != 0)
            image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
        // The pixmap can go at once, because XGetImage has already copied its contents to the
        // client side.
        XmDestroyPixmap(screen, pixmap);
        if (image == nullptr) trace("GetMyGraphics: Can't get image from pixmap.");
        return image;
    }
    unsigned int width = 550, height = 350;
    if (!gifScreenSize(file, &width, &height)) return nullptr;
    // A zero-sized screen is a damaged file: nothing to ask the cache for.
    if (width == 0 || height == 0) {
        trace("GetMyGraphics: Can't get create image from GIF data.");
        return nullptr;
    }
    XImage* image = nullptr;
    int depth = DefaultDepthOfScreen(screen);
    // The cache limits each side to pictureMaxSide, so the image may be smaller than the size
    // asked for.
    if (pictureGetImage(file, static_cast<int>(width), static_cast<int>(height), depth, display, &image) !=
            pictureOk ||
        image == nullptr) {
        trace("GetMyGraphics: Can't get create image from GIF data.");
        return nullptr;
    }
    *cached = true;
    return image;
}

void releaseBackground(Display* display, const BackgroundEntry* entry) {
    if (entry == nullptr || entry->image == nullptr) return;
    // A cached image may be shared, so it is released by name; the entry's name must be the file
    // name it was loaded under.
    if (entry->cached)
        pictureReleaseImage(entry->name, entry->image, display);
    else
        XDestroyImage(entry->image);
}

float capZoomToMapSize(float zoom, int width, int height) {
    // Written this way so that NaN, like zero and negative values, is returned unchanged.
    if (!(zoom > 0)) return zoom;
    int side = width > height ? width : height;
    if (side > 0 && static_cast<double>(side) * zoom > kMaxZoomedMapSide)
        zoom = static_cast<float>(kMaxZoomedMapSide) / static_cast<float>(side);
    // Rounding of the division may leave the product a hair above the limit.
    while (side > 0 && static_cast<double>(side) * zoom > kMaxZoomedMapSide)
        zoom = std::nextafter(zoom, 0.0f);
    return zoom;
}

// With 415 x 315, a present zoom of 2 and a 100 x 100 band at x 50, the factors are 4 and 3; the
// smaller, 3, times 2 gives 6 before the final cap, and zoomX is 25. An empty band gives 0 for all
// three results.
float zoomForBand(int width, int height, float present, int bandX, int bandY, int bandWidth, int bandHeight,
                  const char* maxZoomText, int* zoomX, int* zoomY) {
    float current = present == 0 ? 1.0f : present;
    float z = 0;
    *zoomX = 0;
    *zoomY = 0;
    if (bandWidth != 0 && bandHeight != 0) {
        *zoomX = bandX > 0 ? static_cast<int>(static_cast<float>(bandX) / current) : 0;
        *zoomY = bandY > 0 ? static_cast<int>(static_cast<float>(bandY) / current) : 0;
        float fx = static_cast<float>(width - 15) / static_cast<float>(bandWidth);
        float fy = static_cast<float>(height - 15) / static_cast<float>(bandHeight);
        z = fx < fy ? fx : fy;
        // A band larger than the available area keeps the present zoom instead of reducing it.
        if (z < 1) z = 1;
    }
    z *= current;
    // Missing, non-numeric or small text ends up as a limit of 10.
    int limit = maxZoomText != nullptr ? std::atoi(maxZoomText) : 0;
    if (limit < 10) limit = 10;
    if (z > static_cast<float>(limit)) z = static_cast<float>(limit);
    return capZoomToMapSize(z, width, height);
}
