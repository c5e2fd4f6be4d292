// The address and name routines read the very records the postmaster codec
// writes and reads: a presentation address packed from text survives the
// codec unchanged, and names decoded into the pool (values behind pointers,
// bounded fields, counts) give the same text as the records they came from.
#include <gtest/gtest.h>

#include <qzc_pserver.h>

#include <cstring>
#include <memory>
#include <string>

#include "codec_fixture.h"
#include "qzcaddr.h"
#include "qzcnames.h"

using namespace codectest;

namespace {

struct AddressText {
    const char* psel;
    const char* ssel;
    const char* tsel;
    const char* nsap;
};

// Takes an address from text to packed form, through the encoder and decoder, and back to text,
// comparing at both levels.
TEST(CodecRecords, PackedAddressSurvivesTheCodec) {
    const AddressText cases[] = {
        {"psel", "0x01020304050607", "ts", "T10.1.2.3+102"},
        {"0x01", "session09", "0xFF", "X12345+PID+01020304+FAC+0A0B@7"},
        {"123456789", "987654321", "abcdefghi", "I4930123456+12@51"},
    };
    for (const auto& c : cases) {
        PSERVERPresentationAddress p;
        // Clears unused octets and padding too, because the memcmp calls below compare whole
        // selector structures and not just the part in use.
        std::memset(&p, 0, sizeof p);
        ASSERT_EQ(string2compP(c.psel, c.ssel, c.tsel, c.nsap, &p), 0) << c.nsap;

        // The address travels as the paddr alternative of a node address.
        PSERVERNmAddress dest{};
        // The tag tells the encoder which union member to follow, so it has to match the paddr
        // pointer set next.
        dest.t = 0x4002;
        dest.v.paddr = &p;
        Bytes out;
        ASSERT_EQ(encode(&out, 256, [&] { return fPSERVERNmAddress(&dest); }), 0) << c.nsap;
        // The decoded address lives in this object's pool, so back and q are valid no longer than
        // d.
        Decode d(out);
        PSERVERNmAddress* back = nullptr;
        ASSERT_EQ(d.run([&] { back = aPSERVERNmAddress(); }), 0) << toHex(out);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->t, 0x4002);
        const PSERVERPresentationAddress& q = *back->v.paddr;
        // The length is 32 for all three cases, although their texts differ in length.
        EXPECT_EQ(q.psuf.length, 32);
        EXPECT_EQ(q.nsuf.length, 32);
        EXPECT_EQ(std::memcmp(&q.psuf, &p.psuf, sizeof p.psuf), 0) << c.nsap;
        EXPECT_EQ(std::memcmp(&q.nsuf, &p.nsuf, sizeof p.nsuf), 0) << c.nsap;
        EXPECT_EQ(compPmatch(&p, &q, 1, 1), 2) << c.nsap;

        char ps[64], ss[64], ts[64], ns[64];
        ASSERT_EQ(compP2string(&q, ps, sizeof ps, ss, sizeof ss, ts, sizeof ts, ns, sizeof ns), 0) << c.nsap;
        EXPECT_STREQ(ss, c.ssel);
        EXPECT_STREQ(ns, c.nsap);
        EXPECT_EQ(compPclassify(&q), compPclassify(&p));
    }
}

// A failure becomes text such as "<-5>", so a comparison with the expected title fails and shows
// the return code.
std::string titleText(const PSERVERAETitle* t) {
    char buf[1024];
    int rc = title2str(t, buf, sizeof buf);
    return rc == 0 ? std::string(buf) : "<" + std::to_string(rc) + ">";
}

// Encodes the title and reads it back into the decoder pool; the decode stays
// open (its pool alive) for as long as the fixture.
class DecodedTitle : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; callers
    // therefore check for null. A second call replaces decode_ and ends the life of the title
    // returned before.
    const PSERVERAETitle* roundTrip(const PSERVERAETitle& t) {
        Bytes out;
        EXPECT_EQ(encode(&out, 2048, [&] { return fPSERVERAETitle(&t); }), 0);
        decode_.reset(new Decode(out));
        PSERVERAETitle* back = nullptr;
        EXPECT_EQ(decode_->run([&] { back = aPSERVERAETitle(); }), 0) << toHex(out);
        return back;
    }
    void TearDown() override { decode_.reset(); }

    std::unique_ptr<Decode> decode_;
};

