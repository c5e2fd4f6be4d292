// Who the security daemon's peer check says is at the other end of a
// loopback TCP connection it asks about itself: the user whose process
// holds the other socket, and nobody known once that process has closed it
// (what is left of its socket the kernel tells as root's).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gone_peer.h"
#include "qztest.h"
#include "zrsdaemon.h"

namespace {

constexpr uid_t kNobody = 65534;

TEST(ZrsdPeer, ALoopbackPeerIsItsUserOnlyWhileItsProcessHoldsItsSocket) {
    struct Case {
        const char* what;
        bool closes;
    } cases[] = {{"held", false}, {"closed before the accept, once the end of its side was acknowledged", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(0, bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a));
        ASSERT_EQ(0, listen(l, 4));
        ASSERT_EQ(0, getsockname(l, reinterpret_cast<sockaddr*>(&a), &len));
        int hold[2], sent[2];
        ASSERT_EQ(0, pipe(hold));
        ASSERT_EQ(0, pipe(sent));
        fflush(stdout);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(hold[1]);
            close(sent[0]);
            if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) _exit(2);
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(3);
            if (write(fd, "x", 1) != 1) _exit(4);
            // Closed then, what the kernel keeps of the socket shows root's uid.
            if (k.closes && (shutdown(fd, SHUT_WR) != 0 ||
                             !qztest::eventually([&] { return qztest::tcpState(fd) == TCP_FIN_WAIT2; }, 20000) ||
                             close(fd) != 0))
                _exit(6);
            if (write(sent[1], "s", 1) != 1) _exit(5);
            char b;
            ssize_t r = read(hold[0], &b, 1);
            (void)r;
            _exit(0);
        }
        close(hold[0]);
        close(sent[1]);
        char s;
        ASSERT_EQ(1, read(sent[0], &s, 1));
        close(sent[0]);
        int fd = accept(l, nullptr, nullptr);
        ASSERT_GE(fd, 0);
        ZRSPeer peer;
        ASSERT_TRUE(zrsd_peerOf(fd, peer));
        EXPECT_TRUE(peer.loopback);
        EXPECT_FALSE(peer.local);
        EXPECT_EQ(!k.closes, peer.userKnown) << "uid " << peer.uid;
        if (peer.userKnown) {
            EXPECT_EQ(kNobody, peer.uid);
        }
        EXPECT_FALSE(peer.trusted);
        close(fd);
        close(hold[1]);
        close(l);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
