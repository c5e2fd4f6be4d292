// The byte side of the GIF reader: checks a GIF87a or GIF89a file in memory
// and decodes its image into colour indices, never reading outside the bytes
// it was given. The X side (colours, the image) is readGifFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum { gifOk = 0, gifNoMemory = 7, gifBadFile = 16, gifUnreadable = 24 };

// Pictures larger than this are refused as damaged: the image and its index
// buffer are made whole before decoding.
const size_t gifMaxPixels = size_t(4096) * 4096;

struct GifPicture {
    int screenWidth = 0;
    int screenHeight = 0;
    bool hasColorTable = false;
    int numColors = 0;      // 2 to the power of bitsPerPixel
    int bitsPerPixel = 0;
    int background = 0;
    uint8_t red[256] = {};
    uint8_t green[256] = {};
    uint8_t blue[256] = {};
    bool used[256] = {};
    int numUsed = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int codeSize = 0;
    std::vector<uint8_t> indices;  // width x height, row by row in display order
};

// gifOk, gifBadFile or gifNoMemory.
int gifDecode(const uint8_t* data, size_t size, GifPicture* out);
