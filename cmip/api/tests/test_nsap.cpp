// Network addresses of the three kinds: what the text readers take and
// refuse, the packed buffers they make, texts that come back the same, the
// comparisons, and buffers and records from elsewhere with counts beyond
// their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nsap_family.h"

namespace {

using Bytes = std::vector<unsigned char>;

using Family = qzc::NsapFamily;
// References rather than copies, so the loops further down can take their addresses and tell the
// families apart by pointer.
const Family& kTcp = qzc::kNsapTcp;
const Family& kX25 = qzc::kNsapX25;
const Family& kIsdn = qzc::kNsapIsdn;

const Family& familyOf(const std::string& text) {
    if (!text.empty() && text[0] == 'X') return kX25;
    if (!text.empty() && text[0] == 'I') return kIsdn;
    return kTcp;
}

// ---- readers ---------------------------------------------------------------------

struct ReadCase {
    std::string text;
    // Kept apart from the record's result because the two targets hold different amounts: the
    // buffer wants four numeric host parts and at most 16 DTE digits, while the record takes a
    // host name and up to 36 DTE characters. "Tlocalhost+102" is therefore -1 here and 0 for the
    // record.
    int toBuffer;  // result of string2nbuf
    int toRecord;  // result of string2naddr
    const char* why;
};

// Runs each text through both readers of its family and checks only the return codes; what the
// readers store is checked by the tests after this one. Limits are tried in pairs, the last length
// that is taken and the first that is not, as with 15 and 16 digits of an ISDN number.
TEST(NetworkText, WhatTheReadersTakeAndRefuse) {
    const std::vector<ReadCase> cases = {
        {"T10.1.2.3+102", 0, 0, "host and port"},
        {"T10.1.2.3", -1, -1, "no port"},
        {"T10.1.2.3+", -1, -1, "empty port"},
        {"T+102", -1, -1, "no host: the port is taken for the host"},
        {"t10.1.2.3+102", -1, -1, "lower-case kind letter"},
        {"X10.1.2.3+102", -1, -1, "wrong kind letter for TCP/IP"},
        {"Tlocalhost+102", -1, 0, "host name: the record only"},
        {"Tmy.host.name+102", -1, 0, "three parts"},
        {"Ta.b.c.d+1", 0, 0, "four parts convert as numbers"},
        {"X12345", 0, 0, "bare DTE"},
        {"X1234567890123456", 0, 0, "16-digit DTE"},
        {"X12345678901234567", -1, 0, "17-digit DTE: the record only"},
        {"X" + std::string(36, '1'), -1, 0, "36 characters for the record"},
        {"X" + std::string(37, '1'), -1, -1, "37 characters"},
        {"X1234+PID+" + std::string(8, 'A'), 0, 0, "PID of 4 octets"},
        {"X1234+PID+" + std::string(9, 'A'), -1, -1, "PID of 9 digits (odd)"},
        {"X1234+PID+" + std::string(10, 'A'), -1, -1, "PID of 5 octets"},
        {"X1234+FAC+" + std::string(32, 'b'), 0, 0, "FAC of 16 octets"},
        {"X1234+FAC+" + std::string(34, 'b'), -1, -1, "FAC of 17 octets"},
        {"X1234+FAC+123", -1, -1, "FAC of an odd count"},
        {"X1234+pid+01", -1, -1, "keyword in lower case"},
        {"X1234+FOO+01", -1, -1, "unknown keyword"},
        {"X1234+PID", 0, 0, "keyword without a value counts as absent"},
        {"X12G4", -1, -1, "DTE digit that is not hexadecimal"},
        {"X1234+PID+0G", -1, -1, "PID digit that is not hexadecimal"},
        {"X@5", 0, 0, "the community is taken for the DTE: fields are never empty"},
        {"I4930123456", 0, 0, "number"},
        {"I" + std::string(15, '9'), 0, 0, "15 digits"},
        {"I" + std::string(16, '9'), -1, -1, "16 digits"},
        {"I123+" + std::string(23, '1'), 0, 0, "23 subaddress digits"},
        {"I123+" + std::string(24, '1'), -1, -1, "24 subaddress digits"},
        {"I12a4", -1, -1, "number digit that is not decimal"},
        {"I1234+5x", -1, -1, "subaddress digit that is not decimal"},
        {"I", -1, -1, "no number"},
        {"I123+4+5", 0, 0, "further fields are ignored"},
    };
    for (const ReadCase& c : cases) {
        const Family& f = familyOf(c.text);
        // Both targets are left uninitialised on purpose of no check: nothing here looks into
        // them, so a refused text may leave them in whatever state the reader likes.
        unsigned char nbuf[QZC_NBUF_SIZE];
        NSAPaddr rec;
        EXPECT_EQ(f.string2nbuf(c.text.c_str(), nbuf), c.toBuffer) << c.text << ": " << c.why;
        EXPECT_EQ(f.string2naddr(c.text.c_str(), &rec), c.toRecord) << c.text << ": " << c.why;
    }
    // A null text or a null target has to give -1 in each family, before anything is read or
    // written through it. The letter in the message tells which family failed.
    for (const Family* f : {&kTcp, &kX25, &kIsdn}) {
        unsigned char nbuf[QZC_NBUF_SIZE];
        NSAPaddr rec;
        EXPECT_EQ(f->string2nbuf(nullptr, nbuf), -1) << f->letter;
        EXPECT_EQ(f->string2nbuf("T1.2.3.4+5", nullptr), -1) << f->letter;
        EXPECT_EQ(f->string2naddr(nullptr, &rec), -1) << f->letter;
        EXPECT_EQ(f->string2naddr("I123", nullptr), -1) << f->letter;
    }
}

// ---- packed buffers ------------------------------------------------------------------

TEST(NetworkText, PackedBuffers) {
    // Pins the octet layout. TCP/IP: four host octets, the port with its high octet first, the
    // community. X.25: DTE, PID and FAC counts in octets 0 to 2, community in 3, DTE digits from
    // 4, PID from 12, FAC from 16. ISDN: octet count, community, then the encoding from octet 2.
    // Buffers are compared octet by octet elsewhere, so a moved field changes more than this test.
    const struct {
        const char* text;
        // Worked for "I123+45@7": after 0x44 the number is filled with zeros on the left to 15
        // digits, the subaddress follows at once, and an odd digit count is closed with F. That
        // gives 0x12 0x34 0x5F at the end and a count of 10 octets, 0x44 included.
        Bytes head;  // the leading octets; the rest of the 32 are 0
    } cases[] = {
        {"T10.1.2.3+258@5", {10, 1, 2, 3, 0x01, 0x02, 5}},
        {"T10.1.2.3+102", {10, 1, 2, 3, 0, 102, 3}},
        {"T1.2.3.300+70000", {1, 2, 3, 44, 0x11, 0x70, 3}},  // 8 and 16 bits kept
        {"X12345+PID+0A0B@7", {5, 2, 0, 7, 0x12, 0x34, 0x50, 0, 0, 0, 0, 0, 0x0A, 0x0B}},
        {"X1+FAC+C0FFEE", {1, 0, 3, 1, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xEE}},
        {"I123", {9, 50, 0x44, 0, 0, 0, 0, 0, 0, 0x12, 0x3F}},
        {"I123+4", {9, 50, 0x44, 0, 0, 0, 0, 0, 0, 0x12, 0x34}},
        {"I123+45@7", {10, 7, 0x44, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x5F}},
        {"I1+12345678901234567890123", {20, 50, 0x44, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x23, 0x45, 0x67, 0x89, 0x01,
                                        0x23, 0x45, 0x67, 0x89, 0x01, 0x23}},
    };
    for (const auto& c : cases) {
        unsigned char nbuf[QZC_NBUF_SIZE];
        // The filler makes an octet the reader did not write show up as 0xEE, so the zeros after
        // the address are proved to be the reader's work and not luck.
        std::memset(nbuf, 0xEE, sizeof nbuf);
        ASSERT_EQ(familyOf(c.text).string2nbuf(c.text, nbuf), 0) << c.text;
        Bytes expected = c.head;
        // Extends the listed head with zeros to the full buffer size, so the comparison covers the
        // unused octets too.
        expected.resize(QZC_NBUF_SIZE, 0);
        EXPECT_EQ(Bytes(nbuf, nbuf + QZC_NBUF_SIZE), expected) << c.text;
    }
}

// ---- round trips ---------------------------------------------------------------------------

struct RoundTrip {
    const char* text;
    const char* viaBuffer;  // null: the buffer refuses it
    const char* viaRecord;
};

// The written form is not always the text that was read. A community equal to the family's default
// (3, 1 or 50) is left out, PID goes before FAC whatever the input order, the last of two PIDs
// wins, and leading zeros of an ISDN number go, with one zero kept for "I000".
TEST(NetworkText, TextsComeBackInTheirWrittenForm) {
    const RoundTrip cases[] = {
        {"T10.1.2.3+102", "T10.1.2.3+102", "T10.1.2.3+102"},
        {"T10.1.2.3+102@3", "T10.1.2.3+102", "T10.1.2.3+102"},
        {"T10.1.2.3+102@5", "T10.1.2.3+102@5", "T10.1.2.3+102@5"},
        {"T1.2.3.300+70000", "T1.2.3.44+4464", "T1.2.3.300+4464"},
        {"Tlocalhost+102@5", nullptr, "Tlocalhost+102@5"},
        {"X12345+PID+0A0B+FAC+010203@7", "X12345+PID+0A0B+FAC+010203@7", "X12345+PID+0A0B+FAC+010203@7"},
        {"X12345+FAC+01+PID+02", "X12345+PID+02+FAC+01", "X12345+PID+02+FAC+01"},
        {"X12ab+PID+0a", "X12AB+PID+0A", "X12ab+PID+0A"},
        {"X1234@1", "X1234", "X1234"},
        {"X12345678901234567890", nullptr, "X12345678901234567890"},
        {"X1234+PID+01+PID+02", "X1234+PID+02", "X1234+PID+02"},
        {"I4930123456+12@51", "I4930123456+12@51", "I4930123456+12@51"},
        {"I0049301", "I49301", "I49301"},
        {"I000", "I0", "I0"},
        {"I0+0@0", "I0+0@0", "I0+0@0"},
        {"I123@50", "I123", "I123"},
    };
    for (const RoundTrip& c : cases) {
        const Family& f = familyOf(c.text);
        unsigned char nbuf[QZC_NBUF_SIZE];
        char out[128];
        // Two paths: a text that packs is written back from the buffer and also carried through a
        // record; one that does not pack must be refused by the buffer reader, and only the record
        // path after the branch applies.
        if (c.viaBuffer) {
            ASSERT_EQ(f.string2nbuf(c.text, nbuf), 0) << c.text;
            ASSERT_EQ(f.nbuf2string(nbuf, out, sizeof out), 0) << c.text;
            EXPECT_STREQ(out, c.viaBuffer) << c.text;
            // The record made from the buffer writes the same text.
            NSAPaddr rec;
            ASSERT_EQ(f.nbuf2naddr(nbuf, &rec), 0) << c.text;
            unsigned char again[QZC_NBUF_SIZE];
            // Goes from buffer to record to buffer and compares all the octets. This is stricter
            // than comparing texts, since it also covers the counts and the zero fill that no text
            // shows.
            ASSERT_EQ(f.naddr2nbuf(&rec, again), 0) << c.text;
            EXPECT_EQ(std::memcmp(nbuf, again, sizeof nbuf), 0) << c.text;
        } else {
            EXPECT_EQ(f.string2nbuf(c.text, nbuf), -1) << c.text;
        }
        // A record read straight from the text, separate from the one made out of the buffer
        // above, because only this one still has the host or DTE as the caller typed it.
        NSAPaddr rec;
        ASSERT_EQ(f.string2naddr(c.text, &rec), 0) << c.text;
        ASSERT_EQ(f.naddr2string(&rec, out, sizeof out), 0) << c.text;
        EXPECT_STREQ(out, c.viaRecord) << c.text;
    }
}

// Looks at the record's members directly, with one address of each kind, where the other tests see
// them only through the writers.
TEST(NetworkText, RecordFields) {
    NSAPaddr rec;
    // A name in place of four numbers, with a community other than the default, so both values
    // must have come from the text.
    ASSERT_EQ(tcp_string2naddr("Tgateway+7@9", &rec), 0);
    EXPECT_EQ(rec.na_stack, NAS_TCP);
    EXPECT_EQ(rec.na_community, 9);
    EXPECT_STREQ(rec.na_tcp.na_tcp_domain, "gateway");
    EXPECT_EQ(rec.na_tcp.na_tcp_port, 7);
    EXPECT_EQ(rec.na_tcp.na_tcp_tset, 1);
    unsigned char nbuf[QZC_NBUF_SIZE];
    // The same record is good for the text writer but not for packing, so callers must be ready
    // for -1 from a record that was read without error.
    EXPECT_EQ(tcp_naddr2nbuf(&rec, nbuf), -1) << "a host name has no packed form";

    ASSERT_EQ(x25_string2naddr("X123+PID+0102+FAC+AABBCC", &rec), 0);
    EXPECT_EQ(rec.na_stack, NAS_X25);
    EXPECT_EQ(rec.na_community, 1);
    // Built from pointer and length: the DTE is a counted field, and the test does not count on a
    // terminator after the last digit.
    EXPECT_EQ(std::string(rec.na_x25.na_x25_dte, rec.na_x25.na_x25_dtelen), "123");
    EXPECT_EQ(rec.na_x25.na_x25_pidlen, 2);
    EXPECT_EQ(rec.na_x25.na_x25_pid[1], 0x02);
    // The three octets after FAC land in the cudf member, and faclen stays 0. Code that looks for
    // them in the facility member finds nothing.
    EXPECT_EQ(rec.na_x25.na_x25_cudflen, 3);
    EXPECT_EQ(rec.na_x25.na_x25_cudf[2], 0xCC);
    EXPECT_EQ(rec.na_x25.na_x25_faclen, 0) << "the FAC value is call user data";

    ASSERT_EQ(isdn_string2naddr("I12", &rec), 0);
    EXPECT_EQ(rec.na_stack, NAS_ISDN);
    EXPECT_EQ(rec.na_community, 50);
    // The address member holds the same encoding the packed buffer has from its octet 2 on: 0x44
    // and eight octets for the 15-digit number field. The count is thus 9 for "I12" just as for
    // "I123" in the buffers above.
    EXPECT_EQ(rec.na_nsap.na_nsap_addrlen, 9);
    EXPECT_EQ(rec.na_nsap.na_nsap_address[0], 0x44);
}

// ---- writers' room ---------------------------------------------------------------------------

TEST(NetworkText, WritersNeedRoomForTheTextAndTwoMore) {
    // The texts are already in written form and carry no default community, so both writers must
    // produce exactly these characters and the length of the input is the length of the output.
    for (const char* text : {"T10.1.2.3+102@5", "X12345+PID+0A0B", "I4930123456+12"}) {
        const Family& f = familyOf(text);
        unsigned char nbuf[QZC_NBUF_SIZE];
        NSAPaddr rec;
        ASSERT_EQ(f.string2nbuf(text, nbuf), 0);
        ASSERT_EQ(f.string2naddr(text, &rec), 0);
        int len = static_cast<int>(std::strlen(text));
        // The text and its terminator would fit into len + 1, yet the writers refuse that too.
        // "X12345+PID+0A0B" has 15 characters: rooms 15 and 16 fail and 17 is the first that
        // works.
        for (int room : {0, 1, len, len + 1}) {
            // Eight characters longer than the text, so a write past the stated room would hit the
            // filler and be seen instead of running off the vector.
            std::vector<char> out(static_cast<size_t>(len) + 8, '#');
            EXPECT_EQ(f.nbuf2string(nbuf, out.data(), room), -1) << text << " room " << room;
            EXPECT_EQ(f.naddr2string(&rec, out.data(), room), -1) << text << " room " << room;
            // The whole vector is compared, which shows that a refusal comes before the first
            // character is written; callers keep their old output.
            EXPECT_EQ(std::string(out.begin(), out.end()), std::string(out.size(), '#')) << "output left as it was";
        }
        char out[64];
        // The smallest room that is accepted, used for both writers.
        EXPECT_EQ(f.nbuf2string(nbuf, out, len + 2), 0) << text;
        EXPECT_STREQ(out, text);
        EXPECT_EQ(f.naddr2string(&rec, out, len + 2), 0) << text;
        EXPECT_EQ(f.nbuf2string(nullptr, out, 64), -1);
        EXPECT_EQ(f.nbuf2string(nbuf, nullptr, 64), -1);
        EXPECT_EQ(f.naddr2string(nullptr, out, 64), -1);
    }
}

// ---- matching and classification -------------------------------------------------------------

struct MatchCase {
    const char* a;
    const char* b;
    // 2 means the addresses match in full, 1 that the host, DTE or number matches but another
    // compared part differs, 0 that they do not match. A nonzero result is therefore not the same
    // as equality.
    int expected;
    const char* why;
};

// Each pair goes through the buffer comparison and the record comparison, and both must give the
// same grade. A different community gives 0 even when the rest is the same.
TEST(NetworkText, Matching) {
    const MatchCase cases[] = {
        {"T10.1.2.3+102", "T10.1.2.3+102", 2, "same"},
        {"T10.1.2.3+102", "T10.1.2.3+103", 1, "same host, other port"},
        {"T10.1.2.3+102", "T10.1.2.4+102", 0, "other host"},
        {"T10.1.2.3+102", "T10.1.2.3+102@5", 0, "other community"},
        {"X1234567", "X4567", 1, "a DTE matches a longer one that ends with it"},
        {"X1234567", "X4568", 0, "other tail"},
        {"X1234+FAC+01", "X1234+FAC+02", 2, "facilities are not compared"},
        {"X1234+PID+01", "X1234+PID+02", 1, "other PID"},
        {"X1234+PID+01", "X1234", 1, "PID on one side"},
        {"X1234", "X1234@2", 0, "other community"},
        {"I4930123456", "I4930123456", 2, "same"},
        {"I4930123456", "I123456", 1, "the shorter number is the tail"},
        {"I4930123456", "I123457", 0, "other tail"},
        {"I123+1", "I123+2", 1, "other subaddress"},
        {"I123", "I123@51", 0, "other community"},
    };
    for (const MatchCase& c : cases) {
        const Family& f = familyOf(c.a);
        unsigned char na[QZC_NBUF_SIZE], nb[QZC_NBUF_SIZE];
        NSAPaddr ra, rb;
        ASSERT_EQ(f.string2nbuf(c.a, na), 0) << c.a;
        ASSERT_EQ(f.string2nbuf(c.b, nb), 0) << c.b;
        ASSERT_EQ(f.string2naddr(c.a, &ra), 0) << c.a;
        ASSERT_EQ(f.string2naddr(c.b, &rb), 0) << c.b;
        // The tail rule works on digits and not on octets. "1234567" packs as 12 34 56 70 and
        // "4567" as 45 67, so the common digits sit at different half-octets and a plain memory
        // comparison would miss them.
        EXPECT_EQ(f.nbufmatch(na, nb), c.expected) << c.a << " / " << c.b << ": " << c.why;
        EXPECT_EQ(f.naddrmatch(&ra, &rb), c.expected) << c.a << " / " << c.b << ": " << c.why;
        // A null side counts as no match and gives 0, where readers and writers report -1.
        EXPECT_EQ(f.nbufmatch(na, nullptr), 0);
        EXPECT_EQ(f.naddrmatch(nullptr, &rb), 0);
    }
    NSAPaddr host, dotted, isdn;
    ASSERT_EQ(tcp_string2naddr("Tlocalhost+102", &host), 0);
    ASSERT_EQ(tcp_string2naddr("T127.0.0.1+102", &dotted), 0);
    EXPECT_EQ(tcp_naddrmatch(&host, &dotted), 0) << "a host name and its address differ";
    ASSERT_EQ(isdn_string2naddr("I123", &isdn), 0);
    // Both orders are tried across two stacks, so each comparison has to check the stack of its
    // arguments before it reads its own members.
    EXPECT_EQ(tcp_naddrmatch(&dotted, &isdn), 0) << "other stack";
    EXPECT_EQ(isdn_naddrmatch(&isdn, &dotted), 0) << "other stack";
}

// The community comes from the text after @, or from the family's default when there is none: 3
// for TCP/IP, 1 for X.25, 50 for ISDN. The value -1 is kept for a null buffer.
TEST(NetworkText, ClassifyGivesTheCommunity) {
    const struct {
        const char* text;
        int community;
    } cases[] = {{"T1.2.3.4+5", 3}, {"T1.2.3.4+5@9", 9}, {"X123", 1}, {"X123@4", 4}, {"I1", 50}, {"I1@200", 200}};
    for (const auto& c : cases) {
        const Family& f = familyOf(c.text);
        unsigned char nbuf[QZC_NBUF_SIZE];
        ASSERT_EQ(f.string2nbuf(c.text, nbuf), 0);
        EXPECT_EQ(f.nbufclassify(nbuf), c.community) << c.text;
        EXPECT_EQ(f.nbufclassify(nullptr), -1);
    }
}

// ---- buffers and records from elsewhere --------------------------------------------------------

TEST(NetworkText, BuffersWithCountsBeyondTheirFieldsAreRefused) {
    const struct {
        const Family* f;
        // Index of the count octet to overwrite: for X.25 octets 0, 1 and 2 count DTE digits, PID
        // octets and FAC octets; for ISDN octet 0 counts the octets of the encoding.
        int at;
        unsigned char value;
        const char* why;
    } cases[] = {
        {&kX25, 0, 17, "DTE of 17 digits"},
        {&kX25, 0, 0xFF, "DTE of 255 digits"},
        {&kX25, 1, 5, "PID of 5 octets"},
        {&kX25, 2, 17, "FAC of 17 octets"},
        {&kIsdn, 0, 21, "encoding of 21 octets"},
        {&kIsdn, 0, 0xFF, "encoding past the buffer"},
    };
    for (const auto& c : cases) {
        unsigned char nbuf[QZC_NBUF_SIZE];
        // Starts from a buffer the reader itself made, so the one octet changed next is the only
        // thing wrong with it.
        ASSERT_EQ(c.f->string2nbuf(c.f == &kX25 ? "X1234+PID+01+FAC+02" : "I123+45", nbuf), 0);
        nbuf[c.at] = c.value;
        // Large enough for the texts the slightly raised counts would give, such as 17 DTE digits,
        // so the -1 there is about the count and not about missing room.
        char out[256];
        NSAPaddr rec;
        EXPECT_EQ(c.f->nbuf2string(nbuf, out, sizeof out), -1) << c.why;
        EXPECT_EQ(c.f->nbuf2naddr(nbuf, &rec), -1) << c.why;
        // A buffer compared with itself still gives 0: the counts are checked first, and identical
        // octets do not make up for a bad one.
        EXPECT_EQ(c.f->nbufmatch(nbuf, nbuf), 0) << c.why;
    }
}

TEST(NetworkText, RecordsWithCountsBeyondTheirFieldsAreRefused) {
    unsigned char nbuf[QZC_NBUF_SIZE];
    char out[256];
    NSAPaddr rec;
    ASSERT_EQ(x25_string2naddr("X1234+PID+01", &rec), 0);
    // The plus sign turns each lambda into a plain function pointer; without it the three would
    // have three different types and could not stand in one list. The values are one above what
    // the members take: 36, 4 and 16.
    for (auto lie : {+[](NSAPaddr& r) { r.na_x25.na_x25_dtelen = 37; }, +[](NSAPaddr& r) { r.na_x25.na_x25_pidlen = 5; },
                     +[](NSAPaddr& r) { r.na_x25.na_x25_cudflen = 17; }}) {
        // A fresh copy for each lie, so the changes do not add up.
        NSAPaddr bad = rec;
        lie(bad);
        EXPECT_EQ(x25_naddr2string(&bad, out, sizeof out), -1);
        EXPECT_EQ(x25_naddr2nbuf(&bad, nbuf), -1);
        EXPECT_EQ(x25_naddrmatch(&bad, &bad), 0);
    }
    // 17 digits are within the record's 36 but beyond the buffer's 16, so the packing step needs a
    // limit of its own besides the record's.
    NSAPaddr longDte = rec;
    longDte.na_x25.na_x25_dtelen = 17;
    EXPECT_EQ(x25_naddr2nbuf(&longDte, nbuf), -1) << "17 digits do not fit the buffer";

    ASSERT_EQ(isdn_string2naddr("I123", &rec), 0);
    // One above the 20 octets of the longest encoding, which is 0x44, 15 number digits and 23
    // subaddress digits: 1 + 38 / 2 = 20.
    rec.na_nsap.na_nsap_addrlen = 21;
    EXPECT_EQ(isdn_naddr2string(&rec, out, sizeof out), -1);
    EXPECT_EQ(isdn_naddr2nbuf(&rec, nbuf), -1);
    EXPECT_EQ(isdn_naddrmatch(&rec, &rec), 0);

    ASSERT_EQ(tcp_string2naddr("T1.2.3.4+5", &rec), 0);
    // Fills the member to its last character, leaving no zero in it. A writer that used strlen
    // here would read on into the next members.
    std::memset(rec.na_tcp.na_tcp_domain, '1', sizeof rec.na_tcp.na_tcp_domain);
    EXPECT_EQ(tcp_naddr2string(&rec, out, sizeof out), -1) << "a domain without its terminator";
    EXPECT_EQ(tcp_naddr2nbuf(&rec, nbuf), -1);

    ASSERT_EQ(tcp_string2naddr("T1.2.3.4+5", &rec), 0);
    // The TCP/IP members are still correct and only the stack says otherwise, so the refusal can
    // come from nothing but the stack check.
    rec.na_stack = NAS_X25;
    EXPECT_EQ(tcp_naddr2string(&rec, out, sizeof out), -1) << "another stack";
    EXPECT_EQ(tcp_naddr2nbuf(&rec, nbuf), -1) << "another stack";
}

}  // namespace
