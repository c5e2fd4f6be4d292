// Hexadecimal dump, the one definition used by the tools and the SNMP packet
// dump.
#include "qzhexdump.h"

namespace {
constexpr int kRowBytes = 16;
}

void fhexdump(FILE* fp, const void* buf, int size) {
    if (!fp || !buf || size <= 0) return;
    const unsigned char* bytes = static_cast<const unsigned char*>(buf);
    char text[kRowBytes + 1];
    // long: the step past the last row must not overflow near INT_MAX.
    for (long row = 0; row < size; row += kRowBytes) {
        std::fprintf(fp, "  %4d:  ", static_cast<int>(row));
        for (int i = 0; i < kRowBytes; ++i) {
            if (row + i < size) {
                unsigned char c = bytes[row + i];
                std::fprintf(fp, "%02x ", c);
                text[i] = (c >= 32 && c <= 126) ? static_cast<char>(c) : '.';
            } else {
                std::fputs("-- ", fp);
                text[i] = '.';
            }
        }
        text[kRowBytes] = '\0';
        std::fprintf(fp, "    %s\n", text);
    }
}

void hexdump(const void* buf, int size) { fhexdump(stdout, buf, size); }
