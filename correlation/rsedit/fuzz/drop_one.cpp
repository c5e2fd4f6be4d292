#include "drop_one.h"

#include <cstdlib>

#include "NodeKinds.h"

int rseditDropOne(const uint8_t* data, size_t size) {
    int kind = 0;
    if (!dropKind(data, size, &kind)) return 1;
    // What is taken is a kind the templates offer.
    if (kind < kFirstKind || kind > kLastKind) std::abort();
    return 0;
}
