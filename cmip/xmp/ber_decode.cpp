// The decode state and the primitive BER readers: identifiers and lengths,
// integers, strings (constructed ones too), encodings and REALs.
//
// Nothing here reads past the buffer the state was opened over. The end of an
// element of indefinite length is found by one forward scan that records the
// ends of every indefinite element inside it, so a later look at any of them
// costs a lookup: the work stays linear in the input however the caller
// looks ahead. Nesting deeper than IMP_BER_MAX_DEPTH is refused.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include "mpapi_int.h"
#include "xmp_ber.h"

// One context belongs to one buffer, because the keys are addresses inside it. Copies of an
// IMP_DECODE share it by pointer, so what a copy learns stays known after the copy is dropped.
struct IMP_DECODE_CTX_s {
    // First contents octet of an indefinite element -> its contents length.
    std::map<const OM_uint8*, OM_uint32> ends;
    OM_uint32 depth = 0;
    // End of the contents of the object being read.
    const OM_uint8* stop = nullptr;
};

namespace mpapi {
// Hands out the address so the object decoder can change the counter in place. It needs a live
// context, that is, a call between init and free.
OM_uint32* decodeDepth(IMP_DECODE* d) { return &d->ctx->depth; }
const OM_uint8** decodeStop(IMP_DECODE* d) { return &d->ctx->stop; }
}  // namespace mpapi

