// Identifier conversions for applications: dotted text, arrays of arcs,
// appended arcs, and multiple-precision integers as octet strings. The first
// two arcs share the first subidentifier (X.690 8.19.4).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xmp_at.h"
#include "xmp_util_int.h"

namespace {

// The most arcs that the text conversions accept, in either direction. It also sizes their buffers
// on the stack, so the checks against it keep the writes within bounds.
constexpr OM_uint32 kMaxArcs = 64;
// Nineteen nines still fit an unsigned 64-bit value but twenty do not, so within this limit the
// sum in at_str_to_oid cannot wrap before it is compared with 32 bits. Leading zeros count as
// digits too.
constexpr size_t kMaxArcDigits = 19;

// Undoes 40 * first + second. First arcs 0 and 1 allow a second arc up to 39, so 39 gives 0.39, 40
// gives 1.0 and 79 gives 1.39. From 80 on the first arc is 2 and the second has no such bound:
// 1079 gives 2.999.
void splitFirst(OM_uint32 v, OM_uint32* first, OM_uint32* second) {
    if (v < 40) {
        *first = 0;
        *second = v;
    } else if (v < 80) {
        *first = 1;
        *second = v - 40;
    } else {
        *first = 2;
        *second = v - 80;
    }
}

// The next subidentifier within [p, end): false when it is unterminated or
// does not fit 32 bits.
bool nextSubid(const unsigned char*& p, const unsigned char* end, OM_uint32* out) {
    OM_uint32 value = 0;
    while (p < end) {
        // Seven more bits fit only while the value is at most 0x1FFFFFF, which can still grow to
        // 0xFFFFFFFF. The test must come before the shift, which would drop the high bits
        // unnoticed.
        if (value > 0x1FFFFFFu) return false;
        unsigned char octet = *p++;
        // Each octet adds its low seven bits, and a clear top bit ends the number. For 86 48 the
        // value is 6, then 6 * 128 + 72 = 840. p is left on the octet after it, ready for the next
        // call.
        value = (value << 7) | (octet & 0x7Fu);
        if (octet < 0x80) {
            *out = value;
            return true;
        }
    }
    // The range ended while the top bit still announced another octet, or it was empty from the
    // start.
    return false;
}

// Writes the result to the trace, as an exit or as an error, and passes it through unchanged.
OM_return_code traced(const char* name, OM_return_code rc) {
    MPU_TRACE1(LEVEL_CONV, rc == OM_SUCCESS ? DEBUG_EXIT : DEBUG_ERROR, name, DT_OM_RETURN, rc, 1);
    return rc;
}

}  // namespace

extern "C" {

// Releases what the at_ functions allocated with std::malloc or std::calloc. Null is accepted, and
// the result is OM_SUCCESS in any case.
OM_return_code at_free(void* pmem) {
    std::free(pmem);
    return OM_SUCCESS;
}

// Builds the dotted text in a local buffer and then copies it into a block of exactly the needed
// size, which the caller owns. *obj_id_str is written only on success.
OM_return_code at_oid_to_str(OM_object_identifier obj_id, char** obj_id_str) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_oid_to_str", DT_OID, &obj_id, 1);
    if (obj_id_str == nullptr) return traced("at_oid_to_str", OM_POINTER_INVALID);
    // Null elements count as length 0, so the length is not read for them and the call ends with
    // OM_WRONG_VALUE_LENGTH.
    OM_uint32 n = obj_id.elements ? _mp_om_str_len(&obj_id) : 0;
    if (n == 0) return traced("at_oid_to_str", OM_WRONG_VALUE_LENGTH);
    const unsigned char* p = static_cast<const unsigned char*>(obj_id.elements);
    const unsigned char* end = p + n;
    // 64 arcs of at most ten digits, their dots and the terminator.
    char text[kMaxArcs * 11 + 1];
    size_t used = 0;
    // The count starts at 2 because the first subidentifier alone supplies two arcs.
    OM_uint32 v = 0, arcs = 2;
    // An unterminated last subidentifier is refused rather than read past.
    if (!nextSubid(p, end, &v)) return traced("at_oid_to_str", OM_WRONG_VALUE_MAKEUP);
    OM_uint32 a0, a1;
    splitFirst(v, &a0, &a1);
    used += static_cast<size_t>(std::snprintf(text, sizeof text, "%u.%u", a0, a1));
    while (p < end) {
        // The arc count is checked before the append, so a 65th arc is never written and snprintf
        // is not cut short. That matters because used grows by the length snprintf reports and
        // later serves as the size to copy.
        if (!nextSubid(p, end, &v) || ++arcs > kMaxArcs) return traced("at_oid_to_str", OM_WRONG_VALUE_MAKEUP);
        used += static_cast<size_t>(std::snprintf(text + used, sizeof text - used, ".%u", v));
    }
    char* out = static_cast<char*>(std::malloc(used + 1));
    if (out == nullptr) return traced("at_oid_to_str", OM_MEMORY_INSUFFICIENT);
    std::memcpy(out, text, used + 1);
    *obj_id_str = out;
    return traced("at_oid_to_str", OM_SUCCESS);
}

