// The encode buffer and the primitive BER writers: identifiers, length
// fields, integers, strings and REALs.
//
// Positions in the buffer are offsets, since the buffer moves when it grows.
// A length field is reserved right after its identifier and filled when the
// contents are complete; the open fields are kept innermost last, so that a
// field that must grow moves only the contents written after it.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "mpapi_int.h"
#include "xmp_ber.h"

namespace {

constexpr OM_uint32 kInitialSize = 2048;

OM_return_code ensure(IMP_ENCODE* e, OM_uint32 extra) {
    if (e->cur_size - e->next >= extra) return OM_SUCCESS;
    uint64_t need = static_cast<uint64_t>(e->next) + extra;
    if (need > 0xFFFFFFFFull || (e->max_size && e->max_size < need)) return OM_TOO_MANY_VALUES;
    uint64_t grown = e->cur_size ? e->cur_size : kInitialSize;
    while (grown < need) grown *= 2;
    if (grown > 0xFFFFFFFFull) grown = need;
    if (e->max_size && e->max_size < grown) grown = e->max_size;
    auto* p = static_cast<OM_uint8*>(_mp_realloc(e->penc_start, e->next, static_cast<size_t>(grown)));
    if (!p) return OM_MEMORY_INSUFFICIENT;
    e->penc_start = p;
    e->cur_size = static_cast<OM_uint32>(grown);
    return OM_SUCCESS;
}

OM_return_code put(IMP_ENCODE* e, const void* src, OM_uint32 n) {
    OM_return_code rc = ensure(e, n);
    if (rc != OM_SUCCESS) return rc;
    if (n) memcpy(e->penc_start + e->next, src, n);
    e->next += n;
    return OM_SUCCESS;
}

OM_return_code reserve(IMP_ENCODE* e, OM_uint32 size) {
    if (e->open_count == e->open_cap) {
        OM_uint32 cap = e->open_cap ? e->open_cap * 2 : 16;
        auto* p = static_cast<IMP_LEN_FIELD*>(std::realloc(e->open, cap * sizeof(IMP_LEN_FIELD)));
        if (!p) return OM_MEMORY_INSUFFICIENT;
        e->open = p;
        e->open_cap = cap;
    }
    static const OM_uint8 kField[5] = {0x82, 0x00, 0x00, 0x00, 0x00};
    static const OM_uint8 kOne[1] = {0x00};
    OM_uint8 field[5];
    memcpy(field, kField, sizeof field);
    if (size > 3) field[0] = static_cast<OM_uint8>(0x80 | (size - 1));
    OM_return_code rc = put(e, size == 1 ? kOne : field, size);
    if (rc != OM_SUCCESS) return rc;
    e->open[e->open_count++] = IMP_LEN_FIELD{e->next, size};
    return OM_SUCCESS;
}

// Octets after the first of a long-form length.
OM_uint32 lengthOctets(OM_uint32 length) {
    OM_uint32 n = 1;
    while (n < 4 && (length >> (8 * n)) != 0) n++;
    return n;
}

// Fills the innermost open field, which must start its contents at offset.
OM_return_code fill(IMP_ENCODE* e, OM_uint32 offset, OM_uint32 length) {
    OM_uint32 i = e->open_count;
    while (i > 0 && e->open[i - 1].offset != offset) i--;
    if (i == 0) return OM_SUCCESS;  // filled already
    IMP_LEN_FIELD f = e->open[i - 1];
    e->open_count = i - 1;
    OM_uint32 field_start = f.offset - f.size;
    OM_uint32 needed;
    if (f.size == 1 && length <= 127)
        needed = 1;
    else if (f.size == 3 && length <= 0xFFFF)
        needed = 3;
    else if (f.size > 3 && 1 + lengthOctets(length) <= f.size)
        needed = f.size;  // a reserved long form keeps its size
    else
        needed = 1 + lengthOctets(length);
    if (needed > f.size) {
        OM_uint32 grow = needed - f.size;
        OM_return_code rc = ensure(e, grow);
        if (rc != OM_SUCCESS) return rc;
        memmove(e->penc_start + f.offset + grow, e->penc_start + f.offset, e->next - f.offset);
        e->next += grow;
    }
    OM_uint8* p = e->penc_start + field_start;
    if (needed == 1) {
        p[0] = static_cast<OM_uint8>(length);
    } else {
        OM_uint32 n = needed - 1;
        p[0] = static_cast<OM_uint8>(0x80 | n);
        for (OM_uint32 k = 0; k < n; k++) p[1 + k] = static_cast<OM_uint8>(length >> (8 * (n - 1 - k)));
    }
    return OM_SUCCESS;
}

// Fills the innermost open field with what was written after it.
OM_return_code fillTop(IMP_ENCODE* e) {
    if (e->open_count == 0) return OM_SUCCESS;
    OM_uint32 off = e->open[e->open_count - 1].offset;
    return fill(e, off, e->next - off);
}

OM_uint32 signedOctets(OM_sint32 v, OM_uint8 out[4]) {
    OM_uint32 n = 1;
    while (n < 4) {
        OM_sint32 hi = v >> (8 * n - 1);
        if (hi == 0 || hi == -1) break;
        n++;
    }
    for (OM_uint32 k = 0; k < n; k++) out[k] = static_cast<OM_uint8>(static_cast<OM_uint32>(v) >> (8 * (n - 1 - k)));
    return n;
}

}  // namespace

