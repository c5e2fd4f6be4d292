// Icon types: reading the combined file or the per-size bitmap files, the
// drag cursor, the size chosen for a radius and the stippled painting.
#include "widgets/src/pictures/IconType.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/MessageBoxes.h"
#include "qzcat.h"

namespace {

// Loads an icon type's bitmaps in several sizes, picks the one that fits a radius and paints it
// through its mask. The constructor tries one combined file, checked by parseIconTypeFile, and
// falls back to two bitmap files per size. Both ways fill the parallel arrays sizes, pictures and
// masks, count entries each, and may create dragCursor. drawPicture gets its entry from
// pictureForRadius and skips a pixmap of 0. iconOutlineForDrag works apart from the class and
// scales a shape description into arcs or points.
const char kSignature[] = "Yod's magic cookie";
const size_t kSignatureLength = 18;
// Combined files are a few kilobytes; anything far larger is not one.
const long kMaxFileSize = 16L * 1024 * 1024;

// Reads the low byte first, whatever the host's byte order: 2C 01 00 00 gives 300 and FF FF FF FF
// gives -1. The bytes are widened to unsigned before shifting so that the top one does not shift
// into a sign bit.
int32_t readInt(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void showReadError() {
    const char* format = widgetCatalogMessage(1, 6, "\nError during reading background file.\n%s\n");
    const char* press = widgetCatalogMessage(1, 7, "Press OK.");
    // The catalogue's text is a format of one %s; anything else in a
    // translated text must not read arguments that are not there.
    std::string text;
    const char* at = strstr(format, "%s");
    // Requires exactly one percent sign, that of the %s found, and puts the second message in its
    // place by hand. A text with another one, even a doubled %%, is shown unchanged.
    if (at && !strchr(at + 2, '%') && std::string(format, at).find('%') == std::string::npos) {
        text.assign(format, at);
        text += press;
        text += at + 2;
    } else {
        text = format;
    }
    showErrorDialog(text.c_str(), nullptr);
}

// Reads the whole file; false when it cannot be read or is implausibly big.
bool slurp(FILE* f, std::vector<uint8_t>* bytes) {
    uint8_t buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        bytes->insert(bytes->end(), buf, buf + n);
        if (bytes->size() > static_cast<size_t>(kMaxFileSize)) return false;
    }
    return !ferror(f);
}

// A hot spot outside the bitmap makes XCreatePixmapCursor fail with an X
// error; such (or absent) coordinates point at the middle.
void fixHotSpot(int width, int height, int* x, int* y) {
    // Each coordinate is judged alone: in a bitmap 16 wide and 16 high, (-1, 5) becomes (8, 5).
    if (*x < 0 || *x >= width) *x = width / 2;
    if (*y < 0 || *y >= height) *y = height / 2;
}

// XReadBitmapFile with the sides the file claims checked before a pixmap is
// asked for: a bitmap too large for the server would end the program with
// an X error.
int readIconBitmap(Display* dpy, Drawable root, const char* path, unsigned* w, unsigned* h, Pixmap* bitmap,
                   int* hotX, int* hotY) {
    unsigned char* data = nullptr;
    int rc = XReadBitmapFileData(path, w, h, &data, hotX, hotY);
    if (rc != BitmapSuccess) return rc;
    if (*w == 0 || *h == 0 || *w > iconTypeMaxSide || *h > iconTypeMaxSide) {
        // Xlib allocated the buffer, so it must be released on this path as well as after the copy
        // below.
        XFree(data);
        return BitmapFileInvalid;
    }
    *bitmap = XCreateBitmapFromData(dpy, root, reinterpret_cast<char*>(data), *w, *h);
    XFree(data);
    return *bitmap ? BitmapSuccess : BitmapNoMemory;
}

}  // namespace

