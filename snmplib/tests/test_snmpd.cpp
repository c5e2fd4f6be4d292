// Our encoder and decoder against a real agent: the answer to a GetRequest
// for sysDescr.0 must carry what the agent's own command-line tool reads.
#include <gtest/gtest.h>

#include "pdu_helpers.h"
#include "qzsnmp.h"
#include "snmpd_fixture.h"

namespace {

using namespace qzsnmptest;

using SnmpAgentExchange = SnmpdTest;

TEST_F(SnmpAgentExchange, GetOfSysDescrMatchesTheAgentsOwnTool) {
    const Oid sysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};
    PduPtr request = newPdu(QZSNMP_GET_REQ);
    // An id that takes more than one byte to encode, checked again in the reply to show that it
    // came through whole.
    request->request_id = 0x12345;
    setCommunity(request.get(), TestAgent::kReadCommunity);
    addVar(request.get(), sysDescr, QZASN_NULL);
    // No session is passed, so the community has been set on the PDU itself.
    Bytes sent = build(nullptr, request.get());
    ASSERT_FALSE(sent.empty());

    // The bytes go to the agent as built and come back unparsed, which leaves only the encoder and
    // the decoder under test.
    Bytes reply = agent_.exchange(sent);
    ASSERT_FALSE(reply.empty()) << "no answer; agent log:\n" << agent_.log();
    PduPtr response = parse(reply);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->command, QZSNMP_GET_RSP);
    EXPECT_EQ(response->request_id, 0x12345);
    EXPECT_EQ(response->error_status, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(response->community), response->community_length),
              TestAgent::kReadCommunity);
    auto v = vars(response.get());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(oidOf(v[0]->oid, v[0]->oid_length), sysDescr);
    ASSERT_EQ(v[0]->type, QZASN_OCTET_STR);
    std::string ours(reinterpret_cast<char*>(v[0]->val.string), v[0]->val_len);
    EXPECT_FALSE(ours.empty());

    qztest::RunResult tool = agent_.tool(
        "snmpget", {"-v1", "-c", TestAgent::kReadCommunity, "-On", "-Ov", agent_.peer(), "1.3.6.1.2.1.1.1.0"});
    ASSERT_EQ(tool.exitCode(), 0) << tool.err;
    std::string theirs = tool.out;
    while (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
    // -Ov prints the value without its name, and without -Ox a printable string comes in quotes: a
    // value of abc is printed as STRING: "abc". The surrounding text is therefore added to ours
    // before comparing.
    EXPECT_EQ(theirs, "STRING: \"" + ours + "\"");
}

}  // namespace
