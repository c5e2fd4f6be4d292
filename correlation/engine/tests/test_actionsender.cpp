// The way to the action server: lines wait in their order for a server that
// is away or does not accept (as a stopped actionsvr), each send returns at
// once, a full queue refuses, and the waiting lines go once the server
// takes them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actiondnode.h"
#include "actionfields.h"
#include "actionsender.h"
#include "engine_fixture.h"
#include "esemessage.h"
#include "qztest.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kPath[] = "/usr/QZ/sockets/sender-test.socket";

std::string request(const std::string& line) {
    _ESEMsg m(actionfields::kRequest);
    EXPECT_TRUE(fillActionRequest(m, line, {}));
    return m.framed();
}

// A server's socket that takes callers only when told to: until then it is
// a stopped actionsvr, whose queue of callers fills.
struct Listener {
    explicit Listener(int backlog) {
        unlink(kPath);
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, kPath);
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
        EXPECT_EQ(0, listen(fd, backlog));
    }
    ~Listener() {
        close(fd);
        unlink(kPath);
    }
    // The line of the next caller.
    std::string next() {
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0) return "(no caller)";
        _MsgChannel ch(new _phoneline(c));
        _ESEMsg m;
        if (m.receive(&ch) != 0) return "(no message)";
        char* text = nullptr;
        int form = 0;
        m.getNextIntParameter(&form);
        m.getNextStringParameter(&text);
        return text ? text : "(null)";
    }
    int fd = -1;
};

// Each send of a line, however the server stands, returns at once.
class TimedSender {
public:
    TimedSender() : sender(kPath) {}
    ActionSender::Outcome send(const std::string& line) {
        const Clock::time_point start = Clock::now();
        const ActionSender::Outcome o = sender.send(request(line));
        slowest = std::max(slowest, Clock::now() - start);
        return o;
    }
    ActionSender sender;
    Clock::duration slowest{};
};

TEST(ActionSender, LinesWaitInOrderForAServerAwayOrStoppedAndGoOnceItTakesThem) {
    zrtest::LogCapture log;
    struct Case {
        const char* what;
        int backlog;  // -1: no server at all
        ActionSender::Outcome first;
    } cases[] = {
        {"away", -1, ActionSender::Outcome::waiting},
        {"stopped", 0, ActionSender::Outcome::sent},  // the first caller fits the queue of callers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kPath);
        std::unique_ptr<Listener> server;
        if (c.backlog >= 0) server = std::make_unique<Listener>(c.backlog);
        TimedSender t;
        std::vector<int> retries;
        t.sender.setRetry([&](int ms) { retries.push_back(ms); });
        t.sender.setLimits(5, ActionSender::kDefaultBytes);
        EXPECT_EQ(c.first, t.send("line 0"));
        for (int i = 1; i < 20; ++i) t.send("line " + std::to_string(i));
        // The sends never waited on the server (a connect or write that
        // blocked would take until the test's end): 10 ms is far above a
        // system call's cost on a loaded machine.
        EXPECT_LT(t.slowest, std::chrono::milliseconds(10));
        EXPECT_EQ(5u, t.sender.waiting());
        // A retry was asked for once, not at every line.
        ASSERT_EQ(1u, retries.size());
        EXPECT_EQ(c.backlog < 0 ? ActionSender::kAbsentRetryMs : ActionSender::kBusyRetryMs, retries[0]);
        if (!server) server = std::make_unique<Listener>(16);
        // The server takes its callers: the retry sends what waited, in
        // its order.
        std::vector<std::string> got;
        const size_t expected = c.backlog < 0 ? 5 : 6;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                t.sender.retry();
                while (got.size() < expected) {
                    pollfd p{server->fd, POLLIN, 0};
                    if (poll(&p, 1, 0) != 1) break;
                    got.push_back(server->next());
                }
                return got.size() == expected;
            },
            20000));
        std::vector<std::string> want;
        for (size_t i = 0; i < expected; ++i) want.push_back("line " + std::to_string(i));
        EXPECT_EQ(want, got);
        EXPECT_EQ(0u, t.sender.waiting());
        EXPECT_EQ(0u, t.sender.waitingBytes());
    }
    EXPECT_TRUE(log.has("unable to connect to actionsvr daemon"));
    EXPECT_TRUE(log.has("actionsvr takes action lines again; none waits"));
}

TEST(ActionSender, ARefusedLineIsToldWithItsNodeAndTheNextGoesOnceThereIsRoom) {
    zrtest::LogCapture log;
    unlink("/usr/QZ/sockets/actionsvr.socket");
    static std::vector<std::string> told;
    setActionRefusalReport([](const std::string& why) { told.push_back(why); });
    actionSender().setLimits(2, ActionSender::kDefaultBytes);
    for (int i = 0; i < 4; ++i) sendActionLine("page " + std::to_string(i), {}, {"links.rs", "Action \"page\""});
    EXPECT_EQ(2u, actionSender().waiting());
    // One line for the run of refusals, naming the rule set and the node.
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ("rule set links.rs, node Action \"page\": its action line is not sent: 2 lines (" +
                  std::to_string(actionSender().waitingBytes()) +
                  " bytes) already wait for actionsvr (1 refused in a row)",
              told[0]);
    EXPECT_TRUE(log.has(told[0]));
    EXPECT_EQ(2u, actionSender().discard());
    sendActionLine("page 4", {}, {"links.rs", "Action \"page\""});
    EXPECT_EQ(1u, actionSender().waiting());
    EXPECT_EQ(1u, told.size());
    setActionRefusalReport(nullptr);
    actionSender().discard();
    actionSender().setLimits(ActionSender::kDefaultLines, ActionSender::kDefaultBytes);
}

}  // namespace
