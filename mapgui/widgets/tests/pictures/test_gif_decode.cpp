// The GIF byte decoder on ImageMagick-made files and their damaged forms:
// decoded colours equal ImageMagick's own decoding, damage gives 16 and is
// never read past.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "widgets/src/pictures/GifDecode.h"

namespace {

std::string dataFile(const std::string& name) { return std::string(MAPGUI_PICTURE_DATA) + "/" + name; }

// gtest takes only letters, digits and underscores in a parameter's name and needs each name to be
// unique within its suite. The name ends at the first dot, so "truncated-table.gif" becomes
// truncated_table; two files that differ only in extension or punctuation would collide.
std::string testName(const char* file) {
    std::string name;
    for (const char* p = file; *p && *p != '.'; ++p) name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// A file that cannot be opened gives an empty vector, not an error, so callers assert that there
// are bytes before they trust a decoding result.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ImageMagick's decoding of the file as 8-bit RGB triples, row by row.
std::vector<uint8_t> imageMagickRgb(const std::string& path, size_t pixels) {
    const char* convert = access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    std::string command = std::string(convert) + " '" + path + "' -depth 8 rgb:-";
    std::vector<uint8_t> out;
    if (FILE* p = popen(command.c_str(), "r")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
        pclose(p);
    }
    // A convert that cannot run leaves out empty and is reported here, with the command. EXPECT is
    // used since gtest's fatal ASSERT cannot stand in a function that returns a value; the
    // caller's comparison then fails as well.
    EXPECT_EQ(out.size(), 3 * pixels) << command;
    return out;
}

// Looks each index up in the picture's colour tables, giving three bytes a pixel. Tests compare
// these colours and not the indices, as two files may number the same colours differently.
std::vector<uint8_t> decodedRgb(const GifPicture& pic) {
    std::vector<uint8_t> rgb;
    for (uint8_t i : pic.indices) {
        rgb.push_back(pic.red[i]);
        rgb.push_back(pic.green[i]);
        rgb.push_back(pic.blue[i]);
    }
    return rgb;
}

struct Good {
    const char* file;
    int width, height;
    bool interlaced;
};

class GifDecodes : public ::testing::TestWithParam<Good> {};

TEST_P(GifDecodes, ColoursEqualImageMagicksDecoding) {
    const Good& g = GetParam();
    std::vector<uint8_t> bytes = readBytes(dataFile(g.file));
    ASSERT_FALSE(bytes.empty());
    GifPicture pic;
    ASSERT_EQ(gifDecode(bytes.data(), bytes.size(), &pic), gifOk);
    EXPECT_EQ(pic.width, g.width);
    EXPECT_EQ(pic.height, g.height);
    EXPECT_EQ(pic.interlaced, g.interlaced);
    EXPECT_TRUE(pic.hasColorTable);
    // More than one used colour rules out a picture left at a single index, which would make the
    // comparison below say little.
    EXPECT_GT(pic.numUsed, 1);
    std::vector<uint8_t> expected = imageMagickRgb(dataFile(g.file), size_t(g.width) * g.height);
    // EXPECT_TRUE over == keeps a failure message short: a 61 x 43 picture is 7869 bytes on each
    // side, which EXPECT_EQ would try to print.
    EXPECT_TRUE(decodedRgb(pic) == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, GifDecodes,
                         ::testing::Values(Good{"g87.gif", 61, 43, false}, Good{"g89.gif", 61, 43, false},
                                           Good{"g87i.gif", 61, 43, true}, Good{"g87big.gif", 160, 120, false}),
                         [](const ::testing::TestParamInfo<Good>& i) { return testName(i.param.file); });

// An interlaced GIF stores rows 0, 8, 16 and so on first, then 4, 12, then 2, 6, then the odd
// ones. For 43 rows the passes hold 6, 5, 11 and 21 rows, so the file's second row belongs at
// display row 8. Equal colours in both files show that each row was put in its place.
TEST(GifDecode, InterlacedRowsComeOutInDisplayOrder) {
    std::vector<uint8_t> plain = readBytes(dataFile("g87.gif")), inter = readBytes(dataFile("g87i.gif"));
    GifPicture a, b;
    ASSERT_EQ(gifDecode(plain.data(), plain.size(), &a), gifOk);
    ASSERT_EQ(gifDecode(inter.data(), inter.size(), &b), gifOk);
    EXPECT_TRUE(decodedRgb(a) == decodedRgb(b));
}

struct Bad {
    const char* file;
    const char* why;
};

class GifRefuses : public ::testing::TestWithParam<Bad> {};

TEST_P(GifRefuses, WithBadFile) {
    std::vector<uint8_t> bytes = readBytes(dataFile(GetParam().file));
    ASSERT_FALSE(bytes.empty());
    GifPicture pic;
    EXPECT_EQ(gifDecode(bytes.data(), bytes.size(), &pic), gifBadFile) << GetParam().why;
    // A refusal must also leave no pixels behind, even where it comes late, in the middle of the
    // image data.
    EXPECT_TRUE(pic.indices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifRefuses,
    ::testing::Values(Bad{"g89ext.gif", "a graphic control extension before the image"},
                      Bad{"pixelratio.gif", "an aspect ratio byte other than 0"},
                      Bad{"oversized.gif", "5000 x 5000 pixels"},
                      Bad{"truncated-table.gif", "cut inside the colour table"},
                      Bad{"codesize.gif", "LZW minimum code size 12"},
                      Bad{"stack.gif", "a string longer than the 1025-entry stack"}),
    [](const ::testing::TestParamInfo<Bad>& i) { return testName(i.param.file); });

// In turn: no bytes at all, a signature with nothing after it, a GIF start with the unknown
// version 88a, and the start of a TIFF. Their lengths 0, 6, 24 and 14 differ, so the length in a
// failure message tells which one was accepted.
TEST(GifDecode, RefusesWhatIsNoGif) {
    const std::vector<std::vector<uint8_t>> inputs = {
        {},
        {'G', 'I', 'F', '8', '7', 'a'},
        {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2},
        {'I', 'I', '*', 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& in : inputs) {
        GifPicture pic;
        EXPECT_EQ(gifDecode(in.data(), in.size(), &pic), gifBadFile) << in.size();
    }
}

// A file cut in its image data decodes what is there; the rest stays index 0.
TEST(GifDecode, DataCutShortDecodesTheRowsThatArrived) {
    std::vector<uint8_t> whole = readBytes(dataFile("g87.gif")), cut = readBytes(dataFile("truncated-data.gif"));
    GifPicture a, b;
    ASSERT_EQ(gifDecode(whole.data(), whole.size(), &a), gifOk);
    ASSERT_EQ(gifDecode(cut.data(), cut.size(), &b), gifOk);
    // The index array has the full size of the picture even when the data ends early, so code that
    // walks width times height entries stays inside it.
    ASSERT_EQ(b.indices.size(), a.indices.size());
    // Five rows of 61 pixels, 305 indices, must match the whole file; the last pixel must still
    // hold the initial 0.
    size_t firstRows = size_t(a.width) * 5;
    EXPECT_TRUE(std::equal(a.indices.begin(), a.indices.begin() + firstRows, b.indices.begin()));
    EXPECT_EQ(b.indices.back(), 0);
}

// 65535 x 65535 does not fit in int arithmetic; the size check is in size_t.
TEST(GifDecode, LargestHeaderSizesAreRefusedBeforeAnyAllocation) {
    // Screen and image both claim 65535 x 65535, followed by a tiny block of image data. The
    // product is 4294836225, above the int limit of 2147483647.
    std::vector<uint8_t> in = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0, 0, 0,
                               ',', 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 2, 1, 0x44, 0};
    GifPicture pic;
    EXPECT_EQ(gifDecode(in.data(), in.size(), &pic), gifBadFile);
}

}  // namespace
