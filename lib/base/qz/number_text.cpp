// Number-to-text and text-to-number conversions of the library.
#include "qzutil.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Converts longs to decimal text, and text in bases 2 to 36 to unsigned values. ltoa fills a local
// buffer from its end backwards and returns a malloc'd copy that the caller frees, or null when
// memory is short. _QZstrtoul reads its digits through digitValue and keeps the result within 32
// bits, whatever the width of long.
char* ltoa(long n) {
    char work[32];
    char* p = work + sizeof work;
    *--p = '\0';
    // Work on the magnitude as unsigned, so that the most negative long is
    // not negated out of range.
    unsigned long magnitude = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) *--p = '-';
    size_t size = static_cast<size_t>(work + sizeof work - p);
    char* text = static_cast<char*>(std::malloc(size));
    if (text) std::memcpy(text, p, size);
    return text;
}

namespace {
// Value of c as a digit (0-9, then a-z or A-Z for 10-35), or 36 for none.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 36;
}
}  // namespace

unsigned long _QZstrtoul(const char* str, char** ptr, int base) {
    constexpr uint64_t kLargest = 0xFFFFFFFFu;
    // Set first, so that the early returns below report that nothing was consumed.
    if (ptr) *ptr = const_cast<char*>(str);
    if (!str) return 0;
    if (base != 0 && (base < 2 || base > 36)) {
        errno = EINVAL;
        return 0;
    }

    const char* p = str;
    bool negative = false;
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
    }
    bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (base == 0) base = hexPrefix ? 16 : p[0] == '0' ? 8 : 10;
    if (digitValue(*p) >= base) return 0;
    // The prefix is skipped only when a hex digit follows: "0xg" yields 0 and leaves ptr at the x.
    if (base == 16 && hexPrefix && digitValue(p[2]) < 16) p += 2;

    uint64_t value = 0;
    bool overflow = false;
    // After an overflow the digits are still consumed, so ptr ends behind the whole number, while
    // value stays put and cannot wrap 64 bits.
    for (int d; (d = digitValue(*p)) < base; ++p) {
        if (!overflow) {
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            overflow = value > kLargest;
        }
    }
    if (ptr) *ptr = const_cast<char*>(p);
    if (overflow) {
        errno = ERANGE;
        return static_cast<unsigned long>(kLargest);
    }
    // A minus sign wraps modulo 2^32: "-1" gives 4294967295.
    if (negative) value = (0 - value) & kLargest;
    return static_cast<unsigned long>(value);
}
