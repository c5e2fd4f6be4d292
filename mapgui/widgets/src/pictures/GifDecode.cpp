// GIF decoding: the screen descriptor, the global colour table, one image
// and its variable-length LZW codes. Every count and size is checked against
// the bytes at hand.
#include "widgets/src/pictures/GifDecode.h"

#include <cstring>
#include <new>

namespace {

// Checks the header, gathers the image's data blocks into one padded buffer and expands its LZW
// codes into colour indices. gifDecode fills the GifPicture first, because Lzw::run takes code
// size, colour count and dimensions from it. run then pulls codes with readCode and hands each
// index to putPixel, which places it and marks it used. When run fails, the indices are emptied,
// but the header fields keep what was read.
const int kTableSize = 4096;
const int kStackSize = 1025;

unsigned get16(const uint8_t* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

// The decoder's working state for one image.
class Lzw {
public:
    Lzw(const std::vector<uint8_t>& raster, GifPicture* pic) : raster_(raster), pic_(pic) {}
    int run();

private:
    bool readCode(int* code);
    void putPixel(int index);

    const std::vector<uint8_t>& raster_;  // padded with zero bytes
    GifPicture* pic_;
    size_t bitPos_ = 0;
    size_t bits_ = 0;  // bits of real data
    int codeSize_ = 0;
    int codeMask_ = 0;
    int x_ = 0;
    int y_ = 0;
    int pass_ = 0;
    uint16_t prefix_[kTableSize] = {};
    uint8_t suffix_[kTableSize] = {};
    uint8_t stack_[kStackSize] = {};
};

// Codes are packed from the low bit up and cross byte borders. A 12-bit code starting at bit 7
// ends 19 bits in, so three bytes are needed; below 8 bits, 7 + 7 = 14 fits in two. When the real
// bits run out, the position stays where it is.
bool Lzw::readCode(int* code) {
    if (bitPos_ + static_cast<size_t>(codeSize_) > bits_) return false;
    size_t byte = bitPos_ / 8;
    uint32_t raw = raster_[byte] | static_cast<uint32_t>(raster_[byte + 1]) << 8;
    if (codeSize_ >= 8) raw |= static_cast<uint32_t>(raster_[byte + 2]) << 16;
    *code = static_cast<int>((raw >> (bitPos_ % 8)) & static_cast<uint32_t>(codeMask_));
    bitPos_ += static_cast<size_t>(codeSize_);
    return true;
}

void Lzw::putPixel(int index) {
    GifPicture& p = *pic_;
    if (y_ < p.height) {
        p.indices[static_cast<size_t>(y_) * p.width + x_] = static_cast<uint8_t>(index);
        if (!p.used[index]) {
            p.used[index] = true;
            ++p.numUsed;
        }
    }
    if (++x_ < p.width) return;
    x_ = 0;
    if (!p.interlaced) {
        ++y_;
        return;
    }
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    y_ += step[pass_];
    // A pass with no row inside the picture is skipped. With height 10 the rows come as 0, 8, then
    // 4, then 2, 6, then 1, 3, 5, 7, 9. After that y_ stays past the last row and surplus pixels
    // are dropped.
    while (y_ >= p.height && pass_ < 3) {
        ++pass_;
        y_ = start[pass_];
    }
}

int Lzw::run() {
    GifPicture& p = *pic_;
    // Relies on the three padding bytes gifDecode appends; with fewer, the unsigned subtraction
    // would wrap.
    bits_ = (raster_.size() - 3) * 8;
    const int clear = 1 << p.codeSize;
    const int end = clear + 1;
    const int firstFree = clear + 2;
    const int initSize = p.codeSize + 1;
    const int colorMask = p.numColors - 1;
    codeSize_ = initSize;
    codeMask_ = (1 << codeSize_) - 1;
    int freeCode = firstFree;
    int prevCode = 0;
    int lastChar = 0;
    int code;
    while (readCode(&code) && code != end) {
        if (code == clear) {
            codeSize_ = initSize;
            codeMask_ = (1 << codeSize_) - 1;
            freeCode = firstFree;
            // The first code after a clear adds no table entry, as there is no previous string to
            // extend.
            if (!readCode(&code)) break;
            if (code == end) break;
            prevCode = code;
            lastChar = code & colorMask;
            putPixel(lastChar);
            continue;
        }
        int inCode = code;
        int sp = 0;
        // The code may name the entry about to be made. Its string is the previous one plus that
        // string's own first index, so lastChar goes on the stack and the previous code is
        // expanded.
        if (code >= freeCode) {
            code = prevCode;
            stack_[sp++] = static_cast<uint8_t>(lastChar);
        }
        // Walks the string from its last index to its first. In damaged data a prefix chain can
        // lead back to itself, and the stack limit is what ends the walk.
        while (code > colorMask) {
            if (sp >= kStackSize) return gifBadFile;
            stack_[sp++] = suffix_[code];
            code = prefix_[code];
        }
        if (sp >= kStackSize) return gifBadFile;
        lastChar = code & colorMask;
        stack_[sp++] = static_cast<uint8_t>(lastChar);
        while (sp > 0) putPixel(stack_[--sp] & colorMask);
        // A full table takes no more entries, and codes stay 12 bits wide until the next clear.
        if (freeCode < kTableSize) {
            prefix_[freeCode] = static_cast<uint16_t>(prevCode);
            suffix_[freeCode] = static_cast<uint8_t>(lastChar);
            ++freeCode;
        }
        prevCode = inCode;
        // Code size 2 starts with 3-bit codes and first free code 6. Once entries 6 and 7 are
        // made, freeCode is 8, above the mask 7, and codes become 4 bits wide.
        if (freeCode > codeMask_ && codeSize_ < 12) {
            ++codeSize_;
            codeMask_ = (1 << codeSize_) - 1;
        }
    }
    // Also reached when the data stops without an end code; places not reached keep the 0 they
    // were given by gifDecode.
    return gifOk;
}

}  // namespace

int gifDecode(const uint8_t* data, size_t size, GifPicture* out) {
    GifPicture& p = *out;
    if (size < 13) return gifBadFile;
    if (memcmp(data, "GIF87a", 6) != 0 && memcmp(data, "GIF89a", 6) != 0) return gifBadFile;
    p.screenWidth = static_cast<int>(get16(data + 6));
    p.screenHeight = static_cast<int>(get16(data + 8));
    uint8_t packed = data[10];
    p.hasColorTable = (packed & 0x80) != 0;
    p.bitsPerPixel = (packed & 7) + 1;
    p.numColors = 1 << p.bitsPerPixel;
    p.background = data[11];
    if (data[12] != 0) return gifBadFile;
    size_t pos = 13;
    if (p.hasColorTable) {
        size_t tableBytes = 3 * static_cast<size_t>(p.numColors);
        if (size - pos < tableBytes) return gifBadFile;
        for (int i = 0; i < p.numColors; ++i) {
            p.red[i] = data[pos++];
            p.green[i] = data[pos++];
            p.blue[i] = data[pos++];
        }
    }
    memset(p.used, 0, sizeof p.used);
    p.numUsed = 0;
    // Extensions before the image are not read: such a file is refused.
    if (size - pos < 11 || data[pos] != 0x2C) return gifBadFile;
    p.width = static_cast<int>(get16(data + pos + 5));
    p.height = static_cast<int>(get16(data + pos + 7));
    p.interlaced = (data[pos + 9] & 0x40) != 0;
    p.codeSize = data[pos + 10];
    pos += 11;
    // The upper limit is 11 because codes start one bit wider, and 12-bit codes just cover the
    // 4096 table entries.
    if (p.codeSize < 2 || p.codeSize > 11) return gifBadFile;
    if (p.width == 0 || p.height == 0) return gifBadFile;
    size_t pixels = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    if (pixels > gifMaxPixels) return gifBadFile;

    std::vector<uint8_t> raster;
    try {
        raster.reserve(size - pos + 3);
        while (pos < size) {
            size_t count = data[pos++];
            if (count == 0) break;
            // A last block cut short contributes the bytes that are there.
            if (count > size - pos) count = size - pos;
            raster.insert(raster.end(), data + pos, data + pos + count);
            pos += count;
        }
        // Codes are read two or three bytes at a time.
        raster.insert(raster.end(), 3, 0);
        p.indices.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        return gifNoMemory;
    }
    Lzw* lzw = new (std::nothrow) Lzw(raster, &p);
    if (!lzw) return gifNoMemory;
    int rc = lzw->run();
    delete lzw;
    if (rc != gifOk) p.indices.clear();
    return rc;
}
