// Icon types: the bitmaps (with masks) that identify a kind of symbol inside
// its outline, one per size, and the drag cursor made from one of them; the
// drag geometry of an icon outline and the nearest-neighbour image scaling of
// the background picture.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "widgets/Qzmap.h"

class IconType {
public:
    // Loads the bitmaps from the combined file at the base path, or else
    // from the per-size bitmap files, and makes the drag cursor. The caller
    // keeps the type only when dragCursor is nonzero.
    IconType(Display* display, const char* typeName, const QzmapIconTypeDesc* desc);
    // Frees the name and every bitmap; the cursor stays (it may be in use).
    ~IconType();
    IconType(const IconType&) = delete;
    IconType& operator=(const IconType&) = delete;

    // 0 with the entry chosen for the radius, -1 when none fits.
    int pictureForRadius(int radius, Pixmap* picture, Pixmap* mask, int* size) const;
    // Paints the picture for the radius centred on (x, y): the mask in
    // maskColor, then the picture in pictureColor, both stippled.
    void drawPicture(Widget w, GC gc, int x, int y, int radius, Pixel maskColor, Pixel pictureColor,
                     Boolean moving, int rootX, int rootY) const;

    // The entry that made (or was to make) the drag cursor.
    int cursorEntry() const { return cursorIndex_; }

    char* name = nullptr;
    int count = 0;
    unsigned char* sizes = nullptr;  // 0 marks an unusable entry
    Display* display = nullptr;
    Cursor dragCursor = 0;
    Pixmap* pictures = nullptr;  // depth 1, 0 when missing
    Pixmap* masks = nullptr;

private:
    int cursorIndex_ = 0;
    bool readCombinedFile(FILE* f, Window root, const XColor& fg, const XColor& bg);
    void readBitmapFiles(const char* base, const QzmapIconTypeDesc* desc, Window root, const XColor& fg,
                         const XColor& bg);
    void freeBitmaps();
};

// The combined icon-type file, checked whole before anything is made of it.
struct IconTypeFileEntry {
    unsigned char size = 0;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    size_t length = 0;             // bytes of each of picture and mask
    const uint8_t* picture = nullptr;  // into the file's bytes
    const uint8_t* mask = nullptr;
};

struct IconTypeFile {
    int count = 0;
    int cursorIndex = 0;
    std::vector<IconTypeFileEntry> entries;
};

// Limits of what a file may claim: bitmaps are icon pictures.
enum { iconTypeMaxEntries = 256, iconTypeMaxSide = 2048 };

// 0 when data holds a whole, consistent combined file (signature, the count
// equal to registeredCount unless that is 0, every size and byte count
// within the file and large enough for its width x height); -1 otherwise.
int parseIconTypeFile(const uint8_t* data, size_t size, int registeredCount, IconTypeFile* out);

// The icon outline scaled to the radius, centred on (0, 0): arcs for a shape
// of kind 0, points otherwise; the other array is set to null. The array is
// from XtCalloc, for the caller to free. 0, or -1 when allocation fails.
int iconOutlineForDrag(const QzmapShapeDesc* shape, int radius, XPoint** points, XArc** arcs);

// A new image of width x height sampled from image (rows past scaledRows
// filled with fill, or 0 at depth 1), the image itself when its size already
// matches, or null when memory runs short.
XImage* scaleImage(Display* display, XImage* image, int width, int height, int scaledRows, unsigned long fill);