TEST_F(DecodedTitle, FirstFormWithQualifierAndValuesBehindPointers) {
    unsigned char nm[] = {0x4e, 0x4d};
    char text[] = "hub";
    PSERVERFullSmi smi{};
    smi.t = 19;  // PrintableString
    smi.v.smiPrintStr = text;

    // The title refers to these records by pointer, as the first record does to nm and smi, so all
    // of them must outlive the encoding.
    PSERVERRelativeDistinguishedName first{}, second{}, qualifier{};
    first.n = 2;
    first.v[0].attributeType = objid{4, {2, 5, 4, 11}};
    first.v[0].attributeValue.t = 0x2004;
    first.v[0].attributeValue.v.arbitrary = octstgv{2, nm};
    first.v[1].attributeType = objid{4, {2, 5, 4, 3}};
    first.v[1].attributeValue.t = 0x4003;
    first.v[1].attributeValue.v.fullsmi = &smi;
    second.n = 1;
    second.v[0].attributeType = objid{4, {2, 5, 4, 7}};
    second.v[0].attributeValue.t = 0x2001;
    second.v[0].attributeValue.v.counter = 0xFFFFFFFFu;
    qualifier.n = 1;
    qualifier.v[0].attributeType = objid{4, {2, 5, 4, 3}};
    qualifier.v[0].attributeValue.t = 0x2000;
    qualifier.v[0].attributeValue.v.internet = {4, {10, 0, 0, 9}};

    PSERVERAETitle t{};
    t.t = 0x4001;
    // The bits mark which optional members are present: 0x2 the qualifier, 0x4 apInvoc and 0x8
    // aeInvoc. A member whose bit is clear is left out of the text.
    t.v.form1.m = 0x2 | 0x4 | 0x8;
    t.v.form1.apTitle.n = 2;
    t.v.form1.apTitle.v[0] = &first;
    t.v.form1.apTitle.v[1] = &second;
    t.v.form1.aeQualifier = &qualifier;
    t.v.form1.apInvoc = -1;
    t.v.form1.aeInvoc = 3;

    // A semicolon separates assertions within one name part and a slash separates the parts. The
    // qualifier and the two invocation numbers follow; apInvoc -1 prints unsigned, as 4294967295.
    const std::string want = "2.5.4.11=4e4d;2.5.4.3=hub/2.5.4.7=4294967295/2.5.4.3=10.0.0.9/4294967295/3";
    // Checks the text before the codec is involved, so a printing error stops the test here and is
    // not mistaken for a codec error.
    ASSERT_EQ(titleText(&t), want);
    const PSERVERAETitle* back = roundTrip(t);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->v.form1.apTitle.n, 2);
    ASSERT_NE(back->v.form1.aeQualifier, nullptr);
    EXPECT_EQ(titleText(back), want);
}

TEST_F(DecodedTitle, SecondFormWithItsNumbers) {
    PSERVERAETitle t{};
    t.t = 0x4002;
    // Bit 0x4 is clear, so there is no apInvoc and the text goes straight from the qualifier 12 to
    // aeInvoc.
    t.v.form2.m = 0x2 | 0x8;
    t.v.form2.apTitle = objid{5, {1, 3, 6, 1, 4}};
    t.v.form2.aeQualifier = 12;
    t.v.form2.aeInvoc = -32768;

    const PSERVERAETitle* back = roundTrip(t);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->v.form2.m, 0xA);
    // The number -32768 is printed as unsigned 32 bits: 4294967296 - 32768 = 4294934528.
    EXPECT_EQ(titleText(back), "1.3.6.1.4/12/4294934528");
}

}  // namespace
