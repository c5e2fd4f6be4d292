// Icon types on a real X server: combined files good and damaged, the
// per-size fallback and its file names, the size chosen for a radius, the
// stippled painting, the drag outline and the background image scaling.
#include "qzguitest.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <Xm/DrawingA.h>

#include <memory>
#include <string>
#include <vector>

#include "picture_support.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "widgets/src/pictures/IconType.h"

using picturetest::dataFile;

namespace {

// The bitmap bytes the fixture script writes for a seed.
bool fixtureBit(int w, int seed, int x, int y) {
    // Rows are padded to whole bytes, and the lowest bit of a byte is the leftmost pixel, as in X
    // bitmap files. For w 32 and seed 32, pixel (10, 0) lies in byte 1, whose value is 37 + 32 =
    // 69, binary 01000101; bit 2 is set, so the pixel is set, while its left neighbour at bit 1 is
    // clear.
    int row = (w + 7) / 8;
    int i = y * row + x / 8;
    return (((i * 37 + seed) & 0xFF) >> (x % 8)) & 1;
}

// A zero pixmap answers false without a request, since asking the server about an invalid ID would
// raise an X error.
bool bitmapSize(Display* dpy, Pixmap p, unsigned* w, unsigned* h) {
    Window root;
    int x, y;
    unsigned border, depth;
    return p && XGetGeometry(dpy, p, &root, &x, &y, w, h, &border, &depth) != 0;
}

class IconTypes : public qzgui::GuiTest {
protected:
    void SetUp() override {
        qzgui::GuiTest::SetUp();
        // Clearing after the base class has set up also drops calls recorded during that step, so
        // dialogs() starts at 0 for the test body.
        qzfake::clear();
    }
    size_t dialogs() const { return qzfake::callsTo("showErrorDialog").size(); }
};

struct LoadCase {
    const char* base;
    std::vector<unsigned char> sizes;
    // An index into sizes, not a size in pixels: 1 with {5, 16, 32} means the 16-pixel entry.
    int cursorSize;
    int count;
    // Counts one dialog for a damaged combined file and one for each picture or mask file that
    // cannot be read. Three sizes without files after a damaged combined file give 1 + 3 * 2 = 7.
    // An absent combined file is no error, so "nothing" with its one size gives 2, and "persize"
    // gives 0.
    size_t dialogs;
    bool cursor;
    int cursorEntry;
    // Holds for each entry: true means both picture and mask are there, false means at least one
    // of them is lacking.
    bool allBitmaps;
};

TEST_F(IconTypes, CombinedAndPerSizeFilesLoad) {
    const LoadCase cases[] = {
        {"icon-good", {16, 24, 32}, 0, 3, 0, true, 2, true},
        {"icon-good", {}, 0, 3, 0, true, 2, true},            // no registered count: the file's
        {"icon-cursor1", {16, 24, 32}, 0, 3, 0, true, 1, true},
        // Damaged combined files: the dialog once, then the (missing)
        // per-size files, each with its dialog.
        {"icon-badsig", {16, 24, 32}, 0, 3, 7, false, 0, false},
        {"icon-truncated", {16, 24, 32}, 0, 3, 7, false, 0, false},
        {"icon-shortlength", {16, 24, 32}, 0, 3, 7, false, 0, false},
        // Count 3 in the file, 4 registered: the per-size files are there.
        {"icon-count3", {16, 24, 32, 48}, 0, 4, 1, true, 0, true},
        {"persize", {5, 16, 32}, 1, 3, 0, true, 1, true},
        {"nothing", {16}, 0, 1, 2, false, 0, false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " with " + std::to_string(c.sizes.size()) + " sizes");
        qzfake::clear();
        std::string base = dataFile(c.base);
        // The descriptor points into base and sizes. Both are declared before type and so are
        // destroyed after it, which keeps the pointers valid for as long as the IconType lives.
        std::vector<unsigned char> sizes = c.sizes;
        QzmapIconTypeDesc desc;
        desc.fileBase = &base[0];
        desc.numSizes = static_cast<int>(sizes.size());
        // An empty list is passed as a null pointer with a count of 0; with a good combined file
        // the count of 3 then has to come from the file.
        desc.sizes = sizes.empty() ? nullptr : sizes.data();
        desc.cursorSize = c.cursorSize;
        IconType type(display(), "Computer", &desc);
        EXPECT_STREQ(type.name, "Computer");
        // The count stays at the registered number even when nothing could be loaded, so entries
        // without pixmaps exist and must be checked for 0 before use.
        EXPECT_EQ(type.count, c.count);
        EXPECT_EQ(dialogs(), c.dialogs);
        EXPECT_EQ(type.dragCursor != 0, c.cursor);
        EXPECT_EQ(type.cursorEntry(), c.cursorEntry);
        for (int i = 0; i < type.count; ++i) {
            EXPECT_EQ(type.pictures[i] != 0 && type.masks[i] != 0, c.allBitmaps) << "entry " << i;
        }
        if (c.dialogs > 0) {
            const qzfake::Call call = qzfake::callsTo("showErrorDialog")[0];
            EXPECT_EQ(call.args[0], "\"\nError during reading background file.\nPress OK.\n\"");
        }
    }
}

// An X bitmap file larger than an icon picture is refused like a missing one.
TEST_F(IconTypes, OversizedBitmapFileIsRefused) {
    std::string text = "#define big_width 3000\n#define big_height 10\nstatic unsigned char big_bits[] = {\n";
    // 3000 pixels take 375 bytes a row, and ten rows follow, so the data is complete and only the
    // declared size stands against the file.
    for (int i = 0; i < 375 * 10; ++i) text += "0x55,";
    text += "};\n";
    // Per-size files are named base.size.role, with p for the picture and m for the mask. Both are
    // written, so each of the two dialogs expected below stands for one refused file.
    for (const char* role : {"p", "m"}) {
        FILE* f = fopen((std::string("/tmp/big.16.") + role).c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text.c_str(), f);
        fclose(f);
    }
    std::string base = "/tmp/big";
    unsigned char sizes[1] = {16};
    QzmapIconTypeDesc desc{&base[0], 1, sizes, 0};
    IconType type(display(), "Big", &desc);
    EXPECT_EQ(type.pictures[0], 0u);
    EXPECT_EQ(type.masks[0], 0u);
    EXPECT_EQ(type.dragCursor, 0u);
    EXPECT_EQ(dialogs(), 2u);
}

TEST_F(IconTypes, CombinedFileGivesSizesAndBitmapsOfEachEntry) {
    std::string base = dataFile("icon-good");
    // These registered sizes differ from the file's on purpose: finding 16, 24 and 32 below shows
    // that the combined file's sizes replace them.
    unsigned char sizes[3] = {1, 2, 3};
    QzmapIconTypeDesc desc{&base[0], 3, sizes, 0};
    IconType type(display(), "Router", &desc);
    ASSERT_EQ(type.count, 3);
    EXPECT_EQ(std::vector<int>(type.sizes, type.sizes + 3), (std::vector<int>{16, 24, 32}));
    unsigned w = 0, h = 0;
    // The third entry is 32 wide but 24 high, so swapped sides would show here; a square entry
    // could not tell.
    ASSERT_TRUE(bitmapSize(display(), type.pictures[2], &w, &h));
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 24u);
    ASSERT_TRUE(bitmapSize(display(), type.masks[0], &w, &h));
    EXPECT_EQ(w, 16u);
}

