#include "paddr_sel.h"

#include <cstdio>
#include <cstring>

#include "nsap_text.h"

namespace qzc {

const char* sel2bin(const char* text, int* len) {
    static char octets[kSelectorMax];
    if (!text || !len) return nullptr;
    *len = 0;
    size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* digits = text + 2;
        size_t count = n - 2;
        if (!allHexDigits(digits)) return nullptr;
        if ((count + 1) / 2 > static_cast<size_t>(kSelectorMax)) {
            *len = static_cast<int>((count + 1) / 2);
            return nullptr;
        }
        size_t i = 0;
        for (; i + 1 < count; i += 2) octets[i / 2] = static_cast<char>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1]));
        // An odd last digit alone makes the last octet.
        if (i < count) octets[i / 2] = static_cast<char>(hexValue(digits[i]));
        *len = static_cast<int>((count + 1) / 2);
        return octets;
    }
    const char* start = text;
    if (text[0] == '"') {
        ++start;
        const char* close = std::strchr(start, '"');
        n = close ? static_cast<size_t>(close - start) : std::strlen(start);
    }
    if (n > static_cast<size_t>(kSelectorMax)) {
        *len = static_cast<int>(n);
        return nullptr;
    }
    std::memcpy(octets, start, n);
    *len = static_cast<int>(n);
    return octets;
}

int bin2sel(const char* octets, int n, char* out, int room) {
    if (!octets || !out || room <= 0 || n < 0) return 0;
    out[0] = '\0';
    bool printable = true;
    for (int i = 0; i < n; ++i)
        if (octets[i] < '!' || octets[i] > '~') printable = false;
    if (printable) {
        if (room <= n) return 0;
        std::memcpy(out, octets, static_cast<size_t>(n));
        out[n] = '\0';
        return 1;
    }
    if (room <= 2 * n + 2) return 0;
    std::memcpy(out, "0x", 2);
    for (int i = 0; i < n; ++i)
        std::snprintf(out + 2 + 2 * i, 3, "%02X", static_cast<unsigned char>(octets[i]));
    return 1;
}

}  // namespace qzc
