// The picture cache and the GIF reader on a real X server: shared pixmaps
// and images per size, the 3000-pixel limit, refused files, colours on a
// full 8-bit colormap and their release with the last reference.
#include "qzguitest.h"

#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "picture_support.h"
#include "widgets/GifReader.h"
#include "widgets/Pictures.h"
#include "widgets/src/pictures/GifDecode.h"
#include "widgets/src/pictures/PictureScale.h"

using picturetest::dataFile;
using picturetest::fillColormap;
using picturetest::freeCells;

namespace {

// Answers null unless exactly one file is cached. The entry still belongs to the cache, so the
// pointer is good only until the last reference to that file is released.
PictureEntry* onlyEntry() {
    if (_pictureManager.entries.size() != 1) return nullptr;
    _ListIter it(_pictureManager.entries);
    return static_cast<PictureEntry*>(it++);
}

// The iterator gives the current item, steps on, and answers null at the end. The order is that of
// the list, where a newly made size comes after the older ones; tests that look at index 1 depend
// on this.
std::vector<PixmapRef*> pixmapRefs(PictureEntry* e) {
    std::vector<PixmapRef*> refs;
    _ListIter it(e->pixmaps);
    while (auto* r = static_cast<PixmapRef*>(it++)) refs.push_back(r);
    return refs;
}

// For an ID the server does not know, Xlib calls the error handler before this answers false, and
// the default handler ends the program. Ask about a dead drawable only with another handler in
// place.
bool drawableSize(Display* dpy, Drawable d, unsigned* w, unsigned* h) {
    Window root;
    int x, y;
    unsigned border, depth;
    return XGetGeometry(dpy, d, &root, &x, &y, w, h, &border, &depth) != 0;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// next line reads it. Taking a string, not a char pointer, lets zero bytes through.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class PictureCache : public qzgui::GuiTest {
protected:
    // The cache is one global object shared by the tests of a process, so a reference left behind
    // would make onlyEntry() answer null in a later test. Each test therefore has to release every
    // cell and image it got. The check runs before the base class tears down.
    void TearDown() override {
        EXPECT_TRUE(_pictureManager.entries.isEmpty()) << "a test left pictures in the cache";
        qzgui::GuiTest::TearDown();
    }
};

TEST_F(PictureCache, WindowsAskingForOneSizeShareOneCell) {
    const std::string gif = dataFile("g87.gif");
    Pixmap *a = nullptr, *b = nullptr, *c = nullptr;
    // The file's own size: made from the decoded picture, no copy.
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 61, 43, 0, display(), &a), pictureOk);
    PictureEntry* e = onlyEntry();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(pixmapRefs(e).size(), 1u);
    // At 61 x 43 no scaling is needed, so the reference borrows the entry's own picture. ownsImage
    // 0 marks this: the image belongs to the entry and must not be destroyed along with the
    // pixmap.
    EXPECT_EQ(pixmapRefs(e)[0]->image, e->picture);
    EXPECT_EQ(pixmapRefs(e)[0]->ownsImage, 0);

    // On this 24-bit screen a depth of 0 and one of 24 mean the same pixmap, so the second request
    // only raises the count to 2. Sharing shows in the address of the cell, which is equal for
    // both callers.
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 61, 43, 24, display(), &b), pictureOk);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pixmapRefs(e)[0]->refCount, 2);
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 122, 86, 0, display(), &c), pictureOk);
    EXPECT_NE(c, a);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(drawableSize(display(), *c, &w, &h));
    EXPECT_EQ(w, 122u);
    EXPECT_EQ(h, 86u);
    // Twice the size needs a scaled copy, which this reference does own.
    EXPECT_EQ(pixmapRefs(e)[1]->ownsImage, 1);

    // The pixmap stays until both windows have released it.
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), a, display()), pictureOk);
    ASSERT_TRUE(drawableSize(display(), *b, &w, &h));
    EXPECT_EQ(w, 61u);
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), b, display()), pictureOk);
    // Only the 122 x 86 reference is left; the entry lives on for its sake, and goes with the
    // release of that one.
    EXPECT_EQ(pixmapRefs(e).size(), 1u);
    // A cell not (or no longer) in the cache changes nothing.
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), a, display()), pictureUnreadable);
    EXPECT_EQ(pictureReleasePixmap("/no/such.gif", c, display()), pictureUnreadable);
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), c, display()), pictureOk);
    EXPECT_TRUE(_pictureManager.entries.isEmpty());
}