// The server's own cursor image shows which entry made the cursor and where
// its hot spot is.
TEST_F(IconTypes, CursorComesFromTheCursorEntryWithItsHotSpot) {
    int event, error;
    ASSERT_TRUE(XFixesQueryExtension(display(), &event, &error));
    Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, topLevel(), XmNwidth, 200, XmNheight,
                                          200, nullptr);
    // The area needs a window before a cursor can be defined on it, and it must be viewable before
    // the pointer can be shown inside it.
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(area));
    const struct {
        const char* base;
        std::vector<unsigned char> sizes;
        int cursorSize;
        int width, height, hotX, hotY;
    } cases[] = {
        {"icon-good", {16, 24, 32}, 0, 32, 24, 16, 12},    // entry 2 of the file, hot spot -1, -1
        {"icon-cursor1", {16, 24, 32}, 0, 24, 24, 12, 12},  // the file's index 1 over the registered 0
        {"persize", {5, 16, 32}, 1, 16, 16, 3, 4},           // hot spot from the picture file
        {"persize", {5, 16, 32}, 2, 32, 32, 16, 16},         // none in the file: the middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " cursor " + std::to_string(c.cursorSize));
        std::string base = dataFile(c.base);
        std::vector<unsigned char> sizes = c.sizes;
        QzmapIconTypeDesc desc{&base[0], static_cast<int>(sizes.size()), sizes.data(), c.cursorSize};
        IconType type(display(), "t", &desc);
        ASSERT_NE(type.dragCursor, 0u);
        XDefineCursor(display(), XtWindow(area), type.dragCursor);
        // XFixes reports the cursor now displayed, not the one behind a given ID. The pointer
        // therefore has to be inside the area, where the cursor just defined applies.
        moveTo(area);
        XSync(display(), False);
        XFixesCursorImage* image = XFixesGetCursorImage(display());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->xhot, c.hotX);
        EXPECT_EQ(image->yhot, c.hotY);
        XFree(image);
        XUndefineCursor(display(), XtWindow(area));
    }
}

