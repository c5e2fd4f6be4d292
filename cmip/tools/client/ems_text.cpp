// Trimming and hexadecimal text of the client routines.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "qzeclient.h"

namespace {
bool space(char c) { return c == ' ' || c == '\t' || c == '\f'; }
int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

extern "C" char* ems_trim(char* text) {
    if (!text || !*text) return text;
    char* start = text;
    while (space(*start)) ++start;
    char* end = start + std::strlen(start);
    while (end > start && space(end[-1])) *--end = '\0';
    if (start != text) std::memmove(text, start, std::strlen(start) + 1);
    return text;
}

extern "C" int ems_hex_to_bytes(char* text, unsigned char* bytes) {
    ems_trim(text);
    const char* p = text;
    while (*p == '0') ++p;
    while (*p == 'x' || *p == 'X') ++p;
    size_t n = std::strlen(p);
    if (n == 0) return 0;
    for (size_t i = 0; i < n; ++i)
        if (digit(p[i]) < 0) return -1;
    int out = 0;
    size_t i = 0;
    if (n % 2) bytes[out++] = static_cast<unsigned char>(digit(p[i++]));
    for (; i < n; i += 2) bytes[out++] = static_cast<unsigned char>(digit(p[i]) << 4 | digit(p[i + 1]));
    return out;
}

extern "C" char* ems_bytes_to_hex(char* text, int count, const unsigned char* bytes) {
    if (!bytes || count < 1 || count > 4096) {
        std::strcpy(text, "byte string error");
        return text;
    }
    char* p = text;
    for (int i = 0; i < count; ++i, p += 2) std::snprintf(p, 3, "%1x%1x", bytes[i] >> 4, bytes[i] & 0xF);
    *p = '\0';
    return text;
}
