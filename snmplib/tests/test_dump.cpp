// The packet dump: the hexadecimal part, the structure listing with the
// SNMP field names, and how it stops on malformed bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "pdu_helpers.h"
#include "qzsnmp.h"

namespace {

using namespace qzsnmptest;

// Nine numbers encode in eight bytes, because the first two share one: 1 * 40 + 3 = 43.
const Oid kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};

std::string dumpOf(const Bytes& b) {
    // An exactly sized heap copy: a read past the end is a sanitizer error.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[b.empty() ? 1 : b.size()]);
    // data() of an empty vector may be null, which memcpy() must not be given even for a length of
    // zero.
    if (!b.empty()) memcpy(copy.get(), b.data(), b.size());
    testing::internal::CaptureStdout();
    QZdumpPacket(copy.get(), static_cast<int>(b.size()));
    return testing::internal::GetCapturedStdout();
}

// The listing alone: what follows the hexadecimal dump and its blank line.
std::string listingOf(const Bytes& b) {
    // The first blank line ends the hexadecimal part, so a dump nested in the listing, as for an
    // Opaque value, does not mislead the search. Without a blank line the result is empty.
    std::string all = dumpOf(b);
    size_t at = all.find("\n\n");
    return at == std::string::npos ? "" : all.substr(at + 2);
}

TEST(SnmpDump, HexPartPadsTheLastLine) {
    // Twenty bytes make one full line of 16 and one of 4, whose other 12 places are padded. The
    // values run from 0x41 'A' to 0x54 'T'.
    Bytes b(20);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x41 + i);
    // Replaces the 'D' with a control character, which must show as a dot in the text column.
    b[3] = 0x07;
    // This switch is global and the other tests need the listing, so it is set back before the
    // result is checked.
    QZsnmpDumpWithAsn = 0;
    std::string out = dumpOf(b);
    QZsnmpDumpWithAsn = 1;
    EXPECT_EQ(out,
              "     0:  41 42 43 07 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50     ABC.EFGHIJKLMNOP\n"
              "    16:  51 52 53 54 -- -- -- -- -- -- -- -- -- -- -- --     QRST............\n"
              "\n");
}

TEST(SnmpDump, GetRequestListsEveryFieldByName) {
    PduPtr pdu = newPdu(QZSNMP_GET_REQ);
    pdu->request_id = 1;
    setCommunity(pdu.get(), "public");
    addVar(pdu.get(), kSysDescr, QZASN_NULL);
    // Offsets count from the start of the message and each header takes two bytes: the version at
    // 2 takes 3 bytes, so the community is at 5, and its 2 + 6 bytes put the PDU at 13. The
    // message has 40 bytes, hence 38 in the outer sequence and 40 - 15 = 25 in the PDU.
    EXPECT_EQ(listingOf(build(nullptr, pdu.get())),
              "     0:  SEQUENCE (0x30): 38 bytes\n"
              "     2:    INTEGER VERSION (0x2) 1 bytes: 0\n"
              "     5:    OCTET STRING COMMUNITY (0x4) 6 bytes: \"public\"\n"
              "    13:    GETREQUEST-PDU (0xa0): 25 bytes\n"
              "    15:      INTEGER REQUEST-ID (0x2) 1 bytes: 1\n"
              "    18:      INTEGER ERROR-STATUS (0x2) 1 bytes: noError(0)\n"
              "    21:      INTEGER ERROR-INDEX (0x2) 1 bytes: 0\n"
              "    24:      SEQUENCE (0x30): 14 bytes\n"
              "    26:        SEQUENCE (0x30): 12 bytes\n"
              "    28:          OBJECT ID (0x6) 8 bytes: .1.3.6.1.2.1.1.1.0\n"
              "    38:          NULL (0x5) 0 bytes\n");
}

