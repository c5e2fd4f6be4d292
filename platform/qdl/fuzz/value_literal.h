// Stored values of any type, read from a fuzz input, as SQL literals of the
// harness's own making (digits and hex texts only, never the input's text):
// a type byte (n % kinds: NULL; integer, 8 bytes big-endian; real, 8 bytes
// of an IEEE double; text, a length byte and the bytes; blob, the same; with
// six kinds also an id, a byte n giving the decimal text of n % 16). Shared
// by the harnesses of the rows read back from the relational stores.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace qdlfuzz {

inline std::string hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// The next value, or "NULL" when the input ran out.
inline std::string literal(const uint8_t*& p, const uint8_t* end, int kinds = 5) {
    if (p >= end) return "NULL";
    int type = *p++ % kinds;
    auto word = [&]() {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = (v << 8) | (p < end ? *p++ : 0);
        return v;
    };
    switch (type) {
    case 0: return "NULL";
    case 1: return std::to_string(static_cast<int64_t>(word()));
    case 2: {
        uint64_t bits = word();
        double d;
        memcpy(&d, &bits, sizeof d);
        if (std::isnan(d)) return "NULL";
        if (std::isinf(d)) return d > 0 ? "9e999" : "-9e999";
        char buf[40];
        snprintf(buf, sizeof buf, "%.17g", d);
        return std::string(buf).find_first_of(".eE") == std::string::npos ? std::string(buf) + ".0" : buf;
    }
    case 5: return "'" + std::to_string((p < end ? *p++ : 0) % 16) + "'";
    default: {
        size_t n = p < end ? *p++ : 0;
        if (n > static_cast<size_t>(end - p)) n = static_cast<size_t>(end - p);
        std::string h = "X'" + hex(p, n) + "'";
        p += n;
        return type == 3 ? "CAST(" + h + " AS TEXT)" : h;
    }
    }
}

}  // namespace qdlfuzz
