// Pictures between the screen and the one-byte-per-pixel form GIF87a
// carries. On a TrueColor screen a pixel's colour is read from the visual's
// masks; on an 8-bit PseudoColor screen the pixel values are the indexes and
// the colormap's cells the colours.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "ColorIndexer.h"
#include "OpmailGui.h"

namespace {

// Number of zero bits below the lowest set bit of mask. The test on mask itself matters: with an
// empty mask the loop would otherwise never end, so 0 gives 0. Mask 0x07E0 gives 5.
int shiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// One colour component of a pixel, stretched from the mask's own width to 0..255. With mask 0x07E0
// the field is 6 bits wide and max is 63, so a field value of 63 gives 255 and 32 gives 8160 / 63
// = 129.
unsigned channel(unsigned long pixel, unsigned long mask) {
    // An empty mask would make max 0 and the division below fail.
    if (!mask) return 0;
    unsigned long v = (pixel & mask) >> shiftOf(mask);
    unsigned long max = mask >> shiftOf(mask);
    return static_cast<unsigned>(v * 255 / max);
}

bool trueColor(Visual* v) { return v->c_class == TrueColor || v->c_class == DirectColor; }

// The pixel for each colour of the picture: allocated in the colormap, or the
// nearest cell when the colormap is full.
unsigned long pixelFor(Display* dpy, Colormap cmap, Visual* visual, int cells, uint8_t r, uint8_t g, uint8_t b,
                       std::map<unsigned, unsigned long>* cache) {
    // Packs the colour as 0xRRGGBB, so two palette entries of the same colour share one cache
    // entry and ask the server once: 1, 2, 3 becomes 0x010203.
    unsigned key = static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 | b;
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    XColor c{};
    // X takes 16 bits a component; times 257 repeats the byte in both halves, so 255 becomes 65535
    // and 128 becomes 0x8080, and a shift right by 8 gives the byte back.
    c.red = static_cast<unsigned short>(r * 257);
    c.green = static_cast<unsigned short>(g * 257);
    c.blue = static_cast<unsigned short>(b * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = 0;
    if (XAllocColor(dpy, cmap, &c)) {
        // The server may grant a colour slightly off the one asked for; the pixel value is what
        // counts from here on. When the allocation fails on a visual that trueColor accepts, there
        // is no search and pixel stays 0.
        pixel = c.pixel;
    } else if (!trueColor(visual)) {
        int n = cells < 256 ? cells : 256;
        std::vector<XColor> all(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) all[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(i);
        XQueryColors(dpy, cmap, all.data(), n);
        // Distance is the sum of the three component differences in 8-bit steps: 200, 100, 50
        // against a cell of 190, 110, 50 is 20. The strict comparison keeps the lowest cell on a
        // tie, and -1 marks that no cell has been measured yet.
        long best = -1;
        for (const XColor& cell : all) {
            long d = labs(long(r) - (cell.red >> 8)) + labs(long(g) - (cell.green >> 8)) +
                     labs(long(b) - (cell.blue >> 8));
            if (best < 0 || d < best) {
                best = d;
                pixel = cell.pixel;
            }
        }
    }
    (*cache)[key] = pixel;
    return pixel;
}

}  // namespace

// Builds the image in client memory, translating each palette index to a screen pixel, then copies
// it to a new pixmap that the caller must free. An empty picture or a failed image allocation
// gives 0. pic.pixels must hold width * height bytes, row after row.
Pixmap pictureToPixmap(Widget on, const IndexedPicture& pic) {
    if (pic.width <= 0 || pic.height <= 0) return 0;
    Display* dpy = XtDisplay(on);
    int scr = DefaultScreen(dpy);
    Visual* visual = DefaultVisual(dpy, scr);
    Colormap cmap = DefaultColormap(dpy, scr);
    int depth = DefaultDepth(dpy, scr);
    XImage* img = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(pic.width), static_cast<unsigned>(pic.height), 32, 0);
    if (!img) return 0;
    // The buffer can only be sized now, because Xlib worked out bytes_per_line, padding included,
    // in XCreateImage. It must come from the malloc family, since XDestroyImage releases it
    // together with the image.
    img->data = static_cast<char*>(calloc(static_cast<size_t>(img->bytes_per_line), static_cast<size_t>(pic.height)));
    if (!img->data) {
        XDestroyImage(img);
        return 0;
    }
    std::map<unsigned, unsigned long> cache;
    unsigned long pixels[256];
    // Marks which entries of pixels are filled. Colours are looked up when their index first turns
    // up, so palette entries that the picture doesn't use take no cell of the colormap.
    bool known[256] = {};
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            uint8_t v = pic.pixels[static_cast<size_t>(y) * static_cast<size_t>(pic.width) + static_cast<size_t>(x)];
            if (!known[v]) {
                pixels[v] = pixelFor(dpy, cmap, visual, visual->map_entries, pic.red[v], pic.green[v], pic.blue[v],
                                     &cache);
                known[v] = true;
            }
            XPutPixel(img, x, y, pixels[v]);
        }
    Pixmap pm = XCreatePixmap(dpy, RootWindow(dpy, scr), static_cast<unsigned>(pic.width),
                              static_cast<unsigned>(pic.height), static_cast<unsigned>(depth));
    GC gc = XCreateGC(dpy, pm, 0, nullptr);
    XPutImage(dpy, pm, gc, img, 0, 0, 0, 0, static_cast<unsigned>(pic.width), static_cast<unsigned>(pic.height));
    XFreeGC(dpy, gc);
    XDestroyImage(img);
    return pm;
}

