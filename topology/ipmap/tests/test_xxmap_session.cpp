// The map application's session with the graph-topology daemon, against the
// real dadi behind its real proxy xxmd: the proxy's local socket on the
// server (never dadi's own), TCP by the "xxmd" service when
// the station names another server (also one differing only in case), one
// session shared by every user and opened again after the last one went or
// after a failed open.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <memory>
#include <string>

#include "XXMap.h"
#include "ipmap_fixture.h"
#include "qztest.h"
#include "zrotsession.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kXxmdSocket = "/usr/QZ/sockets/xxmd.socket";
const char* const kLockSocket = "/usr/QZ/sockets/zrlockd.socket";

std::string hostName() {
    char h[256] = "";
    gethostname(h, sizeof h - 1);
    return h;
}

// The address family of the session's socket; -1 without a session.
int familyOfSession() {
    if (XXMap::topoMgr == nullptr) return -1;
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getsockname(XXMap::topoMgr->getSocketId(), reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    return a.ss_family;
}

// The local socket the session's peer listens on; empty for TCP.
std::string peerPath() {
    if (XXMap::topoMgr == nullptr) return "";
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (getpeername(XXMap::topoMgr->getSocketId(), reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.ss_family != AF_UNIX)
        return "";
    return reinterpret_cast<sockaddr_un*>(&a)->sun_path;
}

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        dadiPort_ = qztest::freeLoopbackPort();
        xxmdPort_ = qztest::freeLoopbackPort();
        ASSERT_NE(dadiPort_, xxmdPort_);
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi " + std::to_string(dadiPort_) + "/tcp\nxxmd " +
                                                             std::to_string(xxmdPort_) + "/tcp\n"));
        ASSERT_TRUE(qztest::overlayGroup("qz", 4344));
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ipmaptest::loadStationFields();
        ipmaptest::listenToLog();
        unsetenv("ZRSERVER");
    }
    void TearDown() override {
        ASSERT_EQ(0, XXMap::usage) << "a case left a user of the session behind";
        for (pid_t* p : {&xxmd_, &dadi_, &lockd_}) {
            if (*p <= 0) continue;
            int st = qztest::stopProgram(*p);
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
                << qztest::readFile("/usr/QZ/log/dadi.log") << qztest::readFile("/usr/QZ/log/xxmd.log");
        }
        unsetenv("ZRSERVER");
    }
    // The manager and its proxy, as a station runs them.
    void startManager() {
        lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(lockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kLockSocket, 20000));
        dadi_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")});
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 20000)) << qztest::readFile("/usr/QZ/log/xxmd.log");
        ASSERT_TRUE(qztest::waitForTcpPort(xxmdPort_, 20000))
            << qztest::readFile("/usr/QZ/log/xxmd.log");
    }
    uint16_t dadiPort_ = 0, xxmdPort_ = 0;
    pid_t lockd_ = -1, dadi_ = -1, xxmd_ = -1;
};

TEST_F(Session, TheServerItselfUsesTheLocalSocketAndAnotherNameTheXxmdService) {
    startManager();
    std::string upper = hostName();
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    ASSERT_NE(hostName(), upper) << "the host name has no letter whose case could differ";
    // Overlaid so that the case-changed name resolves as the host does.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost " + upper + "\n"));
    struct Case {
        const char* what;
        std::string server;
        int family;
    };
    const Case cases[] = {
        {"the server itself", hostName(), AF_UNIX},
        {"another server", "localhost", AF_INET},
        {"a name differing only in case", upper, AF_INET},
    };
    for (const Case& c : cases) {
        setenv("ZRSERVER", c.server.c_str(), 1);
        {
            XXMap user;
            ASSERT_NE(nullptr, XXMap::topoMgr) << c.what << "\n" << ipmaptest::takeLog();
            ASSERT_NE(nullptr, XXMap::topoTable) << c.what;
            EXPECT_EQ(c.family, familyOfSession()) << c.what;
            if (c.family == AF_UNIX) {
                EXPECT_EQ(kXxmdSocket, peerPath()) << c.what;
            }
            // The session answers: an empty table is a success.
            Entry q;
            q.setTableId(graphTableId);
            q.setValidAttributes(0);
            EntryLst rows;
            EXPECT_EQ(0, XXMap::topoTable->queryEntry(q, rows, gtmQueryTable)) << c.what;
        }
        EXPECT_EQ(nullptr, XXMap::topoMgr) << c.what << ": the last user closes the session";
    }
}

