// The BER primitives: exact bytes of known encodings, decoding them back,
// and refusal (never an over-read) of malformed elements.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "pdu_helpers.h"
#include "qzsnmp_ber.h"

namespace {

using qzsnmptest::Bytes;
using qzsnmptest::hex;

// A copy of the input on the heap with nothing after it, so that the address
// sanitizer catches any read past the end.
struct Exact {
    // An empty input still gets a block of one byte, so that p is a real pointer while n stays 0.
    explicit Exact(const Bytes& b) : p(new uint8_t[b.empty() ? 1 : b.size()]), n(int(b.size())) {
        if (!b.empty()) memcpy(p, b.data(), b.size());
    }
    ~Exact() { delete[] p; }
    uint8_t* p;
    int n;
};

// Returns the encoded element, or nothing when the encoder refuses, which then differs from every
// expected text in the table.
Bytes encodeInt(uint8_t type, int32_t v) {
    uint8_t buf[16];
    int left = sizeof buf;
    uint8_t* end = asn_build_int(buf, &left, type, &v, 4);
    if (!end) return {};
    // The encoder lowers left by what it wrote, so the drop in the count and the advance of the
    // pointer have to agree.
    EXPECT_EQ(int(sizeof buf) - left, end - buf);
    return Bytes(buf, end);
}

// Contents are two's complement, so a value whose top bit would read as a sign gets a zero byte in
// front: 128 becomes 00 80 and the counter 200 becomes 00 C8. An unsigned value with bit 31 set
// therefore takes five bytes.
TEST(BerInteger, EncodesInTheShortestForm) {
    struct Case {
        uint8_t type;
        int64_t value;
        const char* bytes;
    } cases[] = {
        {0x02, 0, "02 01 00"},
        {0x02, 127, "02 01 7F"},
        {0x02, 128, "02 02 00 80"},
        {0x02, -1, "02 01 FF"},
        {0x02, -129, "02 02 FF 7F"},
        {0x02, INT32_MIN, "02 04 80 00 00 00"},
        {0x41, 200, "41 02 00 C8"},
        {0x41, 2147483647, "41 04 7F FF FF FF"},
        {0x41, 2147483648LL, "41 05 00 80 00 00 00"},
        {0x41, 4294967295LL, "41 05 00 FF FF FF FF"},
        {0x42, 0, "42 01 00"},
        {0x43, 65536, "43 03 01 00 00"},
        // The unsigned integer class goes out with the INTEGER tag.
        {0x07, 4294967295LL, "02 05 00 FF FF FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The cast keeps the low 32 bits, so 4294967295 reaches the encoder as the same word as
        // -1. The type alone decides the outcome: 02 01 FF for an INTEGER, 41 05 00 FF FF FF FF
        // for a counter.
        EXPECT_EQ(hex(encodeInt(c.type, static_cast<int32_t>(static_cast<uint32_t>(c.value)))), c.bytes);
    }
}

TEST(BerInteger, EncoderRefusesOtherTypesSizesAndShortBuffers) {
    int32_t v = 5;
    uint8_t buf[8];
    // The address tag 0x40 is refused here although asn_parse_int decodes it.
    for (uint8_t type : {uint8_t(0x40), uint8_t(0x04), uint8_t(0x44), uint8_t(0x00)}) {
        int left = sizeof buf;
        EXPECT_EQ(asn_build_int(buf, &left, type, &v, 4), nullptr) << int(type);
    }
    int left = sizeof buf;
    EXPECT_EQ(asn_build_int(buf, &left, 0x02, &v, 8), nullptr);
    EXPECT_EQ(asn_build_int(nullptr, &left, 0x02, &v, 4), nullptr);
    // Room for the header but not the contents.
    int32_t big = 0x12345678;
    // Tag and length take two of the three bytes, which leaves one for the four bytes of contents.
    left = 3;
    EXPECT_EQ(asn_build_int(buf, &left, 0x02, &big, 4), nullptr);
    // Exactly two bytes of header and four of contents, so the count has to end at 0.
    // asn_build_intclass takes the type as its last argument, not as its third.
    left = 6;
    uint8_t* end = asn_build_intclass(buf, &left, &big, 4, 0x02);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(hex(buf, end - buf), "02 04 12 34 56 78");
    EXPECT_EQ(left, 0);
}

// The same byte FF reads as 255 in a counter and as -1 in an INTEGER, so sign extension depends on
// the tag. Empty contents decode to 0.
TEST(BerInteger, DecodesSignedUnsignedAndAddresses) {
    struct Case {
        const char* name;
        Bytes in;
        uint8_t type;
        uint32_t word;
    } cases[] = {
        {"counter max with zero byte", {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0x41, 4294967295u},
        {"counter one byte not sign-extended", {0x41, 0x01, 0xFF}, 0x41, 255},
        {"integer minus one", {0x02, 0x01, 0xFF}, 0x02, 0xFFFFFFFFu},
        {"integer -129", {0x02, 0x02, 0xFF, 0x7F}, 0x02, static_cast<uint32_t>(-129)},
        {"empty contents", {0x02, 0x00}, 0x02, 0},
        {"gauge 4 bytes top bit", {0x42, 0x04, 0x80, 0, 0, 1}, 0x42, 0x80000001u},
        {"timeticks", {0x43, 0x03, 0x01, 0x00, 0x00}, 0x43, 65536},
        {"long-form length", {0x02, 0x81, 0x01, 0x05}, 0x02, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exact in(c.in);
        int left = in.n + 3;  // trailing room must stay untouched by the count
        uint8_t type = 0;
        // Filled with a pattern, so that the 0 expected for empty contents shows that the decoder
        // really stored it.
        int32_t word = 0x5A5A5A5A;
        const uint8_t* end = asn_parse_int(in.p, &left, &type, &word, 4);
        ASSERT_EQ(end, in.p + in.n);
        EXPECT_EQ(left, 3);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(static_cast<uint32_t>(word), c.word);
    }
    // An address keeps the wire order of its bytes in memory.
    Exact addr({0x40, 0x04, 10, 1, 2, 3});
    int left = addr.n;
    uint8_t type;
    int32_t word;
    ASSERT_NE(asn_parse_int(addr.p, &left, &type, &word, 4), nullptr);
    uint8_t mem[4];
    // The bytes are compared in memory and not as a number, which keeps the check independent of
    // the host's byte order.
    memcpy(mem, &word, 4);
    EXPECT_EQ(hex(mem, 4), "0A 01 02 03");
}

// Five bytes of contents pass only when the first is zero, and here it is 01. Six are refused even
// though they spell 1. The length FF FF FF FF would be -1 in a signed int, so a check done in
// signed arithmetic could let it through.
TEST(BerInteger, DecoderRefusesMalformedElements) {
    struct Case {
        const char* name;
        Bytes in;
    } cases[] = {
        {"five bytes after the zero-byte rule", {0x02, 0x05, 0x01, 0, 0, 0, 0}},
        {"six bytes", {0x41, 0x06, 0, 0, 0, 0, 0, 1}},
        {"contents beyond the data", {0x02, 0x04, 0x01, 0x02}},
        {"long-form length beyond the data", {0x02, 0x82, 0x01}},
        {"huge length", {0x02, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        {"five length bytes", {0x02, 0x85, 0, 0, 0, 0, 1, 7}},
        {"indefinite length", {0x02, 0x80, 0x01, 0x00, 0x00}},
        {"not an integer tag", {0x04, 0x01, 0x01}},
        {"address of three bytes", {0x40, 0x03, 10, 0, 1}},
        {"address of five bytes", {0x40, 0x05, 10, 0, 0, 1, 9}},
        {"address without bytes", {0x40, 0x00}},
        {"tag only", {0x02}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exact in(c.in);
        int left = in.n;
        uint8_t type;
        int32_t word;
        EXPECT_EQ(asn_parse_int(in.p, &left, &type, &word, 4), nullptr);
    }
    int32_t word;
    uint8_t type;
    Bytes ok = {0x02, 0x01, 0x05};
    // The element itself is well formed, so the integer size of 2 is the one thing left to refuse.
    int left = 3;
    EXPECT_EQ(asn_parse_int(ok.data(), &left, &type, &word, 2), nullptr) << "intsize must be 4";
}

// Lengths up to 127 take one byte. Longer ones take a count byte and then the value: 200 is 81 C8,
// and 300, which is 0x012C, is 82 01 2C.
TEST(BerLength, EncodesShortestAndRefusesWhatDoesNotFit) {
    struct Case {
        int length;
        const char* bytes;
    } cases[] = {{0, "00"}, {127, "7F"}, {128, "81 80"}, {200, "81 C8"}, {255, "81 FF"},
                 {256, "82 01 00"}, {300, "82 01 2C"}, {65535, "82 FF FF"}};
    for (const Case& c : cases) {
        uint8_t buf[4];
        int left = sizeof buf;
        uint8_t* end = asn_build_length(buf, &left, c.length);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(hex(buf, end - buf), c.bytes);
        EXPECT_EQ(left, 4 - (end - buf));
        uint32_t back = 0;
        // asn_parse_length is given no count of the bytes at hand, so callers have to make sure
        // that the whole length field is there. Reading back must stop where the encoder did.
        EXPECT_EQ(asn_parse_length(buf, &back), end);
        EXPECT_EQ(back, uint32_t(c.length));
    }
    uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    int left = 4;
    // All four bytes are free here, so it is the value that is refused: 65536 would need a third
    // length byte.
    EXPECT_EQ(asn_build_length(buf, &left, 65536), nullptr);
    EXPECT_EQ(asn_build_length(buf, &left, -1), nullptr);
    // 300 takes three bytes and there is room for two. The EE pattern shows whether the count byte
    // was stored before the room was checked.
    left = 2;
    EXPECT_EQ(asn_build_length(buf, &left, 300), nullptr);
    EXPECT_EQ(buf[0], 0xEE) << "a refused length writes nothing";
    EXPECT_EQ(left, 2);

    uint32_t len;
    const uint8_t indefinite[] = {0x80, 0, 0, 0, 0};
    const uint8_t fiveBytes[] = {0x85, 0, 0, 0, 0, 1};
    EXPECT_EQ(asn_parse_length(indefinite, &len), nullptr);
    EXPECT_EQ(asn_parse_length(fiveBytes, &len), nullptr);
}

// A tag with its low five bits all set announces a tag number in further bytes, which is why 1F
// and 3F are both refused. The length FFFFFFFA plus its six header bytes wraps to 0 in 32 bits, so
// a check that adds the two would accept it; 7FFFFFFF does the same to a signed sum.
TEST(BerHeader, RefusesHighTagsAndContentsBeyondTheData) {
    uint8_t type;
    struct Case {
        const char* name;
        Bytes in;
        int remaining;
    } refused[] = {
        {"high tag 1F", {0x1F, 0x00}, 2},
        {"high tag 3F", {0x3F, 0x00}, 2},
        {"one byte short", {0x30, 0x03, 0x01, 0x02}, 4},
        {"long form length bytes missing", {0x30, 0x82, 0x00}, 3},
        {"length near 2^32", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFA, 0x00}, 7},
        {"length near INT_MAX", {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x00}, 7},
        {"negative remaining count", {0x30, 0x00}, -5},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Exact in(c.in);
        // The count comes from the table and not from in.n, because one case passes a negative
        // one.
        int left = c.remaining;
        EXPECT_EQ(asn_parse_header(in.p, &left, &type), nullptr);
    }
    Exact ok({0x30, 0x03, 0x01, 0x02, 0x03, 0x99});
    int left = ok.n;
    // The result points at the contents, and left no longer covers the 99 that follows them. The
    // element parsers differ: they return the end of the element and leave in left what remains
    // after it.
    EXPECT_EQ(asn_parse_header(ok.p, &left, &type), ok.p + 2);
    EXPECT_EQ(left, 3) << "the count becomes the contents' length";
    EXPECT_EQ(type, 0x30);

    uint8_t buf[4];
    left = 0;
    EXPECT_EQ(asn_build_header(buf, &left, 0x30, 0), nullptr);
    left = 4;
    // Four bytes hold the header although it announces 300 bytes of contents; room for those is
    // the caller's matter.
    uint8_t* end = asn_build_header(buf, &left, 0xA2, 300);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(hex(buf, end - buf), "A2 82 01 2C");
}

TEST(BerString, CopiesWithinCapacityOnly) {
    Exact in({0x04, 0x03, 'a', 'b', 'c'});
    uint8_t out[8] = {};
    // cap goes in as the room in out and comes back as the number of bytes copied, so it has to be
    // set again before each call.
    int cap = 3, left = in.n;
    uint8_t type;
    EXPECT_EQ(asn_parse_string(in.p, &left, &type, out, &cap), in.p + 5);
    EXPECT_EQ(cap, 3);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(memcmp(out, "abc", 3), 0);
    cap = 2;
    left = in.n;
    EXPECT_EQ(asn_parse_string(in.p, &left, &type, out, &cap), nullptr) << "over capacity";
    Exact cut({0x04, 0x81, 0xC8, 'x'});
    cap = 8;
    left = cut.n;
    EXPECT_EQ(asn_parse_string(cut.p, &left, &type, out, &cap), nullptr) << "200 bytes claimed, 1 there";
    // Any tag is copied: callers check the one they expect.
    Exact opaque({0x44, 0x01, 0x7E});
    cap = 8;
    left = opaque.n;
    EXPECT_NE(asn_parse_string(opaque.p, &left, &type, out, &cap), nullptr);
    EXPECT_EQ(type, 0x44);

    uint8_t buf[8];
    // The element needs two bytes of header and three of contents: 4 is one too few and 5 is an
    // exact fit.
    left = 4;
    EXPECT_EQ(asn_build_string(buf, &left, 0x04, reinterpret_cast<const uint8_t*>("abc"), 3), nullptr);
    left = 5;
    uint8_t* end = asn_build_string(buf, &left, 0x04, reinterpret_cast<const uint8_t*>("abc"), 3);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(hex(buf, end - buf), "04 03 61 62 63");
    // There is room enough this time, so the null data with a length of 2 is the reason for the
    // refusal.
    left = 8;
    EXPECT_EQ(asn_build_string(buf, &left, 0x04, nullptr, 2), nullptr);
}

// The type passed is 0 and yet the encodings below start with 06. An empty result means refusal,
// since even the shortest encoding has a tag and a length.
Bytes encodeOid(std::vector<ObjectID> oid) {
    uint8_t buf[600];
    int left = sizeof buf;
    uint8_t* end = asn_build_objid(buf, &left, 0, oid.data(), int(oid.size()));
    return end ? Bytes(buf, end) : Bytes{};
}

// The first two arcs share one byte, 40 times the first plus the second, so 1.3 becomes 43 or 2B.
// Later arcs are written in groups of seven bits with the high bit set on all but the last: 128 is
// 81 00.
TEST(BerObjid, EncodesKnownIdentifiers) {
    EXPECT_EQ(hex(encodeOid({1, 3, 6, 1, 2, 1, 1, 1, 0})), "06 08 2B 06 01 02 01 01 01 00");
    EXPECT_EQ(hex(encodeOid({1, 3, 128})), "06 03 2B 81 00");
    EXPECT_EQ(hex(encodeOid({1, 3, 4294967295u})), "06 06 2B 8F FF FF FF 7F");
    EXPECT_EQ(hex(encodeOid({2, 47})), "06 01 7F");
    EXPECT_EQ(hex(encodeOid({0, 0})), "06 01 00");
    // A lone first arc is the one byte of the arc, as snmpgetnext sends ".1".
    EXPECT_EQ(hex(encodeOid({0})), "06 01 00");
    EXPECT_EQ(hex(encodeOid({1})), "06 01 01");
    EXPECT_EQ(hex(encodeOid({2})), "06 01 02");
}

TEST(BerObjid, EncoderRefusesIdentifiersItCannotWrite) {
    struct Case {
        const char* name;
        std::vector<ObjectID> oid;
    } cases[] = {
        {"no sub-identifier", {}},
        {"lone first arc 3", {3}},
        {"first arc 3", {3, 1}},
        {"2.48 needs two bytes", {2, 48}},
        // 40 * 2 + 0xFFFFFFB0 wraps to 0 in 32 bits.
        {"second arc that wraps", {2, 0xFFFFFFB0u}},
    };
    for (const Case& c : cases) EXPECT_TRUE(encodeOid(c.oid).empty()) << c.name;
    // 130 sub-identifiers of 5 bytes each exceed the 512-byte scratch area.
    std::vector<ObjectID> longOid(130, 0xFFFFFFFFu);
    longOid[0] = 1;
    longOid[1] = 3;
    EXPECT_TRUE(encodeOid(longOid).empty());
    // 100 sub-identifiers take one byte for the first two and 98 times 5 for the rest, 491 in all,
    // which fits the scratch area.
    longOid.resize(100);
    EXPECT_FALSE(encodeOid(longOid).empty());
    // Does not fit the buffer.
    ObjectID sys[] = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    uint8_t buf[12];
    // The nine arcs encode to eight bytes of contents and two of header, one more than the count
    // allows. buf itself is larger, so only the count can stop the encoder.
    int left = 9;
    EXPECT_EQ(asn_build_objid(buf, &left, 6, sys, 9), nullptr);
}

// The decoder takes a joined first arc of more than one byte, which the encoder does not write: 88
// 37 is 8 * 128 + 55 = 1079, and less 80 that leaves 2.999. Below 80 the value is divided by 40,
// so 39 is 0.39 and 40 is 1.0.
TEST(BerObjid, DecodesAndSplitsTheFirstArcs) {
    struct Case {
        const char* name;
        Bytes in;
        std::vector<ObjectID> oid;
    } cases[] = {
        {"1.3", {0x06, 0x01, 0x2B}, {1, 3}},
        {"2.999", {0x06, 0x02, 0x88, 0x37}, {2, 999}},
        {"0.39", {0x06, 0x01, 39}, {0, 39}},
        {"1.0", {0x06, 0x01, 40}, {1, 0}},
        {"empty", {0x06, 0x00}, {0}},
        {"sysDescr.0", {0x06, 0x08, 0x2B, 6, 1, 2, 1, 1, 1, 0}, {1, 3, 6, 1, 2, 1, 1, 1, 0}},
        {"max sub-identifier", {0x06, 0x06, 0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, {1, 3, 4294967295u}},
        {"six-byte run keeps low 32 bits", {0x06, 0x07, 0x2B, 0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, {1, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exact in(c.in);
        ObjectID out[16];
        int n = 16, left = in.n;
        uint8_t type;
        ASSERT_EQ(asn_parse_objid(in.p, &left, &type, out, &n), in.p + in.n);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(std::vector<ObjectID>(out, out + n), c.oid);
    }
}

TEST(BerObjid, DecoderRefusesWhatDoesNotFit) {
    Bytes twelve = {0x06, 0x0C, 0x2B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    Exact in(twelve);
    ObjectID out[13];
    // The first byte yields two arcs, so 12 bytes of contents decode to 13 sub-identifiers and
    // room for 12 is one short.
    int n = 12, left = in.n;
    uint8_t type;
    EXPECT_EQ(asn_parse_objid(in.p, &left, &type, out, &n), nullptr) << "12 bytes, room for 12";
    n = 13;
    left = in.n;
    EXPECT_NE(asn_parse_objid(in.p, &left, &type, out, &n), nullptr);
    EXPECT_EQ(n, 13);
    // Empty contents need room for one sub-identifier only, and get no more.
    ObjectID one[2] = {7, 7};
    Bytes empty = {0x06, 0x00};
    Exact e(empty);
    // The array has two elements but the capacity given is 1, so the second 7 must survive.
    n = 1;
    left = e.n;
    EXPECT_EQ(asn_parse_objid(e.p, &left, &type, one, &n), e.p + e.n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(one[0], 0u);
    EXPECT_EQ(one[1], 7u) << "written past the capacity";

    struct Case {
        const char* name;
        Bytes in;
    } cases[] = {
        {"last run unterminated", {0x06, 0x02, 0x2B, 0x81}},
        {"contents beyond the data", {0x06, 0x05, 0x2B, 0x01}},
        {"wrong tag", {0x04, 0x01, 0x2B}},
        {"huge long-form length", {0x06, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x2B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exact bad(c.in);
        ObjectID o[600];
        // Room for 600 rules out the capacity as the reason for refusal. In the unterminated case
        // the final 81 has its high bit set and so promises a byte that the contents do not have.
        int room = 600, rem = bad.n;
        EXPECT_EQ(asn_parse_objid(bad.p, &rem, &type, o, &room), nullptr);
    }
}

// Tag and length are checked separately: 05 01 00 is a complete element with the right tag but has
// contents, and 04 00 is empty but has another tag.
TEST(BerNull, OnlyTagFiveWithLengthZero) {
    uint8_t buf[2];
    int left = 2;
    ASSERT_EQ(asn_build_null(buf, &left, 0x05), buf + 2);
    EXPECT_EQ(hex(buf, 2), "05 00");
    uint8_t type;
    Exact good({0x05, 0x00});
    left = good.n;
    EXPECT_EQ(asn_parse_null(good.p, &left, &type), good.p + 2);
    EXPECT_EQ(left, 0);
    Exact notEmpty({0x05, 0x01, 0x00});
    left = notEmpty.n;
    EXPECT_EQ(asn_parse_null(notEmpty.p, &left, &type), nullptr);
    Exact otherTag({0x04, 0x00});
    left = otherTag.n;
    EXPECT_EQ(asn_parse_null(otherTag.p, &left, &type), nullptr);
}

}  // namespace
