// Octets written as hexadecimal text in the codec's tests, both ways.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "xom.h"

namespace bertest {

using Bytes = std::vector<OM_uint8>;

// Skips every character but 0-9 and A-F, lower-case letters included: "0a 1B" pairs 0 with 1 and
// gives 01. A last digit without a partner is dropped.
inline Bytes hex(const char* text) {
    Bytes out;
    unsigned v = 0;
    int n = 0;
    for (const char* p = text; *p; p++) {
        int d = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10 : -1;
        if (d < 0) continue;
        v = v * 16 + static_cast<unsigned>(d);
        if (++n == 2) {
            out.push_back(static_cast<OM_uint8>(v));
            v = 0;
            n = 0;
        }
    }
    return out;
}

inline std::string show(const Bytes& b) {
    std::string s;
    // Room for two digits, a space and the closing zero.
    char t[4];
    for (OM_uint8 o : b) {
        snprintf(t, sizeof t, "%02X ", o);
        s += t;
    }
    return s;
}

}  // namespace bertest
