// The owner of a loopback TCP peer's socket, as the daemons tell it at
// accept: found whatever state the peer's socket is in by then while its
// process holds it, never once it has let it go, and while other sockets of
// the machine come and go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gone_peer.h"
#include "qzpeers.h"
#include "qztest.h"

namespace {

constexpr uid_t kNobody = 65534;

int listenLoopback(uint16_t* port) {
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (l < 0 || bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(l, 64) != 0 ||
        getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    *port = ntohs(a.sin_port);
    return l;
}

int connectLoopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A peer of user nobody sends its request and then either keeps its socket
// (after closing its side, or not) or closes it, all before the listener
// accepts; the look-up comes after the request and the end of the peer's
// side have arrived. A socket its process has closed lingers as an orphan
// or in TIME-WAIT, which the kernel tells as root's: such a peer is gone,
// never root.
TEST(LoopbackPeerUid, APeerIsToldOnlyWhileItsProcessHoldsItsSocket) {
    enum Leaves { Keeps, Closes, ClosesOnceAcknowledged };
    struct Case {
        const char* what;
        Leaves how;
    } cases[] = {
        {"kept after shutting its side", Keeps},
        // An orphan, which may still show its maker's uid.
        {"closed at once", Closes},
        // What is kept of a closed connection, in the form of TIME-WAIT:
        // root's uid.
        {"closed once the end of its side was acknowledged", ClosesOnceAcknowledged},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        uint16_t port = 0;
        int l = listenLoopback(&port);
        ASSERT_GE(l, 0);
        int hold[2], sent[2];
        ASSERT_EQ(0, pipe(hold));
        ASSERT_EQ(0, pipe(sent));
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(hold[1]);
            close(sent[0]);
            if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) _exit(2);
            int fd = connectLoopback(port);
            if (fd < 0) _exit(3);
            if (write(fd, "request", 7) != 7) _exit(4);
            if (k.how == Closes ? close(fd) != 0 : shutdown(fd, SHUT_WR) != 0) _exit(5);
            if (k.how == ClosesOnceAcknowledged &&
                (!qztest::eventually([&] { return qztest::tcpState(fd) == TCP_FIN_WAIT2; }, 20000) || close(fd) != 0))
                _exit(7);
            if (write(sent[1], "s", 1) != 1) _exit(6);
            char b;
            ssize_t r = read(hold[0], &b, 1);  // held open until the test has looked
            (void)r;
            _exit(0);
        }
        close(hold[0]);
        close(sent[1]);
        char s = 0;
        ASSERT_EQ(1, read(sent[0], &s, 1));
        close(sent[0]);
        // Accepted only now, as by a daemon busy when the peer came.
        int fd = accept(l, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        char buf[16];
        ASSERT_EQ(7, read(fd, buf, sizeof buf));
        ASSERT_EQ(0, read(fd, buf, sizeof buf));
        uid_t uid = 4242;
        bool told = QZloopbackPeerUid(fd, &uid);
        EXPECT_EQ(k.how == Keeps, told) << "told uid " << uid;
        if (k.how == Keeps) {
            EXPECT_EQ(kNobody, uid);
        }
        close(fd);
        close(hold[1]);
        close(l);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Many accepts, each looked up while a second thread opens and closes other
// loopback connections as fast as it can: every one is told.
TEST(LoopbackPeerUid, EveryPeerIsToldWhileOtherSocketsComeAndGo) {
    uint16_t port = 0, churnPort = 0;
    int l = listenLoopback(&port), churn = listenLoopback(&churnPort);
    ASSERT_GE(l, 0);
    ASSERT_GE(churn, 0);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            int c = connectLoopback(churnPort);
            int a = accept(churn, nullptr, nullptr);
            if (c >= 0) close(c);
            if (a >= 0) close(a);
        }
    });
    int told = 0;
    const int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        int c = connectLoopback(port);
        int a = accept(l, nullptr, nullptr);
        uid_t uid = 12345;
        if (a >= 0 && QZloopbackPeerUid(a, &uid) && uid == getuid()) ++told;
        if (c >= 0) close(c);
        if (a >= 0) close(a);
    }
    stop = true;
    other.join();
    close(l);
    close(churn);
    EXPECT_EQ(rounds, told);
}

}  // namespace