// The file holds an 18-byte signature, the count at 18, the cursor index at 22, then one column
// per field, not one record per icon. For 3 icons the sizes start at 26, widths at 29, heights at
// 41, hot spots at 53 and 65, lengths at 77, and the bitmaps at 89 = 26 + 21 * 3, picture before
// mask for each icon.
int parseIconTypeFile(const uint8_t* data, size_t size, int registeredCount, IconTypeFile* out) {
    if (size < kSignatureLength + 8) return -1;
    for (size_t i = 0; i < kSignatureLength; ++i) {
        // The signature is stored with each byte XORed with 0xAA: 'Y' is 0x59, so the file begins
        // with 0xF3.
        if ((data[i] ^ 0xAA) != static_cast<uint8_t>(kSignature[i])) return -1;
    }
    int32_t count = readInt(data + 18);
    // A registered count of 0 accepts whatever number the file states; otherwise the two must
    // agree.
    if (registeredCount != 0 && count != registeredCount) return -1;
    // The count is bounded before it is used to compute offsets or allocate entries.
    if (count <= 0 || count > iconTypeMaxEntries) return -1;
    size_t n = static_cast<size_t>(count);
    size_t pos = 26;
    if (size - pos < 21 * n) return -1;
    // From here on a later failure leaves out partly filled, so its contents count only when 0 is
    // returned.
    out->count = count;
    out->cursorIndex = readInt(data + 22);
    out->entries.assign(n, IconTypeFileEntry());
    for (size_t i = 0; i < n; ++i) {
        IconTypeFileEntry& e = out->entries[i];
        e.size = data[pos + i];
        e.width = readInt(data + pos + n + 4 * i);
        e.height = readInt(data + pos + 5 * n + 4 * i);
        e.hotX = readInt(data + pos + 9 * n + 4 * i);
        e.hotY = readInt(data + pos + 13 * n + 4 * i);
        int32_t length = readInt(data + pos + 17 * n + 4 * i);
        if (e.width <= 0 || e.height <= 0 || e.width > iconTypeMaxSide || e.height > iconTypeMaxSide) return -1;
        // XCreateBitmapFromData reads whole padded rows: a shorter count
        // would make it read past the entry.
        size_t needed = static_cast<size_t>((e.width + 7) / 8) * static_cast<size_t>(e.height);
        // Rows are padded to whole bytes: a bitmap 20 wide and 16 high needs 3 * 16 = 48. A longer
        // entry is accepted, and its extra bytes are skipped by the position.
        if (length < 0 || static_cast<size_t>(length) < needed) return -1;
        e.length = static_cast<size_t>(length);
    }
    pos += 21 * n;
    for (size_t i = 0; i < n; ++i) {
        IconTypeFileEntry& e = out->entries[i];
        if (size - pos < e.length) return -1;
        // Points into data without copying, so data must outlive the entries. pos never exceeds
        // size, which keeps the subtraction in these tests from wrapping.
        e.picture = data + pos;
        pos += e.length;
        if (size - pos < e.length) return -1;
        e.mask = data + pos;
        pos += e.length;
    }
    return 0;
}

IconType::IconType(Display* dpy, const char* typeName, const QzmapIconTypeDesc* desc) : display(dpy) {
    name = strdup(typeName ? typeName : "");
    count = desc ? desc->numSizes : 0;
    if (count < 0) count = 0;
    cursorIndex_ = desc ? desc->cursorSize : 0;

    XColor fg, bg;
    // The cursor takes the colours that pixels 1 and 0 show in the colormap, because
    // XCreatePixmapCursor works from RGB values and not from pixels.
    fg.pixel = 1;
    bg.pixel = 0;
    Colormap cmap = DefaultColormap(dpy, 0);
    XQueryColor(dpy, cmap, &fg);
    XQueryColor(dpy, cmap, &bg);
    Window root = DefaultRootWindow(dpy);

    const char* base = desc && desc->fileBase ? desc->fileBase : "";
    bool done = false;
    // A missing combined file is no error: the per-size files are the rule.
    if (FILE* f = fopen(base, "rb")) {
        done = readCombinedFile(f, root, fg, bg);
        fclose(f);
        // A file that opened but was refused is reported, and the per-size files still get their
        // turn. What was built must be released first, since readBitmapFiles puts new arrays into
        // the same members.
        if (!done) {
            showReadError();
            freeBitmaps();
        }
    }
    if (!done) readBitmapFiles(base, desc, root, fg, bg);
}

bool IconType::readCombinedFile(FILE* f, Window root, const XColor& fg, const XColor& bg) {
    std::vector<uint8_t> bytes;
    bool ok = slurp(f, &bytes);
    IconTypeFile file;
    // count still holds the descriptor's number here, or 0 without one, and serves as the expected
    // count. bytes must live until the loop below ends, because the entries point into it.
    if (!ok || parseIconTypeFile(bytes.data(), bytes.size(), count, &file) != 0) return false;

    count = file.count;
    cursorIndex_ = file.cursorIndex;
    sizes = static_cast<unsigned char*>(calloc(count, 1));
    pictures = static_cast<Pixmap*>(calloc(count, sizeof(Pixmap)));
    masks = static_cast<Pixmap*>(calloc(count, sizeof(Pixmap)));
    if (!sizes || !pictures || !masks) return false;
    for (int i = 0; i < count; ++i) {
        const IconTypeFileEntry& e = file.entries[i];
        sizes[i] = e.size;
        pictures[i] = XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(e.picture), e.width,
                                            e.height);
        masks[i] = XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(e.mask), e.width, e.height);
        // A cursor index outside 0 to count - 1 matches no entry, and no cursor is made.
        if (i == cursorIndex_) {
            int hx = e.hotX, hy = e.hotY;
            fixHotSpot(e.width, e.height, &hx, &hy);
            dragCursor = XCreatePixmapCursor(display, pictures[i], masks[i], const_cast<XColor*>(&fg),
                                             const_cast<XColor*>(&bg), hx, hy);
        }
    }
    return true;
}