// A size is acceptable only up to twice the radius, and the largest such size wins: radius 12
// gives 24, radius 16 gives 32, and radius 15 refuses 32. At the lower end this is not enough:
// radius 9 covers 18 pixels yet gets no 16, while radius 10 does. A size of 0 is not an answer, so
// {0, 32} with radius 15 gives nothing.
TEST_F(IconTypes, SizeForRadius) {
    const struct {
        std::vector<unsigned char> sizes;
        int radius;
        int want;  // -1: nothing fits
    } cases[] = {
        {{16, 24, 32}, 20, 32}, {{16, 24, 32}, 12, 24}, {{16, 24, 32}, 9, -1}, {{16, 24, 32}, 10, 16},
        {{0, 32}, 8, -1},       {{0, 32}, 16, 32},      {{0, 32}, 15, -1},     {{}, 20, -1},
    };
    for (const auto& c : cases) {
        // No such files exist, so the types hold no bitmaps; the choice of a size has to work from
        // the registered sizes alone.
        std::string base = "/tmp/no-such-icon";
        std::vector<unsigned char> sizes = c.sizes;
        QzmapIconTypeDesc desc{&base[0], static_cast<int>(sizes.size()), sizes.empty() ? nullptr : sizes.data(), 0};
        IconType type(display(), "t", &desc);
        Pixmap p = 1, m = 1;
        // A size no case expects: should the call report success without setting it, the
        // comparison fails. When the call reports failure, size is ignored and -1 stands for the
        // result.
        int size = -5;
        int rc = type.pictureForRadius(c.radius, &p, &m, &size);
        EXPECT_EQ(rc == 0 ? size : -1, c.want) << "radius " << c.radius << ", " << sizes.size() << " sizes";
    }
}

TEST_F(IconTypes, PicturePaintsMaskInInteriorAndPictureInEdgeColour) {
    Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, topLevel(), XmNwidth, 100, XmNheight,
                                          100, XmNbackground, WhitePixel(display(), DefaultScreen(display())),
                                          nullptr);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(area));
    std::string base = dataFile("persize");
    unsigned char sizes[3] = {5, 16, 32};
    QzmapIconTypeDesc desc{&base[0], 3, sizes, 1};
    IconType type(display(), "Hub", &desc);
    ASSERT_NE(type.dragCursor, 0u);
    GC gc = XCreateGC(display(), XtWindow(area), 0, nullptr);
    const unsigned long red = 0xff0000, blue = 0x0000ff;
    // Radius 20 selects the 32-pixel entry, which is centred on (50, 50) and so covers 34 to 65 in
    // both directions. The mask is painted in the first colour, red, and the picture in the
    // second, blue.
    type.drawPicture(area, gc, 50, 50, 20, red, blue, False, 0, 0);
    // The stippled fill must be undone, because the GC belongs to the caller and would stipple
    // whatever is drawn with it next.
    XGCValues v;
    XGetGCValues(display(), gc, GCFillStyle, &v);
    EXPECT_EQ(v.fill_style, FillSolid);
    XSync(display(), False);
    XImage* img = XGetImage(display(), XtWindow(area), 0, 0, 100, 100, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            unsigned long want = WhitePixel(display(), DefaultScreen(display()));
            int px = x - 34, py = y - 34;
            if (px >= 0 && px < 32 && py >= 0 && py < 32) {
                // The picture lies over the mask, so its bits are looked at first: a pixel set in
                // both is blue. One set in neither keeps the white background, as does everything
                // outside the 32 x 32 square.
                if (fixtureBit(32, 32, px, py)) {
                    want = blue;
                } else if (fixtureBit(32, 82, px, py)) {
                    want = red;
                }
            }
            // Only the 24 colour bits count; the mask drops whatever the server puts in the rest
            // of the pixel.
            if ((XGetPixel(img, x, y) & 0xffffff) != want) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    screenshot();
    XDestroyImage(img);
    XFreeGC(display(), gc);
}