// Motif's image cache knows pictures by "path" + counter: "/tmp/p1" with 1
// and "/tmp/p" with 11 make the same name, and each must keep its own.
TEST_F(PictureCache, PicturesWhoseNamesMeetKeepTheirOwnPixmaps) {
    std::vector<uint8_t> bytes = readBytes(dataFile("g87.gif"));
    writeFile("/tmp/p1", std::string(bytes.begin(), bytes.end()));
    writeFile("/tmp/p", std::string(bytes.begin(), bytes.end()));
    Pixmap* first = nullptr;
    // Being the first pixmap of this file, it gets the name "/tmp/p1" + "1", which is "/tmp/p11".
    ASSERT_EQ(pictureGetPixmap("/tmp/p1", 5, 5, 0, display(), &first), pictureOk);
    std::vector<Pixmap*> cells;
    // Eleven different widths, 11 to 21, force eleven separate pixmaps, so that the last one gets
    // the name "/tmp/p" + "11".
    for (int i = 1; i <= 11; ++i) {
        Pixmap* cell = nullptr;
        ASSERT_EQ(pictureGetPixmap("/tmp/p", 10 + i, 10, 0, display(), &cell), pictureOk);
        cells.push_back(cell);
    }
    unsigned w = 0, h = 0;
    ASSERT_TRUE(drawableSize(display(), *cells[10], &w, &h));
    // 21 is the width the eleventh request asked for, 10 + 11. A width of 5 would mean it had been
    // handed the pixmap of the other file.
    EXPECT_EQ(w, 21u);
    EXPECT_NE(*cells[10], *first);
    for (Pixmap* cell : cells) EXPECT_EQ(pictureReleasePixmap("/tmp/p", cell, display()), pictureOk);
    EXPECT_EQ(pictureReleasePixmap("/tmp/p1", first, display()), pictureOk);
}

TEST_F(PictureCache, ResizeHandsOverTheCellOfTheNewSize) {
    const std::string gif = dataFile("g87.gif");
    Pixmap* cell = nullptr;
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 100, 50, 0, display(), &cell), pictureOk);
    Pixmap* first = cell;
    // The last argument goes in as the cell held and comes out as the cell to use from now on. For
    // an unchanged size it stays the same and the count stays 1, so repeated resizing adds no
    // references.
    ASSERT_EQ(pictureResizePixmap(gif.c_str(), 100, 50, 0, display(), &cell), pictureOk);
    EXPECT_EQ(cell, first);
    EXPECT_EQ(pixmapRefs(onlyEntry())[0]->refCount, 1);
    ASSERT_EQ(pictureResizePixmap(gif.c_str(), 30, 20, 0, display(), &cell), pictureOk);
    EXPECT_NE(cell, first);
    // One reference, not two: the resize has also given up the caller's hold on the old size,
    // whose address must not be used again.
    ASSERT_EQ(pixmapRefs(onlyEntry()).size(), 1u);
    unsigned w = 0, h = 0;
    ASSERT_TRUE(drawableSize(display(), *cell, &w, &h));
    EXPECT_EQ(w, 30u);
    EXPECT_EQ(h, 20u);
    Pixmap* stray = nullptr;
    EXPECT_EQ(pictureResizePixmap("/no/such.gif", 30, 20, 0, display(), &stray), pictureUnreadable);
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), cell, display()), pictureOk);
}

