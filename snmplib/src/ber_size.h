// Sizes of BER elements as the encoders of the library write them, so that a
// message can be measured first and then written front to back in one pass;
// each mirrors its encoder's refusals with -1. Then the writers of elements
// already measured: they check nothing, the measuring did.
#pragma once

#include <cstdint>

#include "qzsnmp_types.h"

// Bytes of a length field (1 to 3) for a length of 0 to 65535.
inline int _QZasnLengthSize(int length) { return length < 0x80 ? 1 : length <= 0xFF ? 2 : 3; }

// Bytes of one sub-identifier after the first pair (1 to 5).
inline int _QZasnSubidSize(uint32_t sub) {
    return 1 + (sub >= (1u << 7)) + (sub >= (1u << 14)) + (sub >= (1u << 21)) + (sub >= (1u << 28));
}

// Contents bytes of asn_build_int for the value and type, or -1 for a type it
// refuses.
inline int _QZasnIntContentSize(uint8_t type, int32_t value) {
    bool isSigned;
    switch (type) {
    case QZASN_INTEGER: isSigned = true; break;
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
    case QZASN_UINTEGER: isSigned = false; break;
    default: return -1;
    }
    uint32_t word = static_cast<uint32_t>(value);
    if (isSigned) {
        // Leading bytes that only repeat the sign are dropped.
        if (static_cast<int32_t>(word) < 0) word = ~word;
        return word < 0x80u ? 1 : word < 0x8000u ? 2 : word < 0x800000u ? 3 : 4;
    }
    return word < 0x80u ? 1 : word < 0x8000u ? 2 : word < 0x800000u ? 3 : word < 0x80000000u ? 4 : 5;
}

// Contents bytes of asn_build_objid for the identifier, or -1 when it is
// refused.
int _QZasnObjidContentSize(const ObjectID* objid, int objidlength);

// Tag and length (0 to 65535).
inline uint8_t* _QZasnPutHeader(uint8_t* p, uint8_t tag, int len) {
    *p++ = tag;
    if (len < 0x80) {
        *p++ = static_cast<uint8_t>(len);
    } else if (len <= 0xFF) {
        *p++ = 0x81;
        *p++ = static_cast<uint8_t>(len);
    } else {
        *p++ = 0x82;
        *p++ = static_cast<uint8_t>(len >> 8);
        *p++ = static_cast<uint8_t>(len);
    }
    return p;
}

// An integer element of contents bytes as _QZasnIntContentSize gave them
// (5: a zero byte, then the four bytes of the word).
inline uint8_t* _QZasnPutInt(uint8_t* p, uint8_t tag, int32_t value, int contents) {
    *p++ = tag;
    *p++ = static_cast<uint8_t>(contents);
    uint32_t word = static_cast<uint32_t>(value);
    if (contents == 5) {
        *p++ = 0;
        contents = 4;
    }
    for (int i = contents - 1; i >= 0; --i) *p++ = static_cast<uint8_t>(word >> (8 * i));
    return p;
}

// The contents of an identifier that _QZasnObjidContentSize accepted.
inline uint8_t* _QZasnPutObjidContents(uint8_t* p, const ObjectID* objid, int objidlength) {
    *p++ = static_cast<uint8_t>(objidlength > 1 ? 40u * objid[0] + objid[1] : objid[0]);
    for (int i = 2; i < objidlength; ++i) {
        uint32_t sub = objid[i];
        if (sub < 0x80) {
            *p++ = static_cast<uint8_t>(sub);
            continue;
        }
        for (int g = _QZasnSubidSize(sub) - 1; g > 0; --g)
            *p++ = static_cast<uint8_t>(((sub >> (7 * g)) & 0x7F) | 0x80);
        *p++ = static_cast<uint8_t>(sub & 0x7F);
    }
    return p;
}
