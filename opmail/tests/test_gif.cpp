// The picture files between mail tools: what the writer makes is read by
// ImageMagick as the same picture, what ImageMagick makes as GIF87a is read
// back equal, and files outside the accepted form are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "ColorIndexer.h"
#include "GifImage.h"
#include "qztest.h"

namespace {

// Checks the GIF87a writer, the reader and the colour indexer against each other and against
// ImageMagick. Pictures come from seeded generators, so a failure repeats with the same pixels.
// Colours are compared as raw RGB strings, which rgbOf makes from a picture and magickRgb gets
// from a file. The tests that look inside a file or damage it rely on one layout: 13 bytes of
// header, 768 of colour table, then the image descriptor.
IndexedPicture picture(int w, int h, int colours, unsigned seed) {
    IndexedPicture p;
    p.width = w;
    p.height = h;
    std::mt19937 rng(seed);
    p.pixels.resize(size_t(w) * size_t(h));
    for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(rng() % static_cast<unsigned>(colours));
    for (int i = 0; i < 256; ++i) {
        // The products wrap at 256, so index 37 gets red 259 - 256 = 3. Green alone differs for
        // each index, so a wrong index shows up as a wrong colour.
        p.red[i] = static_cast<uint8_t>(i * 7);
        p.green[i] = static_cast<uint8_t>(255 - i);
        p.blue[i] = static_cast<uint8_t>(i * 13);
    }
    return p;
}

// The picture's colours as ImageMagick's raw RGB would give them.
std::string rgbOf(const IndexedPicture& p) {
    std::string out;
    for (uint8_t v : p.pixels) {
        out += static_cast<char>(p.red[v]);
        out += static_cast<char>(p.green[v]);
        out += static_cast<char>(p.blue[v]);
    }
    return out;
}

std::string magickRgb(const std::string& file) {
    // Eight bits deep and raw, the output is three bytes a pixel in the order red, green, blue,
    // just as rgbOf writes them.
    qztest::RunResult r = qztest::runProgram({"/usr/bin/convert", file, "-depth", "8", "rgb:-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// The data sub-blocks after the image descriptor of a file from the writer.
std::vector<size_t> subBlocks(const std::vector<uint8_t>& f) {
    std::vector<size_t> sizes;
    // The first sub-block is at 792: 13 bytes of header, 256 colours of 3 bytes, a 10-byte
    // descriptor and the code size byte. This holds only for files with the full colour table.
    size_t pos = 13 + 768 + 11;
    while (pos < f.size() && f[pos] != 0) {
        sizes.push_back(f[pos]);
        // A length byte is followed by that many data bytes, so a block of 4 at pos puts the next
        // at pos + 5. A zero length ends the chain.
        pos += 1 + f[pos];
    }
    return sizes;
}

class GifTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so tests do not see one another's files.
    void SetUp() override { dir_ = qztest::makeTempDir("opmailgif"); }
    std::string dir_;
};

TEST_F(GifTest, WrittenPicturesReadTheSameHereAndInImageMagick) {
    struct {
        const char* name;
        int w, h, colours;
    } cases[] = {
        {"one pixel", 1, 1, 1},
        {"one colour", 16, 16, 1},
        {"few colours, odd sizes", 37, 5, 3},
        {"noise past the code table", 300, 200, 256},
        {"one tall column", 1, 700, 256},
        {"a whole screen of one colour", 1024, 768, 1},
    };
    // The noise case has 60000 pixels, enough to fill LZW's 4096 codes and go on past that point;
    // the single-colour screen builds very long runs instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedPicture p = picture(c.w, c.h, c.colours, 7);
        std::string file = dir_ + "/p.gif";
        ASSERT_TRUE(writeGifFile(file, p));
        std::vector<uint8_t> bytes = encodeGif87(p);
        // The format allows 255 bytes in a sub-block; the writer is held to one less.
        for (size_t s : subBlocks(bytes)) EXPECT_LE(s, 254u);
        IndexedPicture back;
        ASSERT_EQ(readGifFile(file, &back), gifRead);
        EXPECT_EQ(back.width, c.w);
        EXPECT_EQ(back.height, c.h);
        // The indexes themselves must survive, not just the colours they stand for.
        EXPECT_EQ(back.pixels, p.pixels);
        EXPECT_TRUE(magickRgb(file) == rgbOf(p)) << "the colours differ";
        qztest::RunResult id = qztest::runProgram({"/usr/bin/identify", "-format", "%m %w %h", file});
        EXPECT_EQ(id.out, "GIF " + std::to_string(c.w) + " " + std::to_string(c.h));
    }
}

TEST_F(GifTest, OnePixelFileHoldsExactlyItsCodes) {
    IndexedPicture p = picture(1, 1, 1, 1);
    // A value away from 0 leaves unused colour entries on both sides of the used one, and the loop
    // below expects those to be black.
    p.pixels[0] = 5;
    std::vector<uint8_t> f = encodeGif87(p);
    // Header, colour table, descriptor, code size, block length, four data bytes, terminator and
    // trailer: 799 bytes.
    ASSERT_EQ(f.size(), 13u + 768 + 10 + 1 + 1 + 4 + 1 + 1);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF87a");
    // Binary 11110111: a global colour table is present, and the low three bits, 7, give it 2 to
    // the power 8 = 256 entries.
    EXPECT_EQ(f[10], 0xF7);
    // Colour entries of values not in the picture are black.
    for (int v = 0; v < 256; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f[13 + 3 * v + k], v == 5 ? (k == 0 ? p.red[5] : k == 1 ? p.green[5] : p.blue[5]) : 0);
    size_t d = 13 + 768;
    EXPECT_EQ(f[d], 0x2C);
    EXPECT_EQ(f[d + 9], 7);
    // Pixel values of 8 bits make 256 the clear code and 257 the end code, so codes start out 9
    // bits wide.
    EXPECT_EQ(f[d + 10], 8);
    // Clear 256, pixel 5, end 257 at 9 bits each: 27 bits in 4 bytes.
    uint32_t bits = 256u | 5u << 9 | 257u << 18;
    // GIF packs codes from the lowest bit up, so the low byte goes first. The value is 0x04040B00,
    // which gives the bytes 00 0B 04 04.
    const uint8_t block[] = {4, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24), 0, ';'};
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(d) + 11, f.end()), std::vector<uint8_t>(block, block + 7));
}

