// Slow nodes beside zrcorrd's loop, with the real trapd and net-snmp's
// snmptrap: a user exit that sleeps 30 s and a route search towards an agent
// that never answers are both under way while other traps of the same rule
// set are forwarded one after another, each at once; the search's event goes
// on when the search gives up, after the traps sent behind it, while the
// exit still sleeps.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "live_chain.h"

namespace {

using livechain::nowUs;

// The search's one request waits 3 s (no retry) for the silent agent; the
// search's own limit is beyond that.
constexpr int kWaitMs = 3000;
constexpr int kSearchMs = 10000;

// 4242 is forwarded; 4243 waits for a user exit sleeping 30 s; 4244 goes to
// a route search from its binding 1 to its binding 2, forwarded when the
// route is not found.
std::string ruleSet(uint16_t silentPort) {
    // The node keeps the port with its two bytes swapped.
    const unsigned held = ((silentPort & 0xFF) << 8) | (silentPort >> 8);
    return "R RuleSet W U C\n"
           "slow 0\n"
           "W Enterprise F\n"
           "\"\" 1.3.6.1.4.1.4242 \"\"\n"
           "F ForwardCorr\n"
           "f\n"
           "U Enterprise X\n"
           "\"\" 1.3.6.1.4.1.4243 \"\"\n"
           "X UserExit G\n"
           "\"sleep 30\" 0 0 40 sleeper\n"
           "G ForwardCorr\n"
           "g\n"
           "C Enterprise K\n"
           "\"\" 1.3.6.1.4.1.4244 \"\"\n"
           "K CheckRoute H\n"
           "1 2 0 public 0 30 " + std::to_string(held) + " 0 route\n"
           "H ForwardCorr\n"
           "h\n";
}

class SlowNodes : public livechain::LiveChain {
protected:
    void prepare() override {
        silent_ = qztest::bindLoopback(SOCK_DGRAM, &silentPort_);
        ASSERT_GE(silent_, 0);
    }
    void TearDown() override {
        LiveChain::TearDown();
        if (silent_ >= 0) close(silent_);
        EXPECT_EQ(std::string::npos, daemonLog().find("Sanitizer")) << daemonLog();
    }
    std::map<std::string, std::string> ruleSets() override { return {{"slow.rs", ruleSet(silentPort_)}}; }
    std::vector<std::string> env() override { return {"ZRCORRD_ROUTE_SEARCH_MS=" + std::to_string(kSearchMs)}; }
    void trapFrom(const std::string& enterprise, const std::vector<std::string>& texts, int specific = 1) {
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v1", "-c", "public",
                                         "127.0.0.1:" + std::to_string(port_), enterprise, "10.1.2.3", "6",
                                         std::to_string(specific), "12345"};
        for (size_t i = 0; i < texts.size(); ++i) {
            argv.push_back("1.3.6.1.2.1.1." + std::to_string(5 + i) + ".0");
            argv.push_back("s");
            argv.push_back(texts[i]);
        }
        runSnmptrap(argv);
    }

    // The processes whose parent is pid.
    static int childrenOf(pid_t pid) { return int(childPids(pid).size()); }
    static std::vector<pid_t> childPids(pid_t pid) {
        std::vector<pid_t> found;
        DIR* d = opendir("/proc");
        if (d == nullptr) return found;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
            const std::string stat = qztest::readFile(std::string("/proc/") + e->d_name + "/stat");
            // pid (name) state ppid: the name may hold blanks, so from its end.
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid && state != 'Z')
                found.push_back(pid_t(std::atoi(e->d_name)));
        }
        closedir(d);
        return found;
    }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // Gone, or ended and waiting to be collected.
    static bool ended(pid_t pid) {
        const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        return close == std::string::npos || stat.compare(close, 3, ") Z") == 0;
    }

    int silent_ = -1;
    uint16_t silentPort_ = 0;
};

TEST_F(SlowNodes, OtherTrapsAreForwardedAtOnceWhileASleepingExitAndASilentRouteSearchWait) {
    _MsgChannel client;
    ASSERT_EQ(111, registerClient(client, "slow.rs"));
    const long long searchStart = nowUs();
    // The search first: the rule set's waited-for results keep their
    // events' order, so the search's would otherwise wait for the sleeper's.
    trapFrom("1.3.6.1.4.1.4244", {"127.0.0.1", "10.9.9.9"});
    trapFrom("1.3.6.1.4.1.4243", {"sleep"});
    // Both are under way, each in a process of zrcorrd's own.
    ASSERT_TRUE(qztest::eventually([&] { return childrenOf(zrcorrd_) == 2; }, 20000)) << childrenOf(zrcorrd_);

    // The fast traps go on at once while both wait (zrcorrd's own share is
    // held to 10 ms exactly by the engine's test).
    forwardedAtOnce(client, [&](int i) { trapFrom("1.3.6.1.4.1.4242", {"fast " + std::to_string(i)}, 100 + i); });
    // Neither slow event has gone on yet.
    EXPECT_LT(nowUs() - searchStart, (long long)kWaitMs * 1000) << "the fast traps came too late to show it";

    // The search's request goes unanswered, the search finds no route, and
    // its event goes on after the traps sent behind it.
    livechain::Forward route = nextForward(client);
    ASSERT_EQ(1, route.kind);
    EXPECT_EQ(1, route.specific);
    EXPECT_EQ("127.0.0.1", route.text);
    EXPECT_GE(nowUs() - searchStart, (long long)kWaitMs * 900);
    EXPECT_NE(std::string::npos, engineLog().find("Could not get route to 10.9.9.9")) << engineLog();
    // The user exit still sleeps; its event has not gone on.
    EXPECT_EQ(std::string::npos, qztest::readFile("/usr/QZ/log/zrcorrd.results").find("enterprise=1.3.6.1.4.1.4243"));
}

// A job's process holds zrcorrd's sockets: it ends with zrcorrd, whether
// zrcorrd is stopped or killed, so a zrcorrd started again finds them free.
TEST_F(SlowNodes, AJobsProcessEndsWithTheDaemon) {
    size_t starts = 1;
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "stopped" : "killed");
        trapFrom("1.3.6.1.4.1.4243", {"sleep"});
        ASSERT_TRUE(qztest::eventually([&] { return childrenOf(zrcorrd_) == 1; }, 20000)) << childrenOf(zrcorrd_);
        const pid_t job = childPids(zrcorrd_).at(0);
        if (sig == SIGTERM) {
            EXPECT_TRUE(WIFEXITED(qztest::stopProgram(zrcorrd_)));
        } else {
            kill(zrcorrd_, SIGKILL);
            waitpid(zrcorrd_, nullptr, 0);
        }
        zrcorrd_ = -1;
        EXPECT_TRUE(qztest::eventually([&] { return ended(job); }, 20000)) << "the job's process outlived zrcorrd";
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")}, env());
        ++starts;
        ASSERT_TRUE(qztest::eventually([&] { return count(daemonLog(), "reading traps from trapd") == starts; }, 20000))
            << daemonLog();
        // The new zrcorrd took its port and socket: it forwards again.
        _MsgChannel client;
        ASSERT_EQ(111, registerClient(client, "slow.rs"));
        trapFrom("1.3.6.1.4.1.4242", {"again"}, 99);
        EXPECT_EQ(99, nextForward(client).specific);
    }
}

}  // namespace