// Splits the text into numbers and leaves the encoding, and the rules for the first two arcs, to
// at_array_to_oid. So "5" fails with OM_WRONG_VALUE_LENGTH and "1.40" with OM_WRONG_VALUE_MAKEUP,
// although both are well-formed text.
OM_return_code at_str_to_oid(const char* obj_id_str, OM_object_identifier* new_obj_id) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_str_to_oid", DT_STRING, obj_id_str, 1);
    if (obj_id_str == nullptr || new_obj_id == nullptr) return traced("at_str_to_oid", OM_POINTER_INVALID);
    OM_uint32 arcs[kMaxArcs];
    OM_uint32 count = 0;
    const char* p = obj_id_str;
    // Each round reads one arc and the character that ends it. A dot leads to another round, which
    // must find a digit, so "1.2." fails on its last, empty arc.
    for (;;) {
        size_t digits = 0;
        unsigned long long value = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > kMaxArcDigits) return traced("at_str_to_oid", OM_WRONG_VALUE_MAKEUP);
            value = value * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        // An empty arc (empty text, a leading, trailing or doubled dot), any
        // other character, a 65th arc or one past 32 bits.
        if (digits == 0 || (*p != '.' && *p != '\0') || count == kMaxArcs || value > 0xFFFFFFFFull)
            return traced("at_str_to_oid", OM_WRONG_VALUE_MAKEUP);
        arcs[count++] = static_cast<OM_uint32>(value);
        if (*p == '\0') break;
        ++p;
    }
    return traced("at_str_to_oid", at_array_to_oid(count, arcs, new_obj_id));
}

OM_return_code at_array_to_oid(OM_uint32 num_elements, const OM_uint32* obj_id_array,
                               OM_object_identifier* new_obj_id) {
    MPU_TRACE2(LEVEL_CONV, DEBUG_ENTRY, "at_array_to_oid", DT_INT_DEC, num_elements, 1, DT_DEC_ARRAY,
              obj_id_array, obj_id_array ? num_elements : 0);
    // The first two arcs share one subidentifier, so fewer than two cannot be encoded.
    if (num_elements < 2) return traced("at_array_to_oid", OM_WRONG_VALUE_LENGTH);
    if (obj_id_array == nullptr || new_obj_id == nullptr) return traced("at_array_to_oid", OM_POINTER_INVALID);
    OM_uint32 first = obj_id_array[0], second = obj_id_array[1];
    // With a first arc of 0 or 1 a second arc above 39 would decode as a different pair. With 2
    // the bound keeps 80 + second within 32 bits.
    if (first > 2 || (first < 2 && second > 39) || (first == 2 && second > 0xFFFFFFFFu - 80))
        return traced("at_array_to_oid", OM_WRONG_VALUE_MAKEUP);
    OM_uint32 combined = 40 * first + second;
    // The size is counted before encoding and must agree with what the two encode calls below
    // write. For 2.999.3 the combined value 1079 takes two octets, 88 37, and the 3 takes one, so
    // count is 3.
    OM_uint32 count = _mp_septcount(combined) + _mp_septcount_array(num_elements - 2, obj_id_array + 2);
    unsigned char* octets = static_cast<unsigned char*>(std::malloc(count + 1));
    if (octets == nullptr) return traced("at_array_to_oid", OM_MEMORY_INSUFFICIENT);
    // The encoder returns the position after its last octet, so the second call carries on where
    // the first stopped and end finally marks the place of the closing zero. That octet is not
    // counted in the length.
    unsigned char* end = _mp_oid_encode_array(1, &combined, octets);
    end = _mp_oid_encode_array(num_elements - 2, obj_id_array + 2, end);
    *end = 0;
    new_obj_id->length = count;
    new_obj_id->elements = octets;
    return traced("at_array_to_oid", OM_SUCCESS);
}