TEST_F(GifTest, ImageMagickGif87FilesReadBackEqual) {
    struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"plain", {"-size", "33x17", "plasma:", "-colors", "60"}},
        {"interlaced", {"-size", "41x29", "plasma:", "-colors", "200", "-interlace", "GIF"}},
        {"interlaced, fewer rows than a pass", {"-size", "9x3", "plasma:", "-colors", "16", "-interlace", "GIF"}},
        {"two colours", {"-size", "64x2", "pattern:checkerboard", "-colors", "2"}},
    };
    // In the interlaced 9x3 case the second pass would begin at row 4, which does not exist, so
    // the reader has to cope with a pass that has no rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir_ + "/m.gif";
        std::vector<std::string> argv = {"/usr/bin/convert"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("GIF87:" + file);
        qztest::RunResult r = qztest::runProgram(argv);
        ASSERT_EQ(r.status, 0) << r.err;
        // The reader refuses GIF89a, so the version is confirmed here before a refusal could be
        // blamed on the reader.
        ASSERT_EQ(qztest::readFile(file).substr(0, 6), "GIF87a");
        IndexedPicture p;
        ASSERT_EQ(readGifFile(file, &p), gifRead);
        // ImageMagick orders its colour table as it likes, so colours are compared and not
        // indexes.
        EXPECT_TRUE(rgbOf(p) == magickRgb(file)) << "the colours differ";
    }
}