// The file bases the shipped symbol files name, in their order.
std::vector<std::string> shippedFileBases() {
    std::vector<std::string> bases;
    for (const char* file : {"Cards", "Computer", "Connector", "Exception", "Network"}) {
        const std::string text = qztest::readFile(std::string(SHIPPED_SYMBOLS) + "/" + file);
        EXPECT_FALSE(text.empty()) << file;
        for (size_t at = text.find("FileBase \""); at != std::string::npos; at = text.find("FileBase \"", at + 1)) {
            // The search text with its opening quote is 10 characters long, so the name starts
            // there and runs to the closing quote. Names are kept even when repeated, and two
            // types sharing one base would then fail the comparison of pictures.
            const size_t start = at + 10, end = text.find('"', start);
            bases.push_back(text.substr(start, end - start));
        }
    }
    return bases;
}

// Every shipped type loads its own pictures at the shipped sizes, and no two
// types look alike: a router is told from a server at a glance.
TEST_F(IconTypes, EveryShippedSymbolTypeHasAPictureOfItsOwn) {
    const std::vector<std::string> bases = shippedFileBases();
    ASSERT_GE(bases.size(), 18u);
    // With sizes 20 and 32 and a radius of 20, the 32-pixel picture is drawn. A cell of 48 leaves
    // 8 pixels on each side, so no picture reaches into its neighbour's cell; type 2, for example,
    // is centred at 2 * 48 + 24 = 120.
    const int cell = 48;
    const int width = cell * static_cast<int>(bases.size());
    Widget area = XtVaCreateManagedWidget("area", xmDrawingAreaWidgetClass, topLevel(), XmNwidth, width, XmNheight,
                                          cell, XmNbackground, WhitePixel(display(), DefaultScreen(display())),
                                          nullptr);
    XtRealizeWidget(topLevel());
    // XGetImage on a window fails with an X error unless the window is viewable, so this wait has
    // to come before the read below.
    ASSERT_TRUE(waitViewable(area));
    GC gc = XCreateGC(display(), XtWindow(area), 0, nullptr);
    // Held through unique_ptr, an IconType stays at its address and is neither moved nor copied
    // when the vector grows.
    std::vector<std::unique_ptr<IconType>> types;
    for (size_t i = 0; i < bases.size(); ++i) {
        SCOPED_TRACE(bases[i]);
        std::string base = std::string(SHIPPED_BITMAPS) + "/" + bases[i];
        unsigned char sizes[2] = {20, 32};
        QzmapIconTypeDesc desc{&base[0], 2, sizes, 1};
        types.push_back(std::make_unique<IconType>(display(), bases[i].c_str(), &desc));
        const IconType& type = *types.back();
        // The record is not cleared between types, so one failed load also fails this check for
        // the types after it; the first trace reported names the culprit.
        EXPECT_EQ(0u, dialogs());
        ASSERT_EQ(2, type.count);
        for (int s = 0; s < 2; ++s) EXPECT_TRUE(type.pictures[s] != 0 && type.masks[s] != 0) << "size " << s;
        types.back()->drawPicture(area, gc, cell * static_cast<int>(i) + cell / 2, cell / 2, 20, 0x00c000, 0x000000,
                                  False, 0, 0);
    }
    XSync(display(), False);
    XImage* img = XGetImage(display(), XtWindow(area), 0, 0, static_cast<unsigned>(width), cell, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    // Copies cell i out of the one large image, row by row, so that two cells can be compared as
    // plain vectors.
    auto pixels = [&](size_t i) {
        std::vector<unsigned long> out;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) out.push_back(XGetPixel(img, cell * static_cast<int>(i) + x, y) & 0xffffff);
        return out;
    };
    // Each pair is compared once; 18 types make 153 comparisons.
    for (size_t i = 0; i < bases.size(); ++i)
        for (size_t j = i + 1; j < bases.size(); ++j) EXPECT_NE(pixels(i), pixels(j)) << bases[i] << " " << bases[j];
    screenshot("shipped-symbol-types");
    XDestroyImage(img);
    XFreeGC(display(), gc);
}

