// Peers of the real zrsecd that hold connections without using them: a slow
// one that sends a request a byte a second, a silent one, and a crowd of 500
// from one local user. A real log-on, an authorization and a log-off are
// answered all the while (the clients wait only a few seconds for each
// answer, less than the idlers hold on); the idlers are let go at their
// deadlines and the crowd gets no more than its share.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "idlers.h"
#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsauth.h"
#include "zrsdaemon.h"

namespace {

constexpr uid_t kNobody = 65534;

using qztest::closedByPeer;
using qztest::connectLoopback;

int connectLocal() { return qztest::connectUnix(ZRS_SEC_SOCKET, true); }

// A security-level request in the line's frames, as a client sends it.
std::vector<char> framedLevelRequest() {
    _APiMsg m(ZRS_MSG_SEC_ON);
    m.setParameter("a-host-name-long-enough-to-take-a-while");
    m.setParameter("someone");
    std::vector<char> wire, framed;
    if (m.encodeWire(wire) < 0) return framed;
    const uint32_t n = htonl(static_cast<uint32_t>(wire.size()));
    framed.resize(4);
    memcpy(framed.data(), &n, 4);
    framed.insert(framed.end(), wire.begin(), wire.end());
    return framed;
}

class Crowd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/C/Users /usr/QZ/security/C/Groups /usr/QZ/security/C/Domains && "
                         "install -d -m 1733 /usr/QZ/security/cache && chmod 0755 /usr/QZ/security"),
                  0);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "tools", {{"viewer", "x"}}));
        ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"ops"}}));
        chmod("/usr/QZ/sockets", 0755);
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    void start() {
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }

    // A log-on, an authorization and a log-off from a process of the user's,
    // each answer awaited for 3 seconds at most: 0, or the step that failed.
    static int realWork() {
        return secpeer::inClient([] {
            zrs_setReplyTimeout(3);
            if (zrs_isSecOn() != ZRS_SEC_ON) return 1;
            if (authenticate_Zorvane("alice,ops", "alice-pw") != 0) return 2;
            int authorized = -1, status = -1;
            zrs_isClientAuthorized("viewer", "x", &authorized, &status);
            if (status != 0 || authorized != 1) return 3;
            return zrs_userLogout(nullptr) == 0 ? 0 : 4;
        });
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// Deadlines longer than the real work's waits, short enough for the test.
class Idlers : public Crowd {
protected:
    void SetUp() override {
        Crowd::SetUp();
        setenv("QZD_MESSAGE_DEADLINE_MS", "6000", 1);
        setenv("QZD_IDLE_DEADLINE_MS", "6000", 1);
    }
};

TEST_F(Idlers, SlowAndSilentClientsHoldUpNobodyAndAreLetGo) {
    start();
    const int silent = connectLoopback(port_);
    ASSERT_GE(silent, 0);
    const std::vector<char> framed = framedLevelRequest();
    ASSERT_GT(framed.size(), 20u);

    // The slow client in a process of its own; its status: 0 dropped before
    // it was through, 1 it got through, 2 it could not connect.
    const uint16_t port = port_;
    const pid_t slow = qztest::startSlowClient([port] { return connectLoopback(port); }, framed);
    ASSERT_GT(slow, 0);

    for (int round = 0; round < 2; ++round) EXPECT_EQ(realWork(), 0) << round << qztest::readFile(secpeer::kDaemonErr);

    int status = -1;
    ASSERT_EQ(slow, waitpid(slow, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the slow client was never dropped";
    EXPECT_TRUE(closedByPeer(silent, 20000)) << "the silent client was never dropped";
    close(silent);
    EXPECT_EQ(realWork(), 0);
}

TEST_F(Crowd, FiveHundredConnectionsOfOneUserGetTheirShareAndTheDaemonAnswersThroughout) {
    start();
    qztest::Crowd crowd(kNobody, 500, 32, connectLocal);
    const int held = crowd.held();
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 32) << "one user took more than its share";

    EXPECT_EQ(realWork(), 0) << qztest::readFile(secpeer::kDaemonErr);
    EXPECT_EQ(0, crowd.release());
    EXPECT_EQ(realWork(), 0);
}

}  // namespace