TEST_F(PictureCache, ImagesAreSharedPerSizeAndLimitedTo3000) {
    const std::string gif = dataFile("g87.gif");
    XImage *a = nullptr, *b = nullptr;
    ASSERT_EQ(pictureGetImage(gif.c_str(), 4000, 100, 0, display(), &a), pictureOk);
    // Each side is limited by itself: 4000 becomes 3000 while the height of 100 is kept, so the
    // proportions change.
    EXPECT_EQ(a->width, 3000);
    EXPECT_EQ(a->height, 100);
    // The second request is limited in the same way before the lookup, and so finds the image made
    // for the first.
    ASSERT_EQ(pictureGetImage(gif.c_str(), 4000, 100, 0, display(), &b), pictureOk);
    EXPECT_EQ(a, b);
    // A pixmap of the size of an image reference uses that image and keeps
    // it alive after the image's own last release.
    Pixmap* cell = nullptr;
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 4000, 100, 0, display(), &cell), pictureOk);
    EXPECT_EQ(pixmapRefs(onlyEntry())[0]->image, a);
    EXPECT_EQ(pictureReleaseImage(gif.c_str(), a, display()), pictureOk);
    EXPECT_EQ(pictureReleaseImage(gif.c_str(), b, display()), pictureOk);
    _ListIter images(onlyEntry()->images);
    auto* held = static_cast<ImageRef*>(images++);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->image, a);
    // Two image requests and the pixmap made three holds; the two releases leave the pixmap's own.
    EXPECT_EQ(held->refCount, 1);
    EXPECT_EQ(pixmapRefs(onlyEntry())[0]->image->width, 3000);
    // Releasing the pixmap must let go of the image as well, or the check in TearDown would find
    // the entry still cached.
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), cell, display()), pictureOk);
}