TEST_F(IconTypes, ScalingLeavesTheHoldingAreaPlain) {
    Visual* visual = DefaultVisual(display(), DefaultScreen(display()));
    // 100 x 80 pixels of 4 bytes, from calloc since XDestroyImage releases the data with free.
    char* data = static_cast<char*>(calloc(100 * 80, 4));
    XImage* src = XCreateImage(display(), visual, 24, ZPixmap, 0, data, 100, 80, 32, 0);
    ASSERT_NE(src, nullptr);
    // Each pixel has a value of its own, since x stays below 1000: (50, 41) holds 41050. A wrong
    // source row or column can thus be told from the value read.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) XPutPixel(src, x, y, static_cast<unsigned long>(y * 1000 + x));
    // The picture is scaled to 200 x 80 inside an image 200 x 100; rows 80 to 99 are filled with
    // the given pixel.
    XImage* out = scaleImage(display(), src, 200, 100, 80, 0xabcdef);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out, src);
    EXPECT_EQ(out->width, 200);
    EXPECT_EQ(out->height, 100);
    // Columns are halved on the way back to the source, 199 to 99 and 101 to 50, while rows keep
    // their number because 80 source rows fill 80 target rows.
    EXPECT_EQ(XGetPixel(out, 199, 79), XGetPixel(src, 99, 79));
    EXPECT_EQ(XGetPixel(out, 0, 0), XGetPixel(src, 0, 0));
    EXPECT_EQ(XGetPixel(out, 101, 41), XGetPixel(src, 50, 41));
    for (int y = 80; y < 100; ++y) {
        EXPECT_EQ(XGetPixel(out, 0, y), 0xabcdefu);
        EXPECT_EQ(XGetPixel(out, 199, y), 0xabcdefu);
    }
    // With nothing to scale or fill, the source itself comes back, not a copy. A caller must
    // compare the pointers before destroying both.
    EXPECT_EQ(scaleImage(display(), src, 100, 80, 80, 0), src);
    XDestroyImage(out);
    XDestroyImage(src);
}

TEST(IconOutline, ScalesToTheRadiusAroundTheCentre) {
    short poly[] = {0, 0, 200, 100, 101, 199};
    QzmapShapeDesc polygon{1, 200, 3, poly};
    XPoint* points = nullptr;
    // A non-null start value shows that the call sets the output it does not use to null. The
    // second call relies on the same: points still holds the address freed above it.
    XArc* arcs = reinterpret_cast<XArc*>(1);
    ASSERT_EQ(iconOutlineForDrag(&polygon, 20, &points, &arcs), 0);
    EXPECT_EQ(arcs, nullptr);
    ASSERT_NE(points, nullptr);
    // Each coordinate is multiplied by the radius, divided by the second field of the shape and
    // then moved by the radius: 200 * 20 / 200 - 20 = 0. Truncation comes before the move, so 199
    // gives 19.9, then 19, then -1; truncating after it would give 0.
    EXPECT_EQ(points[0].x, -20);
    EXPECT_EQ(points[0].y, -20);
    EXPECT_EQ(points[1].x, 0);
    EXPECT_EQ(points[1].y, -10);
    EXPECT_EQ(points[2].x, -10);  // 10.1 truncated
    EXPECT_EQ(points[2].y, -1);   // 19.9 truncated
    // The caller owns the array it gets and must give it back with XtFree.
    XtFree(reinterpret_cast<char*>(points));

    short arc[] = {0, 0, 200, 200, 0, 23040};
    QzmapShapeDesc circle{0, 100, 1, arc};
    ASSERT_EQ(iconOutlineForDrag(&circle, 20, &points, &arcs), 0);
    EXPECT_EQ(points, nullptr);
    ASSERT_NE(arcs, nullptr);
    EXPECT_EQ(arcs[0].x, -20);
    // 200 * 20 / 100 = 40, twice the radius. Angles are not scaled: 23040 is a full circle in X's
    // 64ths of a degree.
    EXPECT_EQ(arcs[0].width, 40);
    EXPECT_EQ(arcs[0].angle2, 23040);
    XtFree(reinterpret_cast<char*>(arcs));
}

}  // namespace
