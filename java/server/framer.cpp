#include "framer.h"

#include <cstdint>
#include <cstring>

namespace jqzw {

long requestLength(const unsigned char* word, size_t have) {
    // Big-endian: each byte that comes bounds the length from below, so a
    // word past the limit is told by its first byte that is too large.
    uint32_t low = 0;
    for (size_t i = 0; i < 4; ++i) low = low << 8 | (i < have ? word[i] : 0);
    if (low > kMaxRequestText) return -1;
    if (have < 4) return 0;
    // An empty request names no code.
    return low == 0 ? -1 : long(low);
}

void InputFramer::add(const char* bytes, size_t n) {
    if (refused_) return;
    if (start_ > 0 && start_ == held_.size()) {
        held_.clear();
        start_ = 0;
    }
    held_.append(bytes, n);
}

InputFramer::Unit InputFramer::next() {
    Unit u;
    if (refused_) {
        u.kind = Kind::Refused;
        return u;
    }
    const char* at = held_.data() + start_;
    const size_t have = held_.size() - start_;
    if (!named_) {
        const size_t look = have < kMaxAppName ? have : kMaxAppName;
        // Nothing read yet is no name; anything read is one, NUL or not:
        // a name waited for past its send would never come.
        if (have == 0) return u;
        const void* nul = std::memchr(at, '\0', look);
        const size_t len = nul ? size_t(static_cast<const char*>(nul) - at) : look;
        u.kind = Kind::Name;
        u.text.assign(at, len);
        start_ += nul ? len + 1 : len;
        named_ = true;
    } else {
        const long len = requestLength(reinterpret_cast<const unsigned char*>(at), have < 4 ? have : 4);
        if (len < 0) {
            refused_ = true;
            held_.clear();
            start_ = 0;
            u.kind = Kind::Refused;
            return u;
        }
        if (len == 0 || have < 4 + size_t(len)) return u;
        u.kind = Kind::Request;
        u.text.assign(at + 4, size_t(len));
        start_ += 4 + size_t(len);
    }
    // What was handed out goes once it is most of what is held.
    if (start_ * 2 >= held_.size()) {
        held_.erase(0, start_);
        start_ = 0;
    }
    return u;
}

}  // namespace jqzw
