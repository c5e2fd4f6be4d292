// BER primitives. Lengths found in received data are never trusted: every
// decoder compares them with what remains of the buffer in 64-bit arithmetic,
// so that neither a huge length nor a length near INT_MAX can make it read
// past the data.
#include <cstring>

#include "qzsnmp_ber.h"
#include "ber_size.h"

namespace {

constexpr int kValueWordSize = 4;      // the only intsize the integer calls take
constexpr int kObjidMaxContents = 512;  // the longest OID contents we encode
constexpr uint8_t kHighTagForm = 0x1F;
constexpr uint8_t kLongLength = 0x80;

// Decodes the length bytes at data, of which avail are readable. Returns the
// number of length bytes, or 0 when refused.
int parseLengthBounded(const uint8_t* data, int avail, uint32_t* length) {
    if (avail < 1) return 0;
    uint8_t first = data[0];
    if (!(first & kLongLength)) {
        *length = first;
        return 1;
    }
    int n = first & 0x7F;
    // 0x80 is the indefinite form; more than 4 bytes do not fit the word.
    if (n == 0 || n > 4 || n + 1 > avail) return 0;
    uint32_t v = 0;
    for (int i = 1; i <= n; ++i) v = (v << 8) | data[i];
    *length = v;
    return n + 1;
}

// Tag and length of the element at data within remaining bytes. On success
// *headerLen is the size of tag and length bytes, *contentLen the contents'
// length, and the contents lie wholly within the remaining bytes.
bool parseElement(const uint8_t* data, int remaining, uint8_t* tag, int* headerLen,
                  int* contentLen) {
    if (!data || remaining < 1) return false;
    if ((data[0] & kHighTagForm) == kHighTagForm) return false;
    uint32_t len = 0;
    int lenBytes = parseLengthBounded(data + 1, remaining - 1, &len);
    if (lenBytes == 0) return false;
    uint64_t total = static_cast<uint64_t>(1 + lenBytes) + len;
    if (total > static_cast<uint64_t>(remaining)) return false;
    *tag = data[0];
    *headerLen = 1 + lenBytes;
    *contentLen = static_cast<int>(len);
    return true;
}

bool isIntegerClass(uint8_t tag) {
    return tag == QZASN_INTEGER || tag == QZASN_IPADDRESS || tag == QZASN_COUNTER ||
           tag == QZASN_GAUGE || tag == QZASN_TIMETICKS;
}

}  // namespace

const uint8_t* asn_parse_length(const uint8_t* data, uint32_t* length) {
    if (!data || !length) return nullptr;
    // No remaining count is given: the long form reads at most 5 bytes.
    int n = parseLengthBounded(data, 5, length);
    return n ? data + n : nullptr;
}

uint8_t* asn_build_length(uint8_t* data, int* datalength, int length) {
    if (!data || !datalength || length < 0 || length > 0xFFFF) return nullptr;
    int need = _QZasnLengthSize(length);
    if (*datalength < need) return nullptr;
    if (need == 1) {
        data[0] = static_cast<uint8_t>(length);
    } else if (need == 2) {
        data[0] = 0x81;
        data[1] = static_cast<uint8_t>(length);
    } else {
        data[0] = 0x82;
        data[1] = static_cast<uint8_t>(length >> 8);
        data[2] = static_cast<uint8_t>(length);
    }
    *datalength -= need;
    return data + need;
}

const uint8_t* asn_parse_header(const uint8_t* data, int* datalength, uint8_t* type) {
    if (!datalength || !type) return nullptr;
    int hdr = 0, len = 0;
    uint8_t tag = 0;
    if (!parseElement(data, *datalength, &tag, &hdr, &len)) return nullptr;
    *type = tag;
    *datalength = len;
    return data + hdr;
}

uint8_t* asn_build_header(uint8_t* data, int* datalength, uint8_t type, int length) {
    if (!data || !datalength || *datalength < 1) return nullptr;
    // Check the whole header first so that a refusal writes nothing.
    if (length < 0 || length > 0xFFFF || *datalength < 1 + _QZasnLengthSize(length)) return nullptr;
    data[0] = type;
    *datalength -= 1;
    return asn_build_length(data + 1, datalength, length);
}

