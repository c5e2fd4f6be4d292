// The relay's request-id rewriting: the PDU around the new id keeps its
// bindings octet for octet whatever width the ids take, and what carries no
// request-id is refused.
#include <gtest/gtest.h>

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

}  // namespace
