// Reading a GIF file into an X image of the default screen's depth, with its
// colours allocated in a colormap; colours a full colormap cannot give take
// the nearest existing cell.
#include "widgets/GifReader.h"

#include <X11/Xutil.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "widgets/src/pictures/GifDecode.h"

namespace {

// Diagnostics on standard error, off by default.
int Verbose = 0;
const char* cmd = "qzw";

// The file's bytes; false (with the result code) when it cannot be read.
int readWhole(const char* fileName, std::vector<uint8_t>* bytes) {
    // The name "-" stands for standard input, which is neither measured by seeking nor closed
    // here.
    bool isStdin = strcmp(fileName, "-") == 0;
    FILE* f = isStdin ? stdin : fopen(fileName, "rb");
    if (!f) return gifUnreadable;
    int rc = gifOk;
    // A file that cannot seek, such as a pipe, goes to the chunked branch below together with
    // standard input.
    if (!isStdin && fseek(f, 0, SEEK_END) == 0) {
        long length = ftell(f);
        // The length was found by moving to the end, so the position must go back to the start
        // before the single read below.
        if (length < 0 || fseek(f, 0, SEEK_SET) != 0) {
            rc = gifUnreadable;
        } else if (static_cast<unsigned long>(length) > 64UL * 1024 * 1024) {
            // Far beyond what the largest picture taken needs.
            rc = gifBadFile;
        } else {
            try {
                bytes->resize(static_cast<size_t>(length));
            } catch (...) {
                rc = gifNoMemory;
            }
            // A short read counts as failure. An empty file passes here with gifOk and is refused
            // by gifDecode, which wants at least 13 bytes.
            if (rc == gifOk && length > 0 && fread(bytes->data(), 1, bytes->size(), f) != bytes->size())
                rc = gifUnreadable;
        }
    } else {
        uint8_t buf[8192];
        size_t n;
        while (rc == gifOk && (n = fread(buf, 1, sizeof buf, f)) > 0) {
            bytes->insert(bytes->end(), buf, buf + n);
            if (bytes->size() > 64UL * 1024 * 1024) rc = gifBadFile;
        }
        // fread returns 0 both at the end of the input and on an error; ferror tells the two
        // apart.
        if (rc == gifOk && ferror(f)) rc = gifUnreadable;
    }
    if (!isStdin) fclose(f);
    return rc;
}

// Maps colour indices to pixels and records what must be given back. The list gets one entry for
// each successful XAllocColor, so a pixel can stand in it twice: X counts the allocations of a
// shared cell, and each needs its own release.
struct Allocation {
    unsigned long cols[256] = {};
    std::vector<unsigned long> pixels;  // every cell this picture holds
};

// Colours of a file with a global colour table.
void allocTableColors(Display* dpy, Colormap cmap, const GifPicture& pic, Allocation* a) {
    bool allocated[256] = {};
    int failed = 0;
    for (int i = 0; i < pic.numColors; ++i) {
        // Indices the decoder did not mark as used ask for no cell, which spares a small colormap.
        if (!pic.used[i]) continue;
        XColor def;
        // X channels have 16 bits, so the file's byte goes into the upper half: 0x80 becomes
        // 0x8000.
        def.red = static_cast<unsigned short>(pic.red[i] << 8);
        def.green = static_cast<unsigned short>(pic.green[i] << 8);
        def.blue = static_cast<unsigned short>(pic.blue[i] << 8);
        def.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(dpy, cmap, &def)) {
            a->cols[i] = def.pixel;
            allocated[i] = true;
        } else {
            ++failed;
        }
    }
    if (failed) {
        Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
        // Keeps the query within cells[], since a visual may report more than 256 entries.
        int n = visual->map_entries < 256 ? visual->map_entries : 256;
        if (Verbose)
            fprintf(stderr, "failed to allocate %d out of %d colors.  Trying extra hard.\n", failed, pic.numUsed);
        XColor cells[256];
        for (int c = 0; c < n; ++c) cells[c].pixel = static_cast<unsigned long>(c);
        XQueryColors(dpy, cmap, cells, n);
        for (int i = 0; i < pic.numColors; ++i) {
            if (!pic.used[i] || allocated[i]) continue;
            int best = 0;
            long bestDistance = LONG_MAX;
            for (int c = 0; c < n; ++c) {
                // Sum of the channel differences in 8-bit units. For a wanted (200, 100, 50), a
                // cell of (190, 110, 50) scores 20 and beats (200, 100, 90) with 40. A tie keeps
                // the lower pixel.
                long d = labs(static_cast<long>(cells[c].red >> 8) - pic.red[i]) +
                         labs(static_cast<long>(cells[c].green >> 8) - pic.green[i]) +
                         labs(static_cast<long>(cells[c].blue >> 8) - pic.blue[i]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            // A copy is needed because XAllocColor writes the colour and pixel it really gave into
            // its argument, while later indices still compare against cells.
            XColor hold = cells[best];
            hold.flags = DoRed | DoGreen | DoBlue;
            // Set before the attempt, so a refused allocation still leaves this index with the
            // nearest cell's pixel.
            a->cols[i] = cells[best].pixel;
            // The cell is held by allocating its colour once more; a cell
            // that cannot be shared (another client's writable cell) is used
            // but not listed, so dropping the picture never frees it.
            if (XAllocColor(dpy, cmap, &hold)) {
                a->cols[i] = hold.pixel;
                allocated[i] = true;
            }
        }
    }
    // Collected after both rounds; an index that only borrows a cell has its pixel in cols but not
    // in this list.
    for (int i = 0; i < pic.numColors; ++i) {
        if (pic.used[i] && allocated[i]) a->pixels.push_back(a->cols[i]);
    }
}

// A file without a colour table takes the colormap's first cells as they are.
void allocFirstCells(Display* dpy, Colormap cmap, const GifPicture& pic, Allocation* a) {
    if (Verbose) fprintf(stderr, "%s:  warning!  no colortable in this file.  Winging it.\n", cmd);
    Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
    // The smallest of the colour count, the visual's entries and 256: a 16-colour file on a
    // 256-entry visual gives 16.
    int n = pic.numColors < visual->map_entries ? pic.numColors : visual->map_entries;
    if (n > 256) n = 256;
    XColor cells[256];
    for (int c = 0; c < n; ++c) cells[c].pixel = static_cast<unsigned long>(c);
    if (n > 0) XQueryColors(dpy, cmap, cells, n);
    unsigned long black = BlackPixel(dpy, DefaultScreen(dpy));
    // Each index starts as its own pixel number, and an index beyond the queried cells becomes
    // black.
    for (int i = 0; i < pic.numColors; ++i) a->cols[i] = i < n ? static_cast<unsigned long>(i) : black;
    for (int c = 0; c < n; ++c) {
        XColor hold = cells[c];
        hold.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(dpy, cmap, &hold)) {
            // The server may answer with another shared cell of the same colour, so its pixel
            // replaces c. On refusal c stays in use but is not listed for freeing.
            a->cols[c] = hold.pixel;
            a->pixels.push_back(hold.pixel);
        }
    }
}

}  // namespace

