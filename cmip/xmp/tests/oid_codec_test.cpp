// The identifier codec on the octets the library holds: counts, checks,
// decoding into arrays and septet encoding, with their edge cases.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "xmp_tables.h"

namespace {

using Bytes = std::vector<OM_uint8>;

// Runs tables of octets through the identifier codec: first counting and validity, then decoding
// into arrays, then encoding, with each encoded value decoded again. The octets are kept in Bytes
// vectors, and oidOf wraps one without copying it. The vector must therefore outlive the
// identifier and keep its size while the identifier is in use.
OM_object_identifier oidOf(Bytes& b) { return OM_object_identifier{static_cast<OM_uint32>(b.size()), b.data()}; }

// Eight octets for six subidentifiers: 0x86 0x3A is 6 * 128 + 58 = 826, and 0x88 0x1A is 8 * 128 +
// 26 = 1050. The decoding and encoding tests both rely on this value.
const Bytes kCommon = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x01};

// The two calls differ on size: 64 subidentifiers can be counted, but an identifier with more than
// 63 is not valid.
TEST(OidCodec, LengthAndValidityOfIdentifiers) {
    struct Case {
        const char* what;
        Bytes octets;
        OM_return_code length;  // of _mp_oid_length
        OM_uint32 count;
        OM_return_code valid;   // of _mp_oid_valid
    };
    Bytes sixtyThree(63, 0x01), sixtyFour(64, 0x01);
    // 0x2A 0x86 is unterminated because the high bit of 0x86 promises another octet. 0x81 0x00 is
    // 128, that is 2 * 40 + 48, hence 2.48.
    const Case cases[] = {
        {"the common package", kCommon, OM_SUCCESS, 6, OM_SUCCESS},
        {"unterminated last subidentifier", {0x2A, 0x86}, OM_WRONG_VALUE_MAKEUP, 0, OM_WRONG_VALUE_MAKEUP},
        {"no octets", {}, OM_SUCCESS, 0, OM_SUCCESS},
        {"63 subidentifiers", sixtyThree, OM_SUCCESS, 63, OM_SUCCESS},
        {"64 subidentifiers", sixtyFour, OM_SUCCESS, 64, OM_TOO_MANY_VALUES},
        // A first subidentifier of two octets (2.48) is well-formed BER.
        {"first subidentifier of two octets", {0x81, 0x00, 0x01}, OM_SUCCESS, 2, OM_SUCCESS},
        {"2.48 alone", {0x81, 0x00}, OM_SUCCESS, 1, OM_SUCCESS},
    };
    for (const Case& c : cases) {
        // Octets present even when empty: an identifier of length 0.
        Bytes b(std::max<size_t>(c.octets.size(), 1));
        std::copy(c.octets.begin(), c.octets.end(), b.begin());
        OM_object_identifier oid{static_cast<OM_uint32>(c.octets.size()), b.data()};
        // A starting value that no case expects, so that a count of 0 for the empty identifier has
        // to be written by the call.
        OM_uint32 count = 12345;
        EXPECT_EQ(_mp_oid_length(&oid, &count), c.length) << c.what;
        if (c.length == OM_SUCCESS) {
            EXPECT_EQ(count, c.count) << c.what;
        }
        EXPECT_EQ(_mp_oid_valid(&oid), c.valid) << c.what;
    }
    OM_object_identifier none{3, nullptr};
    OM_uint32 count = 0;
    EXPECT_EQ(_mp_oid_length(&none, &count), OM_POINTER_INVALID);
    EXPECT_EQ(_mp_oid_valid(&none), OM_POINTER_INVALID);
    // A zero-terminated identifier counts its own octets.
    Bytes z = {0x2B, 0x06, 0x01, 0x00};
    // With the length unspecified the octets are read up to the zero, which is not counted itself:
    // three remain.
    OM_object_identifier open{OM_LENGTH_UNSPECIFIED, z.data()};
    EXPECT_EQ(_mp_oid_length(&open, &count), OM_SUCCESS);
    EXPECT_EQ(count, 3u);
}

