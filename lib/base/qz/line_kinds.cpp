#include "qzlinekinds.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Whether a format has words of its own beside its conversions.
bool hasWords(const char* format) {
    for (const char* p = format; *p; ++p) {
        if (*p == '%') {
            // Past the conversion: flags, width, precision and length, then its letter.
            ++p;
            while (*p && std::strchr("#0- +'123456789.*hlLqjzt", *p)) ++p;
            if (!*p) break;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(*p))) return true;
    }
    return false;
}

// The text without its digits, as a count line names it.
std::string withoutDigits(const char* text) {
    std::string out;
    for (const char* p = text; *p && out.size() < 160; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            if (out.empty() || out.back() != '#') out += '#';
        } else {
            out += *p;
        }
    }
    return out;
}

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

uint64_t QZlineKinds::kindOf(const void* site, const char* format, const char* text) {
    uint64_t h = mix(reinterpret_cast<uintptr_t>(site), reinterpret_cast<uintptr_t>(format));
    if (format == nullptr || text == nullptr || hasWords(format)) return h;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) h = mix(h, static_cast<unsigned char>(*p));
    return h;
}

std::string QZlineKinds::whatOf(const char* format, const char* text) {
    if (format == nullptr) return "";
    if (text == nullptr || hasWords(format)) return format;
    return withoutDigits(text);
}

bool QZlineKinds::admit(uint64_t kind, const std::function<std::string()>& what, uint64_t tag,
                        Clock::time_point now) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = held_.find(kind);
    if (it != held_.end()) {
        // Within its interval, or past it with its count not yet out (the
        // count is due()'s, and a new interval starts after it).
        Held& h = it->second;
        if (h.written < burst_ && h.more == 0 && now - h.since < interval_) {
            ++h.written;
            return true;
        }
        ++h.more;
        return false;
    }
    if (held_.size() >= kinds_) {
        if (!othersOpen_) {
            others_ = Held{now, 0, 0, "", 0};
            othersOpen_ = true;
        }
        ++others_.more;
        return false;
    }
    held_.emplace(kind, Held{now, 1, 0, what(), tag});
    return true;
}

void QZlineKinds::due(Clock::time_point now, const Count& count) {
    std::vector<Held> ended;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const bool atEnd = now == Clock::time_point::max();
        for (auto it = held_.begin(); it != held_.end();) {
            if (atEnd || now - it->second.since >= interval_) {
                if (it->second.more > 0) ended.push_back(std::move(it->second));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        if (othersOpen_ && (atEnd || now - others_.since >= interval_)) {
            ended.push_back(others_);
            othersOpen_ = false;
        }
    }
    // Written outside the lock: the count may go through the same log.
    for (const Held& h : ended) count(h.more, h.what, h.tag);
}

bool QZlineKinds::holdsCounts() {
    std::lock_guard<std::mutex> hold(lock_);
    if (othersOpen_) return true;
    for (const auto& entry : held_)
        if (entry.second.more > 0) return true;
    return false;
}
