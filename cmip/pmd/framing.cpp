#include "framing.h"

namespace pmd {

long frameMessage(const unsigned char* b, size_t have, size_t maxMessage) {
    if (have < 1) return 0;
    if (b[0] != 0x30) return -1;
    if (have < 2) return 0;
    const unsigned first = b[1];
    if (first < 0x80) {
        size_t total = 2 + first;
        return total <= maxMessage ? long(total) : -1;
    }
    const size_t count = first & 0x7f;
    // 0x80 is the indefinite form; five octets and more could name lengths
    // no reader here will hold.
    if (count == 0 || count > 4) return -1;
    if (have < 2 + count) return 0;
    size_t len = 0;
    for (size_t i = 0; i < count; ++i) len = (len << 8) | b[2 + i];
    if (len > maxMessage) return -1;
    size_t total = 2 + count + len;
    return total <= maxMessage ? long(total) : -1;
}

}  // namespace pmd
