// The support library's own BER: an element writer that grows a byte vector
// and a bounded element reader over a span. Private to libqzcmapi.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qzcmapi {

using Bytes = std::vector<uint8_t>;

enum Cls : uint8_t { kUniversal = 0x00, kApplication = 0x40, kContext = 0x80, kPrivate = 0xC0 };
constexpr uint8_t kConstructed = 0x20;

// Identifier octets of class cls (kUniversal...), constructed or not, and tag
// number num (the high form from 31 on).
void putIdentifier(Bytes& out, uint8_t cls, bool constructed, uint32_t num);
void putLength(Bytes& out, size_t n);
// One whole element.
void putElement(Bytes& out, uint8_t cls, bool constructed, uint32_t num, const uint8_t* content, size_t n);
inline void putElement(Bytes& out, uint8_t cls, bool constructed, uint32_t num, const Bytes& content) {
    putElement(out, cls, constructed, num, content.data(), content.size());
}
// The contents of an INTEGER: minimal two's complement.
Bytes integerContent(int64_t v);
// The contents of an OBJECT IDENTIFIER; false for fewer than two arcs or a
// first pair that no identifier has.
bool oidContent(const uint32_t* arcs, size_t n, Bytes& out);

// One element as read: where its parts lie. Indefinite lengths are resolved
// to the end-of-contents octets of their level.
struct Element {
    uint8_t cls = 0;          // kUniversal...
    bool constructed = false;
    uint32_t num = 0;
    const uint8_t* begin = nullptr;    // identifier
    const uint8_t* content = nullptr;
    size_t contentLen = 0;
    const uint8_t* end = nullptr;      // after the element (and its end-of-contents)
};

// Reads one element at p, within [p, limit); false for anything that is not
// a whole element. depth bounds the nesting of indefinite lengths.
bool readElement(const uint8_t* p, const uint8_t* limit, Element* e, int depth = 0);

// Content decoders; false when the content does not fit.
bool readSigned(const uint8_t* c, size_t n, int64_t min, int64_t max, int64_t* out);
bool readUnsigned32(const uint8_t* c, size_t n, uint32_t* out);
// Counts the arcs (out null) or writes them; false for a malformed identifier
// or an arc above 32 bits.
bool readOid(const uint8_t* c, size_t n, uint32_t* out, size_t* count);

}  // namespace qzcmapi