TEST(OidCodec, DecodeArrayNeedsTheExactCount) {
    Bytes b = kCommon;
    OM_object_identifier oid = oidOf(b);
    // Room for eight, so that asking for 7 below stays within the array.
    OM_uint32 out[8] = {};
    ASSERT_EQ(_mp_oid_decode_array(&oid, 6, out), OM_SUCCESS);
    const OM_uint32 want[] = {42, 826, 0, 1050, 1, 1};  // the first value stays combined
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(_mp_oid_decode_array(&oid, 5, out), OM_WRONG_VALUE_MAKEUP);
    EXPECT_EQ(_mp_oid_decode_array(&oid, 7, out), OM_WRONG_VALUE_MAKEUP);

    struct Case {
        Bytes octets;
        OM_return_code rc;
        OM_uint32 value;
    };
    // Five octets carry 35 bits, so the first one decides whether the value fits: 0x8F gives 15 *
    // 2^28 and can still end at 2^32 - 1, while 0x90 gives 16 * 2^28 = 2^32.
    const Case values[] = {
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, OM_SUCCESS, 0xFFFFFFFFu},
        {{0x90, 0x80, 0x80, 0x80, 0x00}, OM_WRONG_VALUE_MAKEUP, 0},  // 33 bits
        {{0x86, 0x48}, OM_SUCCESS, 840},
    };
    for (const Case& c : values) {
        Bytes v = c.octets;
        OM_object_identifier one = oidOf(v);
        OM_uint32 got = 0;
        EXPECT_EQ(_mp_oid_decode_array(&one, 1, &got), c.rc);
        if (c.rc == OM_SUCCESS) {
            EXPECT_EQ(got, c.value);
        }
    }
    // What was stored before a failure stays.
    Bytes partial = {0x2B, 0x06, 0x90, 0x80, 0x80, 0x80, 0x00};
    OM_object_identifier p = oidOf(partial);
    OM_uint32 three[3] = {0, 0, 0};
    // The third subidentifier is the 33-bit one. The first two are checked afterwards, and nothing
    // is asserted about three[2].
    EXPECT_EQ(_mp_oid_decode_array(&p, 3, three), OM_WRONG_VALUE_MAKEUP);
    EXPECT_EQ(three[0], 43u);
    EXPECT_EQ(three[1], 6u);
}

TEST(OidCodec, SeptetCountsAndEncoding) {
    struct Case {
        OM_uint32 value;
        OM_uint32 septets;
        Bytes octets;
    };
    // A septet holds 7 bits, so the length grows at 128, 16384, 2097152 and 268435456; the table
    // has the values on both sides of each step.
    const Case cases[] = {
        {0, 1, {0x00}},
        {127, 1, {0x7F}},
        {128, 2, {0x81, 0x00}},
        {840, 2, {0x86, 0x48}},
        {16383, 2, {0xFF, 0x7F}},
        {16384, 3, {0x81, 0x80, 0x00}},
        {2097151, 3, {0xFF, 0xFF, 0x7F}},
        {2097152, 4, {0x81, 0x80, 0x80, 0x00}},
        {268435455, 4, {0xFF, 0xFF, 0xFF, 0x7F}},
        {268435456, 5, {0x81, 0x80, 0x80, 0x80, 0x00}},
        {0xFFFFFFFFu, 5, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_mp_septcount(c.value), c.septets) << c.value;
        OM_uint8 buf[8] = {};
        // Returns the position after the last octet written, which gives the length without a
        // separate count.
        OM_uint8* end = _mp_oid_encode(c.value, buf);
        EXPECT_EQ(Bytes(buf, end), c.octets) << c.value;
        OM_uint32 back = 0;
        // Decoding must stop exactly where encoding did, so the whole value is used and nothing
        // beyond it.
        EXPECT_EQ(_mp_oid_decode(buf, &back), end) << c.value;
        EXPECT_EQ(back, c.value);
    }
    const OM_uint32 arcs[] = {42, 826, 0, 1050, 1, 1};
    // 1 + 2 + 1 + 2 + 1 + 1 septets. The first value is passed already combined, as 42 for 1.2.
    EXPECT_EQ(_mp_septcount_array(6, arcs), 8u);
    OM_uint8 buf[16] = {};
    OM_uint8* end = _mp_oid_encode_array(6, arcs, buf);
    EXPECT_EQ(Bytes(buf, end), kCommon);
}

}  // namespace
