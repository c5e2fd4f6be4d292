/*
 * Reads one BER element from the start of the buffer by recursion, passing the depth down and
 * handing the position back through *at only on success. The running count lives in Walk, so it
 * outlasts a failed read and deepElements returns it either way.
 */
#include "decoder_notes.h"

namespace pmd {

namespace {

struct Walk {
    const uint8_t* b;
    size_t most;
    size_t count = 0;

    // The element at *at within end, and what it holds; false when it does
    // not read (or the count is past most: no need to go on).
    bool element(size_t end, size_t* at, int depth) {
        if (depth > kDeepestLevel) return false;
        size_t p = *at;
        if (p >= end) return false;
        const bool constructed = (b[p] & 0x20) != 0;
        if ((b[p++] & 0x1F) == 0x1F) {
            for (int k = 0;; ++k) {
                if (p >= end || k > 4) return false;
                if ((b[p++] & 0x80) == 0) break;
            }
        }
        if (p >= end) return false;
        const uint8_t first = b[p++];
        // Counted before the length is checked; with most at 64 the walk stops at a count of 65.
        if (depth >= kNotedDepth && ++count > most) return false;
        if (first == 0x80) {
            if (!constructed) return false;
            for (;;) {
                // Tested before reading a child, so the end marker is not itself counted.
                if (end - p >= 2 && b[p] == 0x00 && b[p + 1] == 0x00) {
                    *at = p + 2;
                    return true;
                }
                if (!element(end, &p, depth + 1)) return false;
            }
        }
        size_t len = first;
        if (first & 0x80) {
            const size_t n = first & 0x7F;
            if (n > 4 || end - p < n) return false;
            len = 0;
            // Length octets 82 01 00 give n = 2 and len = 256.
            for (size_t i = 0; i < n; ++i) len = (len << 8) | b[p++];
        }
        if (end - p < len) return false;
        const size_t stop = p + len;
        // Children are bounded by stop, not end, so none runs past its parent.
        if (constructed)
            while (p < stop)
                if (!element(stop, &p, depth + 1)) return false;
        *at = stop;
        return true;
    }
};

}  // namespace

size_t deepElements(const uint8_t* bytes, size_t len, size_t most) {
    if (bytes == nullptr) return 0;
    Walk w{bytes, most};
    size_t at = 0;
    // Octets after the first element are not looked at.
    w.element(len, &at, 1);
    return w.count;
}

}  // namespace pmd
