// Presentation addresses: selector texts, the packed O and P forms, PSAPaddr
// and the whole-address text, round trips for each network kind, and packed
// records with selector lengths or network counts beyond their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "paddr_sel.h"
#include "qzcaddr.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Starts each packed record from zeros, so that fields a test does not set have a known value when
// the record is read or compared as a whole.
_Paddr_type cleared() {
    _Paddr_type o;
    std::memset(&o, 0, sizeof o);
    return o;
}

// The same for the unpacked address, whose selector lengths and address count would otherwise be
// indeterminate before the first conversion.
PSAPaddr clearedPaddr() {
    PSAPaddr pa;
    std::memset(&pa, 0, sizeof pa);
    return pa;
}

// ---- selector texts ---------------------------------------------------------------------

TEST(SelectorText, ToOctets) {
    const struct {
        const char* text;
        // Compared together with the length, as a selector is a counted run of octets and not a C
        // string. An empty string here is a valid selector of no octets; a null pointer marks a
        // refusal.
        const char* octets;  // null: refused
        int len;
    } cases[] = {
        {"0x0102", "\x01\x02", 2},
        {"0X0102", "\x01\x02", 2},
        {"0x123", "\x12\x03", 2},  // an odd last digit alone makes the last octet
        {"0x", "", 0},
        {"", "", 0},
        {"abc", "abc", 3},
        {"\"ab,c\"d", "ab,c", 4},
        {"\"open", "open", 4},
        {"0x12G4", nullptr, 0},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        // An impossible length, so a reader that returned octets without setting the length would
        // be noticed.
        int len = -7;
        const char* got = qzc::sel2bin(c.text, &len);
        if (!c.octets) {
            EXPECT_EQ(got, nullptr) << (c.text ? c.text : "(null)");
            continue;
        }
        ASSERT_NE(got, nullptr) << c.text;
        EXPECT_EQ(std::string(got, len), std::string(c.octets, c.len)) << c.text;
    }
    // The length is the only way to know where the octets end, so a call without a place for it is
    // refused.
    EXPECT_EQ(qzc::sel2bin("abc", nullptr), nullptr);
}

TEST(SelectorText, SixtyFourOctetsAtMost) {
    int len;
    EXPECT_NE(qzc::sel2bin(std::string(64, 'a').c_str(), &len), nullptr);
    EXPECT_EQ(len, 64);
    EXPECT_EQ(qzc::sel2bin(std::string(65, 'a').c_str(), &len), nullptr);
    // The length is reported even though the selector is refused, which lets a caller tell a
    // selector that is too long from one that cannot be read.
    EXPECT_EQ(len, 65);
    // Two digits make an octet, so 128 digits are exactly 64 octets. The 129th digit makes an
    // octet of its own and goes over the limit.
    EXPECT_NE(qzc::sel2bin(("0x" + std::string(128, 'f')).c_str(), &len), nullptr);
    EXPECT_EQ(qzc::sel2bin(("0x" + std::string(129, 'f')).c_str(), &len), nullptr) << "a 65th octet";
}

TEST(SelectorText, TheCallersTextIsOnlyRead) {
    // A constant text: writing into it would fault.
    static const char quoted[] = "\"abc\"";
    int len;
    ASSERT_NE(qzc::sel2bin(quoted, &len), nullptr);
    EXPECT_STREQ(quoted, "\"abc\"");
    // The same with a writable string, where a changed character would not fault but would show in
    // the comparison.
    std::string text = "\"xy\"z";
    ASSERT_NE(qzc::sel2bin(text.c_str(), &len), nullptr);
    EXPECT_EQ(text, "\"xy\"z");
}

