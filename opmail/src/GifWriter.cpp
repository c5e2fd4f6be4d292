// The writer: one LZW stream over the whole picture, 8-bit minimum code
// size, codes of 9 to 12 bits packed least significant bit first into
// sub-blocks of at most 254 bytes. The string table is an open-addressing
// hash of 5003 slots; it is cleared (with a clear code) when the next code
// would be 4095. No string longer than 1024 pixels is ever sent: readers
// keep the pixels of one code on a stack of that size, and a large area of
// one colour would grow longer strings. Such a code is still counted, as
// the reader counts every code it reads, but it is never matched.
#include <cstdio>
#include <cstring>

#include "GifImage.h"

namespace {

const int kHashSize = 5003;
const int kClear = 256;
const int kEnd = 257;
const int kBlockBits = 254 * 8;
const int kMaxString = 1024;

class GifLzw {
public:
    explicit GifLzw(std::vector<uint8_t>* out) : out_(out) {
        memset(block_, 0, sizeof block_);
        clearHash();
    }

    void pixel(uint8_t c) {
        if (pending_ < 0) {
            output(kClear);
            pending_ = c;
            pendingLen_ = 1;
            return;
        }
        long key = (static_cast<long>(c) << 12) + pending_;
        int h = (c << 4) ^ pending_;
        if (htab_[h] == key) {
            pending_ = codetab_[h];
            pendingLen_ = length_[pending_];
            return;
        }
        int step = h == 0 ? 1 : kHashSize - h;
        while (htab_[h] >= 0) {
            h -= step;
            if (h < 0) h += kHashSize;
            if (htab_[h] == key) {
                pending_ = codetab_[h];
                pendingLen_ = length_[pending_];
                return;
            }
        }
        output(pending_);
        if (freeEnt_ > 4094) {
            clearHash();
            freeEnt_ = 258;
            clearPending_ = true;
            output(kClear);
        } else {
            if (pendingLen_ < kMaxString) {
                codetab_[h] = static_cast<uint16_t>(freeEnt_);
                htab_[h] = key;
                length_[freeEnt_] = static_cast<uint16_t>(pendingLen_ + 1);
            }
            ++freeEnt_;
        }
        pending_ = c;
        pendingLen_ = 1;
    }

    void finish() {
        if (pending_ >= 0) output(pending_);
        output(kEnd);
        flush((bitOff_ + 7) / 8);
    }

private:
    void clearHash() {
        for (long& e : htab_) e = -1;
    }

    void flush(int count) {
        if (count <= 0) return;
        out_->push_back(static_cast<uint8_t>(count));
        out_->insert(out_->end(), block_, block_ + count);
    }

    void output(int code) {
        int r = bitOff_ & 7;
        if (bitOff_ + nbits_ > kBlockBits) {
            int full = bitOff_ / 8;
            flush(full);
            uint8_t partial = block_[full];
            memset(block_, 0, sizeof block_);
            if (r) block_[0] = partial;
            bitOff_ = r;
        }
        uint32_t bits = static_cast<uint32_t>(code) << (bitOff_ & 7);
        int byte = bitOff_ / 8;
        block_[byte] = static_cast<uint8_t>((block_[byte] & ((1 << (bitOff_ & 7)) - 1)) | (bits & 0xFF));
        block_[byte + 1] = static_cast<uint8_t>(bits >> 8);
        block_[byte + 2] = static_cast<uint8_t>(bits >> 16);
        bitOff_ += nbits_;
        if (clearPending_) {
            nbits_ = 9;
            maxCode_ = 511;
            clearPending_ = false;
        } else if (freeEnt_ > maxCode_ && nbits_ < 12) {
            ++nbits_;
            maxCode_ = (1 << nbits_) - 1;
        }
    }

    std::vector<uint8_t>* out_;
    long htab_[kHashSize];
    uint16_t codetab_[kHashSize] = {};
    uint8_t block_[258];
    int nbits_ = 9;
    int maxCode_ = 511;
    int freeEnt_ = 258;
    bool clearPending_ = false;
    int pending_ = -1;
    int pendingLen_ = 0;
    uint16_t length_[4096] = {};
    int bitOff_ = 0;
};

void put16(std::vector<uint8_t>* out, int v) {
    out->push_back(static_cast<uint8_t>(v & 0xFF));
    out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> encodeGif87(const IndexedPicture& pic) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
    put16(&out, pic.width);
    put16(&out, pic.height);
    out.push_back(0xF7);
    out.push_back(0);
    out.push_back(0);
    bool used[256] = {};
    for (uint8_t v : pic.pixels) used[v] = true;
    for (int v = 0; v < 256; ++v) {
        out.push_back(used[v] ? pic.red[v] : 0);
        out.push_back(used[v] ? pic.green[v] : 0);
        out.push_back(used[v] ? pic.blue[v] : 0);
    }
    out.push_back(0x2C);
    put16(&out, 0);
    put16(&out, 0);
    put16(&out, pic.width);
    put16(&out, pic.height);
    out.push_back(7);
    out.push_back(8);
    GifLzw lzw(&out);
    for (uint8_t v : pic.pixels) lzw.pixel(v);
    lzw.finish();
    out.push_back(0);
    out.push_back(';');
    return out;
}

bool writeGifFile(const std::string& path, const IndexedPicture& pic) {
    FILE* f = fopen(path.c_str(), "w");
    if (!f) {
        fputs(" Error creating GIF file\n", stderr);
        return false;
    }
    std::vector<uint8_t> bytes = encodeGif87(pic);
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
