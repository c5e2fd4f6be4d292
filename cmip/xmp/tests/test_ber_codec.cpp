// The primitive BER writers and readers against golden octets: identifiers,
// length fields (and fields that outgrow what was reserved), integers,
// REALs in every form, constructed strings, indefinite lengths, and the
// malformed inputs each reader must refuse with its code without reading
// past the data (the sanitizers watch: every input is copied to a buffer of
// exactly its size).
#include <gtest/gtest.h>

#include <cmath>
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "ber_octets.h"
#include "mpapi_int.h"
#include "xmp_ber.h"

namespace {

using bertest::Bytes;
using bertest::hex;
using bertest::show;

// The octets one writer sequence produces.
Bytes encoded(const std::function<OM_return_code(IMP_ENCODE*)>& write) {
    IMP_ENCODE e;
    EXPECT_EQ(_mp_encode_buffer_init(&e, 0, OM_FALSE), OM_SUCCESS);
    EXPECT_EQ(write(&e), OM_SUCCESS);
    // next is the offset just past the last octet written. The octets are copied out before the
    // buffer is freed.
    Bytes out(e.penc_start, e.penc_start + e.next);
    _mp_encode_buffer_free(&e);
    return out;
}

// Writes an element whose size is not known beforehand. The identifier call leaves next at the
// point where the contents begin, and the length is filled in afterwards from the distance
// covered. For INTEGER 0 the contents add one octet, so the length becomes 1. A failing step ends
// the element at once, with its length not filled in.
OM_return_code element(IMP_ENCODE* e, OM_uint32 id, OM_uint32 tag, const std::function<OM_return_code()>& contents) {
    OM_return_code rc = _mp_ber_id_encode(e, id, tag);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = e->next;
    rc = contents();
    return rc == OM_SUCCESS ? _mp_ber_length_encode(e->next - start, e, start) : rc;
}

// A decode state over an exact-size copy of the octets.
struct Input {
    std::vector<OM_uint8> bytes;
    // d holds pointers into bytes, so bytes must not be resized while d is in use. The tests also
    // subtract bytes.data() from those pointers to get offsets.
    IMP_DECODE d{};
    explicit Input(const Bytes& b) : bytes(b) {
        EXPECT_EQ(_mp_decode_buffer_init(bytes.data(), static_cast<OM_uint32>(bytes.size()), &d, OM_FALSE),
                  OM_SUCCESS);
    }
    ~Input() { _mp_decode_buffer_free(&d); }
};

// The parentheses matter: Bytes{n, v} would be a list of two octets.
Bytes repeat(OM_uint8 v, size_t n) { return Bytes(n, v); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(BerWrite, IntegersStringsAndTags) {
    struct Case {
        const char* what;
        std::function<OM_return_code(IMP_ENCODE*)> write;
        Bytes want;
    };
    // Returns a writer that captures v by value, since it runs long after sint has returned. The
    // inner lambda may capture by reference because element calls it before returning.
    auto sint = [](OM_sint32 v) {
        return [v](IMP_ENCODE* e) {
            return element(e, 0, 2, [&] { return _mp_ber_sint32_encode(e, &v); });
        };
    };
    // The cases capture both strings by reference, so they must outlive the loop below. They are
    // not const because OM_string takes a pointer to non-const data.
    std::string s127(127, 'x'), s200(200, 'y');
    // High tags follow the identifier octet in base-128 groups, with the top bit set on all but
    // the last. Tag 128 is 1 * 128 + 0, giving 81 00, and 0x200000 is 128 cubed, giving 81 80 80
    // 00. Integers take the fewest octets that keep their sign: 128 needs a leading 00, because 80
    // alone would read as -128.
    const Case cases[] = {
        {"INTEGER 0", sint(0), hex("02 01 00")},
        {"INTEGER 127", sint(127), hex("02 01 7F")},
        {"INTEGER 128", sint(128), hex("02 02 00 80")},
        {"INTEGER -129", sint(-129), hex("02 02 FF 7F")},
        {"INTEGER -1", sint(-1), hex("02 01 FF")},
        {"INTEGER min", sint(INT32_MIN), hex("02 04 80 00 00 00")},
        {"unsigned all ones",
         [](IMP_ENCODE* e) {
             // Integer contents are signed, so four octets FF would read as -1. The leading 00
             // keeps the value positive and makes five octets.
             OM_uint32 v = 0xFFFFFFFFu;
             return element(e, 0, 2, [&] { return _mp_ber_uint32_encode(e, &v); });
         },
         hex("02 05 00 FF FF FF FF")},
        {"unsigned 0x7F",
         [](IMP_ENCODE* e) {
             OM_uint32 v = 0x7F;
             return element(e, 0, 2, [&] { return _mp_ber_uint32_encode(e, &v); });
         },
         hex("02 01 7F")},
        {"string of 127 in a short field",
         [&](IMP_ENCODE* e) {
             // 127 is the largest estimate that still gets a one-octet length field. The writer of
             // the contents settles the length, so no separate length call follows.
             OM_return_code rc = _mp_ber_vid_encode(e, 0, 4, 127);
             return rc ? rc : _mp_ber_oid_encode(e, OM_string{127, s127.data()}, 1);
         },
         concat({hex("04 7F"), Bytes(s127.begin(), s127.end())})},
        {"string of 200 in the pinned field",
         [&](IMP_ENCODE* e) {
             // From 128 on the field has three octets, 82 and a two-octet count. 200 is written as
             // 82 00 C8 although 81 C8 would hold it.
             OM_return_code rc = _mp_ber_vid_encode(e, 0, 4, 200);
             return rc ? rc : _mp_ber_oid_encode(e, OM_string{200, s200.data()}, 1);
         },
         concat({hex("04 82 00 C8"), Bytes(s200.begin(), s200.end())})},
        {"[31] context constructed", [](IMP_ENCODE* e) { return element(e, 0xA0, 31, [] { return OM_SUCCESS; }); },
         hex("BF 1F 82 00 00")},
        {"tag 128 in two groups", [](IMP_ENCODE* e) { return _mp_ber_id_type_encode(e, 0x80, 128); },
         hex("9F 81 00")},
        {"tag 0x200000 in four groups", [](IMP_ENCODE* e) { return _mp_ber_id_type_encode(e, 0x40, 0x200000); },
         hex("5F 81 80 80 00")},
        {"largest tag in five groups", [](IMP_ENCODE* e) { return _mp_ber_id_type_encode(e, 0xC0, 0xFFFFFFFFu); },
         hex("DF 8F FF FF FF 7F")},
        {"decimal 1.5",
         [](IMP_ENCODE* e) {
             // The contents are the form octet 03 and the seven characters "1.5e+00", hence the
             // length 8.
             double v = 1.5;
             OM_return_code rc = _mp_ber_vid_encode(e, 0, 9, 0);
             return rc ? rc : _mp_ber_real_decimal_encoding(e, &v);
         },
         hex("09 08 03 31 2E 35 65 2B 30 30")},
    };
    for (const Case& c : cases) EXPECT_EQ(show(encoded(c.write)), show(c.want)) << c.what;
}

TEST(BerWrite, ContentsThatOutgrowTheirFieldGetTheLongForm) {
    struct Case {
        const char* what;
        OM_sint32 estimate;  // below 128: a one-octet field
        size_t size;
        Bytes header;
    };
    // A field grows when the contents need it but does not shrink. 300 is 01 2C, so a one-octet
    // field becomes 82 01 2C. With an estimate of 0x1000000, four count octets are reserved and
    // 65536 is written into them with a leading zero, 84 00 01 00 00.
    const Case cases[] = {
        {"128 octets in a one-octet field", 0, 128, hex("04 81 80")},
        {"255 octets in a one-octet field", 1, 255, hex("04 81 FF")},
        {"300 octets in a one-octet field", 0, 300, hex("04 82 01 2C")},
        {"65535 octets in the pinned field", 200, 65535, hex("04 82 FF FF")},
        {"65536 octets outgrow the pinned field", 200, 65536, hex("04 83 01 00 00")},
        {"a 16 MiB string", 200, 16u << 20, hex("04 84 01 00 00 00")},
        {"65536 octets known in advance", 65536, 65536, hex("04 83 01 00 00")},
        {"an estimate above what came", 70000, 65536, hex("04 83 01 00 00")},
        {"an estimate far above what came", 0x1000000, 65536, hex("04 84 00 01 00 00")},
    };
    for (const Case& c : cases) {
        Bytes value(c.size);
        // 7 is odd, so the pattern repeats only after 256 octets. Contents that end up a few
        // octets off after a move therefore fail the comparison.
        for (size_t i = 0; i < c.size; i++) value[i] = static_cast<OM_uint8>(i * 7 + 1);
        // Wrapped in a SEQUENCE with a trailing INTEGER, so that a field that
        // grows must move its contents and leave the outer element whole.
        Bytes out = encoded([&](IMP_ENCODE* e) {
            return element(e, 0x20, 16, [&] {
                // The estimate goes in here and the true size follows with the contents, so a
                // mismatch between the two is what makes the field grow.
                OM_return_code rc = _mp_ber_vid_encode(e, 0, 4, c.estimate);
                if (!rc) rc = _mp_ber_oid_encode(e, OM_string{static_cast<OM_uint32>(c.size), value.data()}, 1);
                OM_sint32 five = 5;
                if (!rc) rc = element(e, 0, 2, [&] { return _mp_ber_sint32_encode(e, &five); });
                return rc;
            });
        });
        Input in(out);
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS) << c.what;
        // The outer contents are the string's header, the string and the three octets 02 01 05.
        // For the first case that is 3 + 128 + 3 = 134.
        EXPECT_EQ(in.d.id_len, c.header.size() + c.size + 3) << c.what;
        EXPECT_EQ(in.d.pdec_next, in.bytes.data() + in.bytes.size()) << c.what;
        // After a constructed element the next call enters its contents; after a primitive one it
        // steps over them. That is why this call finds the string and the third finds the INTEGER,
        // with no explicit move between them.
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS) << c.what;
        // pdec_id to pdec_data spans the identifier and the length field, so this checks the exact
        // form of the length and not just its value.
        EXPECT_EQ(Bytes(in.d.pdec_id, in.d.pdec_data), c.header) << c.what;
        // This has to stop the test on a mismatch, because the memcmp below reads c.size octets.
        ASSERT_EQ(in.d.id_len, c.size) << c.what;
        EXPECT_TRUE(memcmp(in.d.pdec_data, value.data(), c.size) == 0) << c.what;
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS) << c.what;
        OM_sint32 v = 0;
        EXPECT_EQ(_mp_ber_sint32_decode(&in.d, &v), OM_SUCCESS);
        EXPECT_EQ(v, 5) << c.what;
    }
}

