// Walking, counting, checking and writing the BER contents octets of object
// identifiers (X.690 8.19). The first subidentifier is never split here.

#include <cstring>

#include "xmp_util_int.h"

extern "C" {

// Takes no length: the walk stops only at an octet below 0x80, so ptr must stand at a terminated
// subidentifier. Octets 0x81 0x00 give 1, then (1 << 7) | 0 = 128, and the pointer returned is two
// further on, at the next subidentifier.
const OM_uint8* _mp_oid_decode(const OM_uint8* ptr, OM_uint32* pvalue) {
    OM_uint32 value = 0;
    for (;;) {
        OM_uint8 octet = *ptr++;
        value = (value << 7) | (octet & 0x7Fu);
        if (octet < 0x80) break;
    }
    *pvalue = value;
    return ptr;
}

// Succeeds only when the identifier holds exactly count subidentifiers; one too few or too many is
// OM_WRONG_VALUE_MAKEUP. An empty identifier with count 0 succeeds. After a failure pint may
// already hold the leading values.
OM_return_code _mp_oid_decode_array(const OM_object_identifier* poid, OM_uint32 count, OM_uint32* pint) {
    MPU_TRACE2(LEVEL_UTIL, DEBUG_ENTRY, "_mp_oid_decode_array", DT_ADDRESS, poid, 0, DT_INT_DEC, count, 1);
    OM_return_code rc = OM_WRONG_VALUE_MAKEUP;
    if (poid != nullptr && (poid->elements != nullptr || poid->length == 0) && pint != nullptr) {
        const unsigned char* p = static_cast<const unsigned char*>(poid->elements);
        OM_uint32 left = _mp_om_str_len(poid), stored = 0;
        bool overflow = false;
        while (left > 0 && stored < count && !overflow) {
            OM_uint32 value = 0;
            bool ended = false;
            while (left > 0 && !ended) {
                // Seven more bits would not fit in 32 once the value passes this.
                if (value > 0x1FFFFFFu) {
                    // The limit itself still fits: 0x1FFFFFF shifted by seven with 0x7F added is
                    // 0xFFFFFFFF.
                    overflow = true;
                    break;
                }
                unsigned char octet = *p++;
                --left;
                value = (value << 7) | (octet & 0x7Fu);
                ended = octet < 0x80;
            }
            // Octets that ran out inside a subidentifier leave stored below count, which the final
            // test turns into a failure.
            if (overflow || !ended) break;
            pint[stored++] = value;
        }
        rc = (!overflow && left == 0 && stored == count) ? OM_SUCCESS : OM_WRONG_VALUE_MAKEUP;
    }
    MPU_TRACE1(LEVEL_UTIL, DEBUG_EXIT, "_mp_oid_decode_array", DT_OM_RETURN, rc, 1);
    return rc;
}

// Each octet with a clear top bit ends one subidentifier, so counting those needs no decoding:
// 0x2A 0x81 0x00 gives 2. Null elements are refused even at length 0, and pcount, which may be
// null, is written only on success.
OM_return_code _mp_oid_length(const OM_object_identifier* poid, OM_uint32* pcount) {
    if (poid == nullptr || poid->elements == nullptr) return OM_POINTER_INVALID;
    const unsigned char* p = static_cast<const unsigned char*>(poid->elements);
    OM_uint32 n = _mp_om_str_len(poid), ends = 0;
    for (OM_uint32 i = 0; i < n; ++i)
        if (p[i] < 0x80) ++ends;
    if (n > 0 && p[n - 1] >= 0x80) return OM_WRONG_VALUE_MAKEUP;
    if (pcount) *pcount = ends;
    return OM_SUCCESS;
}

// Accepts up to 63 subidentifiers as encoded.
OM_return_code _mp_oid_valid(const OM_object_identifier* poid) {
    OM_uint32 count = 0;
    OM_return_code rc = _mp_oid_length(poid, &count);
    // A first subidentifier of several octets (2.48 and up) is well formed
    // BER, so it is not refused here: only the count and the terminations are.
    if (rc == OM_SUCCESS && count >= 64) rc = OM_TOO_MANY_VALUES;
    MPU_TRACE1(LEVEL_UTIL, DEBUG_PROCESS, "_mp_oid_valid", DT_OM_RETURN, rc, 1);
    return rc;
}

OM_uint32 _mp_septcount(OM_uint32 value) {
    if (value < (1u << 7)) return 1;
    if (value < (1u << 14)) return 2;
    if (value < (1u << 21)) return 3;
    if (value < (1u << 28)) return 4;
    return 5;
}

OM_uint32 _mp_septcount_array(OM_uint32 count, const OM_uint32* pint) {
    OM_uint32 total = 0;
    for (OM_uint32 i = 0; i < count; ++i) total += _mp_septcount(pint[i]);
    return total;
}

// Fills from the last octet back, since the low seven bits come off first. For 300, n is 2: ptr[1]
// gets 0xAC, ptr[0] gets 0x82, then the last octet loses its top bit, giving 0x82 0x2C. The caller
// provides _mp_septcount(value) octets.
OM_uint8* _mp_oid_encode(OM_uint32 value, OM_uint8* ptr) {
    OM_uint32 n = _mp_septcount(value);
    for (OM_uint32 i = n; i-- > 0;) {
        ptr[i] = static_cast<unsigned char>(0x80u | (value & 0x7Fu));
        value >>= 7;
    }
    ptr[n - 1] &= 0x7Fu;
    return ptr + n;
}

// Needs _mp_septcount_array(count, pint) octets at pber; the result points just past the last one
// written.
OM_uint8* _mp_oid_encode_array(OM_uint32 count, const OM_uint32* pint, OM_uint8* pber) {
    for (OM_uint32 i = 0; i < count; ++i) {
        if (pint[i] <= 127)
            *pber++ = static_cast<unsigned char>(pint[i]);
        else
            pber = _mp_oid_encode(pint[i], pber);
    }
    return pber;
}

}  // extern "C"