// Returns a new array of arcs that the caller owns. Both outputs are written only after everything
// has succeeded.
OM_return_code at_oid_to_array(OM_object_identifier obj_id, OM_uint32* num_elements, OM_uint32** obj_id_array) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_oid_to_array", DT_OID, &obj_id, 1);
    if (num_elements == nullptr || obj_id_array == nullptr) return traced("at_oid_to_array", OM_POINTER_INVALID);
    OM_uint32 count = 0;
    OM_return_code rc = _mp_oid_length(&obj_id, &count);
    if (rc != OM_SUCCESS) return traced("at_oid_to_array", rc);
    // An empty identifier has no first subidentifier to split.
    if (count == 0) return traced("at_oid_to_array", OM_WRONG_VALUE_MAKEUP);
    // One place more than there are subidentifiers, since the first of them becomes two arcs.
    OM_uint32* arcs = static_cast<OM_uint32*>(std::malloc((count + 1) * sizeof(OM_uint32)));
    if (arcs == nullptr) return traced("at_oid_to_array", OM_MEMORY_INSUFFICIENT);
    // Decoding starts at the second place, so the later arcs already stand where they belong and
    // only the first value has to be split.
    rc = _mp_oid_decode_array(&obj_id, count, arcs + 1);
    if (rc != OM_SUCCESS) {
        std::free(arcs);
        return traced("at_oid_to_array", rc);
    }
    // arcs[1] is both the input and one of the outputs. This works because splitFirst takes the
    // value by copy before it writes.
    splitFirst(arcs[1], &arcs[0], &arcs[1]);
    *num_elements = count + 1;
    *obj_id_array = arcs;
    return traced("at_oid_to_array", OM_SUCCESS);
}

// Encodes each number as a subidentifier of its own and does not join the first two, so it yields
// a piece of an identifier and not a whole one. The length is exact, with no zero octet behind it.
OM_return_code _at_array_to_ber(OM_uint32 num_elements, const OM_uint32* obj_id_array, OM_string* ber_str) {
    if (num_elements == 0) return OM_WRONG_VALUE_LENGTH;
    if (obj_id_array == nullptr || ber_str == nullptr) return OM_POINTER_INVALID;
    OM_uint32 length = 0;
    for (OM_uint32 i = 0; i < num_elements; ++i) length += _mp_septcount(obj_id_array[i]);
    unsigned char* octets = static_cast<unsigned char*>(std::calloc(length, 1));
    if (octets == nullptr) return OM_MEMORY_INSUFFICIENT;
    unsigned char* p = octets;
    for (OM_uint32 i = 0; i < num_elements; ++i) p = _mp_oid_encode(obj_id_array[i], p);
    ber_str->length = length;
    ber_str->elements = octets;
    return OM_SUCCESS;
}

// Joins the old octets and the encoded new arcs in a fresh block, leaving the old identifier's
// octets as they were. With an empty old identifier the first number appended becomes the first
// subidentifier: 42 gives the octet 2A, which reads as 1.2.
OM_return_code at_append_to_oid(OM_object_identifier old_obj_id, OM_uint32 num_elements,
                                const OM_uint32* obj_id_array, OM_object_identifier* new_obj_id) {
    MPU_TRACE2(LEVEL_CONV, DEBUG_ENTRY, "at_append_to_oid", DT_OID, &old_obj_id, 1, DT_INT_DEC,
              num_elements, 1);
    if (new_obj_id == nullptr) return traced("at_append_to_oid", OM_POINTER_INVALID);
    // An identifier without elements counts as empty only when its length is 0 or unspecified. Any
    // other length promises octets that are not there and is refused.
    OM_uint32 oldLength = old_obj_id.elements ? _mp_om_str_len(&old_obj_id) : 0;
    if (old_obj_id.elements == nullptr && old_obj_id.length != 0 && old_obj_id.length != OM_LENGTH_UNSPECIFIED)
        return traced("at_append_to_oid", OM_POINTER_INVALID);
    OM_string added{0, nullptr};
    OM_return_code rc = _at_array_to_ber(num_elements, obj_id_array, &added);
    if (rc != OM_SUCCESS) return traced("at_append_to_oid", rc);
    unsigned char* octets = static_cast<unsigned char*>(std::calloc(oldLength + added.length, 1));
    if (octets == nullptr) {
        std::free(added.elements);
        return traced("at_append_to_oid", OM_POINTER_INVALID);
    }
    if (oldLength) std::memcpy(octets, old_obj_id.elements, oldLength);
    std::memcpy(octets + oldLength, added.elements, added.length);
    std::free(added.elements);
    new_obj_id->length = oldLength + added.length;
    new_obj_id->elements = octets;
    return traced("at_append_to_oid", OM_SUCCESS);
}

