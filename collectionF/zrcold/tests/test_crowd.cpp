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

#include "idlers.h"
#include "zrcold_fixture.h"

namespace {

using zrcoldtest::expectInfo;
using zrcoldtest::put32;

constexpr uid_t kNobody = 65534;

using qztest::closedByPeer;
using qztest::connectLoopback;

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
    const uint16_t port = port_;
    const pid_t slow = qztest::startSlowClient([port] { return connectLoopback(port); }, framed);
    ASSERT_GT(slow, 0);

    ASSERT_GE(zrCollectionOpen(), 0);
    for (int i = 0; i < 3; ++i) served("busy" + std::to_string(i));

    int status = -1;
    ASSERT_EQ(slow, waitpid(slow, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "the slow client was never dropped";
    EXPECT_TRUE(closedByPeer(silent, 20000)) << "the silent client was never dropped";
    close(silent);
    served("after");
}

TEST_F(Crowd, FiveHundredConnectionsOfOneUserGetTheirShareAndTheDaemonAnswersThroughout) {
    const uint16_t port = port_;
    qztest::Crowd crowd(kNobody, 500, 32, [port] { return connectLoopback(port, true); });
    const int held = crowd.held();
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 32) << "one user took more than its share";

    ASSERT_GE(zrCollectionOpen(), 0);
    served("during");
    EXPECT_EQ(0, crowd.release());
    served("after");
}

}  // namespace
