// The relay's request-id rewriting: the PDU around the new id keeps its
// bindings octet for octet whatever width the ids take, and what carries no
// request-id is refused. A message in BER's indefinite lengths reads as its
// definite form does; what is no BER is refused.
#include <gtest/gtest.h>

#include "pmd_wire.h"
#include "snmpwire.h"

namespace {

using pmd::Octets;

// get-request of sysDescr.0 with the request-id's contents given.
Octets getWithId(const Octets& id) {
    Octets rest = {0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06,
                   0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    Octets body = {0x02, uint8_t(id.size())};
    body.insert(body.end(), id.begin(), id.end());
    body.insert(body.end(), rest.begin(), rest.end());
    Octets pdu = {0xA0, uint8_t(body.size())};
    pdu.insert(pdu.end(), body.begin(), body.end());
    return pdu;
}

TEST(SnmpWire, RequestIdRewrittenAtAnyWidthAndRestored) {
    struct Case {
        Octets id;
        int32_t value;
        int32_t replacement;
    };
    const std::vector<Case> cases = {
        {{0x05}, 5, 0x7FFFFFFF},                     // one octet to four
        {{0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF, 1},   // four to one
        {{0xFF}, -1, 300},                           // a negative id
        {{0x00, 0x80}, 128, 0},                      // a leading zero octet
    };
    for (const Case& c : cases) {
        const Octets pdu = getWithId(c.id);
        Octets out, back;
        int32_t old = 0, seen = 0;
        ASSERT_TRUE(pmd::snmpSetRequestId(pdu, c.replacement, &out, &old)) << c.value;
        EXPECT_EQ(c.value, old);
        ASSERT_TRUE(pmd::snmpSetRequestId(out, old, &back, &seen)) << c.value;
        EXPECT_EQ(c.replacement, seen);
        EXPECT_EQ(pdu, back) << "restored differs for " << c.value;
        EXPECT_EQ(size_t(out[1]) + 2, out.size()) << "the PDU's length does not hold its contents";
    }
}

TEST(SnmpWire, WhatHoldsNoRequestIdIsRefused) {
    const Octets trap = {0xA4, 0x0C, 0x06, 0x03, 0x2B, 0x06, 0x01, 0x40, 0x04, 0x7F, 0x00, 0x00, 0x01, 0x02};
    const std::vector<Octets> cases = {
        trap,
        {0x30, 0x03, 0x02, 0x01, 0x05},               // a SEQUENCE, no PDU
        {0xA0, 0x05, 0x04, 0x01, 0x05, 0x30, 0x00},   // the first element no INTEGER
        {0xA0, 0x10, 0x02, 0x01},                     // shorter than its length
        {},
    };
    for (const Octets& c : cases) {
        Octets out;
        int32_t old = 0;
        EXPECT_FALSE(pmd::snmpSetRequestId(c, 1, &out, &old)) << c.size();
    }
}

TEST(SnmpWire, MessageWrapsAndUnwrapsItsPdu) {
    const Octets pdu = getWithId({0x10, 0x92});
    Octets msg, back;
    ASSERT_TRUE(pmd::snmpWrap(pdu, 0, "qzread", &msg));
    int32_t version = -1;
    std::string community;
    ASSERT_TRUE(pmd::snmpUnwrap(msg.data(), msg.size(), &version, &community, &back));
    EXPECT_EQ(0, version);
    EXPECT_EQ("qzread", community);
    EXPECT_EQ(pdu, back);
    // Cut anywhere, it is no message.
    for (size_t cut = 0; cut < msg.size(); ++cut)
        EXPECT_FALSE(pmd::snmpUnwrap(msg.data(), cut, &version, &community, &back)) << cut;
}


// get-response of sysDescr.0 = "an agent".
const Octets kResponse = {0xA2, 0x22, 0x02, 0x02, 0x10, 0x92, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x16,
                          0x30, 0x14, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x04, 0x08,
                          'a', 'n', ' ', 'a', 'g', 'e', 'n', 't'};

TEST(SnmpWire, IndefiniteLengthsReadAsTheirDefiniteForm) {
    ASSERT_EQ(size_t(kResponse[1]) + 2, kResponse.size());
    Octets definite;
    ASSERT_TRUE(pmd::snmpWrap(kResponse, 1, "qzread", &definite));
    const Octets allIndefinite = pmdwire::indefiniteForm(definite);
    ASSERT_NE(definite, allIndefinite);
    // Only the message's own length indefinite, its PDU definite inside.
    Octets outerOnly = {0x30, 0x80};
    outerOnly.insert(outerOnly.end(), definite.begin() + 2, definite.end());
    outerOnly.push_back(0x00);
    outerOnly.push_back(0x00);
    // Only the PDU's: a definite message around an indefinite element.
    Octets pduOnly(definite.begin(), definite.end() - long(kResponse.size()));
    const Octets pduIndefinite = pmdwire::indefiniteForm(kResponse);
    pduOnly.insert(pduOnly.end(), pduIndefinite.begin(), pduIndefinite.end());
    pduOnly[1] = uint8_t(pduOnly.size() - 2);
    for (const Octets& m : {allIndefinite, outerOnly, pduOnly}) {
        int32_t version = -1;
        std::string community;
        Octets pdu, plain;
        ASSERT_TRUE(pmd::snmpUnwrap(m.data(), m.size(), &version, &community, &pdu)) << m.size();
        EXPECT_EQ(1, version);
        EXPECT_EQ("qzread", community);
        EXPECT_EQ(kResponse, pdu) << "the PDU is not handed over in its definite form";
        ASSERT_TRUE(pmd::snmpDefinite(m.data(), m.size(), &plain));
        EXPECT_EQ(definite, plain);
        EXPECT_LE(plain.size(), m.size());
        // Cut anywhere, it is no message.
        for (size_t cut = 0; cut < m.size(); ++cut)
            EXPECT_FALSE(pmd::snmpUnwrap(m.data(), cut, &version, &community, &pdu)) << cut << " of " << m.size();
    }
}

TEST(SnmpWire, WhatIsNoBerIsRefusedInEitherForm) {
    Octets deep;
    for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {0x30, 0x80});
    deep.insert(deep.end(), {0x02, 0x01, 0x00});
    for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {0x00, 0x00});
    struct Case {
        const char* what;
        Octets bytes;
    };
    const std::vector<Case> cases = {
        {"a primitive of indefinite length", {0x30, 0x80, 0x04, 0x80, 0x41, 0x00, 0x00, 0x00, 0x00}},
        {"no end-of-contents", {0x30, 0x80, 0x02, 0x01, 0x00}},
        {"end-of-contents with a length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x01, 0x00}},
        {"end-of-contents inside a definite element", {0x30, 0x04, 0x00, 0x00, 0x02, 0x00}},
        {"an inner element past its outer one", {0x30, 0x03, 0x04, 0x05, 0x41, 0x42, 0x43, 0x44, 0x45}},
        {"five length octets", {0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01, 0x00}},
        {"nested deeper than any message", deep},
    };
    for (const Case& c : cases) {
        Octets out;
        EXPECT_FALSE(pmd::snmpDefinite(c.bytes.data(), c.bytes.size(), &out)) << c.what;
    }
}

}  // namespace
