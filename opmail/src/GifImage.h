// Pictures between mail tools travel as GIF87a files of one byte per pixel
// with a full 256-entry colour table. The writer and the byte side of the
// reader work on memory; the X side (colours of the screen, the XImage) is
// the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height, row by row
    uint8_t red[256] = {};
    uint8_t green[256] = {};
    uint8_t blue[256] = {};
};

// The file's bytes; colour-table entries of values the picture does not use
// are written black.
std::vector<uint8_t> encodeGif87(const IndexedPicture& pic);
// Writes the file; false when it cannot be created or written.
bool writeGifFile(const std::string& path, const IndexedPicture& pic);

enum { gifRead = 0, gifCannotRead = 1, gifOutOfMemory = 2, gifNotAccepted = 3 };

// GIF87a only, with nothing between the screen descriptor (and its colour
// table) and the image; every size, code and index is checked against the
// bytes. Pixels of a picture whose data ends early stay 0.
int decodeGif87(const uint8_t* data, size_t size, IndexedPicture* out, bool* hasColorTable = nullptr);
int readGifFile(const std::string& path, IndexedPicture* out, bool* hasColorTable = nullptr);
