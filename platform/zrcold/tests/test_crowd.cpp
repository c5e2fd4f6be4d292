// Clients that hold connections without using them: a slow one that sends a
// byte now and then, a silent one, and a crowd of 500 from one local user.
// Real requests are answered all the while; the idlers are let go at their
// deadlines and the crowd gets no more than its share.
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zrcold_fixture.h"

namespace {

using zrcoldtest::expectInfo;
using zrcoldtest::put32;

constexpr uid_t kNobody = 65534;

int connectLoopback(uint16_t port, bool nonBlocking) {
    int fd = socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// True once the daemon has closed fd (end of stream or reset), waiting at
// most timeoutMs.
bool closedByDaemon(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return false;
    char b;
    ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN);
}

class Crowd : public zrcoldtest::Zrcold {
protected:

    // A request that needs the daemon's attention: a change, then reading it.
    void served(const std::string& name) {
        ASSERT_EQ(0, zrCollectionAdd(name.c_str(), "served", "isRouter = true", 0))
            << zrCollectionErrorMsg(zrCollectionError());
        expectInfo(name.c_str(), "served", "isRouter = true");
    }
};

// Deadlines short enough for the idlers to be let go within the test.
class Idlers : public Crowd {
protected:
    Idlers() { daemonEnv_ = {"QZD_MESSAGE_DEADLINE_MS=3000", "QZD_IDLE_DEADLINE_MS=3000"}; }
};

TEST_F(Idlers, SlowAndSilentClientsHoldUpNobodyAndAreLetGo) {
    const int silent = connectLoopback(port_, false);
    ASSERT_GE(silent, 0);

    // The slow client sends an opening message a byte every second in a
    // process of its own; its status: 0 dropped before it was through, 1 it
    // got through, 2 it could not connect.
    _APiMsg open(ZRCOL_MSG_OPEN);
    open.setParameter(0, dynamicParm);
    std::vector<char> wire, framed;
    ASSERT_EQ(0, open.encodeWire(wire));
    put32(framed, uint32_t(wire.size()));
    framed.insert(framed.end(), wire.begin(), wire.end());
    int started[2];
    ASSERT_EQ(0, pipe(started));
    fflush(stdout);
    fflush(stderr);
    const pid_t slow = fork();
    ASSERT_GE(slow, 0);
    if (slow == 0) {
        close(started[0]);
        int fd = connectLoopback(port_, false);
        if (fd < 0) _exit(2);
        for (size_t i = 0; i < framed.size(); ++i) {
            if (send(fd, &framed[i], 1, MSG_NOSIGNAL) != 1) _exit(0);
            if (i == 0 && write(started[1], "s", 1) != 1) _exit(3);
            if (closedByDaemon(fd, 1000)) _exit(0);  // the pace: one byte a second
        }
        _exit(1);
    }
    close(started[1]);
    char c = 0;
    ASSERT_EQ(1, read(started[0], &c, 1));
    close(started[0]);

    ASSERT_GE(zrCollectionOpen(), 0);
    for (int i = 0; i < 3; ++i) served("busy" + std::to_string(i));

    int status = -1;
    ASSERT_EQ(slow, waitpid(slow, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the slow client was never dropped";
    EXPECT_TRUE(closedByDaemon(silent, 20000)) << "the silent client was never dropped";
    close(silent);
    served("after");
}

TEST_F(Crowd, FiveHundredConnectionsOfOneUserGetTheirShareAndTheDaemonAnswersThroughout) {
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
            int fd = connectLoopback(port_, true);
            if (fd >= 0) fds.push_back(fd);
        }
        // Waits until the daemon has settled every one of them: it keeps a
        // connection (which then stays quiet) or closes it at once.
        std::vector<bool> closed(fds.size(), false);
        int open = int(fds.size());
        for (int round = 0; round < 100 && open > 32; ++round) {
            for (size_t i = 0; i < fds.size(); ++i)
                if (!closed[i] && closedByDaemon(fds[i], 0)) {
                    closed[i] = true;
                    --open;
                }
            pollfd p{release[0], POLLIN, 0};
            poll(&p, 1, 200);
        }
        if (write(report[1], &open, sizeof open) != ssize_t(sizeof open)) _exit(91);
        char c;
        ssize_t r = read(release[0], &c, 1);  // held until the test lets go
        (void)r;
        _exit(0);
    }
    close(report[1]);
    close(release[0]);
    int held = -1;
    ASSERT_EQ(ssize_t(sizeof held), read(report[0], &held, sizeof held));
    close(report[0]);
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 32) << "one user took more than its share";

    ASSERT_GE(zrCollectionOpen(), 0);
    served("during");
    close(release[1]);
    int status = -1;
    ASSERT_EQ(crowd, waitpid(crowd, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    served("after");
}

}  // namespace