TEST(SnmpDump, TrapFieldsAndValueKindsAreNamed) {
    PduPtr pdu = newPdu(QZSNMP_TRAP);
    // The length is given so that all three bytes count; the control character in the middle is
    // listed as an octal escape.
    setCommunity(pdu.get(), std::string("a\x07z", 3));
    setEnterprise(pdu.get(), {1, 3, 6, 1, 4, 1, 4242});
    const uint8_t lo[4] = {127, 0, 0, 1};
    // Copied byte by byte so that the address is in network order on any machine.
    memcpy(&pdu->agent_addr, lo, 4);
    pdu->generic_type = 6;
    pdu->specific_type = 9;
    pdu->time = 300;
    // As 32 bits, -1 is 0xFFFFFFFF. Its top bit is set, so the encoding puts a zero byte in front,
    // which makes five.
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, QZASN_COUNTER, -1);
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 1, 3, 0}, QZASN_OPAQUE, 0, {0xDE, 0xAD, 0x21});
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 4, 20, 1, 1}, QZASN_IPADDRESS, 0, {127, 0, 0, 1});
    std::string host = QZsnmpHostName(pdu->agent_addr);
    std::string out = listingOf(build(nullptr, pdu.get()));
    const std::string expected[] = {
        "OCTET STRING COMMUNITY (0x4) 3 bytes: \"a\\007z\"\n",
        "TRAP-PDU (0xa4)",
        "      OBJECT ID ENTERPRISE (0x6) 7 bytes: .1.3.6.1.4.1.4242\n",
        "      IPADDRESS AGENT-ADDR (0x40) 4 bytes: 127.0.0.1 at " + host + "\n",
        "      INTEGER GENERIC-TRAP (0x2) 1 bytes: 6\n",
        "      INTEGER SPECIFIC-TRAP (0x2) 1 bytes: 9\n",
        "      TIMETICKS TIME-STAMP (0x43) 2 bytes: 300\n",
        // A five-byte Counter reads as unsigned.
        "          COUNTER (0x41) 5 bytes: 4294967295\n",
        "          OPAQUE (68) value (3 bytes):\n"
        "     0:  de ad 21 -- -- -- -- -- -- -- -- -- -- -- -- --     ..!.............\n",
        "          IPADDRESS (0x40) 4 bytes: 127.0.0.1 at " + host + "\n",
    };
    // Each search starts after the previous match, which checks the order and keeps the two
    // address lines apart. A missing text leaves the position alone, so the later ones are still
    // looked for.
    size_t from = 0;
    for (const std::string& e : expected) {
        size_t at = out.find(e, from);
        EXPECT_NE(at, std::string::npos) << "missing in order: " << e << "\nin:\n" << out;
        if (at != std::string::npos) from = at + e.size();
    }
    // A response's error status is named, an unknown one flagged.
    PduPtr rsp = newPdu(QZSNMP_GET_RSP);
    setCommunity(rsp.get(), "p");
    rsp->error_status = 2;
    rsp->error_index = 1;
    addVar(rsp.get(), kSysDescr, QZASN_NULL);
    EXPECT_NE(listingOf(build(nullptr, rsp.get())).find("ERROR-STATUS (0x2) 1 bytes: noSuchName(2)\n"),
              std::string::npos);
    // The same PDU is built again with a status that has no name; the listing must show the number
    // instead.
    rsp->error_status = 9;
    EXPECT_NE(listingOf(build(nullptr, rsp.get())).find("ERROR-STATUS (0x2) 1 bytes: invalid error-status:9\n"),
              std::string::npos);
}

TEST(SnmpDump, MalformedBytesStopTheListingWithTheReason) {
    struct Case {
        const char* name;
        Bytes in;
        const char* last;  // the last line of the listing
    } cases[] = {
        {"high-tag-number form", {0x1F, 0x00, 0x00}, "could not parse packet\n"},
        {"element longer than its level", {0x30, 0x05, 0x02, 0x01}, "could not parse packet\n"},
        {"inner element overruns", {0x30, 0x03, 0x02, 0x05, 0x01}, "could not parse packet\n"},
        {"unlisted tag", {0x30, 0x02, 0x46, 0x00}, "could not decode asn.1 packet type 0x46\n"},
        {"integer too long", {0x30, 0x07, 0x02, 0x05, 0x01, 0, 0, 0, 0}, "error parsing number\n"},
        {"address of two bytes", {0x30, 0x04, 0x40, 0x02, 10, 1}, "error parsing number\n"},
        {"tag seven", {0x30, 0x02, 0x07, 0x00}, "parse error on type 7\n"},
    };
    // In the overrun case the outer sequence's 3 bytes are all there, but the inner integer claims
    // 5 with 1 left, so lengths must be checked at each level. The five-byte integer is refused
    // although a Counter may have five.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = listingOf(c.in);
        // Guards the subtraction below, which would wrap round if the listing were shorter than
        // the expected line.
        ASSERT_GE(out.size(), strlen(c.last));
        EXPECT_EQ(out.substr(out.size() - strlen(c.last)), c.last);
    }
}

TEST(SnmpDump, EveryTruncationOfAMessageListsWithoutOverrunning) {
    PduPtr pdu = newPdu(QZSNMP_TRAP);
    setCommunity(pdu.get(), "public");
    setEnterprise(pdu.get(), {1, 3, 6, 1, 4, 1, 4242});
    // A length of 140 is above 127 and needs the long form, so some of the cuts below fall inside
    // a length field.
    addVar(pdu.get(), kSysDescr, QZASN_OCTET_STR, 0, Bytes(140, 'q'));
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID, 0, {}, {1, 3, 6, 1, 4, 1, 4242});
    Bytes msg = build(nullptr, pdu.get());
    // With an empty message the loop would not run and the test would pass without checking
    // anything.
    ASSERT_FALSE(msg.empty());
    // Stops one byte short of the whole message, which is well formed and would not give the
    // error. Each prefix goes through the exactly sized copy in dumpOf(), so a read past the cut
    // is caught.
    for (size_t n = 1; n < msg.size(); ++n) {
        std::string out = listingOf(Bytes(msg.begin(), msg.begin() + static_cast<long>(n)));
        EXPECT_NE(out.find("could not parse packet\n"), std::string::npos) << n;
    }
}

}  // namespace