// The area is in root window coordinates and must lie wholly on the screen, or the server answers
// XGetImage with an error. False for an empty size or when no image came back.
bool readScreenArea(Display* dpy, int x, int y, int width, int height, IndexedPicture* out) {
    if (width <= 0 || height <= 0) return false;
    int scr = DefaultScreen(dpy);
    XImage* img = XGetImage(dpy, RootWindow(dpy, scr), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return false;
    Visual* visual = DefaultVisual(dpy, scr);
    if (trueColor(visual)) {
        std::vector<uint32_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                unsigned long p = XGetPixel(img, i, j);
                // Each element is 0xRRGGBB whatever the screen's own layout: 255, 128, 0 is stored
                // as 0xFF8000.
                rgb[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] =
                    channel(p, visual->red_mask) << 16 | channel(p, visual->green_mask) << 8 |
                    channel(p, visual->blue_mask);
            }
        indexColors(rgb, width, height, out);
    } else {
        // The values are the colormap's indexes: one byte per pixel as it stands.
        out->width = width;
        out->height = height;
        out->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        // Only values that occur are looked up in the colormap; out's colours for the others are
        // left as they were.
        bool used[256] = {};
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                uint8_t v = static_cast<uint8_t>(XGetPixel(img, i, j) & 0xFF);
                out->pixels[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] = v;
                used[v] = true;
            }
        XColor cells[256];
        int n = 0;
        // Packs the used values to the front of cells: with only 3 and 7 in the area, cells[0]
        // asks for 3, cells[1] for 7, and n is 2.
        for (int v = 0; v < 256; ++v)
            if (used[v]) cells[n++].pixel = static_cast<unsigned long>(v);
        XQueryColors(dpy, DefaultColormap(dpy, scr), cells, n);
        for (int k = 0; k < n; ++k) {
            // The pixel still names its palette slot, so k and v may differ; the colour is stored
            // under v, the value the picture's bytes hold.
            unsigned v = static_cast<unsigned>(cells[k].pixel);
            out->red[v] = static_cast<uint8_t>(cells[k].red >> 8);
            out->green[v] = static_cast<uint8_t>(cells[k].green >> 8);
            out->blue[v] = static_cast<uint8_t>(cells[k].blue >> 8);
        }
    }
    XDestroyImage(img);
    return true;
}