TEST_F(PictureCache, FilesThatAreNoReadablePictureCreateNothing) {
    // The explicit length of 4 is needed because the signature contains a zero byte, at which a
    // plain literal would end.
    writeFile("/tmp/tiff-le", std::string("II*\0", 4) + std::string(40, 'x'));
    writeFile("/tmp/tiff-be", std::string("MM\0*", 4) + std::string(40, 'x'));
    writeFile("/tmp/newline", "\n" + std::string(40, 'x'));
    writeFile("/tmp/text", std::string(40, 'x'));
    writeFile("/tmp/short.gif", "GIF89a");
    const struct {
        std::string file;
        // pictureBadFile is for a file that can be read but is not an accepted picture.
        // pictureUnreadable covers the missing file and the one that ends right after its six
        // signature bytes.
        int code;
    } cases[] = {
        {"/tmp/tiff-le", pictureBadFile},       {"/tmp/tiff-be", pictureBadFile},
        {"/tmp/newline", pictureBadFile},       {"/tmp/text", pictureBadFile},
        {"/tmp/short.gif", pictureUnreadable},  {"/tmp/missing.gif", pictureUnreadable},
        {dataFile("g89ext.gif"), pictureBadFile}, {dataFile("pixelratio.gif"), pictureBadFile},
        {dataFile("oversized.gif"), pictureBadFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Pixmap* cell = nullptr;
        XImage* image = nullptr;
        EXPECT_EQ(pictureGetPixmap(c.file.c_str(), 10, 10, 0, display(), &cell), c.code) << c.file;
        EXPECT_EQ(cell, nullptr);
        // Asking for an image after the refused pixmap also shows that the first attempt left
        // nothing in the cache for the second to find.
        EXPECT_EQ(pictureGetImage(c.file.c_str(), 10, 10, 0, display(), &image), c.code) << c.file;
        EXPECT_EQ(image, nullptr);
        EXPECT_TRUE(_pictureManager.entries.isEmpty()) << c.file;
    }
}

// On a 24-bit screen every colour is allocated exactly: the image's pixels
// are the file's colours in the visual's layout.
TEST_F(PictureCache, ReaderImageHoldsTheFilesColoursOn24Bits) {
    for (const char* name : {"g87i.gif", "g87big.gif"}) {
        XImage* image = nullptr;
        unsigned long* pixels = nullptr;
        int numPixels = 0;
        Colormap cmap = DefaultColormap(display(), DefaultScreen(display()));
        // The reader answers 0 on success and hands over three things the caller must give back:
        // the image, the list of pixels and the colour cells named in that list.
        ASSERT_EQ(readGifFile(display(), dataFile(name).c_str(), &image, &pixels, &numPixels, cmap), 0);
        std::vector<uint8_t> bytes = readBytes(dataFile(name));
        GifPicture pic;
        ASSERT_EQ(gifDecode(bytes.data(), bytes.size(), &pic), gifOk);
        // One pixel is allocated for each colour that occurs in the picture, not for each entry of
        // its colour table.
        EXPECT_EQ(numPixels, pic.numUsed);
        Visual* v = DefaultVisual(display(), DefaultScreen(display()));
        int mismatches = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                uint8_t i = pic.indices[size_t(y) * pic.width + x];
                // The shifts assume red in bits 16 to 23, green in 8 to 15 and blue in the lowest
                // byte, so a component can be compared with the file's 8 bits directly.
                if (((p & v->red_mask) >> 16) != pic.red[i] || ((p & v->green_mask) >> 8) != pic.green[i] ||
                    (p & v->blue_mask) != pic.blue[i])
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << name;
        // The list is read here, so it can only be freed after this call.
        XFreeColors(display(), cmap, pixels, numPixels, 0);
        free(pixels);
        XDestroyImage(image);
    }
}

// Without a colour table the colormap's first cells are the colours: on 24
// bits the pixel value is the colour index.
TEST_F(PictureCache, FileWithoutColourTableUsesTheFirstCells) {
    std::vector<uint8_t> bytes = readBytes(dataFile("notable.gif"));
    GifPicture pic;
    ASSERT_EQ(gifDecode(bytes.data(), bytes.size(), &pic), gifOk);
    ASSERT_FALSE(pic.hasColorTable);
    XImage* image = nullptr;
    unsigned long* pixels = nullptr;
    int numPixels = 0;
    Colormap cmap = DefaultColormap(display(), DefaultScreen(display()));
    ASSERT_EQ(readGifFile(display(), dataFile("notable.gif").c_str(), &image, &pixels, &numPixels, cmap), 0);
    // Here the count is that of all the picture's colours, not only the used ones as with a colour
    // table.
    EXPECT_EQ(numPixels, pic.numColors);
    int wrong = 0;
    // In this layout cell 5 is the colour with blue 5 and no red or green, whose pixel value is
    // again 5; pixels and indices can therefore be compared without a table.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (XGetPixel(image, x, y) != pic.indices[size_t(y) * pic.width + x]) ++wrong;
    EXPECT_EQ(wrong, 0);
    XFreeColors(display(), cmap, pixels, numPixels, 0);
    free(pixels);
    XDestroyImage(image);
}

TEST_F(PictureCache, ABitmapReadAndFreedLeavesNoPixmap) {
    Pixmap* cell = nullptr;
    unsigned w = 0, h = 0;
    ASSERT_EQ(pictureReadBitmap(dataFile("persize.16.p").c_str(), display(), &cell, &w, &h), BitmapSuccess);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 16u);
    // The ID is copied because the cell it is read from goes away with the bitmap.
    Pixmap id = *cell;
    unsigned gw, gh;
    ASSERT_TRUE(drawableSize(display(), id, &gw, &gh));
    pictureFreeBitmap(DefaultScreenOfDisplay(display()), cell);
    // An X error handler is a plain function pointer, so the lambda can capture nothing; a static
    // variable is reachable without a capture.
    static int errors;
    errors = 0;
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return ++errors, 0; });
    drawableSize(display(), id, &gw, &gh);
    // XSync brings in errors still on their way while the counting handler is in place; after the
    // next line they would reach the old one.
    XSync(display(), False);
    XSetErrorHandler(old);
    EXPECT_EQ(errors, 1);

    Pixmap* none = nullptr;
    EXPECT_EQ(pictureReadBitmap("/no/such.xbm", display(), &none, &w, &h), BitmapOpenFailed);
    EXPECT_EQ(none, nullptr);
    // Wider than the protocol's sides: refused, no X error.
    std::string text = "#define wide_width 70000\n#define wide_height 1\nstatic unsigned char wide_bits[] = {\n";
    // 70000 pixels take 8750 bytes, so the file is complete and is refused for its width alone,
    // which is beyond the 65535 that fits X's 16-bit sizes.
    for (int i = 0; i < 8750; ++i) text += "0x0f,";
    writeFile("/tmp/wide.xbm", text + "};\n");
    EXPECT_EQ(pictureReadBitmap("/tmp/wide.xbm", display(), &none, &w, &h), BitmapFileInvalid);
    EXPECT_EQ(none, nullptr);
}

