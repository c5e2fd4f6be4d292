// pmd's doors: the local socket for root and group qz, TCP on loopback
// unless stations are listed, a listed second station, and the open, close
// and control exchanges each door serves.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "pmd_fixture.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace {

using namespace pmdtest;
using pmdwire::Link;

// 1 when a registration opened by the door, 0 when pmd closed it unanswered.
int opensAs(uid_t uid, std::vector<gid_t> groups, bool byTcp) {
    return qztest::inChild([=] {
        if (uid != 0 && (setgroups(groups.size(), groups.data()) != 0 || setresgid(uid, uid, uid) != 0 ||
                         setresuid(uid, uid, uid) != 0))
            return 10;
        Link l = byTcp ? Link::tcp("127.0.0.1", kPort) : Link::unix(kSocket);
        if (!l.ok()) return 0;
        return l.open("door-test") > 0 ? 1 : 0;
    });
}

class Doors : public PmdTest {};

TEST_F(Doors, LocalPeersAreRootOrGroupQzByEitherDoor) {
    // Over TCP only the uid is known (from the socket table): its groups
    // are those the group file gives it.
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, "nobody"));
    start();
    struct stat st;
    ASSERT_EQ(0, lstat(kSocket, &st));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(0660u, st.st_mode & 0777);
    ASSERT_TRUE(qztest::waitForTcpPort(kPort, 20000)) << log();
    struct Case {
        const char* who;
        uid_t uid;
        std::vector<gid_t> groups;
        int expected;
    };
    const std::vector<Case> cases = {
        {"root", 0, {}, 1},
        {"a member of qz", 65534, {kQzGid}, 1},
        {"a user outside qz", 31001, {}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, opensAs(c.uid, c.groups, false)) << c.who << " on the local socket\n" << log();
        EXPECT_EQ(c.expected, opensAs(c.uid, c.groups, true)) << c.who << " over loopback TCP\n" << log();
    }
}

TEST_F(Doors, TcpListensOnLoopbackWhileNoStationIsListed) {
    start();
    ASSERT_TRUE(qztest::waitForTcpPort(kPort, 20000)) << log();
    EXPECT_EQ(std::set<std::string>{"0100007F"}, qztest::listeningAddresses(kPort));
}

TEST_F(Doors, ListedStationOpensAnUnlistedOneIsRefused) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    qztest::Station station(7);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    const std::string server = station.localAddress();
    auto openFromStation = [&] {
        return qztest::inChild([&] {
            if (!station.join()) return 10;
            Link l = Link::tcp(server, kPort);
            if (!l.ok()) return 0;
            return l.open("remote-manager") > 0 ? 1 : 0;
        });
    };
    struct Case {
        const char* clients;
        int expected;
    };
    const std::vector<Case> cases = {
        {"", 1},            // filled in below with the station's address
        {"10.99.7.9\n", 0},  // another station of the same link
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string clients = i == 0 ? "# the client station\n" + station.address() + "\n" : cases[i].clients;
        qztest::writeFile("/usr/QZ/conf/pmd.clients", clients, 0644);
        start();
        ASSERT_TRUE(qztest::waitForTcpAddress(server, kPort, 20000)) << log();
        EXPECT_EQ(cases[i].expected, openFromStation()) << "clients file: " << clients << "\n" << log();
        stop();
    }
}

TEST_F(Doors, OpenGivesUniqueIdsInOneWholeAnswer) {
    start();
    std::set<int> ids;
    std::vector<Link> links;
    for (int i = 0; i < 5; ++i) {
        Link l = Link::unix(kSocket);
        ASSERT_TRUE(l.ok());
        ASSERT_TRUE(l.send(pmdwire::openReq("app" + std::to_string(i))));
        pmdwire::Octets m = l.receive();
        EXPECT_GE(m.size(), 17u);
        pmdwire::OpenRsp r;
        ASSERT_TRUE(pmdwire::decode(m, &r));
        EXPECT_EQ(0, r.status);
        EXPECT_GE(r.appId, 1);
        EXPECT_LE(r.appId, 32767);
        ids.insert(r.appId);
        EXPECT_TRUE(l.quietFor(100)) << "more than the open response came";
        links.push_back(std::move(l));
    }
    EXPECT_EQ(5u, ids.size());
    // The password is never written down; the credential's user is.
    EXPECT_EQ(std::string::npos, log().find("secret")) << log();
    EXPECT_NE(std::string::npos, log().find("tester@127.0.0.1")) << log();
}

TEST_F(Doors, ControlCommandsAnswerInOneMessage) {
    start();
    int a = -1, b = -1;
    Link la = reg("manager", &a);
    Link lb = reg("agent", &b);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // An exchange left open, so command 2 has one to count.
    pmdwire::Op op;
    op.appId = a;
    op.tid = 9;
    op.toAppId = b;
    ASSERT_TRUE(la.send(pmdwire::operationReq(op)));
    pmdwire::ReadRsp ind;
    ASSERT_TRUE(lb.read(&ind));
    struct Case {
        int command;
        int value;
        int status;
    };
    const std::vector<Case> cases = {
        {0, 0, 0},   // alive
        {1, 2, 0},   // registrations
        {2, 1, 0},   // exchanges waiting for an answer
        {3, 0, 0},   // SNMP requests waiting for an agent
        {4, a, 0},   // the asker's own id
        {99, 0, -1},
    };
    for (const Case& c : cases) {
        int status = 1000;
        EXPECT_EQ(c.value, control(la, a, c.command, &status)) << "command " << c.command;
        EXPECT_EQ(c.status, status) << "command " << c.command;
    }
    // Another kind of control request: a refusal of its own kind.
    ASSERT_TRUE(la.send(pmdwire::controlReq(a, 0, 0x4001)));
    pmdwire::ControlRsp r;
    ASSERT_TRUE(pmdwire::decode(la.receive(), &r));
    EXPECT_EQ(0x4001, r.choice);
    EXPECT_EQ(-1, r.status);
}

TEST_F(Doors, CloseEndsTheRegistrationUnanswered) {
    start();
    int a = -1, b = -1;
    Link la = reg("manager", &a);
    Link lb = reg("agent", &b);
    ASSERT_TRUE(lb.send(pmdwire::closeReq(b)));
    EXPECT_TRUE(lb.closedWithin(20000));
    EXPECT_EQ(1, control(la, a, 1));
    // The id is gone with it: an operation to it finds no one.
    pmdwire::Op op;
    op.appId = a;
    op.tid = 3;
    op.toAppId = b;
    ASSERT_TRUE(la.send(pmdwire::operationReq(op)));
    pmdwire::ReadRsp r;
    ASSERT_TRUE(la.read(&r));
    EXPECT_TRUE(r.error);
    EXPECT_EQ(-2, r.errorReason);
}

}  // namespace
