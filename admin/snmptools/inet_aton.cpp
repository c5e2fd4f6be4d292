// The dotted forms of an IPv4 address: one to four parts, each decimal,
// octal (leading 0) or hexadecimal (leading 0x); the last part fills what
// the earlier ones leave. These take the place of the C library's own in
// hostlookup.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdint>

// The tests build these under other names to hold them against the C
// library's on the same texts.
#ifndef HOSTLOOKUP_INET_ATON
#define HOSTLOOKUP_INET_ATON inet_aton
#define HOSTLOOKUP_INET_ADDR inet_addr
#endif

extern "C" int HOSTLOOKUP_INET_ATON(const char* text, struct in_addr* addr) {
    if (!text) return 0;
    uint32_t parts[4];
    int n = 0;
    const char* p = text;
    for (;;) {
        if (!isdigit(static_cast<unsigned char>(*p))) return 0;
        uint64_t v = 0;
        int base = 10;
        if (*p == '0') {
            base = 8;
            ++p;
            if (*p == 'x' || *p == 'X') {
                base = 16;
                ++p;
                if (!isxdigit(static_cast<unsigned char>(*p))) return 0;
            }
        }
        for (;; ++p) {
            int d;
            if (*p >= '0' && *p <= '9') d = *p - '0';
            else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
            else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
            else break;
            if (d >= base) return 0;
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull) return 0;
        }
        if (n == 4) return 0;
        parts[n++] = static_cast<uint32_t>(v);
        if (*p == '.') {
            ++p;
            continue;
        }
        break;
    }
    if (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) return 0;
    uint32_t a = parts[n - 1];
    for (int i = 0; i < n - 1; ++i)
        if (parts[i] > 0xFF) return 0;
    static const uint32_t lastMax[] = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    if (a > lastMax[n - 1]) return 0;
    for (int i = 0; i < n - 1; ++i) a |= parts[i] << (24 - 8 * i);
    if (addr) addr->s_addr = htonl(a);
    return 1;
}

extern "C" in_addr_t HOSTLOOKUP_INET_ADDR(const char* text) {
    struct in_addr a;
    if (!HOSTLOOKUP_INET_ATON(text, &a)) return INADDR_NONE;
    return a.s_addr;
}
