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

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsauth.h"
#include "zrsdaemon.h"

namespace {

constexpr uid_t kNobody = 65534;

int connectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int connectLocal() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof sa.sun_path, "%s", ZRS_SEC_SOCKET);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// True once the daemon has closed fd, waiting at most timeoutMs.
bool closedByDaemon(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    char b;
    const ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
}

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
    int started[2];
    ASSERT_EQ(0, pipe(started));
    fflush(stdout);
    fflush(stderr);
    const pid_t slow = fork();
    ASSERT_GE(slow, 0);
    if (slow == 0) {
        close(started[0]);
        const int fd = connectLoopback(port_);
        if (fd < 0) _exit(2);
        for (size_t i = 0; i < framed.size(); ++i) {
            if (send(fd, &framed[i], 1, MSG_NOSIGNAL) != 1) _exit(0);
            if (i == 0 && write(started[1], "s", 1) != 1) _exit(3);
            if (closedByDaemon(fd, 1000)) _exit(0);   // the pace: one byte a second
        }
        _exit(1);
    }
    close(started[1]);
    char c = 0;
    ASSERT_EQ(1, read(started[0], &c, 1));
    close(started[0]);

    for (int round = 0; round < 2; ++round) EXPECT_EQ(realWork(), 0) << round << qztest::readFile(secpeer::kDaemonErr);

    int status = -1;
    ASSERT_EQ(slow, waitpid(slow, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the slow client was never dropped";
    EXPECT_TRUE(closedByDaemon(silent, 20000)) << "the silent client was never dropped";
    close(silent);
    EXPECT_EQ(realWork(), 0);
}

TEST_F(Crowd, FiveHundredConnectionsOfOneUserGetTheirShareAndTheDaemonAnswersThroughout) {
    start();
    int report[2], release[2];
    ASSERT_EQ(0, pipe(report));
    ASSERT_EQ(0, pipe(release));
    fflush(stdout);
    fflush(stderr);
    const pid_t crowd = fork();
    ASSERT_GE(crowd, 0);
    if (crowd == 0) {
        close(report[0]);
        close(release[1]);
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(90);
        std::vector<int> fds;
        for (int i = 0; i < 500; ++i) {
            const int fd = connectLocal();
            if (fd >= 0) fds.push_back(fd);
        }
        // Until the daemon has settled every one: kept (and quiet) or closed.
        std::vector<bool> closed(fds.size(), false);
        int open = static_cast<int>(fds.size());
        for (int round = 0; round < 100 && open > 32; ++round) {
            for (size_t i = 0; i < fds.size(); ++i)
                if (!closed[i] && closedByDaemon(fds[i], 0)) {
                    closed[i] = true;
                    --open;
                }
            pollfd p{release[0], POLLIN, 0};
            poll(&p, 1, 200);
        }
        if (write(report[1], &open, sizeof open) != static_cast<ssize_t>(sizeof open)) _exit(91);
        char b;
        const ssize_t r = read(release[0], &b, 1);   // held until the test lets go
        (void)r;
        _exit(0);
    }
    close(report[1]);
    close(release[0]);
    int held = -1;
    ASSERT_EQ(static_cast<ssize_t>(sizeof held), read(report[0], &held, sizeof held));
    close(report[0]);
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 32) << "one user took more than its share";

    EXPECT_EQ(realWork(), 0) << qztest::readFile(secpeer::kDaemonErr);
    close(release[1]);
    int status = -1;
    ASSERT_EQ(crowd, waitpid(crowd, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(realWork(), 0);
}

}  // namespace
