// Where pmd sends an operation: by local address, by destination name, by
// this station's address or name through qzors, event reports to every
// other CMIS registration; and the error report when nothing fits.
#include <arpa/inet.h>
#include <unistd.h>

#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;
using pmdwire::Op;
using pmdwire::ReadRsp;

class Routing : public PmdTest {};

// Each case sends one operation from the manager on links shared by all cases. Whatever a case
// causes is read before the next send, because a message left behind would be taken for the next
// case's.
TEST_F(Routing, EachDestinationFormReachesItsRegistrationOrGivesItsReason) {
    start();
    int m = -1, agent = -1, other = -1;
    Link lm = reg("manager", &m);
    Link la = reg("the-agent", &agent);
    Link lo = reg("bystander", &other);
    ASSERT_GT(m, 0);
    ASSERT_GT(agent, 0);
    ASSERT_GT(other, 0);
    // Zero-filled and offered one byte short, so the name stays terminated even if gethostname
    // cuts it.
    char host[256] = {0};
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    struct Case {
        const char* what;
        Op op;
        int reason;   // 0: the agent gets it
    };
    // Fills in the manager as sender, so that a case sets only its destination fields. It reads m
    // and must come after the registrations that set it.
    auto to = [&](auto fill) {
        Op o;
        o.appId = m;
        fill(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"local address", to([&](Op& o) { o.toAppId = agent; }), 0},
        {"local address nobody holds", to([&](Op& o) { o.toAppId = 32000; }), -2},
        {"destination name", to([&](Op& o) { o.toName = "the-agent"; }), 0},
        {"destination name nobody opened", to([&](Op& o) { o.toName = "no-such-agent"; }), -2},
        {"another station's node name", to([&](Op& o) { o.toNode = "far.example.org"; }), -4},
        {"another station's address", to([&](Op& o) {
             o.toIp = true;
             // Taken from a block reserved for documentation, so it is no address of this host;
             // inet_addr gives it in network byte order.
             o.ip = inet_addr("192.0.2.7");
         }), -6},
        {"this station's name, object in no qzors entry", to([&](Op& o) {
             o.toNode = host;
             o.objectClass = "1.3.6.1.4.1.9999.1";
         }), -6},
        {"this station's address, object in no qzors entry", to([&](Op& o) {
             o.toIp = true;
             o.ip = inet_addr("127.0.0.1");
             o.objectClass = "1.3.6.1.4.1.9999.1";
         }), -6},
        {"no destination at all, object in no qzors entry", to([&](Op& o) { o.objectClass = "1.3.6.1.4.1.9999.1"; }),
         -6},
    };
    int tid = 100;
    for (const Case& c : cases) {
        Op op = c.op;
        // A fresh number for each case, 101 for the first, so a late answer to an earlier case
        // fails the tid checks.
        op.tid = ++tid;
        ASSERT_TRUE(lm.send(pmdwire::operationReq(op))) << c.what;
        ReadRsp r;
        if (c.reason == 0) {
            ASSERT_TRUE(la.read(&r)) << c.what << "\n" << log();
            EXPECT_EQ(2, r.mode) << c.what;
            EXPECT_EQ(m, r.sourceAppId) << c.what;
            EXPECT_FALSE(r.error) << c.what;
            // Answered, so the exchange does not stay open.
            Op rsp;
            rsp.appId = agent;
            // The answer carries the tid the agent read and names no destination: the tid ties it
            // to the request. The manager must then see its own number again, whether or not the
            // two are equal.
            rsp.tid = r.tid;
            rsp.mode = 3;
            ASSERT_TRUE(la.send(pmdwire::operationReq(rsp)));
            ASSERT_TRUE(lm.read(&r)) << c.what;
            EXPECT_EQ(tid, r.tid) << c.what;
            EXPECT_FALSE(r.error) << c.what;
        } else {
            ASSERT_TRUE(lm.read(&r)) << c.what << "\n" << log();
            // An ordinary answer arrives in mode 4 too (the next test expects it), so the error
            // flag is what tells a refusal from a result.
            EXPECT_EQ(4, r.mode) << c.what;
            EXPECT_EQ(tid, r.tid) << c.what;
            EXPECT_EQ(1, r.link) << c.what;
            ASSERT_TRUE(r.error) << c.what;
            EXPECT_EQ(0, r.errorSource) << c.what;
            EXPECT_EQ(c.reason, r.errorReason) << c.what;
        }
    }
    // The wait here covers the agent's link as well, so the check after it needs no time of its
    // own.
    EXPECT_TRUE(lo.quietFor(200)) << "the bystander got something";
    EXPECT_TRUE(la.quietFor(0));
}