TEST_F(GifTest, FilesOutsideTheAcceptedFormAreRefused) {
    IndexedPicture p = picture(10, 10, 4, 3);
    const std::vector<uint8_t> good = encodeGif87(p);
    const size_t desc = 13 + 768;
    struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
    } cases[] = {
        {"GIF89a", [](std::vector<uint8_t>& f) { f[4] = '9'; }},
        {"non-zero byte 12", [](std::vector<uint8_t>& f) { f[12] = 1; }},
        {"an extension block before the image",
         [&](std::vector<uint8_t>& f) {
             // The block is complete, with its label, a length of 4, four data bytes and a
             // terminator. It is refused for being there, not for being damaged.
             const uint8_t ext[] = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
             f.insert(f.begin() + long(desc), ext, ext + sizeof ext);
         }},
        {"cut inside the colour table", [](std::vector<uint8_t>& f) { f.resize(100); }},
        {"cut inside the image descriptor", [&](std::vector<uint8_t>& f) { f.resize(desc + 5); }},
        {"code size above 11", [&](std::vector<uint8_t>& f) { f[desc + 10] = 12; }},
        {"code size below 2", [&](std::vector<uint8_t>& f) { f[desc + 10] = 1; }},
        {"a sub-block past the end", [&](std::vector<uint8_t>& f) { f.resize(desc + 11 + 3); }},
        {"no width", [&](std::vector<uint8_t>& f) { f[desc + 5] = f[desc + 6] = 0; }},
        {"no bytes at all", [](std::vector<uint8_t>& f) { f.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one change alone accounts for the refusal.
        std::vector<uint8_t> f = good;
        c.change(f);
        IndexedPicture out;
        EXPECT_EQ(decodeGif87(f.data(), f.size(), &out), gifNotAccepted);
    }
    IndexedPicture out;
    // A file that cannot be opened has a result of its own, apart from one whose contents are
    // refused.
    EXPECT_EQ(readGifFile(dir_ + "/none.gif", &out), gifCannotRead);
}

TEST_F(GifTest, DataEndingWithoutTheEndCodeFillsOnlyInsideThePicture) {
    IndexedPicture p = picture(20, 20, 4, 9);
    std::vector<uint8_t> f = encodeGif87(p);
    size_t data = 13 + 768 + 11;
    // Keep the first sub-block's first bytes only, then the terminator.
    std::vector<uint8_t> cut(f.begin(), f.begin() + long(data));
    // Six bytes hold five whole 9-bit codes, the first of them the clear code. The other four can
    // give at most 1 + 2 + 3 + 4 = 10 pixels, so most of the 400 stay unfilled.
    cut.push_back(6);
    // Starts one byte in, to skip the old length byte that the 6 replaces.
    cut.insert(cut.end(), f.begin() + long(data) + 1, f.begin() + long(data) + 7);
    cut.push_back(0);
    cut.push_back(';');
    IndexedPicture out;
    ASSERT_EQ(decodeGif87(cut.data(), cut.size(), &out), gifRead);
    ASSERT_EQ(out.pixels.size(), 400u);
    EXPECT_EQ(out.pixels[0], p.pixels[0]);
    // The last pixel is beyond what the data reaches and must read as 0.
    EXPECT_EQ(out.pixels[399], 0);
}

}  // namespace

namespace {

// A picture of the 24-bit screen comes through the 8-bit file exactly with
// up to 256 colours; with more, the colours that cover most of it (a
// window's light grey ground among a picture's many colours) keep their
// values and every other one comes within half a step of the cube.
TEST(ColorIndexer, ExactUpTo256ColoursTheCommonOnesExactAndTheRestNearBeyond) {
    const uint32_t lightGrey = 0xD3D3D3, shadow = 0x7E7E7E;
    struct {
        const char* name;
        unsigned colours;
        bool exact;
        std::vector<uint32_t> ground;   // colours that cover every other pixel
    } cases[] = {{"one colour", 1, true, {}},
                 {"256 colours", 256, true, {}},
                 {"257 colours", 257, false, {}},
                 {"many colours", 5000, false, {}},
                 {"a window's grey among many colours", 5000, false, {lightGrey}},
                 {"a window's grey and shadow among many colours", 601, false, {lightGrey, shadow}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding with the colour count gives each case the same palette on every run.
        std::mt19937 rng(c.colours);
        std::vector<uint32_t> palette(c.colours);
        for (uint32_t& p : palette) p = rng() & 0xFFFFFF;
        std::vector<uint32_t> rgb(100 * 60);
        // A ground takes the even pixels and the palette the odd ones. With two ground colours,
        // pixels 0, 4 and 8 are light grey and 2, 6 and 10 shadow, so each covers 1500 of the 6000
        // pixels.
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = !c.ground.empty() && i % 2 == 0 ? c.ground[i / 2 % c.ground.size()] : palette[i % c.colours];
        IndexedPicture p;
        // The result tells whether all colours were kept exactly.
        EXPECT_EQ(indexColors(rgb, 100, 60, &p), c.exact);
        IndexedPicture back;
        std::vector<uint8_t> file = encodeGif87(p);
        ASSERT_EQ(decodeGif87(file.data(), file.size(), &back), gifRead);
        for (size_t i = 0; i < rgb.size(); ++i) {
            uint8_t v = back.pixels[i];
            // Taken as int, since unsigned differences would wrap when the file's colour is the
            // darker one.
            int dr = int(back.red[v]) - int(rgb[i] >> 16 & 0xFF), dg = int(back.green[v]) - int(rgb[i] >> 8 & 0xFF),
                db = int(back.blue[v]) - int(rgb[i] & 0xFF);
            const bool common = std::find(c.ground.begin(), c.ground.end(), rgb[i]) != c.ground.end();
            // Half the cube's step of 51 along each of the three axes.
            const int tolerance = c.exact || common ? 0 : 3 * 26 * 26;
            // Squared distances are compared. Half of 51 is 25.5, rounded up to 26, so a colour
            // that is not common may be off by 3 * 26 * 26 = 2028.
            ASSERT_LE(dr * dr + dg * dg + db * db, tolerance)
                << "pixel " << i << " (" << std::hex << rgb[i] << ") differs by " << std::dec << dr << "," << dg
                << "," << db;
        }
    }
}

}  // namespace
