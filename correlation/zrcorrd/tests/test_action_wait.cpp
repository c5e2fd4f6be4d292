// zrcorrd's action lines while actionsvr does not take them, with the real
// trapd, actionsvr and net-snmp's snmptrap: stopped (SIGSTOP) with its queue
// of callers full, or not running at all, actionsvr holds up no rule set:
// other traps are forwarded at once meanwhile, and the lines that waited
// run once it takes them again; past the bound of waiting lines a line is
// refused and the log says so.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "live_chain.h"
#include "require.h"

namespace {

// Each action leaves a file named by its trap's text.
const char kMarker[] = "#!/bin/sh\ntouch \"/tmp/live/acted.$ZRATTR_1\"\n";

// 4245 acts; 4242 is forwarded.
const char kRuleSet[] =
    "R RuleSet E A\n"
    "wait 0\n"
    "E Enterprise F\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n"
    "A Enterprise M\n"
    "\"\" 1.3.6.1.4.1.4245 \"\"\n"
    "M Action\n"
    "qzmark mark\n";

// Callers actionsvr's socket holds before a connect finds it full: small,
// so that a few traps fill it while actionsvr is stopped.
constexpr int kCallers = 4;

class ActionWait : public livechain::LiveChain {
protected:
    void prepare() override {
        qztest::writeFile("/usr/QZ/bin/qzmark", kMarker, 0755);
        // The test's own network namespace: its limit on a socket's queue of
        // callers, which actionsvr's socket takes at its start.
        qztest::writeFile("/proc/sys/net/core/somaxconn", std::to_string(kCallers) + "\n");
        QZTEST_REQUIRE(qztest::readFile("/proc/sys/net/core/somaxconn") == std::to_string(kCallers) + "\n",
                       "a settable net.core.somaxconn",
                       "the test's own network namespace did not take the limit");
    }
    std::map<std::string, std::string> ruleSets() override { return {{"wait.rs", kRuleSet}}; }
    bool withActionsvr() override { return true; }
    void act(const std::string& text) { snmptrap(text, "10.1.2.3", 1, "1.3.6.1.4.1.4245"); }
    static bool acted(const std::string& text) { return access(("/tmp/live/acted." + text).c_str(), F_OK) == 0; }
    // Ten traps forwarded while actionsvr does not take lines.
    void forwardsAtOnce(_MsgChannel& client) {
        forwardedAtOnce(client, [&](int i) { snmptrap("fast " + std::to_string(i), "10.1.2.3", 100 + i); });
    }
    // Every trap before this one has been through the rule set.
    void settled(_MsgChannel& client) {
        snmptrap("settled", "10.1.2.3", 99);
        ASSERT_EQ(99, nextForward(client).specific);
    }
};

TEST_F(ActionWait, AStoppedActionsvrHoldsUpNoTrapAndRunsTheWaitingActionsOnceItGoesOn) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "wait.rs"));
    act("first");
    ASSERT_TRUE(qztest::eventually([] { return acted("first"); }, 20000));
    ASSERT_EQ(0, kill(actionsvr_, SIGSTOP));
    // Past the callers its socket holds: a connect made on the loop would
    // wait there until actionsvr goes on.
    const int kActions = kCallers * 3;
    for (int i = 0; i < kActions; ++i) act("s" + std::to_string(i));
    settled(client);
    forwardsAtOnce(client);
    EXPECT_FALSE(acted("s0"));
    ASSERT_EQ(0, kill(actionsvr_, SIGCONT));
    for (int i = 0; i < kActions; ++i)
        EXPECT_TRUE(qztest::eventually([&] { return acted("s" + std::to_string(i)); }, 30000)) << i;
}

class ActionWaitBound : public ActionWait {
protected:
    std::vector<std::string> env() override { return {"ZRCORRD_ACTION_WAITING=5"}; }
};

TEST_F(ActionWaitBound, WithoutActionsvrLinesWaitUpToTheBoundAndRunOnceItIsBack) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "wait.rs"));
    ASSERT_TRUE(WIFEXITED(qztest::stopProgram(actionsvr_)));
    actionsvr_ = -1;
    for (int i = 1; i <= 8; ++i) act("b" + std::to_string(i));
    settled(client);
    forwardsAtOnce(client);
    // Five wait; the sixth is refused, told once for the run of three.
    EXPECT_NE(std::string::npos, daemonLog().find("its action line is not sent: 5 lines (")) << daemonLog();
    EXPECT_NE(std::string::npos, daemonLog().find("already wait for actionsvr (1 refused in a row)")) << daemonLog();
    EXPECT_EQ(std::string::npos, daemonLog().find("(2 refused in a row)")) << daemonLog();
    EXPECT_NE(std::string::npos, engineLog().find("unable to connect to actionsvr daemon"));

    actionsvr_ = qztest::startProgram({qztest::binPath("actionsvr")});
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(qztest::eventually([&] { return acted("b" + std::to_string(i)); }, 30000)) << i;
    ASSERT_TRUE(qztest::eventually(
        [&] { return engineLog().find("actionsvr takes action lines again; none waits") != std::string::npos; },
        30000));
    // A line after them runs; the refused ones never do.
    act("b9");
    ASSERT_TRUE(qztest::eventually([] { return acted("b9"); }, 30000));
    for (int i = 6; i <= 8; ++i) EXPECT_FALSE(acted("b" + std::to_string(i))) << i;
}

}  // namespace