// The station's own name changes (in a child with its own host name): the
// server named as the host is now named is reached through the local
// socket, one named otherwise, also only in case, by TCP.
TEST_F(Session, TheHostsOwnNameDecidesBetweenTheLocalSocketAndTcp) {
    startManager();
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost nms-a NMS-A nms-b\n"));
    struct Case {
        const char* host;
        const char* server;  // null: nothing names the server
        int family;
    };
    const Case cases[] = {
        {"nms-a", "nms-a", AF_UNIX},
        {"nms-a", nullptr, AF_UNIX},
        {"NMS-A", "nms-a", AF_INET},
        {"nms-b", "nms-a", AF_INET},
    };
    for (const Case& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (unshare(CLONE_NEWUTS) != 0 || sethostname(c.host, strlen(c.host)) != 0) _exit(100);
            if (c.server != nullptr) setenv("ZRSERVER", c.server, 1);
            else unsetenv("ZRSERVER");
            int failed = 0;
            {
                XXMap user;
                failed |= XXMap::topoTable == nullptr;
                failed |= (familyOfSession() != c.family) << 1;
                failed |= (c.family == AF_UNIX && peerPath() != kXxmdSocket) << 2;
                Entry q;
                q.setTableId(graphTableId);
                q.setValidAttributes(0);
                EntryLst rows;
                failed |= (XXMap::topoTable != nullptr && XXMap::topoTable->queryEntry(q, rows, gtmQueryTable) != 0)
                          << 3;
            }
            failed |= (XXMap::topoMgr != nullptr) << 4;
            _exit(failed);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << c.host;
        EXPECT_EQ(0, WEXITSTATUS(status))
            << "host " << c.host << ", server " << (c.server ? c.server : "unnamed")
            << " (bit 0: no session, 1: wrong family, 2: wrong socket, 3: no answer, 4: left open; 100: no namespace)";
    }
}

TEST_F(Session, OneSessionIsSharedByEveryUserAndReopenedAfterTheLastWent) {
    startManager();
    auto first = std::make_unique<XXMap>();
    TopoMgrSessionAppl* opened = XXMap::topoMgr;
    ASSERT_NE(nullptr, opened);
    auto second = std::make_unique<XXMap>();
    auto third = std::make_unique<XXMap>(*second);
    auto counted = std::make_unique<XXMap>(0);
    EXPECT_EQ(4, XXMap::usage);
    EXPECT_EQ(opened, XXMap::topoMgr);
    // Any order of going: the session stays while one user is left.
    first.reset();
    counted.reset();
    third.reset();
    EXPECT_EQ(opened, XXMap::topoMgr);
    EXPECT_EQ(1, XXMap::usage);
    second.reset();
    EXPECT_EQ(0, XXMap::usage);
    EXPECT_EQ(nullptr, XXMap::topoMgr);
    EXPECT_EQ(nullptr, XXMap::topoTable);

    XXMap fourth;
    EXPECT_NE(nullptr, XXMap::topoMgr) << "a user after the last one opens a new session";
}

TEST_F(Session, AFailedOpenIsTriedAgainByTheNextUser) {
    // No server name (one too long to be one), then no daemon: each user
    // counts, none has a session, and the user after the cause went has.
    setenv("ZRSERVER", std::string(300, 'x').c_str(), 1);
    XXMap noServer;
    EXPECT_EQ(nullptr, XXMap::topoMgr);
    EXPECT_NE(std::string::npos, ipmaptest::takeLog().find("Can't get the QZ server's hostname."));
    unsetenv("ZRSERVER");
    XXMap noDaemon;
    EXPECT_EQ(nullptr, XXMap::topoMgr);
    EXPECT_EQ(nullptr, XXMap::topoTable);
    EXPECT_EQ(2, XXMap::usage);
    startManager();
    XXMap late;
    EXPECT_NE(nullptr, XXMap::topoMgr);
    EXPECT_NE(nullptr, XXMap::topoTable);
    EXPECT_EQ(AF_UNIX, familyOfSession());
    EXPECT_EQ(kXxmdSocket, peerPath());
    EXPECT_EQ(3, XXMap::usage);
}

}  // namespace