const uint8_t* asn_parse_int(const uint8_t* data, int* datalength, uint8_t* type, int32_t* intp,
                             int intsize) {
    if (!datalength || !type || !intp || intsize != kValueWordSize) return nullptr;
    int hdr = 0, len = 0;
    uint8_t tag = 0;
    if (!parseElement(data, *datalength, &tag, &hdr, &len)) return nullptr;
    if (!isIntegerClass(tag)) return nullptr;
    *type = tag;
    const uint8_t* p = data + hdr;
    int n = len;
    if (tag == QZASN_IPADDRESS) {
        // An address has exactly four bytes; anything else is not one.
        if (n != 4) return nullptr;
        std::memcpy(intp, p, 4);
        *datalength -= hdr + len;
        return p + len;
    }
    // An unsigned value with its top bit set carries a leading zero byte.
    if (n == kValueWordSize + 1 && p[0] == 0) {
        ++p;
        --n;
    }
    if (n > kValueWordSize) return nullptr;
    uint32_t value = (tag == QZASN_INTEGER && n > 0 && (p[0] & 0x80)) ? 0xFFFFFFFFu : 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | p[i];
    *intp = static_cast<int32_t>(value);
    *datalength -= hdr + len;
    return data + hdr + len;
}

uint8_t* asn_build_int(uint8_t* data, int* datalength, uint8_t type, const int32_t* intp,
                       int intsize) {
    if (!data || !datalength || !intp || intsize != kValueWordSize) return nullptr;
    bool isSigned;
    uint8_t tag = type;
    switch (type) {
    case QZASN_INTEGER:
        isSigned = true;
        break;
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        isSigned = false;
        break;
    case QZASN_UINTEGER:
        isSigned = false;
        tag = QZASN_INTEGER;
        break;
    default:
        return nullptr;
    }
    uint32_t word = static_cast<uint32_t>(*intp);
    const uint32_t value = word;
    const uint32_t topNine = 0xFF800000u;
    int size = kValueWordSize;
    // Drop leading bytes that only repeat the sign (the shortest form).
    while (size > 1 && ((word & topNine) == 0 || (isSigned && (word & topNine) == topNine))) {
        --size;
        word <<= 8;
    }
    bool zeroFirst = !isSigned && size == kValueWordSize && (value & 0x80000000u);
    int contents = size + (zeroFirst ? 1 : 0);
    uint8_t* p = asn_build_header(data, datalength, tag, contents);
    if (!p || *datalength < contents) return nullptr;
    if (zeroFirst) *p++ = 0;
    for (int i = size - 1; i >= 0; --i) *p++ = static_cast<uint8_t>(value >> (8 * i));
    *datalength -= contents;
    return p;
}

uint8_t* asn_build_intclass(uint8_t* data, int* datalength, const int32_t* intp, int intsize,
                            uint8_t asntype) {
    return asn_build_int(data, datalength, asntype, intp, intsize);
}

const uint8_t* asn_parse_string(const uint8_t* data, int* datalength, uint8_t* type,
                                uint8_t* string, int* strlength) {
    if (!datalength || !type || !strlength) return nullptr;
    int hdr = 0, len = 0;
    uint8_t tag = 0;
    if (!parseElement(data, *datalength, &tag, &hdr, &len)) return nullptr;
    if (len > *strlength || (len > 0 && !string)) return nullptr;
    *type = tag;
    if (len > 0) std::memcpy(string, data + hdr, static_cast<size_t>(len));
    *strlength = len;
    *datalength -= hdr + len;
    return data + hdr + len;
}

uint8_t* asn_build_string(uint8_t* data, int* datalength, uint8_t type, const uint8_t* string,
                          int strlength) {
    if (strlength < 0 || (strlength > 0 && !string)) return nullptr;
    uint8_t* p = asn_build_header(data, datalength, type, strlength);
    if (!p || *datalength < strlength) return nullptr;
    if (strlength > 0) std::memcpy(p, string, static_cast<size_t>(strlength));
    *datalength -= strlength;
    return p + strlength;
}

