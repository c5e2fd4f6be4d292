// Background pictures of a submap window: X bitmap files through Motif, GIF
// files through the picture cache, each released as the (name, picture)
// pair it was loaded as; damaged and missing files give the error box.
#include "SubmapFixture.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "submapwin/Background.h"
#include "widgets/Pictures.h"

using submapfix::SubmapFixture;

namespace {

const char kBitmap[] =
    "#define pic_width 8\n#define pic_height 8\n"
    "static char pic_bits[] = {\n   0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};\n";

std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = "/tmp/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The 13 bytes a GIF reader looks at first: signature and logical screen.
std::string gifHeader(int width, int height) {
    std::string h = "GIF89a";
    h += static_cast<char>(width & 0xff);
    h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xff);
    h += static_cast<char>(height >> 8);
    h += std::string("\x00\x00\x00", 3);
    return h;
}

class Background : public SubmapFixture {
protected:
    void SetUp() override {
        SubmapFixture::SetUp();
        if (HasFatalFailure()) return;
        openWindow();
        installCache();
    }

    // The picture cache's images: made on request, destroyed on release.
    void installCache() {
        qzfake::onCall<int, const char*, int, int, int, Display*, XImage**>(
            "pictureGetImage", [](const void*, const char* file, int w, int h, int depth, Display* d, XImage** out) {
                if (FILE* f = std::fopen(file, "rb"))
                    std::fclose(f);
                else
                    return 24;  // unreadable
                char* data = static_cast<char*>(calloc(static_cast<size_t>(w) * h, 4));
                *out = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), static_cast<unsigned>(depth), ZPixmap, 0,
                                    data, static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
                return 0;
            });
        qzfake::onCall<int, const char*, XImage*, Display*>("pictureReleaseImage",
                                                              [](const void*, const char*, XImage* i, Display*) {
                                                                  XDestroyImage(i);
                                                                  return 0;
                                                              });
    }

    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        _ListIter it(window->mainWin()->backgroundNames);
        while (auto* e = static_cast<BackgroundEntry*>(it++)) out.push_back(e->name);
        return out;
    }

    XImage* shown() const {
        XImage* image = nullptr;
        XtVaGetValues(mapWidget(), "backgroundGraphics", &image, nullptr);
        return image;
    }
};

TEST_F(Background, EachNameIsReleasedOnceAsItWasLoaded) {
    std::string a = writeFile("a.xbm", kBitmap), b = writeFile("b.xbm", kBitmap), d = writeFile("d.xbm", kBitmap);
    std::string c = "/tmp/missing-c.xbm";
    EXPECT_EQ(0, window->setBackgroundGraphics(a.c_str()));
    XImage* first = shown();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(8, first->width);
    EXPECT_EQ(0, window->setBackgroundGraphics(b.c_str()));
    EXPECT_EQ((std::vector<std::string>{b}), listed());
    // The same name again: one picture on show, the earlier one given back.
    EXPECT_EQ(0, window->setBackgroundGraphics(b.c_str()));
    EXPECT_EQ((std::vector<std::string>{b}), listed());
    XImage* bImage = shown();
    // A missing file: the error box, the picture of b stays.
    EXPECT_EQ(-1, window->setBackgroundGraphics(c.c_str()));
    auto errors = qzfake::callsTo("showErrorDialog");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("\"\nBackground file not found.\nPress OK.\n\"", errors[0].args[0]);
    EXPECT_EQ(bImage, shown());
    EXPECT_EQ((std::vector<std::string>{b, c}), listed());
    EXPECT_EQ(0, window->setBackgroundGraphics(d.c_str()));
    EXPECT_EQ((std::vector<std::string>{c, d}), listed());
    // Nothing from Motif went to the picture cache.
    EXPECT_EQ(0u, count("pictureReleaseImage"));
    EXPECT_EQ(0, window->setBackgroundGraphics(nullptr));
    EXPECT_EQ(nullptr, shown());
    EXPECT_EQ((std::vector<std::string>{c}), listed());
    // The leak check at exit sees that every X bitmap picture was destroyed.
}

TEST_F(Background, GifPicturesComeFromTheCacheAtTheirScreenSize) {
    std::string g = writeFile("g.gif", gifHeader(800, 600) + std::string(20, '\0'));
    EXPECT_EQ(0, window->setBackgroundGraphics(g.c_str()));
    auto gets = qzfake::callsTo("pictureGetImage");
    ASSERT_EQ(1u, gets.size());
    EXPECT_EQ("800", gets[0].args[1]);
    EXPECT_EQ("600", gets[0].args[2]);
    XImage* image = shown();
    ASSERT_NE(nullptr, image);
    // Closing the window releases it as the pair it was loaded as.
    window->close();
    auto releases = qzfake::callsTo("pictureReleaseImage");
    ASSERT_EQ(1u, releases.size());
    EXPECT_EQ("\"" + g + "\"", releases[0].args[0]);
    EXPECT_EQ(qzfake::text(image), releases[0].args[1]);
    EXPECT_EQ(nullptr, shown());
}

TEST_F(Background, DamagedFilesGiveTheErrorBox) {
    const std::string files[] = {
        writeFile("short.gif", "GIF8"),                        // no signature
        writeFile("noscreen.gif", "GIF89a\x20"),               // no screen descriptor
        writeFile("empty-screen.gif", gifHeader(0, 600) + "x"),  // a zero-sized screen
    };
    for (const std::string& f : files) {
        clearLog();
        installCache();
        EXPECT_EQ(-1, window->setBackgroundGraphics(f.c_str())) << f;
        EXPECT_EQ(1u, count("showErrorDialog")) << f;
        EXPECT_EQ(0u, count("pictureGetImage")) << f;
        EXPECT_EQ(nullptr, shown());
    }
}

TEST(ZoomCap, LowersTheZoomToTheLargestMap) {
    EXPECT_FLOAT_EQ(0.0f, capZoomToMapSize(0.0f, 615, 515));
    EXPECT_FLOAT_EQ(10.0f, capZoomToMapSize(10.0f, 615, 515));
    float z = capZoomToMapSize(100.0f, 615, 515);
    EXPECT_LE(615.0 * z, 32767.0);
    EXPECT_GT(615.0 * z, 32766.0);
    // The taller side decides.
    z = capZoomToMapSize(100.0f, 300, 1000);
    EXPECT_LE(1000.0 * z, 32767.0);
    EXPECT_GT(1000.0 * z, 32766.0);
}

}  // namespace