TEST(BerWrite, EncodeBufferRespectsItsLimit) {
    IMP_ENCODE e;
    ASSERT_EQ(_mp_encode_buffer_init(&e, 100, OM_FALSE), OM_SUCCESS);
    std::string big(200, 'z');
    // Announcing 200 octets is accepted under a limit of 100, since only the header is written
    // here. The refusal comes when the contents themselves do not fit.
    ASSERT_EQ(_mp_ber_vid_encode(&e, 0, 4, 200), OM_SUCCESS);
    EXPECT_EQ(_mp_ber_oid_encode(&e, OM_string{200, big.data()}, 1), OM_TOO_MANY_VALUES);
    _mp_encode_buffer_free(&e);
}

// ---- REAL -------------------------------------------------------------------------
Bytes realOctets(double v) {
    // The estimate of 24 gives a one-octet length field, enough for the longest contents expected
    // below, 10 octets.
    return encoded([v](IMP_ENCODE* e) {
        OM_return_code rc = _mp_ber_vid_encode(e, 0, 9, 24);
        return rc ? rc : _mp_ber_real_encode(e, &v);
    });
}

TEST(BerReal, CanonicalBinaryForm) {
    struct Case {
        double v;
        Bytes want;
    };
    // The mantissa is reduced until it is odd and the exponent takes the fewest octets. 1.5 is 3 *
    // 2^-1, giving 80 FF 03, and 1024 is 1 * 2^10, giving 80 0A 01. A negative value sets 0x40 in
    // the first octet, and 81 there announces two exponent octets: DBL_MAX is (2^53 - 1) * 2^971,
    // and 971 is 03 CB.
    const Case cases[] = {
        {0.0, hex("09 00")},
        {-0.0, hex("09 00")},
        {1.0, hex("09 03 80 00 01")},
        {-1.0, hex("09 03 C0 00 01")},
        {0.5, hex("09 03 80 FF 01")},
        {1.5, hex("09 03 80 FF 03")},
        {1024.0, hex("09 03 80 0A 01")},
        {0.1, hex("09 09 80 C9 0C CC CC CC CC CC CD")},
        {DBL_MAX, hex("09 0A 81 03 CB 1F FF FF FF FF FF FF")},
        {-DBL_MAX, hex("09 0A C1 03 CB 1F FF FF FF FF FF FF")},
        {DBL_MIN, hex("09 04 81 FC 02 01")},
        {4.9406564584124654e-324, hex("09 04 81 FB CE 01")},
        {HUGE_VAL, hex("09 01 40")},
        {-HUGE_VAL, hex("09 01 41")},
        {std::nan(""), hex("09 01 42")},
    };
    for (const Case& c : cases) {
        Bytes got = realOctets(c.v);
        EXPECT_EQ(show(got), show(c.want)) << c.v;
        Input in(got);
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS);
        // A value that is not in the table, so a reader that reports success without storing
        // anything is noticed.
        double back = 1234.5;
        ASSERT_EQ(_mp_ber_real_decode(&in.d, &back), OM_SUCCESS) << c.v;
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(c.v)) {
            EXPECT_TRUE(std::isnan(back));
        } else {
            // -0.0 is written as empty contents and comes back as 0.0. The two compare equal, so
            // the lost sign does not fail here.
            EXPECT_EQ(back, c.v);
        }
    }
}