const uint8_t* asn_parse_objid(const uint8_t* data, int* datalength, uint8_t* type,
                               ObjectID* objid, int* objidlength) {
    if (!datalength || !type || !objid || !objidlength) return nullptr;
    int hdr = 0, len = 0;
    uint8_t tag = 0;
    if (!parseElement(data, *datalength, &tag, &hdr, &len)) return nullptr;
    *type = tag;
    if (tag != QZASN_OBJECT_ID) return nullptr;
    // n content bytes give at most n + 1 sub-identifiers (the first splits
    // in two), so this bound keeps every store inside objid.
    if (static_cast<int64_t>(len) + 1 > *objidlength) return nullptr;
    const uint8_t* p = data + hdr;
    const uint8_t* end = p + len;
    int count = 1;  // position 0 is filled by the split of the first one
    objid[0] = 0;
    while (p < end) {
        uint8_t byte = *p;
        if (!(byte & 0x80)) {  // most sub-identifiers are below 128
            objid[count++] = byte;
            ++p;
            continue;
        }
        uint32_t sub = 0;
        do {
            // A run whose last byte still has the top bit set is cut off.
            if (p == end) return nullptr;
            byte = *p++;
            sub = (sub << 7) | (byte & 0x7F);  // longer runs keep the low 32 bits
        } while (byte & 0x80);
        objid[count++] = sub;
    }
    // Empty contents leave the single sub-identifier 0 (and write nothing
    // past it, so a capacity of 1 is enough for them).
    uint32_t first = count > 1 ? objid[1] : 0;
    if (count == 1) {
        objid[0] = 0;
    } else if (first < 40) {
        objid[0] = 0;
    } else if (first < 80) {
        objid[0] = 1;
        objid[1] = first - 40;
    } else {
        objid[0] = 2;
        objid[1] = first - 80;
    }
    *objidlength = count;
    *datalength -= hdr + len;
    return data + hdr + len;
}

int _QZasnObjidContentSize(const ObjectID* objid, int objidlength) {
    // A lone first arc is written as one byte holding the arc itself, as the
    // common command-line tools send it, so that a walk can start at .1 or .2.
    if (!objid || objidlength < 1 || objid[0] > 2) return -1;
    // 64 bits: a huge second arc must not wrap into a small first byte.
    uint64_t combined = objidlength > 1 ? 40ull * objid[0] + objid[1] : objid[0];
    if (combined >= 128) return -1;
    int used = 1;
    for (int i = 2; i < objidlength; ++i) {
        used += _QZasnSubidSize(objid[i]);
        if (used > kObjidMaxContents) return -1;
    }
    return used;
}

uint8_t* asn_build_objid(uint8_t* data, int* datalength, uint8_t /*type*/, const ObjectID* objid,
                         int objidlength) {
    // Sized first, then written straight into place: no scratch copy.
    int used = _QZasnObjidContentSize(objid, objidlength);
    if (used < 0) return nullptr;
    uint8_t* p = asn_build_header(data, datalength, QZASN_OBJECT_ID, used);
    if (!p || *datalength < used) return nullptr;
    p = _QZasnPutObjidContents(p, objid, objidlength);
    *datalength -= used;
    return p;
}

const uint8_t* asn_parse_null(const uint8_t* data, int* datalength, uint8_t* type) {
    if (!datalength || !type || !data || *datalength < 1) return nullptr;
    *type = data[0];
    int hdr = 0, len = 0;
    uint8_t tag = 0;
    if (!parseElement(data, *datalength, &tag, &hdr, &len)) return nullptr;
    if (tag != QZASN_NULL || len != 0) return nullptr;
    *datalength -= hdr;
    return data + hdr;
}

uint8_t* asn_build_null(uint8_t* data, int* datalength, uint8_t type) {
    return asn_build_header(data, datalength, type, 0);
}