// Two nulls match and a null never matches an identifier, so _mp_oid_match, which dereferences
// both, is reached only with two real pointers.
OM_boolean at_oid_match(const OM_object_identifier* poid1, const OM_object_identifier* poid2) {
    if (poid1 == nullptr || poid2 == nullptr) return poid1 == poid2 ? OM_TRUE : OM_FALSE;
    return _mp_oid_match(poid1, poid2);
}

OM_return_code at_mint_encode(const mint* source_mint, OM_string* integer_encoding) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_mint_encode", DT_ADDRESS, source_mint, 0);
    if (source_mint == nullptr || integer_encoding == nullptr) return traced("at_mint_encode", OM_POINTER_INVALID);
    // A negative count of digits is no length at all.
    if (source_mint->len <= 0) return traced("at_mint_encode", OM_WRONG_VALUE_LENGTH);
    if (source_mint->val == nullptr) return traced("at_mint_encode", OM_POINTER_INVALID);
    OM_uint32 n = static_cast<OM_uint32>(source_mint->len);
    // Each digit takes two octets, and the product is formed in size_t so that the doubling does
    // not happen in a signed or narrower type.
    unsigned char* octets = static_cast<unsigned char*>(std::malloc(2 * static_cast<size_t>(n)));
    if (octets == nullptr) return traced("at_mint_encode", OM_MEMORY_INSUFFICIENT);
    for (OM_uint32 i = 0; i < n; ++i) {
        // Going through unsigned short keeps the bit pattern and avoids shifting a negative
        // number. The high octet comes first, so -2 is 0xFFFE and gives FF FE.
        unsigned short digit = static_cast<unsigned short>(source_mint->val[i]);
        octets[2 * i] = static_cast<unsigned char>(digit >> 8);
        octets[2 * i + 1] = static_cast<unsigned char>(digit & 0xFF);
    }
    integer_encoding->length = 2 * n;
    integer_encoding->elements = octets;
    return traced("at_mint_encode", OM_SUCCESS);
}

// The reverse of at_mint_encode. *mint_return must already point to a mint of the caller's, whose
// len and val are filled in with a newly allocated array. They are set only on success.
OM_return_code at_decode_as_mint(OM_string integer_encoding, mint** mint_return) {
    MPU_TRACE1(LEVEL_CONV, DEBUG_ENTRY, "at_decode_as_mint", DT_OM_STRING, &integer_encoding, 1);
    if (integer_encoding.elements == nullptr || mint_return == nullptr || *mint_return == nullptr)
        return traced("at_decode_as_mint", OM_POINTER_INVALID);
    OM_uint32 n = _mp_om_str_len(&integer_encoding);
    if (n == 0) return traced("at_decode_as_mint", OM_WRONG_VALUE_LENGTH);
    OM_uint32 digits = n / 2;
    // A single octet makes no whole digit. Room for one is still asked for, because malloc of size
    // 0 may return null, which would be taken for a lack of memory.
    short* val = static_cast<short*>(std::malloc((digits ? digits : 1) * sizeof(short)));
    if (val == nullptr) return traced("at_decode_as_mint", OM_MEMORY_INSUFFICIENT);
    const unsigned char* p = static_cast<const unsigned char*>(integer_encoding.elements);
    // Each pair is joined with the high octet first, so FF FE gives 0xFFFE and, as a short, -2
    // again.
    for (OM_uint32 i = 0; i < digits; ++i)
        val[i] = static_cast<short>(static_cast<unsigned short>((p[2 * i] << 8) | p[2 * i + 1]));
    (*mint_return)->len = static_cast<OM_sint32>(digits);
    (*mint_return)->val = val;
    return traced("at_decode_as_mint", OM_SUCCESS);
}

}  // extern "C"