TEST(BerReal, EveryFormReadsAndEveryMalformedOneIsRefused) {
    struct Case {
        const char* what;
        Bytes contents;
        OM_return_code rc;
        // Used only when rc is OM_SUCCESS. For a refusal the check is that the variable was left
        // alone.
        double want;
    };
    // In the old 45-bit form, D4 is the exponent -44 and the mantissa is 2^44, which makes 1.0. A8
    // means base 16 with scale 2, so A8 01 01 is 1 * 2^2 * 16 = 64. In 83 01 02 01 the second
    // octet counts the exponent octets, leaving exponent 2 and mantissa 1, which is 4. Decimal
    // text may start with a space and use a comma. 21 characters after the form octet are accepted
    // and 22 are refused. NR1 has a code of its own, apart from that for malformed input.
    const Case cases[] = {
        {"empty is zero", hex(""), OM_SUCCESS, 0.0},
        {"the old 45-bit form of 1.0", hex("80 D4 10 00 00 00 00 00"), OM_SUCCESS, 1.0},
        {"base 8", hex("90 01 01"), OM_SUCCESS, 8.0},
        {"base 16 with scale 2", hex("A8 01 01"), OM_SUCCESS, 64.0},
        {"two exponent octets", hex("81 00 01 03"), OM_SUCCESS, 6.0},
        {"a counted exponent", hex("83 01 02 01"), OM_SUCCESS, 4.0},
        {"a long mantissa", hex("80 00 01 00 00 00 00 00 00 00 00 00"), OM_SUCCESS, std::ldexp(1.0, 72)},
        {"sign-extended exponent", hex("82 FF FF FF 01"), OM_SUCCESS, 0.5},
        {"plus infinity", hex("40"), OM_SUCCESS, HUGE_VAL},
        {"minus zero", hex("43"), OM_SUCCESS, -0.0},
        {"minus infinity", hex("41"), OM_SUCCESS, -HUGE_VAL},
        {"NR2", hex("02 20 2D 31 2C 35"), OM_SUCCESS, -1.5},
        {"NR3", hex("03 32 2E 35 45 33"), OM_SUCCESS, 2500.0},
        {"NR3 negative exponent", hex("03 2B 31 32 35 2E 65 2D 32"), OM_SUCCESS, 1.25},
        {"NR3 of 20 digits", hex("03 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 45 30 31"), OM_SUCCESS,
         1234567890123456780.0},
        {"NR1", hex("01 31 35"), OM_NOT_THE_SERVICES, 0},
        {"decimal form bits 00", hex("00 31"), OM_NETWORK_ERROR, 0},
        {"more digits than the work area", hex("03 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 45 30 31"),
         OM_NETWORK_ERROR, 0},
        {"a thousand digits",
         concat({hex("02"), repeat('7', 1000)}), OM_NETWORK_ERROR, 0},
        {"NR3 without exponent", hex("03 31 2E 35"), OM_NETWORK_ERROR, 0},
        {"NR2 with a stray letter", hex("02 31 2E 35 58"), OM_NETWORK_ERROR, 0},
        {"no digits", hex("02 2D"), OM_NETWORK_ERROR, 0},
        {"decimal beyond a double", hex("03 31 45 39 39 39"), OM_NETWORK_ERROR, 0},
        {"reserved base", hex("B0 01 01"), OM_NETWORK_ERROR, 0},
        {"exponent without mantissa", hex("80 01"), OM_NETWORK_ERROR, 0},
        {"counted exponent past the data", hex("83 05 01 01"), OM_NETWORK_ERROR, 0},
        {"counted exponent of zero octets", hex("83 00 01"), OM_NETWORK_ERROR, 0},
        {"exponent beyond 32 bits", hex("83 05 01 00 00 00 00 01"), OM_NETWORK_ERROR, 0},
        {"binary beyond a double", hex("81 04 00 01"), OM_NETWORK_ERROR, 0},
        {"reserved special value", hex("44"), OM_NETWORK_ERROR, 0},
        {"special value with more octets", hex("40 00"), OM_NETWORK_ERROR, 0},
    };
    for (const Case& c : cases) {
        // One length octet serves up to 127. Above that its top bit would announce the long form,
        // so the octets are built again below: the thousand digits and their form octet are 1001
        // octets, written as 82 03 E9.
        Bytes octets = concat({hex("09"), Bytes{static_cast<OM_uint8>(c.contents.size())}, c.contents});
        if (c.contents.size() > 127)
            octets = concat({hex("09 82"), Bytes{static_cast<OM_uint8>(c.contents.size() >> 8),
                                                 static_cast<OM_uint8>(c.contents.size())},
                             c.contents});
        Input in(octets);
        // The identifier and length are sound in all the cases, so a refusal has to come from the
        // REAL reader.
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS) << c.what;
        double v = -7.25;
        EXPECT_EQ(_mp_ber_real_decode(&in.d, &v), c.rc) << c.what;
        if (c.rc == OM_SUCCESS)
            EXPECT_EQ(v, c.want) << c.what;
        else
            EXPECT_EQ(v, -7.25) << c.what << ": a refused REAL leaves the value";
    }
}

