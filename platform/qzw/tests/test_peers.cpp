// The owner of a loopback TCP peer's socket, as the daemons tell it at
// accept: found whatever state the peer's socket is in by then while its
// process holds it, never once it has let it go, and while other sockets of
// the machine come and go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gone_peer.h"
#include "qzpeers.h"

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
// after closing its side, or closes it (at once, or once the end of its side
// is acknowledged), all before the listener accepts; the look-up comes after
// the request and the end of the peer's side have arrived. A socket its
// process has closed lingers as an orphan or in the form of TIME-WAIT, which
// the kernel may tell as root's: such a peer is gone, never root.
TEST(LoopbackPeerUid, APeerIsToldOnlyWhileItsProcessHoldsItsSocket) {
    using Peer = qztest::LoopbackPeer;
    struct Case {
        const char* what;
        Peer::Leaves how;
        const char* from;  // an IPv6 address: a dual-stack peer, found in the IPv6 table
    } cases[] = {
        {"kept after shutting its side", Peer::Keeps, "127.0.0.1"},
        {"closed at once", Peer::Closes, "127.0.0.1"},
        {"closed once the end of its side was acknowledged", Peer::ClosesOnceAcknowledged, "127.0.0.1"},
        {"dual-stack, kept after shutting its side", Peer::Keeps, "::ffff:127.0.0.1"},
        {"dual-stack, closed once the end of its side was acknowledged", Peer::ClosesOnceAcknowledged,
         "::ffff:127.0.0.1"},
    };
    for (const auto& [what, how, from] : cases) {
        SCOPED_TRACE(what);
        uint16_t port = 0;
        int l = listenLoopback(&port);
        ASSERT_GE(l, 0);
        Peer peer(port, "request", how, {}, from);
        ASSERT_TRUE(peer.ok());
        // Accepted only now, as by a daemon busy when the peer came.
        int fd = accept(l, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        char buf[16];
        ASSERT_EQ(7, read(fd, buf, sizeof buf));
        ASSERT_EQ(0, read(fd, buf, sizeof buf));
        uid_t uid = 4242;
        bool told = QZloopbackPeerUid(fd, &uid);
        EXPECT_EQ(how == Peer::Keeps, told) << "told uid " << uid;
        if (how == Peer::Keeps) {
            EXPECT_EQ(kNobody, uid);
        }
        close(fd);
        close(l);
        EXPECT_EQ(0, peer.release());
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