namespace {

// A view into the input that owns nothing. cls and format keep their bits in place, not shifted
// down, so the classes compare as 0x40, 0x80 and 0xC0. When indefinite is set, two end octets
// follow the len contents octets.
struct Tlv {
    const OM_uint8* id;
    const OM_uint8* data;
    OM_uint16 cls;
    OM_uint16 format;
    OM_uint32 type;
    OM_uint32 len;
    bool indefinite;
};

// Identifier and length at p, within [p, end). An indefinite length is left
// for the caller (indefinite set, len 0).
OM_return_code readHeader(const OM_uint8* p, const OM_uint8* end, Tlv* t) {
    // An empty range is reported as OM_FUNCTION_DECLINED and a damaged header as OM_NETWORK_ERROR,
    // so a caller can tell the end of the input from bad input.
    if (p >= end) return OM_FUNCTION_DECLINED;
    t->id = p;
    t->cls = static_cast<OM_uint16>(*p & 0xC0);
    t->format = static_cast<OM_uint16>(*p & 0x20);
    OM_uint32 number = *p & 0x1F;
    p++;
    // Large tag numbers follow in groups of seven bits, with the top bit set on all but the last
    // octet. For 1F 81 01 the number is (1 << 7) | 1 = 129.
    if (number == 0x1F) {
        number = 0;
        for (;;) {
            if (p >= end) return OM_NETWORK_ERROR;
            // The shift by seven would lose bits once any of the top seven are set, so the number
            // is refused before it can wrap.
            if (number >> 25) return OM_NETWORK_ERROR;
            number = (number << 7) | (*p & 0x7F);
            if (!(*p++ & 0x80)) break;
        }
    }
    t->type = number;
    if (p >= end) return OM_NETWORK_ERROR;
    OM_uint8 l = *p++;
    t->indefinite = false;
    if (l < 0x80) {
        t->len = l;
    } else if (l == 0x80) {
        // A primitive element has no inner elements among which an end mark could be recognised,
        // so an open length needs the constructed bit.
        if (!t->format) return OM_NETWORK_ERROR;
        t->indefinite = true;
        t->len = 0;
    } else {
        // The low seven bits count the length octets that follow: 82 01 00 gives n = 2 and a
        // length of 256. Leading zero octets are accepted, as v stays 0.
        OM_uint32 n = l - 0x80u, v = 0;
        if (static_cast<size_t>(end - p) < n) return OM_NETWORK_ERROR;
        for (OM_uint32 k = 0; k < n; k++) {
            if (v >> 24) return OM_NETWORK_ERROR;
            v = (v << 8) | *p++;
        }
        t->len = v;
    }
    t->data = p;
    // From here on a definite element is known to lie within [p, end), and readers rely on this
    // when they use len without a check of their own.
    if (!t->indefinite && static_cast<size_t>(end - p) < t->len) return OM_NETWORK_ERROR;
    return OM_SUCCESS;
}

// Finds the contents length of the indefinite element whose contents start
// at data, recording it and those of the indefinite elements inside it.
OM_return_code indefiniteLength(IMP_DECODE_CTX_s* ctx, const OM_uint8* data, const OM_uint8* end,
                                OM_uint32* plen) {
    auto hit = ctx->ends.find(data);
    if (hit != ctx->ends.end()) {
        *plen = hit->second;
        return OM_SUCCESS;
    }
    // A stack of contents addresses takes the place of recursion, with the innermost open element
    // on top. For contents 30 80 02 01 05 00 00 00 00 the inner element starts at offset 2 and
    // ends at 5, length 3. The outer one starts at 0 and ends at 7, length 7.
    std::vector<const OM_uint8*> open;
    open.push_back(data);
    const OM_uint8* p = data;
    while (!open.empty()) {
        // Two octets are the least that can follow, either an end mark or the shortest header.
        // Fewer means the element was never closed.
        if (end - p < 2) return OM_NETWORK_ERROR;
        if (p[0] == 0 && p[1] == 0) {
            const OM_uint8* start = open.back();
            open.pop_back();
            if (static_cast<size_t>(p - start) > 0xFFFFFFFFu) return OM_NETWORK_ERROR;
            // The recorded length leaves out the two end octets, so whoever steps past the element
            // has to add 2.
            ctx->ends[start] = static_cast<OM_uint32>(p - start);
            p += 2;
            continue;
        }
        Tlv t;
        OM_return_code rc = readHeader(p, end, &t);
        if (rc != OM_SUCCESS) return OM_NETWORK_ERROR;
        // Definite elements are jumped over whole. Indefinite ones inside them are not recorded
        // now but when a reader gets to them.
        if (!t.indefinite) {
            p = t.data + t.len;
            continue;
        }
        auto known = ctx->ends.find(t.data);
        if (known != ctx->ends.end()) {
            // The entry may come from a scan with a later end, so it is checked against the
            // present one before p moves.
            if (static_cast<size_t>(end - t.data) < static_cast<size_t>(known->second) + 2) return OM_NETWORK_ERROR;
            p = t.data + known->second + 2;
            continue;
        }
        // The element being measured counts as the first level, so the stack never holds more than
        // IMP_BER_MAX_DEPTH entries.
        if (open.size() >= IMP_BER_MAX_DEPTH) return OM_NETWORK_ERROR;
        open.push_back(t.data);
        p = t.data;
    }
    *plen = ctx->ends[data];
    return OM_SUCCESS;
}

// A whole element at p within [p, end), its indefinite length resolved.
OM_return_code readElement(IMP_DECODE_CTX_s* ctx, const OM_uint8* p, const OM_uint8* end, Tlv* t) {
    OM_return_code rc = readHeader(p, end, t);
    if (rc != OM_SUCCESS || !t->indefinite) return rc;
    rc = indefiniteLength(ctx, t->data, end, &t->len);
    // A length found in the map was not measured against this end. The test makes sure that the
    // contents and both end octets lie inside it.
    if (rc == OM_SUCCESS && static_cast<size_t>(end - t->data) < static_cast<size_t>(t->len) + 2)
        rc = OM_NETWORK_ERROR;
    return rc;
}

// Adds a zero octet that the length does not count, so the copy can also be read as a C string.
// The sum is made in size_t to keep the largest 32-bit length from wrapping. The caller owns the
// copy.
OM_uint8* copyOctets(const OM_uint8* p, OM_uint32 n) {
    auto* c = static_cast<OM_uint8*>(_mp_malloc(static_cast<size_t>(n) + 1, OM_FALSE));
    if (!c) return nullptr;
    if (n) memcpy(c, p, n);
    c[n] = 0;
    return c;
}

// Appends the segments of a constructed string held in [p, end).
OM_return_code appendSegments(IMP_DECODE_CTX_s* ctx, const OM_uint8* p, const OM_uint8* end, OM_uint8* out,
                              OM_uint32* pfill, OM_uint32 room, OM_uint32 depth) {
    // The caller starts at depth 1. The limit bounds the recursion, since definite segments can
    // nest without passing through the scan that limits indefinite ones.
    if (depth > IMP_BER_MAX_DEPTH) return OM_NETWORK_ERROR;
    while (p < end) {
        Tlv t;
        OM_return_code rc = readElement(ctx, p, end, &t);
        if (rc != OM_SUCCESS) return OM_NETWORK_ERROR;
        // Segments are octet strings whatever the tag of the string around them, so a different
        // tag here means damaged input.
        if (t.cls != 0 || t.type != OM_S_OCTET_STRING) {
            this_dummy_routine();
            return OM_NETWORK_ERROR;
        }
        if (t.format) {
            rc = appendSegments(ctx, t.data, t.data + t.len, out, pfill, room, depth + 1);
            if (rc != OM_SUCCESS) return rc;
        } else {
            // *pfill never exceeds room, so the subtraction cannot wrap. Written as a sum, the
            // test could overflow.
            if (room - *pfill < t.len) return OM_NETWORK_ERROR;
            memcpy(out + *pfill, t.data, t.len);
            *pfill += t.len;
        }
        p = t.data + t.len + (t.indefinite ? 2 : 0);
    }
    return OM_SUCCESS;
}

// Decimal REAL contents after the form octet: at most kDigits digits in all.
constexpr int kDigits = 20;

// Collects the digits without point and leading zeros, then lets strtod convert them with an
// adjusted exponent. "12.50" gives the digits 1250 with two after the point, so the text is
// 1250e-2. With no point in the text, the locale's decimal character does not matter.
OM_return_code decimalReal(const OM_uint8* p, const OM_uint8* end, bool nr3, double* out) {
    char digits[kDigits + 1];
    int nd = 0, total = 0;
    long frac_digits = 0;
    bool negative = false, any = false;
    while (p < end && *p == ' ') p++;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    while (p < end && *p >= '0' && *p <= '9') {
        // total also counts the leading zeros that are not stored, so nd stays within digits.
        if (++total > kDigits) return OM_NETWORK_ERROR;
        if (nd > 0 || *p != '0') digits[nd++] = static_cast<char>(*p);
        any = true;
        p++;
    }
    if (p < end && (*p == '.' || *p == ',')) {
        p++;
        while (p < end && *p >= '0' && *p <= '9') {
            if (++total > kDigits) return OM_NETWORK_ERROR;
            if (nd > 0 || *p != '0') digits[nd++] = static_cast<char>(*p);
            // Counted even when the digit is a dropped zero: "0.05" stores just 5, but two places,
            // and becomes 5e-2.
            frac_digits++;
            any = true;
            p++;
        }
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass and a lone "." does
    // not.
    if (!any) return OM_NETWORK_ERROR;
    long exponent = 0;
    if (nr3) {
        if (p >= end || (*p != 'E' && *p != 'e')) return OM_NETWORK_ERROR;
        p++;
        bool eneg = false;
        if (p < end && (*p == '-' || *p == '+')) eneg = *p++ == '-';
        bool edigit = false;
        while (p < end && *p >= '0' && *p <= '9') {
            if (++total > kDigits) return OM_NETWORK_ERROR;
            exponent = exponent * 10 + (*p - '0');
            edigit = true;
            p++;
        }
        if (!edigit) return OM_NETWORK_ERROR;
        if (eneg) exponent = -exponent;
    }
    while (p < end && *p == ' ') p++;
    // Refuses whatever follows the number, including an exponent when nr3 is false.
    if (p != end) return OM_NETWORK_ERROR;
    // A zero is settled here, so that a zero result from strtod below can only mean underflow.
    if (nd == 0) {
        *out = negative ? -0.0 : 0.0;
        return OM_SUCCESS;
    }
    char text[kDigits + 32];
    // digits has no terminating zero, so the precision nd limits what is printed.
    snprintf(text, sizeof text, "%s%.*se%ld", negative ? "-" : "", nd, digits, exponent - frac_digits);
    char* stop = nullptr;
    double v = strtod(text, &stop);
    if (!std::isfinite(v) || v == 0.0) return OM_NETWORK_ERROR;
    *out = v;
    return OM_SUCCESS;
}

// The first octet holds the sign in 0x40, the base in 0x30, a scale in 0x0C and the exponent's
// size in 0x03. For 80 FF 03 the exponent is -1 and the mantissa 3, which gives 3 * 2^-1 = 1.5.
OM_return_code binaryReal(const OM_uint8* p, OM_uint32 len, double* out) {
    OM_uint8 f = p[0];
    OM_uint32 base_bits = (f >> 4) & 0x3;
    if (base_bits == 3) return OM_NETWORK_ERROR;
    int scale = (f >> 2) & 0x3;
    OM_uint32 pos = 1, en;
    switch (f & 0x3) {
        case 0: en = 1; break;
        case 1: en = 2; break;
        case 2: en = 3; break;
        default:
            if (len < 2) return OM_NETWORK_ERROR;
            en = p[1];
            pos = 2;
            if (en == 0) return OM_NETWORK_ERROR;
    }
    // The extra 1 demands at least one mantissa octet after the exponent.
    if (static_cast<uint64_t>(pos) + en + 1 > len) return OM_NETWORK_ERROR;
    // Exponent in two's complement; past 32 significant bits no double fits.
    const OM_uint8* ep = p + pos;
    OM_uint32 el = en;
    // Drops leading octets that merely repeat the sign: FF FF FE shrinks to FE, still -2. ep[1] is
    // within the exponent because el is above 1.
    while (el > 1 && ((ep[0] == 0x00 && !(ep[1] & 0x80)) || (ep[0] == 0xFF && (ep[1] & 0x80)))) {
        ep++;
        el--;
    }
    if (el > 4) return OM_NETWORK_ERROR;
    int64_t exp = (ep[0] & 0x80) ? -1 : 0;
    // Starting at -1 extends the sign: for FE the result is -1 * 256 + 254 = -2.
    for (OM_uint32 k = 0; k < el; k++) exp = exp * 256 + ep[k];
    pos += en;
    // Mantissa: the top 64 bits, the rest counted into the exponent.
    uint64_t mant = 0;
    int64_t extra = 0;
    for (; pos < len; pos++) {
        // Once the top octet of mant is in use, another shift would push bits out. Each further
        // octet is dropped and counted as eight binary places instead.
        if (mant >> 56) {
            extra += 8;
            continue;
        }
        mant = (mant << 8) | p[pos];
    }
    // Bases 2, 8 and 16 are powers of two, so an exponent step is worth 1, 3 or 4 binary places
    // and everything adds up to one shift.
    int64_t shift = exp * (base_bits == 0 ? 1 : base_bits == 1 ? 3 : 4) + scale + extra;
    if (mant == 0) {
        *out = (f & 0x40) ? -0.0 : 0.0;
        return OM_SUCCESS;
    }
    // Beyond these bounds a 64-bit mantissa leaves the range of a double in any case. The test
    // also keeps the cast to int below from losing bits.
    if (shift > 4096 || shift < -4096) return OM_NETWORK_ERROR;
    double v = std::ldexp(static_cast<double>(mant), static_cast<int>(shift));
    if (!std::isfinite(v) || v == 0.0) return OM_NETWORK_ERROR;
    *out = (f & 0x40) ? -v : v;
    return OM_SUCCESS;
}

}  // namespace

extern "C" {

void this_dummy_routine(void) {}

OM_return_code _mp_decode_buffer_init(const OM_uint8* pdec, OM_uint32 length, IMP_DECODE* pdecode,
                                      OM_boolean encoded_by_pm) {
    // Allocated before the state is touched, so on failure *pdecode keeps its old contents.
    auto* ctx = new (std::nothrow) IMP_DECODE_CTX_s;
    if (!ctx) return OM_MEMORY_INSUFFICIENT;
    *pdecode = IMP_DECODE{};
    // The octets are not copied, so the buffer must outlive the state and its copies. pdec_id
    // stays null, which tells _mp_ber_id_decode that nothing has been read yet.
    pdecode->pdec_next = pdecode->pdec_start = pdec;
    pdecode->pdec_end = pdec + length;
    pdecode->pm_flag = encoded_by_pm;
    pdecode->ctx = ctx;
    return OM_SUCCESS;
}

void _mp_decode_buffer_free(IMP_DECODE* pdecode) {
    // Copies of the state hold the same pointer, so one of them frees it and none may be used for
    // reading afterwards.
    delete pdecode->ctx;
    pdecode->ctx = nullptr;
}

OM_return_code _mp_ber_id_decode(IMP_DECODE* d) {
    // The first call starts at the buffer, a call after a constructed element goes into its
    // contents, and one after a primitive element goes on behind it. With 30 03 02 01 05 the first
    // call reads the 30 and the second the 02 inside. A reader that consumed a constructed element
    // clears id_format so that the next call goes past it.
    const OM_uint8* p = !d->pdec_id ? d->pdec_start : d->id_format ? d->pdec_data : d->pdec_next;
    while (d->pdec_end - p >= 2 && p[0] == 0 && p[1] == 0) p += 2;
    // End marks of indefinite elements just left were skipped above, so the position recorded is
    // that of a real identifier or the end of the buffer.
    d->pdec_id = p;
    if (p >= d->pdec_end) return OM_FUNCTION_DECLINED;
    Tlv t;
    OM_return_code rc = readElement(d->ctx, p, d->pdec_end, &t);
    if (rc != OM_SUCCESS) {
        this_dummy_routine();
        return OM_NETWORK_ERROR;
    }
    // Stored only once the whole element was checked. After a failure these fields still describe
    // the element before.
    d->id_class = t.cls;
    d->id_format = t.format;
    d->id_type = t.type;
    d->id_len = t.len;
    d->pdec_data = t.data;
    d->pdec_next = t.data + t.len + (t.indefinite ? 2 : 0);
    return OM_SUCCESS;
}

OM_return_code _mp_ber_boolean_decode(IMP_DECODE* d, OM_boolean* pvalue) {
    if (d->id_len != 1) return OM_NETWORK_ERROR;
    *pvalue = d->pdec_data[0] ? OM_TRUE : OM_FALSE;
    return OM_SUCCESS;
}

OM_return_code _mp_ber_sint32_decode(IMP_DECODE* d, OM_sint32* pvalue) {
    if (d->id_len == 0) {
        *pvalue = 0;
        return OM_SUCCESS;
    }
    bool negative = (d->pdec_data[0] & 0x80) != 0;
    // Starting from all ones extends the sign of short values: the single octet FE gives FFFFFFFE,
    // which is -2.
    OM_uint32 v = negative ? 0xFFFFFFFFu : 0;
    for (OM_uint32 k = 0; k < d->id_len; k++) {
        OM_uint32 top = v >> 24;
        if (top != (negative ? 0xFFu : 0u)) return OM_NETWORK_ERROR;
        v = (v << 8) | d->pdec_data[k];
    }
    *pvalue = static_cast<OM_sint32>(v);
    return OM_SUCCESS;
}

// The top bit is not taken as a sign: FF reads as 255. Empty contents give 0, and leading zero
// octets do no harm.
OM_return_code _mp_ber_uint32_decode(IMP_DECODE* d, OM_uint32* pvalue) {
    OM_uint32 v = 0;
    for (OM_uint32 k = 0; k < d->id_len; k++) {
        if (v >> 24) return OM_NETWORK_ERROR;
        v = (v << 8) | d->pdec_data[k];
    }
    *pvalue = v;
    return OM_SUCCESS;
}

OM_return_code _mp_ber_unlimited_integer_decode(IMP_DECODE* d, OM_string* pvalue) {
    // An empty integer has its own code, unlike the signed reader, which takes it as 0.
    if (d->id_len == 0) return OM_WRONG_VALUE_LENGTH;
    if (d->id_format) return OM_NETWORK_ERROR;
    OM_uint8* c = copyOctets(d->pdec_data, d->id_len);
    if (!c) return OM_MEMORY_INSUFFICIENT;
    *pvalue = OM_string{d->id_len, c};
    return OM_SUCCESS;
}

OM_return_code _mp_ber_oid_decode(IMP_DECODE* d, OM_string* pvalue) {
    // An identifier has the same needs: contents that are not empty, a primitive element, and the
    // raw octets copied unchanged.
    return _mp_ber_unlimited_integer_decode(d, pvalue);
}

OM_return_code _mp_ber_om_string_decode(IMP_DECODE* d, OM_string* pvalue) {
    *pvalue = OM_string{0, nullptr};
    // An empty string succeeds with a null pointer, so users must go by the length. Clearing
    // id_format matters for an empty constructed string, which the next identifier read would
    // otherwise enter.
    if (d->id_len == 0) {
        d->id_format = 0;
        return OM_SUCCESS;
    }
    // The contents length is enough room for a segmented string too, since the segment headers
    // counted in it are not copied.
    auto* c = static_cast<OM_uint8*>(_mp_malloc(static_cast<size_t>(d->id_len) + 1, OM_FALSE));
    if (!c) return OM_MEMORY_INSUFFICIENT;
    OM_uint32 n = 0;
    if (!d->id_format) {
        memcpy(c, d->pdec_data, d->id_len);
        n = d->id_len;
    } else {
        OM_return_code rc = appendSegments(d->ctx, d->pdec_data, d->pdec_data + d->id_len, c, &n, d->id_len, 1);
        if (rc != OM_SUCCESS) {
            // The partly filled copy is released here, and *pvalue still holds the empty string
            // set at the start.
            _mp_free(c);
            return rc;
        }
        d->id_format = 0;
    }
    c[n] = 0;
    *pvalue = OM_string{n, c};
    return OM_SUCCESS;
}

OM_return_code _mp_ber_encoding_decode(IMP_DECODE* d, OM_string* pvalue) {
    const OM_uint8* stop = d->pdec_next;
    // Runs from the identifier to the start of the next element, so the end octets of an
    // indefinite element are included: 02 01 05 is copied as three octets.
    OM_uint32 n = static_cast<OM_uint32>(stop - d->pdec_id);
    OM_uint8* c = copyOctets(d->pdec_id, n);
    if (!c) return OM_MEMORY_INSUFFICIENT;
    *pvalue = OM_string{n, c};
    d->id_format = 0;
    return OM_SUCCESS;
}

OM_return_code _mp_ber_real_decode(IMP_DECODE* d, double* pvalue) {
    if (d->id_format) return OM_NETWORK_ERROR;
    const OM_uint8* p = d->pdec_data;
    OM_uint32 len = d->id_len;
    if (len == 0) {
        *pvalue = 0.0;
        return OM_SUCCESS;
    }
    OM_uint8 f = p[0];
    // The top two bits choose the form: 0x80 is binary, 0x40 alone a special value, neither a
    // decimal text. Binary has to be tested first, because there 0x40 is the sign.
    if (f & 0x80) return binaryReal(p, len, pvalue);
    if (f & 0x40) {
        if (len != 1) return OM_NETWORK_ERROR;
        switch (f) {
            case 0x40: *pvalue = HUGE_VAL; return OM_SUCCESS;
            case 0x41: *pvalue = -HUGE_VAL; return OM_SUCCESS;
            case 0x42: *pvalue = std::nan(""); return OM_SUCCESS;
            case 0x43: *pvalue = -0.0; return OM_SUCCESS;
            default: return OM_NETWORK_ERROR;
        }
    }
    switch (f & 0x3F) {
        // The integer-only decimal form is turned down with a code that sets it apart from damaged
        // input. Forms 2 and 3 share one reader and differ in whether an exponent is required.
        case 1: return OM_NOT_THE_SERVICES;
        case 2: return decimalReal(p + 1, p + len, false, pvalue);
        case 3: return decimalReal(p + 1, p + len, true, pvalue);
        default: return OM_NETWORK_ERROR;
    }
}

}  // extern "C"
