// The support library's own BER elements (ber.h).
#include "ber.h"

namespace qzcmapi {

// Writes and reads BER at octet level. The writers append to a growing vector, with putElement
// joining identifier, length and contents. readElement goes the other way and only locates an
// element's parts as pointers into the caller's span, so that span must outlive the Element. The
// content decoders then work on the located octets and return false on failure. Tag numbers from
// 31 on are split into 7-bit groups, highest first: context, constructed, 201 becomes BF 81 49.
void putIdentifier(Bytes& out, uint8_t cls, bool constructed, uint32_t num) {
    uint8_t first = static_cast<uint8_t>(cls | (constructed ? kConstructed : 0));
    if (num < 31) {
        out.push_back(static_cast<uint8_t>(first | num));
        return;
    }
    out.push_back(static_cast<uint8_t>(first | 0x1F));
    uint8_t groups[5];
    int k = 0;
    do {
        groups[k++] = static_cast<uint8_t>(num & 0x7F);
        num >>= 7;
    } while (num);
    while (k-- > 0) out.push_back(static_cast<uint8_t>(groups[k] | (k ? 0x80 : 0)));
}

// Up to 127 the length is its own octet. Above that a count octet leads the significant octets,
// highest first: 300 is collected as 2C, 01 and written as 82 01 2C.
void putLength(Bytes& out, size_t n) {
    if (n < 0x80) {
        out.push_back(static_cast<uint8_t>(n));
        return;
    }
    uint8_t octets[sizeof(size_t)];
    int k = 0;
    while (n) {
        octets[k++] = static_cast<uint8_t>(n & 0xFF);
        n >>= 8;
    }
    out.push_back(static_cast<uint8_t>(0x80 | k));
    while (k-- > 0) out.push_back(octets[k]);
}

void putElement(Bytes& out, uint8_t cls, bool constructed, uint32_t num, const uint8_t* content, size_t n) {
    putIdentifier(out, cls, constructed, num);
    putLength(out, n);
    if (n) out.insert(out.end(), content, content + n);
}

Bytes integerContent(int64_t v) {
    Bytes b;
    for (int i = 7; i >= 0; i--) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    size_t skip = 0;
    // A leading octet goes only while the next one carries the same sign: 128 stays 00 80, because
    // 80 alone would read as -128, while -1 shrinks to FF. At least one octet remains.
    while (skip + 1 < b.size() && ((b[skip] == 0x00 && !(b[skip + 1] & 0x80)) || (b[skip] == 0xFF && (b[skip + 1] & 0x80))))
        skip++;
    return Bytes(b.begin() + static_cast<long>(skip), b.end());
}

namespace {
void putBase128(Bytes& out, uint64_t v) {
    uint8_t groups[10];
    int k = 0;
    do {
        groups[k++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (k-- > 0) out.push_back(static_cast<uint8_t>(groups[k] | (k ? 0x80 : 0)));
}
}  // namespace

bool oidContent(const uint32_t* arcs, size_t n, Bytes& out) {
    if (n < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return false;
    // The first two arcs share one number, which can be split again only because the second is at
    // most 39 under 0 and 1. So 1.3 gives 2B, and 2.999 gives 1079, written 88 37.
    putBase128(out, uint64_t(arcs[0]) * 40 + arcs[1]);
    for (size_t i = 2; i < n; i++) putBase128(out, arcs[i]);
    return true;
}

bool readElement(const uint8_t* p, const uint8_t* limit, Element* e, int depth) {
    if (depth > 64 || p >= limit) return false;
    const uint8_t* q = p;
    e->begin = p;
    uint8_t first = *q++;
    e->cls = first & 0xC0;
    e->constructed = (first & kConstructed) != 0;
    if ((first & 0x1F) != 0x1F) {
        e->num = first & 0x1F;
    } else {
        uint64_t num = 0;
        int groups = 0;
        do {
            if (q >= limit || ++groups > 5) return false;
            num = num << 7 | (*q & 0x7F);
        } while (*q++ & 0x80);
        // Five groups can hold 35 bits, hence the 64-bit accumulator. The limit also lets
        // decode.cpp store the number as an int32_t.
        if (num > 0x7FFFFFFF) return false;
        e->num = static_cast<uint32_t>(num);
    }
    if (q >= limit) return false;
    uint8_t l = *q++;
    if (l == 0x80) {
        // Indefinite: constructed only, up to the end-of-contents of this level.
        if (!e->constructed) return false;
        e->content = q;
        while (true) {
            if (limit - q >= 2 && q[0] == 0 && q[1] == 0) {
                e->contentLen = static_cast<size_t>(q - e->content);
                e->end = q + 2;
                return true;
            }
            // Each child is read just to find its end, since a 00 00 inside a child does not close
            // this level.
            Element child;
            if (!readElement(q, limit, &child, depth + 1)) return false;
            q = child.end;
        }
    }
    size_t len = l;
    if (l & 0x80) {
        int k = l & 0x7F;
        if (k > 4 || k == 0x7F) return false;
        len = 0;
        for (int i = 0; i < k; i++) {
            if (q >= limit) return false;
            len = len << 8 | *q++;
        }
    }
    // The length is compared with the octets left, not added to q first, which could pass the
    // span. The contents of a definite-length constructed element are not examined here.
    if (len > static_cast<size_t>(limit - q)) return false;
    e->content = q;
    e->contentLen = len;
    e->end = q + len;
    return true;
}

bool readSigned(const uint8_t* c, size_t n, int64_t min, int64_t max, int64_t* out) {
    if (n == 0 || n > 8) return false;
    // Starting from all ones or all zeros extends the sign: FF 7F becomes -129.
    int64_t v = (c[0] & 0x80) ? -1 : 0;
    for (size_t i = 0; i < n; i++) v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | c[i]);
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

bool readUnsigned32(const uint8_t* c, size_t n, uint32_t* out) {
    int64_t v;
    if (!readSigned(c, n, 0, 0xFFFFFFFFll, &v)) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Callers first pass a null out to learn the count, then an array of that size. The first
// subidentifier yields two arcs, so the count can reach n + 1.
bool readOid(const uint8_t* c, size_t n, uint32_t* out, size_t* count) {
    if (n == 0) return false;
    size_t k = 0;
    size_t i = 0;
    bool firstArc = true;
    while (i < n) {
        uint64_t v = 0;
        int groups = 0;
        if (c[i] == 0x80) return false;  // a padded subidentifier
        do {
            if (i >= n || ++groups > 5) return false;
            v = v << 7 | (c[i] & 0x7F);
        } while (c[i++] & 0x80);
        if (firstArc) {
            // Undoes the shared first number: 43 gives 1 and 3, and 1079 gives 2 and 999, since
            // everything from 80 up belongs to arc 2.
            uint64_t a0 = v < 40 ? 0 : v < 80 ? 1 : 2;
            uint64_t a1 = v - a0 * 40;
            if (a1 > 0xFFFFFFFFu) return false;
            if (out) {
                out[k] = static_cast<uint32_t>(a0);
                out[k + 1] = static_cast<uint32_t>(a1);
            }
            k += 2;
            firstArc = false;
        } else {
            if (v > 0xFFFFFFFFu) return false;
            if (out) out[k] = static_cast<uint32_t>(v);
            k++;
        }
    }
    *count = k;
    return true;
}

}  // namespace qzcmapi