// The same operation goes to an agent registered with the default version and to one registered
// with 3. The peitype read follows the receiver: 1 and 3 for the two indications, then 1 for both
// confirmations, since the manager reads those.
TEST_F(Routing, IndicationAndConfirmationCarryBothSidesForms) {
    start();
    int m = -1, v2 = -1, v3 = -1;
    Link lm = reg("manager", &m);
    Link l2 = reg("agent-v2", &v2);
    Link l3 = reg("agent-xmp", &v3, "", 3);
    struct Case {
        Link* agent;
        int id;
        int peitype;   // as the receiver takes it
    };
    for (Case c : {Case{&l2, v2, 1}, Case{&l3, v3, 3}}) {
        Op op;
        op.appId = m;
        op.tid = 77;
        op.op = 3;   // action
        op.toAppId = c.id;
        op.contents = {0xA1, 0x03, 0x02, 0x01, 0x07};
        ASSERT_TRUE(lm.send(pmdwire::operationReq(op)));
        ReadRsp ind;
        ASSERT_TRUE(c.agent->read(&ind));
        EXPECT_EQ(2, ind.mode);
        EXPECT_EQ(1, ind.conf);
        EXPECT_EQ(3, ind.op);
        EXPECT_EQ(1, ind.link);
        EXPECT_EQ(2, ind.protocol);   // CMIS
        EXPECT_EQ(c.peitype, ind.peitype);
        EXPECT_EQ(0x4001, ind.sourceKind);
        EXPECT_EQ(m, ind.sourceAppId);
        // The last number is the sender's application id, so it changes with the direction: m in
        // the indication, the agent's id in the confirmation.
        EXPECT_EQ((std::vector<int>{1, 3, 6, m}), ind.directRef);
        // The bytes must arrive unchanged for both agents, although the peitype announced with
        // them differs.
        EXPECT_EQ(op.contents, ind.contents);
        EXPECT_EQ(int(op.contents.size()), ind.length);
        Op rsp;
        rsp.appId = c.id;
        rsp.tid = ind.tid;
        rsp.mode = 3;
        rsp.op = 3;
        rsp.contents = {0xA2, 0x00};
        ASSERT_TRUE(c.agent->send(pmdwire::operationReq(rsp)));
        ReadRsp cnf;
        ASSERT_TRUE(lm.read(&cnf));
        EXPECT_EQ(4, cnf.mode);
        EXPECT_EQ(77, cnf.tid);
        EXPECT_EQ(1, cnf.peitype);    // the manager is version 2
        EXPECT_EQ(c.id, cnf.sourceAppId);
        EXPECT_EQ((std::vector<int>{1, 3, 6, c.id}), cnf.directRef);
        EXPECT_EQ(rsp.contents, cnf.contents);
    }
    // SNMP contents keep their kind and their version and community.
    Op snmp;
    snmp.appId = m;
    snmp.tid = 5;
    // This registration was given peitype 3 for the CMIS operation above, so reading 2 here shows
    // that the receiver's version does not replace the SNMP kind.
    snmp.toAppId = v3;
    snmp.peitype = 2;
    snmp.snmp = true;
    snmp.snmpVersion = 0;
    snmp.community = "qzread";
    ASSERT_TRUE(lm.send(pmdwire::operationReq(snmp)));
    ReadRsp ind;
    ASSERT_TRUE(l3.read(&ind));
    EXPECT_EQ(2, ind.peitype);
    EXPECT_EQ(1, ind.protocol);
    EXPECT_TRUE(ind.snmp);
    EXPECT_EQ("qzread", ind.community);
}

// One report is sent twice: first with no destination, which must reach both managers whatever
// their version, then with an association set, which must reach manager-2 alone.
TEST_F(Routing, EventReportWithoutDestinationReachesEveryOtherCmisRegistration) {
    start();
    int agent = -1, m1 = -1, m2 = -1, raw = -1;
    Link la = reg("agent", &agent);
    Link l1 = reg("manager-1", &m1);
    Link l2 = reg("manager-2", &m2, "", 3);
    Link lr = reg("raw", &raw, "QZCRAWSNMPREQ");
    // Had this registration failed, its link would be quiet anyway and the check below would prove
    // nothing.
    ASSERT_GT(raw, 0);
    Op ev;
    ev.appId = agent;
    ev.op = 0;
    // 2 marks the report unconfirmed: neither manager answers it, and no exchange may stay open
    // for it.
    ev.conf = 2;
    ev.hasTid = true;
    ev.tid = 12;
    ASSERT_TRUE(la.send(pmdwire::operationReq(ev)));
    for (Link* l : {&l1, &l2}) {
        ReadRsp r;
        ASSERT_TRUE(l->read(&r)) << log();
        EXPECT_EQ(2, r.mode);
        EXPECT_EQ(0, r.op);
        EXPECT_EQ(2, r.conf);
        EXPECT_EQ(agent, r.sourceAppId);
    }
    // Checked after both managers have their copy, so the report has already been sent round when
    // the wait begins.
    EXPECT_TRUE(la.quietFor(200)) << "the sender got its own report";
    EXPECT_TRUE(lr.quietFor(0)) << "a raw SNMP registration got a CMIS report";
    int status = 0;
    EXPECT_EQ(0, control(la, agent, 2, &status)) << "an unconfirmed report left exchanges open";
    // Forwarded to one association, it reaches that registration alone.
    ev.assocId = m2;
    // The same report with the same tid, 12, goes out again; only the association differs, so the
    // change in who receives it comes from that field.
    ASSERT_TRUE(la.send(pmdwire::operationReq(ev)));
    ReadRsp r;
    ASSERT_TRUE(l2.read(&r)) << log();
    EXPECT_EQ(0, r.op);
    // manager-2 is read first, so the routing is done before the silence of manager-1 is measured.
    EXPECT_TRUE(l1.quietFor(200)) << "a registration the report was not forwarded to got it";
}

}  // namespace
