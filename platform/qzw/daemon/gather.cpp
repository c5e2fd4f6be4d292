#include "gather.h"

#include <arpa/inet.h>

#include <algorithm>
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

// Doubling as bytes come would leave a large message holding nearly twice
// its size: once its length is told, the room grows to that length and no
// further than the bytes read with its end.
void Gatherer::append(std::vector<char>& v, size_t start, const char* from, size_t n) {
    const size_t need = v.size() + n;
    if (need > v.capacity()) {
        size_t room = std::max(need, 2 * v.capacity());
        if (expected_ != 0) room = std::min(room, std::max(need, start + expected_));
        v.reserve(room);
    }
    v.insert(v.end(), from, from + n);
}

bool Gatherer::takeFrames() {
    while (raw_.size() - rawStart_ >= 4) {
        uint32_t len;
        std::memcpy(&len, raw_.data() + rawStart_, 4);
        len = ntohl(len);
        if (len == 0 || len > kZrotFrameMax) return false;
        if (raw_.size() - rawStart_ - 4 < len) break;
        append(stream_, streamStart_, raw_.data() + rawStart_ + 4, len);
        rawStart_ += 4 + len;
    }
    compactVector(raw_, rawStart_);
    return true;
}

bool Gatherer::add(const char* bytes, size_t n) {
    if (zrot_) {
        raw_.insert(raw_.end(), bytes, bytes + n);
        return takeFrames();
    }
    append(raw_, rawStart_, bytes, n);
    return true;
}

long Gatherer::next(const char** msg) {
    std::vector<char>& buf = zrot_ ? stream_ : raw_;
    size_t& start = zrot_ ? streamStart_ : rawStart_;
    size_t have = buf.size() - start;
    if (have == 0) return 0;
    long need = framing_ && *framing_ ? (*framing_)(buf.data() + start, have) : long(have);
    if (need < 0 || size_t(need) > max_ || (need == 0 && have > max_)) return -1;
    if (need == 0 || have < size_t(need)) {
        expected_ = size_t(need);
        return 0;
    }
    expected_ = 0;
    *msg = buf.data() + start;
    start += size_t(need);
    return need;
}

void Gatherer::compact() {
    compactVector(raw_, rawStart_);
    compactVector(stream_, streamStart_);
}

}  // namespace qzd
