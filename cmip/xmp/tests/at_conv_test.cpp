// The at_ conversions of identifiers and multiple-precision integers: text
// and arrays both ways, appended arcs, and the refused forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp_at.h"

namespace {

using Bytes = std::vector<OM_uint8>;
using Arcs = std::vector<OM_uint32>;

// Goes by the stored length, so it suits only identifiers with an explicit one, not
// OM_LENGTH_UNSPECIFIED.
Bytes bytesOf(const OM_object_identifier& o) {
    const OM_uint8* p = static_cast<const OM_uint8*>(o.elements);
    return Bytes(p, p + o.length);
}

// Each accepted text must encode to the listed octets and decode to the same text again, so the
// rows use the canonical form without leading zeros.
TEST(AtConversions, TextToIdentifierAndBack) {
    struct Case {
        const char* text;
        OM_return_code rc;
        Bytes octets;
    };
    // "1.2" plus 62 times ".5" makes 64 arcs, the longest form accepted; one more makes the
    // refused 65.
    std::string arcs64 = "1.2", arcs65;
    for (int i = 2; i < 64; ++i) arcs64 += ".5";
    arcs65 = arcs64 + ".5";
    // The first two arcs share a subidentifier, 40 * first + second: 2.48 gives 128, which takes
    // two octets, 0x81 0x00. Hence the second arc stops at 39 under 0 and 1 but not under 2. In
    // the first row 826 = 6 * 128 + 58 becomes 0x86 0x3A, and the arc 0 puts a zero octet in the
    // middle, so the length cannot be found by looking for a zero.
    const Case cases[] = {
        {"1.2.826.0.1050.1.1", OM_SUCCESS, {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x01}},
        {"0.39", OM_SUCCESS, {0x27}},
        {"1.39", OM_SUCCESS, {0x4F}},
        {"2.40", OM_SUCCESS, {0x78}},
        {"2.48", OM_SUCCESS, {0x81, 0x00}},
        {"1.3.6.1.4294967295", OM_SUCCESS, {0x2B, 0x06, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"1", OM_WRONG_VALUE_LENGTH, {}},
        {"3.1", OM_WRONG_VALUE_MAKEUP, {}},
        {"1.40", OM_WRONG_VALUE_MAKEUP, {}},
        {"1..2", OM_WRONG_VALUE_MAKEUP, {}},
        {".1.2", OM_WRONG_VALUE_MAKEUP, {}},
        {"1.2.", OM_WRONG_VALUE_MAKEUP, {}},
        {"", OM_WRONG_VALUE_MAKEUP, {}},
        {"1.2a", OM_WRONG_VALUE_MAKEUP, {}},
        {"1.2 ", OM_WRONG_VALUE_MAKEUP, {}},
        {"1.3.4294967296", OM_WRONG_VALUE_MAKEUP, {}},        // past 32 bits
        {"1.3.12345678901234567890", OM_WRONG_VALUE_MAKEUP, {}},  // 20 digits
        {"1.3.1234567890123456789", OM_WRONG_VALUE_MAKEUP, {}},   // 19 digits, past 32 bits
        {arcs65.c_str(), OM_WRONG_VALUE_MAKEUP, {}},
    };
    for (const Case& c : cases) {
        OM_object_identifier oid{0, nullptr};
        ASSERT_EQ(at_str_to_oid(c.text, &oid), c.rc) << c.text;
        // A refused text has no octets to compare and nothing to free.
        if (c.rc != OM_SUCCESS) continue;
        EXPECT_EQ(bytesOf(oid), c.octets) << c.text;
        // Reads one octet past the counted length, so the encoder has to allocate room for it.
        EXPECT_EQ(static_cast<OM_uint8*>(oid.elements)[oid.length], 0) << "a zero octet follows: " << c.text;
        char* text = nullptr;
        ASSERT_EQ(at_oid_to_str(oid, &text), OM_SUCCESS) << c.text;
        EXPECT_STREQ(text, c.text);
        at_free(text);
        at_free(oid.elements);
    }
    OM_object_identifier oid{0, nullptr};
    ASSERT_EQ(at_str_to_oid(arcs64.c_str(), &oid), OM_SUCCESS) << "64 arcs";
    // 64 arcs give 63 octets, as the first two are merged and each 5 takes a single octet.
    EXPECT_EQ(oid.length, 63u);
    at_free(oid.elements);
    // A null text is told apart from the empty one, which is refused for its makeup.
    EXPECT_EQ(at_str_to_oid(nullptr, &oid), OM_POINTER_INVALID);
}

TEST(AtConversions, IdentifierToTextRefusals) {
    struct Case {
        const char* what;
        Bytes octets;
        OM_uint32 length;  // 0xFFFFFFFF: counted up to the first zero octet
        OM_return_code rc;
        const char* text;
    };
    // Every octet here is a complete subidentifier, and the first splits into two arcs. 64 octets
    // therefore mean 65 arcs, one too many, and dropping the last octet gives the longest accepted
    // identifier.
    Bytes sixtyFour(64, 0x05);
    sixtyFour[0] = 0x2A;
    Bytes sixtyThree(sixtyFour.begin(), sixtyFour.end() - 1);
    // The first subidentifier is split by range: below 40 the root is 0, from 40 to 79 it is 1,
    // and from 80 it is 2 with all the rest in the second arc, so 120 gives 2.40. In the
    // unterminated row 0x86 announces a further octet that the length excludes.
    const Case cases[] = {
        {"first subidentifier 39", {0x27}, 1, OM_SUCCESS, "0.39"},
        {"40", {0x28}, 1, OM_SUCCESS, "1.0"},
        {"79", {0x4F}, 1, OM_SUCCESS, "1.39"},
        {"80", {0x50}, 1, OM_SUCCESS, "2.0"},
        {"120", {0x78}, 1, OM_SUCCESS, "2.40"},
        {"zero-terminated", {0x2B, 0x06, 0x01, 0x00}, OM_LENGTH_UNSPECIFIED, OM_SUCCESS, "1.3.6.1"},
        {"length 0", {0x2B}, 0, OM_WRONG_VALUE_LENGTH, nullptr},
        {"unterminated", {0x2B, 0x86}, 2, OM_WRONG_VALUE_MAKEUP, nullptr},
        {"63 subidentifiers, 64 arcs", sixtyThree, 63, OM_SUCCESS, nullptr},
        {"64 subidentifiers, 65 arcs", sixtyFour, 64, OM_WRONG_VALUE_MAKEUP, nullptr},
    };
    for (const Case& c : cases) {
        Bytes b = c.octets;
        OM_object_identifier oid{c.length, b.data()};
        char* text = nullptr;
        ASSERT_EQ(at_oid_to_str(oid, &text), c.rc) << c.what;
        // A successful row without a text checks the return code only.
        if (c.rc == OM_SUCCESS && c.text) {
            EXPECT_STREQ(text, c.text) << c.what;
        }
        at_free(text);
    }
}

TEST(AtConversions, ArraysBothWays) {
    struct ToOid {
        Arcs arcs;
        OM_return_code rc;
        Bytes octets;
    };
    // These rows repeat the arc limits of the text form without a parser in between. In the last
    // one 80 + 0xFFFFFFFF exceeds 32 bits.
    const ToOid toOid[] = {
        {{0, 39}, OM_SUCCESS, {0x27}},
        {{1, 39}, OM_SUCCESS, {0x4F}},
        {{2, 40}, OM_SUCCESS, {0x78}},
        {{1, 3, 6, 1, 2, 1}, OM_SUCCESS, {0x2B, 0x06, 0x01, 0x02, 0x01}},
        {{1}, OM_WRONG_VALUE_LENGTH, {}},
        {{}, OM_WRONG_VALUE_LENGTH, {}},
        {{3, 0}, OM_WRONG_VALUE_MAKEUP, {}},
        {{0, 40}, OM_WRONG_VALUE_MAKEUP, {}},
        {{2, 0xFFFFFFFFu}, OM_WRONG_VALUE_MAKEUP, {}},  // the combined value would not fit
    };
    for (const ToOid& c : toOid) {
        Arcs arcs = c.arcs;
        // Kept for comparison, because merging the first two arcs in place would spoil the
        // caller's array.
        Arcs before = arcs;
        OM_object_identifier oid{0, nullptr};
        ASSERT_EQ(at_array_to_oid(static_cast<OM_uint32>(arcs.size()), arcs.data(), &oid), c.rc);
        EXPECT_EQ(arcs, before) << "the caller's arcs stay";
        if (c.rc != OM_SUCCESS) continue;
        EXPECT_EQ(bytesOf(oid), c.octets);
        at_free(oid.elements);
    }
    OM_object_identifier oid{0, nullptr};
    EXPECT_EQ(at_array_to_oid(2, nullptr, &oid), OM_POINTER_INVALID);

    struct ToArray {
        Bytes octets;
        OM_return_code rc;
        Arcs arcs;
    };
    // 0x2A is 42, which splits into 1 and 2; 0x81 0x00 is 128, and 128 - 80 leaves 48 under root
    // 2.
    const ToArray toArray[] = {
        {{0x2A, 0x03}, OM_SUCCESS, {1, 2, 3}},
        {{0x81, 0x00}, OM_SUCCESS, {2, 48}},
        {{0x2A, 0x86}, OM_WRONG_VALUE_MAKEUP, {}},
        {{}, OM_WRONG_VALUE_MAKEUP, {}},  // no first subidentifier to split
    };
    for (const ToArray& c : toArray) {
        Bytes b = c.octets;
        // Gives the empty row real storage, so that it tests a length of zero and not a null
        // pointer, which has its own check at the end.
        b.reserve(1);
        OM_object_identifier in{static_cast<OM_uint32>(b.size()), b.data()};
        OM_uint32 n = 0;
        OM_uint32* arcs = nullptr;
        ASSERT_EQ(at_oid_to_array(in, &n, &arcs), c.rc);
        if (c.rc != OM_SUCCESS) {
            // A refusal must leave the caller's pointer null, so there is nothing to free on this
            // path.
            EXPECT_EQ(arcs, nullptr);
            continue;
        }
        EXPECT_EQ(Arcs(arcs, arcs + n), c.arcs);
        at_free(arcs);
    }
    OM_uint32 n = 0;
    OM_uint32* arcs = nullptr;
    EXPECT_EQ(at_oid_to_array(OM_object_identifier{2, nullptr}, &n, &arcs), OM_POINTER_INVALID);
}

// The new arcs follow the old octets as subidentifiers of their own: 200 = 1 * 128 + 72 becomes
// 0x81 0x48. The base has no zero octet after it, so its explicit length must be honoured.
TEST(AtConversions, AppendingArcs) {
    Bytes old = {0x2A};
    OM_object_identifier base{1, old.data()};
    const OM_uint32 arcs[] = {3, 200};
    OM_object_identifier out{0, nullptr};
    ASSERT_EQ(at_append_to_oid(base, 2, arcs, &out), OM_SUCCESS);
    EXPECT_EQ(bytesOf(out), (Bytes{0x2A, 0x03, 0x81, 0x48}));
    at_free(out.elements);
    EXPECT_EQ(at_append_to_oid(base, 0, arcs, &out), OM_WRONG_VALUE_LENGTH);
    EXPECT_EQ(at_append_to_oid(base, 1, nullptr, &out), OM_POINTER_INVALID);

    // Arcs are appended one subidentifier each, the first two not combined.
    OM_string ber{0, nullptr};
    // As the start of an identifier, 1 and 2 would merge into 0x2A; here they must stay two
    // octets.
    const OM_uint32 two[] = {1, 2};
    ASSERT_EQ(_at_array_to_ber(2, two, &ber), OM_SUCCESS);
    EXPECT_EQ(bytesOf(ber), (Bytes{0x01, 0x02}));
    at_free(ber.elements);
}

// Matching goes by effective length and content. The open identifier counts up to its zero octet
// and so equals the three explicit octets, while a mere prefix does not match. Two empty
// identifiers match even though one has a null pointer.
TEST(AtConversions, MatchingIdentifiers) {
    Bytes a = {0x2B, 0x06, 0x01}, z = {0x2B, 0x06, 0x01, 0x00}, shorter = {0x2B, 0x06};
    OM_object_identifier explicitA{3, a.data()}, open{OM_LENGTH_UNSPECIFIED, z.data()}, two{2, shorter.data()};
    OM_object_identifier empty1{0, nullptr}, empty2{0, a.data()};
    EXPECT_EQ(at_oid_match(&explicitA, &open), OM_TRUE);
    EXPECT_EQ(at_oid_match(&explicitA, &two), OM_FALSE);
    EXPECT_EQ(at_oid_match(&empty1, &empty2), OM_TRUE);
}

TEST(AtConversions, MultiplePrecisionIntegers) {
    // Each digit is 16 bits and is written high octet first. 0xFFFF is negative as a short, which
    // checks that the sign does not disturb the octets.
    short digits[] = {0x0102, static_cast<short>(0xFFFF)};
    mint m{2, digits};
    OM_string enc{0, nullptr};
    ASSERT_EQ(at_mint_encode(&m, &enc), OM_SUCCESS);
    EXPECT_EQ(bytesOf(enc), (Bytes{0x01, 0x02, 0xFF, 0xFF}));
    // The encoder must not reorder the octets in the caller's own digits.
    EXPECT_EQ(digits[0], 0x0102);
    EXPECT_EQ(digits[1], static_cast<short>(0xFFFF));
    at_free(enc.elements);

    struct Refused {
        const char* what;
        mint* m;
        OM_return_code rc;
    };
    // Both have valid digits, so the length alone causes the refusal.
    mint zero{0, digits}, negative{-3, digits};
    const Refused refused[] = {{"null", nullptr, OM_POINTER_INVALID},
                               {"no digits", &zero, OM_WRONG_VALUE_LENGTH},
                               {"negative length", &negative, OM_WRONG_VALUE_LENGTH}};
    for (const Refused& r : refused) EXPECT_EQ(at_mint_encode(r.m, &enc), r.rc) << r.what;

    // Three octets hold one whole digit, 0x0102; the odd last octet is dropped, not padded into a
    // second digit.
    Bytes odd = {0x01, 0x02, 0xFF};
    mint back{0, nullptr};
    // The result goes into the caller's own mint through this pointer, so only the digits are
    // freed afterwards, not the mint itself.
    mint* pback = &back;
    ASSERT_EQ(at_decode_as_mint(OM_string{3, odd.data()}, &pback), OM_SUCCESS);
    ASSERT_EQ(back.len, 1);
    EXPECT_EQ(static_cast<unsigned short>(back.val[0]), 0x0102);
    at_free(back.val);
    EXPECT_EQ(at_decode_as_mint(OM_string{0, odd.data()}, &pback), OM_WRONG_VALUE_LENGTH);
    EXPECT_EQ(at_decode_as_mint(OM_string{2, nullptr}, &pback), OM_POINTER_INVALID);
}

}  // namespace