extern "C" {

OM_return_code _mp_encode_buffer_init(IMP_ENCODE* pencode, OM_uint32 max_limit, OM_boolean encoding_for_pm) {
    MPT_ENTRY(LEVEL_XOM, "_mp_encode_buffer_init");
    OM_uint32 size = max_limit && max_limit < kInitialSize ? max_limit : kInitialSize;
    auto* p = static_cast<OM_uint8*>(std::malloc(size));
    if (!p) {
        MPT_RC(LEVEL_XOM, "_mp_encode_buffer_init", OM_MEMORY_INSUFFICIENT);
        return OM_MEMORY_INSUFFICIENT;
    }
    *pencode = IMP_ENCODE{p, 0, size, max_limit, 0, encoding_for_pm, nullptr, 0, 0};
    return OM_SUCCESS;
}

void _mp_encode_buffer_free(IMP_ENCODE* pencode) {
    _mp_free(pencode->penc_start);
    std::free(pencode->open);
    pencode->penc_start = nullptr;
    pencode->open = nullptr;
    pencode->open_count = pencode->open_cap = 0;
    pencode->next = pencode->cur_size = 0;
}

OM_return_code _mp_encode_buffer_take(IMP_ENCODE* pencode, OM_string* pout) {
    OM_uint8 zero = 0;
    OM_return_code rc = put(pencode, &zero, 1);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 n = pencode->next - 1;
    OM_uint8* p = pencode->penc_start;
    // Library strings come from _mp_malloc, which is malloc: the buffer can
    // be one, once its slack is given back. A large buffer keeps its slack:
    // freed, it is the thread's spare block, which the next encoding of the
    // same size then fits.
    if (pencode->cur_size - pencode->next > 4096 && pencode->cur_size < 64 * 1024) {
        auto* q = static_cast<OM_uint8*>(std::realloc(p, pencode->next));
        if (q) p = q;
    }
    *pout = OM_string{n, p};
    pencode->penc_start = nullptr;
    pencode->next = pencode->cur_size = 0;
    return OM_SUCCESS;
}

OM_return_code _mp_ber_id_type_encode(IMP_ENCODE* pencode, OM_uint32 id, OM_uint32 type) {
    OM_uint8 octets[6];
    OM_uint32 n = 0;
    OM_uint8 lead = static_cast<OM_uint8>(id & 0xE0);
    if (type <= 30) {
        octets[n++] = static_cast<OM_uint8>(lead | type);
    } else {
        octets[n++] = static_cast<OM_uint8>(lead | 0x1F);
        OM_uint32 groups = 1;
        while (groups < 5 && (type >> (7 * groups)) != 0) groups++;
        for (OM_uint32 g = groups; g > 0; g--) {
            OM_uint8 b = static_cast<OM_uint8>((type >> (7 * (g - 1))) & 0x7F);
            octets[n++] = g > 1 ? static_cast<OM_uint8>(b | 0x80) : b;
        }
    }
    return put(pencode, octets, n);
}

OM_return_code _mp_ber_id_encode(IMP_ENCODE* pencode, OM_uint32 id, OM_uint32 type) {
    OM_return_code rc = _mp_ber_id_type_encode(pencode, id, type);
    if (rc != OM_SUCCESS) return rc;
    bool small = (id & 0xE0) == 0 && (type == 1 || type == 2 || type == 5 || type == 10);
    return reserve(pencode, small ? 1 : 3);
}

OM_return_code _mp_ber_vid_encode(IMP_ENCODE* pencode, OM_uint32 id, OM_uint32 type, OM_sint32 length) {
    if (length > 0xFFFF) {
        // Known to outgrow the pinned field: its long form is reserved at
        // once, so that the contents need not move when it is filled.
        OM_return_code rc = _mp_ber_id_type_encode(pencode, id, type);
        return rc == OM_SUCCESS ? reserve(pencode, 1 + lengthOctets(static_cast<OM_uint32>(length))) : rc;
    }
    if (length > 127) return _mp_ber_id_encode(pencode, id, type);
    OM_return_code rc = _mp_ber_id_type_encode(pencode, id, type);
    return rc == OM_SUCCESS ? reserve(pencode, 1) : rc;
}

OM_return_code _mp_ber_length_encode(OM_uint32 length, IMP_ENCODE* pencode, OM_uint32 len_offset) {
    return fill(pencode, len_offset, length);
}

OM_return_code _mp_ber_boolean_encode(IMP_ENCODE* pencode, const OM_boolean* pvalue) {
    OM_uint8 v = *pvalue ? 0x01 : 0x00;
    OM_return_code rc = put(pencode, &v, 1);
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

OM_return_code _mp_ber_sint32_encode(IMP_ENCODE* pencode, const OM_sint32* pvalue) {
    OM_uint8 o[4];
    OM_return_code rc = put(pencode, o, signedOctets(*pvalue, o));
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

OM_return_code _mp_ber_uint32_encode(IMP_ENCODE* pencode, const OM_uint32* pvalue) {
    OM_uint8 o[5];
    uint64_t v = *pvalue;
    OM_uint32 n = 1;
    while (n < 5 && (v >> (8 * n - 1)) != 0) n++;
    for (OM_uint32 k = 0; k < n; k++) o[k] = static_cast<OM_uint8>(v >> (8 * (n - 1 - k)));
    OM_return_code rc = put(pencode, o, n);
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

OM_return_code _mp_ber_unlimited_integer_encode(IMP_ENCODE* pencode, OM_string value) {
    OM_return_code rc = put(pencode, value.elements, value.length);
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

OM_return_code _mp_ber_om_string_encode(IMP_ENCODE* pencode, OM_string value) {
    OM_return_code rc = put(pencode, value.elements, value.length);
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

OM_return_code _mp_ber_oid_encode(IMP_ENCODE* pencode, OM_string value, OM_uint32 encode_length) {
    OM_return_code rc = put(pencode, value.elements, value.length);
    return rc == OM_SUCCESS && encode_length ? fillTop(pencode) : rc;
}

// Canonical binary form: base 2, scale 0, an odd mantissa in the fewest
// octets; the infinities and NaN as their special octets.
OM_return_code _mp_ber_real_binary_encoding(IMP_ENCODE* pencode, const double* pvalue) {
    double v = *pvalue;
    OM_uint8 o[16];
    OM_uint32 n = 0;
    if (std::isnan(v)) {
        o[n++] = 0x42;
    } else if (std::isinf(v)) {
        o[n++] = v > 0 ? 0x40 : 0x41;
    } else if (v == 0.0) {
        // Minus zero too: its special octet is unknown to many readers, some
        // of which take it for an infinity.
    } else {
        bool negative = v < 0;
        int e = 0;
        double m = std::frexp(std::fabs(v), &e);
        uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 53));
        int exp = e - 53;
        while ((mant & 1) == 0) {
            mant >>= 1;
            exp++;
        }
        OM_uint8 eo[4];
        OM_uint32 en = signedOctets(exp, eo);
        o[n++] = static_cast<OM_uint8>(0x80 | (negative ? 0x40 : 0) | (en - 1));
        for (OM_uint32 k = 0; k < en; k++) o[n++] = eo[k];
        OM_uint32 mn = 1;
        while (mn < 8 && (mant >> (8 * mn)) != 0) mn++;
        for (OM_uint32 k = 0; k < mn; k++) o[n++] = static_cast<OM_uint8>(mant >> (8 * (mn - 1 - k)));
    }
    OM_return_code rc = put(pencode, o, n);
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

OM_return_code _mp_ber_real_encode(IMP_ENCODE* pencode, const double* pvalue) {
    return _mp_ber_real_binary_encoding(pencode, pvalue);
}

OM_return_code _mp_ber_real_decimal_encoding(IMP_ENCODE* pencode, const double* pvalue) {
    if (!std::isfinite(*pvalue)) return _mp_ber_real_binary_encoding(pencode, pvalue);
    char text[40];
    int len = snprintf(text, sizeof text, "%.15e", *pvalue);
    if (len <= 0 || len >= static_cast<int>(sizeof text)) return OM_SYSTEM_ERROR;
    char* e = strchr(text, 'e');
    char* end = e;
    while (end > text && end[-1] == '0') end--;
    char out[41];
    out[0] = 0x03;
    size_t m = static_cast<size_t>(end - text);
    memcpy(out + 1, text, m);
    size_t tail = strlen(e);
    memcpy(out + 1 + m, e, tail);
    OM_return_code rc = put(pencode, out, static_cast<OM_uint32>(1 + m + tail));
    return rc == OM_SUCCESS ? fillTop(pencode) : rc;
}

}  // extern "C"