// ---- identifiers and lengths ----------------------------------------------------------
TEST(BerRead, IdentifiersAndLengths) {
    struct Case {
        const char* what;
        Bytes in;
        OM_return_code rc;
        OM_uint32 cls, type, len;
        size_t next;  // offset of pdec_next
    };
    // id_len leaves out the end-of-contents octets while pdec_next lies past them: 30 80 02 01 05
    // 00 00 has length 3 and next 7. Input that holds no element at all gives
    // OM_FUNCTION_DECLINED, as distinct from OM_NETWORK_ERROR for a broken one. The tag 90 80 80
    // 80 00 is 2^32, one more than the largest tag accepted, and the length 85 01 00 00 00 00 is
    // 2^32 as well.
    const Case cases[] = {
        {"indefinite SEQUENCE", hex("30 80 02 01 05 00 00"), OM_SUCCESS, 0, 16, 3, 7},
        {"pinned long form", hex("30 82 00 03 02 01 05"), OM_SUCCESS, 0, 16, 3, 7},
        {"short form", hex("30 03 02 01 05"), OM_SUCCESS, 0, 16, 3, 5},
        {"four length octets", hex("30 84 00 00 00 03 02 01 05"), OM_SUCCESS, 0, 16, 3, 9},
        {"high tag", hex("9F 81 00 00"), OM_SUCCESS, 0x80, 128, 0, 4},
        {"largest tag", hex("DF 8F FF FF FF 7F 00"), OM_SUCCESS, 0xC0, 0xFFFFFFFFu, 0, 7},
        {"leading end-of-contents are stepped over", hex("00 00 05 00"), OM_SUCCESS, 0, 5, 0, 4},
        {"empty input", hex(""), OM_FUNCTION_DECLINED, 0, 0, 0, 0},
        {"only end-of-contents", hex("00 00"), OM_FUNCTION_DECLINED, 0, 0, 0, 0},
        {"short length lies", hex("04 05 61 62"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"long length lies", hex("04 82 01 00 61"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"length octets missing", hex("04 83 00 01"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"length above 32 bits", hex("04 85 01 00 00 00 00"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"no length octet", hex("04"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"high tag cut short", hex("9F 81"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"tag above 32 bits", hex("9F 90 80 80 80 00 00"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"indefinite primitive", hex("04 80 61 00 00"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"indefinite without its end", hex("30 80 02 01 05"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"indefinite whose member lies", hex("30 80 04 09 61 00 00"), OM_NETWORK_ERROR, 0, 0, 0, 0},
        {"one octet left for the end", hex("30 80 05 00 00"), OM_NETWORK_ERROR, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Input in(c.in);
        EXPECT_EQ(_mp_ber_id_decode(&in.d), c.rc) << c.what;
        // The remaining fields of a refused case are placeholders and are not compared.
        if (c.rc != OM_SUCCESS) continue;
        EXPECT_EQ(in.d.id_class, c.cls) << c.what;
        EXPECT_EQ(in.d.id_type, c.type) << c.what;
        EXPECT_EQ(in.d.id_len, c.len) << c.what;
        EXPECT_EQ(in.d.pdec_next - in.bytes.data(), static_cast<ptrdiff_t>(c.next)) << c.what;
    }
}

// Each level adds four octets, 30 80 in front and 00 00 behind. Two levels around 05 00 make 10
// octets.
Bytes nestedIndefinite(int levels, const Bytes& inner) {
    Bytes out;
    for (int i = 0; i < levels; i++) out.insert(out.end(), {0x30, 0x80});
    out.insert(out.end(), inner.begin(), inner.end());
    for (int i = 0; i < levels; i++) out.insert(out.end(), {0x00, 0x00});
    return out;
}

TEST(BerRead, IndefiniteNestingIsCapped) {
    {
        Input in(nestedIndefinite(64, hex("05 00")));
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS);
        // 64 levels and the NULL take 64 * 4 + 2 = 258 octets. The outermost element's own four do
        // not count as contents, which leaves 254.
        EXPECT_EQ(in.d.id_len, 64u * 4 - 4 + 2);
        // Every level inside is known already: walking in finds each end.
        for (int level = 1; level < 64; level++) {
            ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS) << level;
            // Each step inwards loses four octets: 250 at level 1, down to 2 at level 63, where
            // only 05 00 is left.
            EXPECT_EQ(in.d.id_len, static_cast<OM_uint32>((64 - level) * 4 - 4 + 2)) << level;
        }
    }
    Input deep(nestedIndefinite(65, hex("05 00")));
    // One level more than the 64 accepted above, so the pair fixes the cap exactly.
    EXPECT_EQ(_mp_ber_id_decode(&deep.d), OM_NETWORK_ERROR);
    // Definite members inside an indefinite element are stepped over whole.
    Input mixed(hex("30 80 30 04 30 80 00 00 02 01 01 00 00"));
    ASSERT_EQ(_mp_ber_id_decode(&mixed.d), OM_SUCCESS);
    // The contents are the definite element's 6 octets and the INTEGER's 3. The 00 00 inside the
    // definite element must not be taken for the end of the outer one, which would give a shorter
    // length.
    EXPECT_EQ(mixed.d.id_len, 9u);
}

TEST(BerRead, Integers) {
    struct Case {
        Bytes contents;
        OM_return_code rc;
        OM_sint32 want;
    };
    // Surplus leading octets are accepted while they are only 00 or FF fill, so 00 00 00 00 7F is
    // 127, but a fifth octet of 01 or FE is refused. 00 FF FF FF FF, which the unsigned writer
    // produces for all ones, is accepted and gives the same 32 bits as -1. Empty contents read as
    // 0.
    const Case cases[] = {
        {hex("00 00 00 00 7F"), OM_SUCCESS, 127},
        {hex("FF FF 80"), OM_SUCCESS, -128},
        {hex("01 00 00 00 00"), OM_NETWORK_ERROR, 0},
        {hex("00 FF FF FF FF"), OM_SUCCESS, -1},
        {hex(""), OM_SUCCESS, 0},
        {hex("80 00 00 00"), OM_SUCCESS, INT32_MIN},
        {hex("FE FF FF FF FF"), OM_NETWORK_ERROR, 0},
    };
    for (const Case& c : cases) {
        Input in(concat({hex("02"), Bytes{static_cast<OM_uint8>(c.contents.size())}, c.contents}));
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS);
        // Not a value the table expects, so the case that reads 0 from empty contents proves that
        // the reader stored it.
        OM_sint32 v = 99;
        EXPECT_EQ(_mp_ber_sint32_decode(&in.d, &v), c.rc) << show(c.contents);
        if (c.rc == OM_SUCCESS) {
            EXPECT_EQ(v, c.want) << show(c.contents);
        }
    }
    struct Bool {
        Bytes in;
        OM_return_code rc;
        OM_boolean want;
    };
    // A nonzero octet such as 02 is turned into OM_TRUE and not passed on as it is. The contents
    // must be exactly one octet, so both two and none are refused.
    const Bool bools[] = {{hex("01 01 02"), OM_SUCCESS, OM_TRUE},
                          {hex("01 01 00"), OM_SUCCESS, OM_FALSE},
                          {hex("01 02 01 01"), OM_NETWORK_ERROR, 0},
                          {hex("01 00"), OM_NETWORK_ERROR, 0}};
    for (const Bool& b : bools) {
        Input in(b.in);
        ASSERT_EQ(_mp_ber_id_decode(&in.d), OM_SUCCESS);
        OM_boolean v = 7;
        EXPECT_EQ(_mp_ber_boolean_decode(&in.d, &v), b.rc) << show(b.in);
        if (b.rc == OM_SUCCESS) {
            EXPECT_EQ(v, b.want);
        }
    }
}

TEST(BerRead, ConstructedStrings) {
    struct Case {
        const char* what;
        Bytes in;
        OM_return_code rc;
        std::string want;
    };
    // 70 nested constructed strings around a single "a", which is past the nesting cap.
    Bytes deep;
    for (int i = 0; i < 70; i++) deep.insert(deep.end(), {0x24, 0x80});
    deep.insert(deep.end(), {0x04, 0x01, 0x61});
    for (int i = 0; i < 70; i++) deep.insert(deep.end(), {0x00, 0x00});
    // Built the same way, but with 60 levels, so that it stays within the cap.
    Bytes ok64;
    for (int i = 0; i < 60; i++) ok64.insert(ok64.end(), {0x24, 0x80});
    ok64.insert(ok64.end(), {0x04, 0x01, 0x61});
    for (int i = 0; i < 60; i++) ok64.insert(ok64.end(), {0x00, 0x00});
    // In the definite case the inner string takes 5 octets and the second segment 4, which makes
    // the outer length 9. The segments are joined in order across levels, "a" and then "bc".
    const Case cases[] = {
        {"indefinite of two segments", hex("24 80 04 02 61 62 04 01 63 00 00"), OM_SUCCESS, "abc"},
        {"definite of nested segments", hex("24 09 24 03 04 01 61 04 02 62 63"), OM_SUCCESS, "abc"},
        {"primitive", hex("04 03 61 62 63"), OM_SUCCESS, "abc"},
        {"empty", hex("04 00"), OM_SUCCESS, ""},
        {"bit string segments", hex("23 80 03 02 00 61 00 00"), OM_NETWORK_ERROR, ""},
        {"segment lies", hex("24 04 04 05 61 62"), OM_NETWORK_ERROR, ""},
        {"nested beyond the cap", deep, OM_NETWORK_ERROR, ""},
        {"nested within the cap", ok64, OM_SUCCESS, "a"},
    };
    for (const Case& c : cases) {
        Input in(c.in);
        OM_return_code rc = _mp_ber_id_decode(&in.d);
        // Damage may be caught by the identifier reader, which scans indefinite contents for their
        // end, or only by the string reader. rc keeps whichever code came last, and the check
        // after this block accepts either origin.
        if (rc == OM_SUCCESS) {
            // The length starts at 99 so that the refusal branch can see it being set to 0.
            OM_string s{99, nullptr};
            rc = _mp_ber_om_string_decode(&in.d, &s);
            if (rc == OM_SUCCESS) {
                // An empty string may come back with null elements, and std::string must not be
                // built from a null pointer, hence the "" in its place.
                EXPECT_EQ(std::string(static_cast<char*>(s.elements) ? static_cast<char*>(s.elements) : "", s.length),
                          c.want)
                    << c.what;
                EXPECT_EQ(in.d.id_format, 0) << c.what << ": the walk goes past the whole string";
                // The reader hands over an allocated buffer even when the input was split into
                // segments, and the caller frees it. After a refusal there is nothing to free, as
                // the checks below require.
                _mp_free(s.elements);
            } else {
                EXPECT_EQ(s.length, 0u) << c.what;
                EXPECT_EQ(s.elements, nullptr) << c.what;
            }
        }
        EXPECT_EQ(rc, c.rc) << c.what;
    }
}

}  // namespace