void IconType::readBitmapFiles(const char* base, const QzmapIconTypeDesc* desc, Window root, const XColor& fg,
                               const XColor& bg) {
    // Taken again from the descriptor, since an abandoned combined file may have replaced count.
    count = desc ? desc->numSizes : 0;
    if (count <= 0 || !desc->sizes) {
        count = 0;
        return;
    }
    sizes = static_cast<unsigned char*>(calloc(count, 1));
    pictures = static_cast<Pixmap*>(calloc(count, sizeof(Pixmap)));
    masks = static_cast<Pixmap*>(calloc(count, sizeof(Pixmap)));
    if (!sizes || !pictures || !masks) {
        freeBitmaps();
        count = 0;
        return;
    }
    memcpy(sizes, desc->sizes, count);
    // The path buffer of the file format: base plus ".NN.p" must fit.
    char path[1024];
    for (int i = 0; i < count; ++i) {
        unsigned int pw = 0, ph = 0, mw = 0, mh = 0;
        int hx = -1, hy = -1, ignoreX, ignoreY;
        // Size 16 gives base.16.p and size 8 gives base.08.p. snprintf returns the length it
        // wanted, so 1024 or more means the path was cut, and it is not opened.
        int n = snprintf(path, sizeof path, "%s.%02d.p", base, sizes[i]);
        bool fits = n > 0 && static_cast<size_t>(n) < sizeof path;
        if (!fits || readIconBitmap(display, root, path, &pw, &ph, &pictures[i], &hx, &hy) != BitmapSuccess) {
            // A size that fails keeps its slot with 0, so the three arrays stay in step. The loop
            // goes on with the mask and the remaining sizes.
            pictures[i] = 0;
            showReadError();
        }
        n = snprintf(path, sizeof path, "%s.%02d.m", base, sizes[i]);
        fits = n > 0 && static_cast<size_t>(n) < sizeof path;
        if (!fits || readIconBitmap(display, root, path, &mw, &mh, &masks[i], &ignoreX, &ignoreY) != BitmapSuccess) {
            masks[i] = 0;
            showReadError();
        }
        if (i == cursorIndex_ && pictures[i] && masks[i]) {
            fixHotSpot(static_cast<int>(mw), static_cast<int>(mh), &hx, &hy);
            // The cursor's hot spot must lie inside the picture too.
            fixHotSpot(static_cast<int>(pw), static_cast<int>(ph), &hx, &hy);
            // X raises a match error for a cursor whose source and mask differ in size, so such a
            // pair gets no cursor.
            if (pw == mw && ph == mh) {
                dragCursor = XCreatePixmapCursor(display, pictures[i], masks[i], const_cast<XColor*>(&fg),
                                                 const_cast<XColor*>(&bg), hx, hy);
            }
        }
    }
}

// Copes with arrays of which only some were allocated, and with slots of 0. The pointers are
// cleared so that a second call, as from the destructor, frees nothing twice. count is left alone
// for the caller to reset.
void IconType::freeBitmaps() {
    for (int i = 0; i < count; ++i) {
        if (pictures && pictures[i]) XFreePixmap(display, pictures[i]);
        if (masks && masks[i]) XFreePixmap(display, masks[i]);
    }
    free(pictures);
    free(masks);
    free(sizes);
    pictures = masks = nullptr;
    sizes = nullptr;
}

IconType::~IconType() {
    free(name);
    name = nullptr;
    // Must run before count is cleared, because it loops up to count to find the pixmaps.
    freeBitmaps();
    count = 0;
}

// Searches from the last entry down and takes the first that fits the diameter, which is the
// largest when sizes ascend. With sizes 16, 32 and 48, radius 20 allows 40 and picks 32. A radius
// under 10 gets nothing, and on -1 the outputs are not touched.
int IconType::pictureForRadius(int radius, Pixmap* picture, Pixmap* mask, int* size) const {
    if (radius < 10 || count <= 0 || !sizes) return -1;
    for (int i = count - 1; i >= 0; --i) {
        if (sizes[i] != 0 && sizes[i] <= 2 * radius) {
            *picture = pictures ? pictures[i] : 0;
            *mask = masks ? masks[i] : 0;
            *size = sizes[i];
            return 0;
        }
    }
    return -1;
}