// Octets are written as they are when printable; a blank or 0x7F anywhere turns the whole selector
// into hexadecimal. "A C" then needs 2 + 6 characters and the terminator, so room 9 works and room
// 8 does not.
TEST(SelectorText, FromOctets) {
    const struct {
        std::string octets;
        int room;
        int result;
        const char* text;
    } cases[] = {
        {"ABC", 4, 1, "ABC"},
        {"ABC", 3, 0, ""},
        {"A C", 9, 1, "0x412043"},
        {"A C", 8, 0, ""},
        {std::string("\x7f\x21", 2), 7, 1, "0x7F21"},
        {"", 1, 1, ""},
        {"", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        // The starting text tells two refusals apart: with some room the output becomes the empty
        // string, with room 0 it is not touched at all.
        char out[64] = "untouched";
        EXPECT_EQ(qzc::bin2sel(c.octets.data(), static_cast<int>(c.octets.size()), out, c.room), c.result)
            << c.octets << " room " << c.room;
        if (c.text) {
            EXPECT_STREQ(out, c.text) << c.octets;
        } else {
            EXPECT_STREQ(out, "untouched");
        }
    }
    char out[8];
    EXPECT_EQ(qzc::bin2sel(nullptr, 1, out, 8), 0);
    EXPECT_EQ(qzc::bin2sel("a", 1, nullptr, 8), 0);
}

// ---- packing ------------------------------------------------------------------------------

TEST(PackedAddress, SelectorPlaces) {
    // Part 1 holds the presentation selector with its length in octet 0, and the session
    // selector's length in octet 10 with its first five octets after it. Part 2 takes up to four
    // more session octets, then the transport selector's length in octet 4 and its octets. Packing
    // and unpacking must agree on the split at five, or session selectors of six octets and more
    // come back wrong.
    _Paddr_type o = cleared();
    ASSERT_EQ(string2compO("0x0102", "0x01020304050607", "0x123", nullptr, &o), 0);
    EXPECT_EQ(Bytes(o.psuf, o.psuf + 3), (Bytes{2, 0x01, 0x02}));
    EXPECT_EQ(o.psuf[10], 7) << "session selector length";
    EXPECT_EQ(Bytes(o.psuf + 11, o.psuf + 16), (Bytes{1, 2, 3, 4, 5})) << "first five in part 1";
    EXPECT_EQ(Bytes(o.ssuf, o.ssuf + 2), (Bytes{6, 7})) << "the rest in part 2";
    EXPECT_EQ(Bytes(o.ssuf + 4, o.ssuf + 7), (Bytes{2, 0x12, 0x03}));
    EXPECT_EQ(o.psufl, 16);
    EXPECT_EQ(o.nsufl, 16);
    char p[32], s[32], t[32];
    // A null output with room 0 means that this text is not wanted. The record has no network
    // address, so asking for that text would fail the call.
    ASSERT_EQ(compO2string(&o, p, sizeof p, s, sizeof s, t, sizeof t, nullptr, 0), 0);
    EXPECT_STREQ(p, "0x0102");
    EXPECT_STREQ(s, "0x01020304050607");
    // The text differs from the "0x123" that went in: the odd digit became the octet 0x03 and is
    // written with both digits.
    EXPECT_STREQ(t, "0x1203");
}

TEST(PackedAddress, PackingResults) {
    const struct {
        const char* psel;
        const char* nsap;
        // -1 is a selector above the 9 octets a packed field holds, -2 a network text without a
        // known kind letter, -3 a network text its family refuses, and -4 a selector text that
        // cannot be read or a null target.
        int result;
        const char* why;
    } cases[] = {
        {"123456789", "T1.2.3.4+5", 0, "9 octets pack"},
        {"1234567890", "T1.2.3.4+5", -1, "10 octets"},
        {"0x", "T1.2.3.4+5", 0, "empty selector"},
        {"0x0G", "T1.2.3.4+5", -4, "selector text refused"},
        {"a", "t1.2.3.4+5", -2, "lower-case kind letter"},
        {"a", "", -2, "empty network text"},
        {"a", "Q123", -2, "unknown kind"},
        {"a", "T1.2.3.4", -3, "network conversion fails"},
        {"a", "X12G", -3, "DTE not hexadecimal"},
        {"a", "I12a", -3, "number not decimal"},
        {"a", nullptr, 0, "no network text"},
    };
    // Both packed forms are made from the same texts and must give the same code, so callers can
    // treat the results alike.
    for (const auto& c : cases) {
        _Paddr_type o = cleared();
        PSERVERPresentationAddress p;
        std::memset(&p, 0, sizeof p);
        EXPECT_EQ(string2compO(c.psel, nullptr, nullptr, c.nsap, &o), c.result) << c.why;
        EXPECT_EQ(string2compP(c.psel, nullptr, nullptr, c.nsap, &p), c.result) << c.why;
    }
    EXPECT_EQ(string2compO("a", "b", "c", "T1.2.3.4+5", nullptr), -4);
    EXPECT_EQ(string2compP("a", "b", "c", "T1.2.3.4+5", nullptr), -4);
}

TEST(PackedAddress, NetworkTextOfARecordWithoutNetworkAddress) {
    // An address may be packed with selectors only. Packing succeeds, and the absence shows later:
    // -3 when the network text is asked for and -1 from the classification.
    _Paddr_type o = cleared();
    ASSERT_EQ(string2compO("a", "b", "c", nullptr, &o), 0);
    char n[64];
    EXPECT_EQ(compO2string(&o, nullptr, 0, nullptr, 0, nullptr, 0, n, sizeof n), -3);
    EXPECT_EQ(compOclassify(&o), -1);
    EXPECT_EQ(compO2string(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, n, sizeof n), -4);
    // Room for one character and its terminator: the selector "a" fits, "ab" does not and gives
    // -4.
    char small[2];
    EXPECT_EQ(compO2string(&o, small, sizeof small, nullptr, 0, nullptr, 0, nullptr, 0), 0) << "one octet fits";
    ASSERT_EQ(string2compO("ab", nullptr, nullptr, nullptr, &o), 0);
    EXPECT_EQ(compO2string(&o, small, sizeof small, nullptr, 0, nullptr, 0, nullptr, 0), -4) << "two do not";
}

// ---- round trips ------------------------------------------------------------------------------

struct Address {
    const char* psel;
    const char* ssel;
    const char* tsel;
    const char* nsap;
};

// Each text is already in the form the writers use, so the tests can compare the output with the
// input directly. The rows also reach the limits: selectors of 9 octets, a DTE of 16 digits, and
// an ISDN number of 15 digits with 23 subaddress digits.
const Address kAddresses[] = {
    {"psel", "0x01020304050607", "ts", "T10.1.2.3+102"},
    {"", "", "", "T192.168.1.20+65535@5"},
    {"0x01", "session09", "0xFF", "X12345+PID+01020304+FAC+0A0B@7"},
    {"p", "s", "t", "X1234567890123456"},
    {"123456789", "987654321", "abcdefghi", "I4930123456+12@51"},
    {"p", "s", "t", "I123456789012345+12345678901234567890123"},
};

// Packs each address into the O and the P form, reads both back, and then compares the two forms
// with each other. A layout that differs between them would show in one of these steps.
TEST(PackedAddress, TextToPackedToTextForEveryKind) {
    for (const Address& a : kAddresses) {
        _Paddr_type o = cleared();
        ASSERT_EQ(string2compO(a.psel, a.ssel, a.tsel, a.nsap, &o), 0) << a.nsap;
        PSERVERPresentationAddress p;
        std::memset(&p, 0, sizeof p);
        ASSERT_EQ(string2compP(a.psel, a.ssel, a.tsel, a.nsap, &p), 0) << a.nsap;
        EXPECT_EQ(p.m, 0);
        // Packing from text into the P form sets lengths of 32, where the O form made from text
        // has 16. Only the lengths differ, as the match of the two forms below shows.
        EXPECT_EQ(p.psuf.length, 32);
        EXPECT_EQ(p.nsuf.length, 32);
        char ps[80], ss[80], ts[80], ns[128];
        ASSERT_EQ(compO2string(&o, ps, sizeof ps, ss, sizeof ss, ts, sizeof ts, ns, sizeof ns), 0) << a.nsap;
        EXPECT_STREQ(ps, a.psel);
        EXPECT_STREQ(ss, a.ssel);
        EXPECT_STREQ(ts, a.tsel);
        EXPECT_STREQ(ns, a.nsap);
        ASSERT_EQ(compP2string(&p, ps, sizeof ps, ss, sizeof ss, ts, sizeof ts, ns, sizeof ns), 0) << a.nsap;
        EXPECT_STREQ(ss, a.ssel);
        EXPECT_STREQ(ns, a.nsap);
        EXPECT_EQ(compOmatch(&o, &o, 1, 1), 2);
        // The comparison goes by the selectors and the network address, so the differing part
        // lengths do not count.
        EXPECT_EQ(compOcompPmatch(&o, &p, 1, 1), 2) << "one address in both forms";
    }
}

TEST(PackedAddress, TextToPaddrToPackedAndBack) {
    for (const Address& a : kAddresses) {
        // Plain joining is enough because no selector in the table contains a comma; the network
        // text comes last.
        std::string text = std::string(a.psel) + "," + a.ssel + "," + a.tsel + "," + a.nsap;
        PSAPaddr pa = clearedPaddr();
        ASSERT_EQ(string2paddr(text.c_str(), &pa), 0) << text;
        EXPECT_EQ(pa.pa_addr.sa_addr.ta_naddr, 1);
        char out[256];
        ASSERT_EQ(paddr2string(&pa, out, sizeof out), 0) << text;
        EXPECT_EQ(std::string(out), text);

        PSERVERPresentationAddress p;
        std::memset(&p, 0, sizeof p);
        // A host name has no packed form; every other address packs.
        ASSERT_EQ(paddr2compP(&pa, &p), 0) << text;
        // Takes the longest way round: text, unpacked address, P form, a second unpacked address,
        // text. The match in between tells a loss in packing from a fault in writing.
        PSAPaddr back = clearedPaddr();
        ASSERT_EQ(compP2paddr(&p, &back), 0) << text;
        EXPECT_EQ(paddrmatch(&pa, &back, 1, 1), 2) << text;
        ASSERT_EQ(paddr2string(&back, out, sizeof out), 0);
        EXPECT_EQ(std::string(out), text);
    }
}

TEST(PackedAddress, BetweenTheForms) {
    _Paddr_type o = cleared();
    ASSERT_EQ(string2compO("p", "s", "t", "T1.2.3.4+5", &o), 0);
    PSERVERPresentationAddress p;
    // Nonzero filler, so that the 0 expected in m must have been written by the conversion.
    std::memset(&p, 0x77, sizeof p);
    ASSERT_EQ(compO2compP(&o, &p), 0);
    EXPECT_EQ(p.m, 0);
    EXPECT_EQ(p.psuf.length, 16);
    EXPECT_EQ(p.tsuf.length, 16);
    _Paddr_type again;
    std::memset(&again, 0x55, sizeof again);
    ASSERT_EQ(compP2compO(&p, &again), 0);
    // All octets of the record are compared against a target that held 0x55, so a member the
    // conversion skipped would be found.
    EXPECT_EQ(std::memcmp(&o, &again, sizeof o), 0);

    PSERVERPresentationAddress fromText;
    std::memset(&fromText, 0, sizeof fromText);
    ASSERT_EQ(string2compP("p", "s", "t", "T1.2.3.4+5", &fromText), 0);
    ASSERT_EQ(compP2compO(&fromText, &again), 0);
    // The P form made from text brings its 32 along; the conversion copies the length and does not
    // set it back to the 16 seen above.
    EXPECT_EQ(again.psufl, 32) << "the lengths travel unchanged";
    EXPECT_EQ(compO2compP(nullptr, &p), -1);
    EXPECT_EQ(compP2compO(&p, nullptr), -1);
}

// ---- whole-address text ----------------------------------------------------------------------

TEST(AddressText, Reading) {
    const struct {
        std::string text;
        // Too long a selector gives -1 and an unreadable one -4, which is also the code for fewer
        // than three commas, for a whole text above 2047 characters and for null arguments. The
        // network field keeps the -2 and -3 of the packing functions.
        int result;
        const char* why;
    } cases[] = {
        {"a,b,c,T1.2.3.4+5", 0, "four fields"},
        {",,,T1.2.3.4+5", 0, "empty selectors"},
        {"a,b,T1.2.3.4+5", -4, "two commas"},
        {"T1.2.3.4+5", -4, "no commas"},
        {"", -4, "empty"},
        {"a,b,c,t1.2.3.4+5", -2, "lower-case kind"},
        {"a,b,c,", -2, "empty network field"},
        {"a,b,c,T1.2.3.4", -3, "network conversion fails"},
        {std::string(64, 's') + ",b,c,T1.2.3.4+5", 0, "64 octets"},
        {std::string(65, 's') + ",b,c,T1.2.3.4+5", -1, "65 octets"},
        {"0x" + std::string(130, 'a') + ",b,c,T1.2.3.4+5", -1, "65 octets in hexadecimal"},
        {"0xZZ,b,c,T1.2.3.4+5", -4, "selector text refused"},
        {"a,b,c,T1.2.3.4+5" + std::string(2047 - 16, ' '), 0, "2047 characters"},
        {"a,b,c,T1.2.3.4+5" + std::string(2048 - 16, ' '), -4, "2048 characters"},
    };
    for (const auto& c : cases) {
        PSAPaddr pa = clearedPaddr();
        // The two longest texts are the 16 characters of a good address padded with blanks, 16 +
        // 2031 = 2047 for the one that is taken. The blanks after the port do no harm to the
        // conversion.
        EXPECT_EQ(string2paddr(c.text.c_str(), &pa), c.result) << c.why;
    }
    PSAPaddr pa = clearedPaddr();
    EXPECT_EQ(string2paddr(nullptr, &pa), -4);
    EXPECT_EQ(string2paddr("a,b,c,T1.2.3.4+5", nullptr), -4);
}

TEST(AddressText, TheNetworkFieldIsTheRestAndSelectorsComeBackInTheWrittenForm) {
    // One text with a quoted, a hexadecimal and a blank-holding selector, and a comma inside the
    // network field. Only the first three commas separate fields.
    static const char text[] = "\"q\",0x4142,c d,Tgw,1+102";  // constant: only read
    PSAPaddr pa = clearedPaddr();
    ASSERT_EQ(string2paddr(text, &pa), 0);
    EXPECT_STREQ(pa.pa_addr.sa_addr.ta_addrs[0].na_tcp.na_tcp_domain, "gw,1") << "commas after the third";
    EXPECT_EQ(pa.pa_selectlen, 1);
    EXPECT_EQ(pa.pa_addr.sa_selectlen, 2);
    char out[128];
    ASSERT_EQ(paddr2string(&pa, out, sizeof out), 0);
    // Quotes are gone, 0x4142 is printable and comes out as AB, and "c d" turns hexadecimal
    // because of its blank: 63 20 64.
    EXPECT_STREQ(out, "q,AB,0x632064,Tgw,1+102");
    EXPECT_STREQ(text, "\"q\",0x4142,c d,Tgw,1+102");
}

TEST(AddressText, WritingIntoSmallRoomWritesNothingPastIt) {
    PSAPaddr pa = clearedPaddr();
    ASSERT_EQ(string2paddr("psel,ssel,tsel,T10.1.2.3+102", &pa), 0);
    const std::string full = "psel,ssel,tsel,T10.1.2.3+102";
    // The full text has 28 characters. Rooms 1 to 15 fail on the selectors with -1, rooms 16 to 29
    // on the network text with -3, and 30 is the first that works, as the network writer wants two
    // characters beyond its text.
    for (int room = 1; room <= static_cast<int>(full.size()) + 1; ++room) {
        std::vector<char> out(static_cast<size_t>(room) + 16, '#');
        // The three selectors and their commas take 15 octets and need one more.
        EXPECT_EQ(paddr2string(&pa, out.data(), room), room <= 15 ? -1 : -3) << "room " << room;
        // Only the characters past the room are checked. What lies within it after a refusal is
        // not promised, so a caller must not use it.
        for (size_t i = static_cast<size_t>(room); i < out.size(); ++i) ASSERT_EQ(out[i], '#') << "room " << room;
    }
    char out[64];
    EXPECT_EQ(paddr2string(&pa, out, static_cast<int>(full.size()) + 2), 0);
    EXPECT_EQ(paddr2string(&pa, out, 0), -4);
    EXPECT_EQ(paddr2string(nullptr, out, 64), -4);
    // Stack 0 belongs to no kind, and the writer reports -2, the same code the readers use for an
    // unknown kind letter.
    pa.pa_addr.sa_addr.ta_addrs[0].na_stack = 0;
    EXPECT_EQ(paddr2string(&pa, out, sizeof out), -2);
}

// ---- PSAPaddr and the packed forms ----------------------------------------------------------

TEST(PackedAddress, FromAndToPaddr) {
    PSAPaddr pa = clearedPaddr();
    ASSERT_EQ(string2paddr("p,s,t,T1.2.3.4+5", &pa), 0);
    _Paddr_type o = cleared();
    EXPECT_EQ(paddr2compO(&pa, &o), 0);
    // The last octet of part 2 holds the kind letter, which tells a reader of the packed form how
    // to take the network buffer.
    EXPECT_EQ(o.ssuf[15], 'T');

    // Each broken address starts again from the good one, so a code can be traced to a single
    // change.
    PSAPaddr bad = pa;
    bad.pa_addr.sa_addr.ta_addrs[0].na_stack = 0;
    EXPECT_EQ(paddr2compO(&bad, &o), -2) << "stack 0";
    bad = pa;
    // Ten octets are fine in the unpacked address, where selectors may have 64, but one too many
    // for a packed field.
    bad.pa_addr.sa_selectlen = 10;
    EXPECT_EQ(paddr2compO(&bad, &o), -1) << "a selector of 10 octets";
    bad = pa;
    // The length is signed, so a check against the upper limit alone would let -1 through to the
    // copy.
    bad.pa_selectlen = -1;
    EXPECT_EQ(paddr2compO(&bad, &o), -1) << "a negative selector length";
    bad = pa;
    ASSERT_EQ(tcp_string2naddr("Tlocalhost+5", &bad.pa_addr.sa_addr.ta_addrs[0]), 0);
    EXPECT_EQ(paddr2compO(&bad, &o), -3) << "a host name";
    EXPECT_EQ(paddr2compO(nullptr, &o), -4);
    EXPECT_EQ(compO2paddr(&o, nullptr), -4);
}

// ---- packed records from elsewhere ----------------------------------------------------------

TEST(PackedAddress, LyingSelectorLengthsAndNetworkCountsAreRefused) {
    // Offsets into the O form's parts: part 1 holds the presentation selector
    // length (0) and the session selector length (10), part 2 the transport
    // selector length (4); the network buffer begins part 3.
    const struct {
        int part;
        int at;
        unsigned char value;
        // The same fault has two codes: a bad selector length is -4 when texts are written and -1
        // when the unpacked address is filled. A bad network count is -2 in both, and the match is
        // 0.
        int toString, toPaddr, match;
        const char* why;
    } cases[] = {
        {0, 0, 10, -4, -1, 0, "presentation selector of 10"},
        {0, 10, 64, -4, -1, 0, "session selector of 64"},
        {0, 10, 0xFF, -4, -1, 0, "session selector of 255"},
        {1, 4, 16, -4, -1, 0, "transport selector of 16"},
        {2, 0, 17, -2, -2, 0, "DTE of 17 digits"},
        {2, 1, 5, -2, -2, 0, "PID of 5 octets"},
        {2, 2, 0xFF, -2, -2, 0, "FAC of 255 octets"},
    };
    for (const auto& c : cases) {
        _Paddr_type o = cleared();
        // A correct X.25 address to begin with; its buffer has three separate counts that can be
        // made to lie.
        ASSERT_EQ(string2compO("p", "s", "t", "X1234+PID+01", &o), 0);
        unsigned char* parts[] = {o.psuf, o.ssuf, o.tsuf, o.nsuf};
        // Overwrites one count octet and leaves the rest of the record as packed.
        parts[c.part][c.at] = c.value;
        char ps[256], ss[256], ts[256], ns[256];
        EXPECT_EQ(compO2string(&o, ps, sizeof ps, ss, sizeof ss, ts, sizeof ts, ns, sizeof ns), c.toString) << c.why;
        PSAPaddr pa = clearedPaddr();
        EXPECT_EQ(compO2paddr(&o, &pa), c.toPaddr) << c.why;
        EXPECT_EQ(compOmatch(&o, &o, 1, 1), c.match) << c.why;
        PSERVERPresentationAddress p;
        std::memset(&p, 0, sizeof p);
        // The conversion between the packed forms carries the bad count along and still returns 0.
        // The check is left to the functions that read the fields, so they are tried on the P form
        // as well.
        ASSERT_EQ(compO2compP(&o, &p), 0);
        EXPECT_EQ(compP2string(&p, ps, sizeof ps, ss, sizeof ss, ts, sizeof ts, ns, sizeof ns), c.toString) << c.why;
        EXPECT_EQ(compP2paddr(&p, &pa), c.toPaddr) << c.why;
    }
    _Paddr_type o = cleared();
    ASSERT_EQ(string2compO("p", "s", "t", "I123", &o), 0);
    // The ISDN buffer begins with the count of its encoding, for which 20 is the most. Only the
    // network text is asked for, so the code comes from that count.
    o.tsuf[0] = 29;  // an encoding past the buffer
    char ns[256];
    EXPECT_EQ(compO2string(&o, nullptr, 0, nullptr, 0, nullptr, 0, ns, sizeof ns), -2);
}

// ---- comparison and classification ----------------------------------------------------------

TEST(PackedAddress, Matching) {
    _Paddr_type a = cleared(), b = cleared();
    ASSERT_EQ(string2compO("p", "s", "t", "T1.2.3.4+5", &a), 0);
    ASSERT_EQ(string2compO("q", "s", "t", "X1234", &b), 0);
    // The third argument switches the comparison of the selectors on and the fourth that of the
    // network address. With both off nothing is compared, and two quite different addresses give
    // 2.
    EXPECT_EQ(compOmatch(&a, &b, 0, 0), 2) << "both flags 0";
    EXPECT_EQ(compOmatch(&a, &b, 1, 0), 0) << "other presentation selector";
    EXPECT_EQ(compOmatch(&a, &b, 0, 1), 0) << "other kind";
    ASSERT_EQ(string2compO("q", "s", "t", "T1.2.3.4+6", &b), 0);
    // With the network flag on, the family's own grade comes through, so 1 is possible here while
    // selectors give either a match or 0.
    EXPECT_EQ(compOmatch(&a, &b, 0, 1), 1) << "same host, other port";
    ASSERT_EQ(string2compO("p", "s2", "t", "T1.2.3.4+5", &b), 0);
    EXPECT_EQ(compOmatch(&a, &b, 1, 0), 0) << "other session selector";
    // Null gives 0 even with both flags off, so the argument check comes before the flags.
    EXPECT_EQ(compOmatch(&a, nullptr, 0, 0), 0);

    PSAPaddr pa = clearedPaddr(), pb = clearedPaddr();
    ASSERT_EQ(string2paddr("p,s,t,T1.2.3.4+5", &pa), 0);
    // Differs from the first address in the transport selector and in the port, so each flag alone
    // gives a different result: 1 for the network address, 0 for the selectors.
    ASSERT_EQ(string2paddr("p,s,u,T1.2.3.4+6", &pb), 0);
    EXPECT_EQ(paddrmatch(&pa, &pb, 0, 1), 1);
    EXPECT_EQ(paddrmatch(&pa, &pb, 1, 0), 0);
    EXPECT_EQ(paddrmatch(&pa, &pa, 1, 0), 2);
    EXPECT_EQ(paddrmatch(&pa, nullptr, 0, 0), 0);
}

TEST(PackedAddress, Classification) {
    const struct {
        const char* nsap;
        int community;
    } cases[] = {{"T1.2.3.4+5", 3}, {"T1.2.3.4+5@8", 8}, {"X1", 1}, {"I1", 50}, {"I1@9", 9}};
    for (const auto& c : cases) {
        _Paddr_type o = cleared();
        // Null selector texts are allowed and do not hinder packing; the classification needs only
        // the network address.
        ASSERT_EQ(string2compO(nullptr, nullptr, nullptr, c.nsap, &o), 0);
        EXPECT_EQ(compOclassify(&o), c.community) << c.nsap;
        // Not cleared, since the conversion has to fill whatever the classification reads.
        PSERVERPresentationAddress p;
        ASSERT_EQ(compO2compP(&o, &p), 0);
        EXPECT_EQ(compPclassify(&p), c.community) << c.nsap;
    }
    // -1 as for a record without a network address, so a caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(compOclassify(nullptr), -1);
    EXPECT_EQ(compPclassify(nullptr), -1);
}

}  // namespace
