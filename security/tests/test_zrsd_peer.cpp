// Who the security daemon's peer check says is at the other end of a
// loopback TCP connection it asks about itself: the user whose process
// holds the other socket, and nobody known once that process has closed it
// (what is left of its socket the kernel tells as root's).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "gone_peer.h"
#include "qztest.h"
#include "zrsdaemon.h"

namespace {

constexpr uid_t kNobody = 65534;

TEST(ZrsdPeer, ALoopbackPeerIsItsUserOnlyWhileItsProcessHoldsItsSocket) {
    using Peer = qztest::LoopbackPeer;
    for (Peer::Leaves how : {Peer::Keeps, Peer::ClosesOnceAcknowledged}) {
        SCOPED_TRACE(how == Peer::Keeps ? "held" : "closed before the accept");
        uint16_t port = 0;
        int l = qztest::bindLoopback(SOCK_STREAM, &port);
        ASSERT_GE(l, 0);
        ASSERT_EQ(0, listen(l, 4));
        Peer held(port, "x", how);
        ASSERT_TRUE(held.ok());
        int fd = accept(l, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        ZRSPeer peer;
        ASSERT_TRUE(zrsd_peerOf(fd, peer));
        EXPECT_TRUE(peer.loopback);
        EXPECT_FALSE(peer.local);
        EXPECT_EQ(how == Peer::Keeps, peer.userKnown) << "uid " << peer.uid;
        if (peer.userKnown) {
            EXPECT_EQ(kNobody, peer.uid);
        }
        EXPECT_FALSE(peer.trusted);
        close(fd);
        close(l);
        EXPECT_EQ(0, held.release());
    }
}

}  // namespace
