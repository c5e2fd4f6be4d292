// Who a registration is: the names of the station's own daemons are opened
// by root's processes of this station alone, once at a time, so what root's
// tools send them reaches root's daemon; a receiver is told the user the
// kernel gave for a sender of this station; and the open line tells that
// account apart from the one the credential claims.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;

class Names : public PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        // Over TCP only the uid is known: its groups are the group file's.
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, "nobody"));
        start();
        ASSERT_TRUE(qztest::waitForTcpPort(kPort, 20000)) << log();
    }
    // An event report sent by root's manager to the name: whether the
    // registration on `to` took it from the manager.
    bool reaches(Link& manager, int managerId, const std::string& name, Link& to) {
        pmdwire::Op op;
        op.appId = managerId;
        op.hasTid = false;
        op.conf = 2;
        op.op = 0;
        op.toName = name;
        if (!manager.send(pmdwire::operationReq(op))) return false;
        pmdwire::ReadRsp ind;
        return to.read(&ind, 5000) && ind.sourceAppId == managerId;
    }
};

TEST_F(Names, AnOperatorCannotTakeTheNameOfADaemonOfRoots) {
    int managerId = -1;
    Link manager = reg("root-tool", &managerId);
    ASSERT_GT(managerId, 0);
    for (const char* name : {"QZORS_M", "ems_sieve_agent"}) {
        for (bool byTcp : {false, true}) {
            SCOPED_TRACE(std::string(name) + (byTcp ? " over loopback TCP" : " on the local socket"));
            // The operator opens the name while the daemon is down, and
            // keeps it.
            OpenedAs op1 = openAsOperator(name, byTcp);
            ASSERT_NE(-2, op1.id) << log();
            EXPECT_EQ(-1, op1.id) << "the operator holds the daemon's name\n" << log();
            // The daemon starts again: its registration is the name's.
            int daemonId = -1;
            Link daemon = reg(name, &daemonId);
            ASSERT_GT(daemonId, 0) << log();
            EXPECT_TRUE(reaches(manager, managerId, name, daemon)) << log();
            if (op1.link.ok()) {
                EXPECT_TRUE(op1.link.quietFor(200)) << "the operator read root's report";
            }
        }
    }
    // Any other name stays the operator's to open.
    OpenedAs tool = openAsOperator("op1-tool", false);
    EXPECT_GT(tool.id, 0) << log();
}

TEST_F(Names, ADaemonsNameIsHeldOnceAndFreeAgainWhenItGoes) {
    int first = -1, second = -1;
    Link daemon = reg("QZORS_M", &first);
    ASSERT_GT(first, 0);
    // A second holder would leave the earliest to take what is sent.
    Link again = reg("QZORS_M", &second);
    EXPECT_EQ(-1, second) << log();
    // The daemon ends and is started again: the name is free at once,
    // though pmd may not yet have read the old connection's end.
    daemon = Link();
    int restarted = -1;
    Link daemon2 = reg("QZORS_M", &restarted);
    EXPECT_GT(restarted, 0) << log();
    // Names of no daemon are shared as before (tools of one name run
    // side by side).
    int a = -1, b = -1;
    Link la = reg("qzors", &a), lb = reg("qzors", &b);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
}

TEST_F(Names, AReceiverIsToldTheUserOfASenderOfThisStation) {
    int daemonId = -1;
    Link daemon = reg("QZORS_M", &daemonId);
    ASSERT_GT(daemonId, 0);
    int rootId = -1;
    Link root = reg("root-tool", &rootId);
    OpenedAs op1 = openAsOperator("op1-tool", false, "root@127.0.0.1%guess");
    ASSERT_GT(op1.id, 0) << log();
    OpenedAs op1Tcp = openAsOperator("op1-tool", true, "root@127.0.0.1%guess");
    ASSERT_GT(op1Tcp.id, 0) << log();
    struct Case {
        const char* who;
        Link* from;
        int fromId;
        uint32_t uid;
    };
    const std::vector<Case> cases = {
        {"root's tool", &root, rootId, 0},
        {"an operator on the local socket", &op1.link, op1.id, 65534},
        {"an operator over loopback TCP", &op1Tcp.link, op1Tcp.id, 65534},
    };
    int tid = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        pmdwire::Op op;
        op.appId = c.fromId;
        op.tid = ++tid;
        op.op = 3;
        op.toName = "QZORS_M";
        ASSERT_TRUE(c.from->send(pmdwire::operationReq(op)));
        pmdwire::ReadRsp ind;
        ASSERT_TRUE(daemon.read(&ind)) << log();
        EXPECT_EQ(c.fromId, ind.sourceAppId);
        EXPECT_TRUE(ind.hasSenderUid);
        EXPECT_EQ(c.uid, ind.senderUid);
        // The answer tells the sender the daemon's user too.
        pmdwire::Op rsp;
        rsp.appId = daemonId;
        rsp.tid = ind.tid;
        rsp.mode = 3;
        rsp.op = 3;
        ASSERT_TRUE(daemon.send(pmdwire::operationReq(rsp)));
        pmdwire::ReadRsp cnf;
        ASSERT_TRUE(c.from->read(&cnf)) << log();
        EXPECT_EQ(tid, cnf.tid);
        EXPECT_TRUE(cnf.hasSenderUid);
        EXPECT_EQ(0u, cnf.senderUid);
    }
}

TEST_F(Names, TheOpenLineTellsTheVerifiedAccountAndMarksTheCredentialAClaim) {
    // The operator's credential names root: the line must not say so as if
    // it were the account.
    OpenedAs op1 = openAsOperator("op1-tool", false, "root@127.0.0.1%guess");
    ASSERT_GT(op1.id, 0) << log();
    int rootId = -1;
    Link root = reg("root-tool", &rootId);
    ASSERT_GT(rootId, 0);
    const std::string l = log();
    EXPECT_NE(std::string::npos,
              l.find("\"op1-tool\" (, version 2) open as " + std::to_string(op1.id) +
                     " by account nobody (uid 65534); its credential claims \"root@127.0.0.1\" (not verified)"))
        << l;
    EXPECT_NE(std::string::npos,
              l.find("\"root-tool\" (, version 2) open as " + std::to_string(rootId) +
                     " by account root (uid 0); its credential claims \"tester@127.0.0.1\" (not verified)"))
        << l;
    EXPECT_EQ(std::string::npos, l.find("guess")) << "the password was logged";
    // A refused open says whose it was.
    OpenedAs taken = openAsOperator("ems_sieve_agent", false);
    EXPECT_EQ(-1, taken.id);
    EXPECT_NE(std::string::npos,
              log().find("open of \"ems_sieve_agent\" by account nobody (uid 65534) refused (the name of a daemon of root's)"))
        << log();
}

}  // namespace
