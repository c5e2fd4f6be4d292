// What a process keeps of the sockets the process manager passed it: the one
// that is of its kind, port and address, and none other left open.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passed_sockets.h"

namespace {

// A socket of the type bound on the address at a port of the kernel's
// choice (listening when asked); its port in *port.
int boundSocket(int type, const char* address, bool listening, uint16_t* port) {
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, address, &sa.sin_addr);
    socklen_t len = sizeof sa;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        (listening && listen(fd, 1) != 0) || getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return -1;
    *port = ntohs(sa.sin_port);
    return fd;
}

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(PassedSockets, TheOneOfItsKindPortAndAddressIsKeptAndEveryOtherClosed) {
    struct Case {
        const char* what;
        int type;
        const char* address;  // null: any address
        int wants;  // the index of the socket kept: 0 UDP, 1 TCP listening, 2 TCP not listening; -1 none
        bool otherPort;
    } cases[] = {
        {"trapd's datagram socket on its address", SOCK_DGRAM, "127.0.0.1", 0, false},
        {"a datagram socket on another address", SOCK_DGRAM, "127.0.0.2", -1, false},
        {"the Java server's listener at any address", SOCK_STREAM, nullptr, 1, false},
        {"a listener at another port", SOCK_STREAM, nullptr, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t ports[3] = {};
        std::vector<int> passed = {boundSocket(SOCK_DGRAM, "127.0.0.1", false, &ports[0]),
                                   boundSocket(SOCK_STREAM, "127.0.0.1", true, &ports[1]),
                                   boundSocket(SOCK_STREAM, "127.0.0.1", false, &ports[2])};
        for (int fd : passed) ASSERT_GE(fd, 0);
        const std::vector<int> all = passed;
        PassedSocketWanted want;
        want.type = c.type;
        want.port = c.type == SOCK_DGRAM ? ports[0] : ports[1];
        if (c.otherPort) want.port = ports[2];
        want.anyAddress = c.address == nullptr;
        if (c.address) inet_pton(AF_INET, c.address, &want.address);
        const int kept = keepPassedSocket(passed, want);
        EXPECT_EQ(c.wants < 0 ? -1 : all[size_t(c.wants)], kept);
        EXPECT_TRUE(passed.empty());
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(int(i) == c.wants, isOpen(all[i])) << "socket " << i;
        if (kept >= 0) close(kept);
    }
}

}  // namespace