void IconType::drawPicture(Widget w, GC gc, int x, int y, int radius, Pixel maskColor, Pixel pictureColor,
                           Boolean moving, int rootX, int rootY) const {
    Pixmap picture = 0, mask = 0;
    int s = 0;
    if (pictureForRadius(radius, &picture, &mask, &s) != 0) return;
    Display* dpy = XtDisplay(w);
    Window win = XtWindow(w);
    // A widget that is not realized has no window to paint in.
    if (!win) return;

    // Starts as False, so a widget without this resource skips the test below.
    Boolean fromMainWin = False;
    XtVaGetValues(w, "fromMainWin", &fromMainWin, nullptr);
    if (fromMainWin && moving) {
        Position wx = 0, wy = 0;
        Dimension ww = 0, wh = 0;
        XtVaGetValues(w, XtNx, &wx, XtNy, &wy, XtNwidth, &ww, XtNheight, &wh, nullptr);
        Position x1, y1, x2, y2;
        XtTranslateCoords(w, wx, wy, &x1, &y1);
        XtTranslateCoords(w, static_cast<Position>(wx + ww), static_cast<Position>(wy + wh), &x2, &y2);
        int half = s / 2;
        if (rootX < x1 + half || rootX > x2 - half || rootY < y1 + half || rootY > y2 - half) return;
    }

    int ox = x - s / 2, oy = y - s / 2;
    // Puts the stipple's first bit on the icon's upper left corner. Otherwise the pattern would be
    // laid out from the GC's old origin and appear shifted. With x = 100 and size 32 the corner is
    // at 84.
    XSetTSOrigin(dpy, gc, ox, oy);
    // The mask goes first and the picture over it. Stippled filling paints only the 1 bits, so the
    // window shows through wherever both have 0.
    if (mask) {
        XSetStipple(dpy, gc, mask);
        XSetForeground(dpy, gc, maskColor);
        XSetFillStyle(dpy, gc, FillStippled);
        XFillRectangle(dpy, win, gc, ox, oy, s, s);
    }
    if (picture) {
        XSetStipple(dpy, gc, picture);
        XSetForeground(dpy, gc, pictureColor);
        XSetFillStyle(dpy, gc, FillStippled);
        XFillRectangle(dpy, win, gc, ox, oy, s, s);
    }
    // Solid filling is set again for the GC's next user; its foreground, stipple and origin stay
    // changed.
    XSetFillStyle(dpy, gc, FillSolid);
}

namespace {

// Cuts toward zero after a small push outward, so a product such as 2.9995 that fell just short of
// 3 gives 3, while 2.8 still gives 2. Negative values mirror this.
int scaled(int v, float scale) {
    float p = static_cast<float>(v) * scale;
    return static_cast<int>(p >= 0 ? p + 0.001f : p - 0.001f);
}

}  // namespace

// Returns one array through either points or arcs and leaves the other null; both are null on -1.
// The array comes from XtCalloc, so the caller releases it with XtFree.
int iconOutlineForDrag(const QzmapShapeDesc* shape, int radius, XPoint** points, XArc** arcs) {
    *points = nullptr;
    *arcs = nullptr;
    if (!shape || shape->count <= 0 || !shape->data || shape->extent == 0) return -1;
    // Coordinates are scaled and then moved by -radius, which puts the value equal to extent at 0.
    // With extent 50 and radius 20 the scale is 0.4, so 0 becomes -20, 50 becomes 0 and 100
    // becomes 20.
    float scale = static_cast<float>(radius) / static_cast<float>(shape->extent);
    const short* d = shape->data;
    if (shape->kind == 0) {
        XArc* a = reinterpret_cast<XArc*>(XtCalloc(shape->count, sizeof(XArc)));
        if (!a) return -1;
        // Each arc takes six shorts: x, y, width, height and two angles. Width and height are
        // scaled but not moved, and the angles are copied, since scaling does not change them.
        for (int i = 0; i < shape->count; ++i, d += 6) {
            a[i].x = static_cast<short>(scaled(d[0], scale) - radius);
            a[i].y = static_cast<short>(scaled(d[1], scale) - radius);
            a[i].width = static_cast<unsigned short>(scaled(d[2], scale));
            a[i].height = static_cast<unsigned short>(scaled(d[3], scale));
            a[i].angle1 = d[4];
            a[i].angle2 = d[5];
        }
        *arcs = a;
    } else {
        XPoint* p = reinterpret_cast<XPoint*>(XtCalloc(shape->count, sizeof(XPoint)));
        if (!p) return -1;
        // Any other kind is read as points of two shorts each, so data must hold 2 * count values.
        for (int i = 0; i < shape->count; ++i, d += 2) {
            p[i].x = static_cast<short>(scaled(d[0], scale) - radius);
            p[i].y = static_cast<short>(scaled(d[1], scale) - radius);
        }
        *points = p;
    }
    return 0;
}