// On success the caller owns the image, the malloc'd pixel list and the cells named in it; the
// list is null when no cell is held. The outputs are cleared first, so they stay null and 0 on
// each failure. Colours are allocated only after the image exists, so the earlier failures have no
// cells to give back.
int readGifFile(Display* display, const char* fileName, XImage** image, unsigned long** pixels, int* numPixels,
                Colormap colormap) {
    *image = nullptr;
    *pixels = nullptr;
    *numPixels = 0;
    if (!fileName) return gifUnreadable;
    const char* shownName = strcmp(fileName, "-") == 0 ? "<stdin>" : fileName;
    std::vector<uint8_t> bytes;
    int rc = readWhole(fileName, &bytes);
    if (rc != gifOk) return rc;

    GifPicture pic;
    rc = gifDecode(bytes.data(), bytes.size(), &pic);
    if (Verbose && bytes.size() >= 13) {
        fprintf(stderr, "screen dims: %dx%d.\n", pic.screenWidth, pic.screenHeight);
        if (rc == gifOk) {
            fprintf(stderr, "Reading a %d by %d %sinterlaced image...", pic.width, pic.height,
                    pic.interlaced ? "" : "non-");
            fprintf(stderr, "(of which %d are used)\n", pic.numUsed);
        } else if (pic.codeSize != 0 && (pic.codeSize < 2 || pic.codeSize > 11)) {
            fprintf(stderr, "corrupt GIF file (invalid CodeSize)\n");
        }
    }
    (void)shownName;
    if (rc != gifOk) return rc;
    // The picture has its own index buffer, so the file's bytes are released before the image is
    // allocated. A plain clear() would keep the memory.
    std::vector<uint8_t>().swap(bytes);

    int screen = DefaultScreen(display);
    int depth = DefaultDepth(display, screen);
    Visual* visual = DefaultVisual(display, screen);
    size_t w = static_cast<size_t>(pic.width), h = static_cast<size_t>(pic.height);
    int pad;
    size_t bytesPerLine;
    if (depth == 24) {
        pad = 32;
        bytesPerLine = 4 * w;
    } else if (depth <= 8) {
        pad = 8;
        bytesPerLine = w;
    } else {
        // 15 and 16 bits: two bytes a pixel, written pixel by pixel.
        pad = 16;
        bytesPerLine = 2 * w;
    }
    // Must come from malloc: the XImage takes the buffer over and XDestroyImage frees it. Only
    // when XCreateImage fails is it still ours to free.
    char* data = static_cast<char*>(malloc(bytesPerLine * h));
    if (!data) return gifNoMemory;
    XImage* img = XCreateImage(display, visual, depth, ZPixmap, 0, data, pic.width, pic.height, pad,
                               static_cast<int>(bytesPerLine));
    if (!img) {
        free(data);
        return gifNoMemory;
    }
    // Guards the writes below. At depth 16 a row has 2 * w bytes, so a server using 32 bits a
    // pixel, which needs 4 * w, is refused. At depth 24 the row has 4 * w, which holds pixels of
    // three or four bytes.
    if (static_cast<size_t>(img->bytes_per_line) * h > bytesPerLine * h ||
        (img->bits_per_pixel + 7) / 8 * w > static_cast<size_t>(img->bytes_per_line)) {
        // The server's pixel format does not fit the buffer made for it.
        XDestroyImage(img);
        return gifNoMemory;
    }

    Allocation alloc;
    if (pic.hasColorTable) {
        allocTableColors(display, colormap, pic, &alloc);
    } else {
        allocFirstCells(display, colormap, pic, &alloc);
    }
    const uint8_t* idx = pic.indices.data();
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            unsigned long pixel = alloc.cols[idx[y * w + x]];
            // One-byte pixels have no byte order and are stored directly; XPutPixel takes care of
            // the image's byte order for the wider ones.
            if (img->bits_per_pixel == 8) {
                reinterpret_cast<uint8_t*>(data)[y * img->bytes_per_line + x] = static_cast<uint8_t>(pixel);
            } else {
                XPutPixel(img, static_cast<int>(x), static_cast<int>(y), pixel);
            }
        }
    }
    if (!alloc.pixels.empty()) {
        *pixels = static_cast<unsigned long*>(malloc(alloc.pixels.size() * sizeof(unsigned long)));
        if (!*pixels) {
            // Without the list the caller could not free the cells, so they go back here.
            // XDestroyImage releases the pixel buffer too.
            XFreeColors(display, colormap, alloc.pixels.data(), static_cast<int>(alloc.pixels.size()), 0);
            XDestroyImage(img);
            return gifNoMemory;
        }
        memcpy(*pixels, alloc.pixels.data(), alloc.pixels.size() * sizeof(unsigned long));
        *numPixels = static_cast<int>(alloc.pixels.size());
    }
    if (Verbose) fprintf(stderr, "%s:  %s is %dx%d, %d colors  done.\n", cmd, shownName, pic.width, pic.height,
                         pic.numColors);
    *image = img;
    return gifOk;
}