// Each table entry names the source row for a target row. From 3 to 7, every source row gets 7 / 3
// = 2 target rows and the last takes the one left over, giving 0 0 1 1 2 2 2; going on in steps of
// two would name row 3, past the source. From 4 to 2 every second row is taken, giving 0 2.
TEST(PictureScale, IndexTablesSpreadRowsEvenly) {
    const struct {
        int source, target;
        std::vector<int> want;
    } cases[] = {
        {2, 4, {0, 0, 1, 1}}, {4, 2, {0, 2}}, {3, 3, {0, 1, 2}}, {1, 3, {0, 0, 0}}, {6, 3, {0, 2, 4}},
        {3, 7, {0, 0, 1, 1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        // Filled with -1, no valid row, so an entry the function leaves unset is noticed.
        std::vector<int> table(c.target, -1);
        scaleIndexTable(c.source, c.target, table.data());
        EXPECT_EQ(table, c.want) << c.source << " -> " << c.target;
    }
}

class PictureCache8 : public PictureCache {
protected:
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::eightBit(); }
};

TEST_F(PictureCache8, LastReleaseFreesTheColours) {
    Colormap cmap = DefaultColormap(display(), DefaultScreen(display()));
    const int before = freeCells(display(), cmap);
    const std::string gif = dataFile("g87.gif");
    Pixmap* cell = nullptr;
    XImage* image = nullptr;
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 30, 30, 0, display(), &cell), pictureOk);
    ASSERT_EQ(pictureGetImage(gif.c_str(), 40, 40, 0, display(), &image), pictureOk);
    const int held = before - freeCells(display(), cmap);
    EXPECT_GT(held, 10);
    // The colours are allocated once for the entry: the 30 x 30 pixmap and the 40 x 40 image
    // together hold no more cells than the decoded picture uses.
    EXPECT_EQ(held, onlyEntry()->numPixels);
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), cell, display()), pictureOk);
    // Nothing is freed yet, as the image still needs the same colours; only the release of the
    // last reference of either kind gives them back.
    EXPECT_EQ(freeCells(display(), cmap), before - held);
    EXPECT_EQ(pictureReleaseImage(gif.c_str(), image, display()), pictureOk);
    EXPECT_EQ(freeCells(display(), cmap), before);
}

// A full colormap: every colour of the picture still gets a pixel (the
// nearest cell), held once per used colour and given back on release.
TEST_F(PictureCache8, FullColormapGivesTheNearestCells) {
    Colormap cmap = DefaultColormap(display(), DefaultScreen(display()));
    ASSERT_GT(fillColormap(display(), cmap), 100);
    ASSERT_EQ(freeCells(display(), cmap), 0);
    std::vector<uint8_t> bytes = readBytes(dataFile("g87.gif"));
    GifPicture pic;
    ASSERT_EQ(gifDecode(bytes.data(), bytes.size(), &pic), gifOk);

    XImage* image = nullptr;
    unsigned long* pixels = nullptr;
    int numPixels = 0;
    ASSERT_EQ(readGifFile(display(), dataFile("g87.gif").c_str(), &image, &pixels, &numPixels, cmap), 0);
    EXPECT_EQ(numPixels, pic.numUsed);
    // The set may be smaller than numPixels, since two colours of the file can have the same
    // nearest cell.
    std::set<unsigned long> listed(pixels, pixels + numPixels);
    int unlisted = 0, far = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            if (!listed.count(p)) ++unlisted;
            XColor c;
            // XQueryColor takes the pixel as its input and fills in the colour. Its components
            // have 16 bits, hence the shift by 8 before comparing with the file's bytes.
            c.pixel = p;
            XQueryColor(display(), cmap, &c);
            uint8_t i = pic.indices[size_t(y) * pic.width + x];
            // The grid of the filled colormap is 51 or 42 apart per component.
            if (abs((c.red >> 8) - pic.red[i]) + abs((c.green >> 8) - pic.green[i]) + abs((c.blue >> 8) - pic.blue[i]) >
                80)
                ++far;
        }
    }
    EXPECT_EQ(unlisted, 0);
    EXPECT_EQ(far, 0);
    // The whole list is freed, repeated pixels included: a cell taken for two colours was
    // allocated twice and needs two releases.
    XFreeColors(display(), cmap, pixels, numPixels, 0);
    free(pixels);
    XDestroyImage(image);
    // Still no free cell: the filler's own hold on the cells remains, so only the reader's
    // references were dropped.
    EXPECT_EQ(freeCells(display(), cmap), 0);
}

}  // namespace

