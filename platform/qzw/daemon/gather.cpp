#include "gather.h"

#include <arpa/inet.h>

#include <cstring>

#include "qzwmsgchannel.h"

namespace qzd {

namespace {

// Frame of a message channel's line: length word, then at most this much.
constexpr uint32_t kZrotFrameMax = 32764;

// Room kept for the next message once a buffer is empty: one read's worth.
constexpr size_t kKeptRoom = 64 * 1024;

void compactVector(std::vector<char>& v, size_t& start) {
    if (start != 0) v.erase(v.begin(), v.begin() + long(start));
    start = 0;
    // A large message's room goes with it: idle connections hold little.
    if (v.empty() && v.capacity() > kKeptRoom) std::vector<char>().swap(v);
}

}  // namespace

const size_t Gatherer::kMaxMessage = size_t(QZW_MSG_HEADER_SIZE) + size_t(QZW_MSG_MAX_BODY) + 4096;

bool Gatherer::takeFrames() {
    while (raw_.size() - rawStart_ >= 4) {
        uint32_t len;
        std::memcpy(&len, raw_.data() + rawStart_, 4);
        len = ntohl(len);
        if (len == 0 || len > kZrotFrameMax) return false;
        if (raw_.size() - rawStart_ - 4 < len) break;
        const char* from = raw_.data() + rawStart_ + 4;
        stream_.insert(stream_.end(), from, from + len);
        rawStart_ += 4 + len;
    }
    compactVector(raw_, rawStart_);
    return true;
}

bool Gatherer::add(const char* bytes, size_t n) {
    raw_.insert(raw_.end(), bytes, bytes + n);
    return !zrot_ || takeFrames();
}

long Gatherer::next(const char** msg) {
    std::vector<char>& buf = zrot_ ? stream_ : raw_;
    size_t& start = zrot_ ? streamStart_ : rawStart_;
    size_t have = buf.size() - start;
    if (have == 0) return 0;
    long need = framing_ && *framing_ ? (*framing_)(buf.data() + start, have) : long(have);
    if (need < 0 || size_t(need) > kMaxMessage || (need == 0 && have > kMaxMessage)) return -1;
    if (need == 0 || have < size_t(need)) return 0;
    *msg = buf.data() + start;
    start += size_t(need);
    return need;
}

void Gatherer::compact() {
    compactVector(raw_, rawStart_);
    compactVector(stream_, streamStart_);
}

}  // namespace qzd
