// What the security daemon's peer check makes of a loopback TCP connection
// it asks about itself: a loopback peer, not a local one, of the user whose
// process holds the other socket, trusted only as that user is. When such a
// user is told at all is the socket look-up's, tested with it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "gone_peer.h"
#include "qztest.h"
#include "zrsdaemon.h"

namespace {

constexpr uid_t kNobody = 65534;

TEST(ZrsdPeer, ALoopbackPeerIsItsUserAndNoLocalOne) {
    using Peer = qztest::LoopbackPeer;
    uint16_t port = 0;
    int l = qztest::bindLoopback(SOCK_STREAM, &port);
    ASSERT_GE(l, 0);
    ASSERT_EQ(0, listen(l, 4));
    Peer held(port, "x", Peer::Keeps);
    ASSERT_TRUE(held.ok());
    int fd = accept(l, nullptr, nullptr);
    ASSERT_GE(fd, 0);
    ZRSPeer peer;
    ASSERT_TRUE(zrsd_peerOf(fd, peer));
    EXPECT_TRUE(peer.loopback);
    EXPECT_FALSE(peer.local);
    EXPECT_TRUE(peer.userKnown);
    EXPECT_EQ(kNobody, peer.uid);
    EXPECT_FALSE(peer.trusted);
    close(fd);
    close(l);
    EXPECT_EQ(0, held.release());
}

}  // namespace