namespace {

class PictureCache16 : public PictureCache {
protected:
    qzgui::ScreenSetup screen() const override { return {640, 480, 16, false}; }
};

// 16-bit screens take two bytes a pixel, written pixel by pixel, and the
// cache's copies keep that size.
TEST_F(PictureCache16, SixteenBitPicturesKeepTheirColours) {
    const std::string gif = dataFile("g87.gif");
    XImage* image = nullptr;
    // Twice the width at the same height: columns 2k and 2k + 1 both come from source column k,
    // which is why the index below uses x / 2 but y unchanged.
    ASSERT_EQ(pictureGetImage(gif.c_str(), 122, 43, 0, display(), &image), pictureOk);
    EXPECT_EQ(image->bits_per_pixel, 16);
    std::vector<uint8_t> bytes = readBytes(gif);
    GifPicture pic;
    ASSERT_EQ(gifDecode(bytes.data(), bytes.size(), &pic), gifOk);
    Visual* v = DefaultVisual(display(), DefaultScreen(display()));
    // The shifts and masks below only fit the layout with 5 bits of red on top, then 6 of green
    // and 5 of blue, so any other visual stops the test here.
    ASSERT_EQ(v->red_mask, 0xf800u);
    int wrong = 0;
    for (int y = 0; y < 43; ++y) {
        for (int x = 0; x < 122; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            uint8_t i = pic.indices[size_t(y) * pic.width + x / 2];
            // The server rounds 8-bit components to 5 and 6 bits.
            auto off = [](unsigned long got, unsigned want, int bits) {
                // Scales the 8-bit value to the narrower range and allows one step either way: 200
                // in 5 bits is 200 * 31 / 255 = 24.3, so 23, 24 and 25 pass.
                long scaled = lround(want * ((1 << bits) - 1) / 255.0);
                return labs(static_cast<long>(got) - scaled) > 1;
            };
            if (off(p >> 11, pic.red[i], 5) || off((p >> 5) & 0x3f, pic.green[i], 6) || off(p & 0x1f, pic.blue[i], 5))
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    Pixmap* cell = nullptr;
    ASSERT_EQ(pictureGetPixmap(gif.c_str(), 122, 43, 16, display(), &cell), pictureOk);
    // Reads the pixmap back from the server and compares two pixels with the cached image. The
    // bottom right corner would show a row length or pixel size that went wrong on the way.
    XImage* back = XGetImage(display(), *cell, 0, 0, 122, 43, AllPlanes, ZPixmap);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(XGetPixel(back, 121, 42), XGetPixel(image, 121, 42));
    EXPECT_EQ(XGetPixel(back, 7, 9), XGetPixel(image, 7, 9));
    // This copy belongs to the test. The image from pictureGetImage belongs to the cache and is
    // given back with pictureReleaseImage instead.
    XDestroyImage(back);
    EXPECT_EQ(pictureReleasePixmap(gif.c_str(), cell, display()), pictureOk);
    EXPECT_EQ(pictureReleaseImage(gif.c_str(), image, display()), pictureOk);
}

}  // namespace
