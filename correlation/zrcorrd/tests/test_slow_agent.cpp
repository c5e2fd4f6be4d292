// A MIB compare whose agent never answers, in the middle of a flood: trapd
// receives 3,000 traps a second (SNMPv1 datagrams encoded by the station's
// own SNMP library, each a kilobyte), and now and then a trap that sends
// zrcorrd's rule set to a silent agent. The compare waits beside the loop
// for its deadline each time, and every watched trap is in zrcorrd's
// results, none dropped, the stream never broken. The silent agent's
// configuration would have it wait minutes; the deadline cuts each wait
// short. With the nodes working in place (ZRCORRD_WORK_PROCESSES=0) the
// compare stalls the rule sets instead, and trapd still never finds zrcorrd
// behind.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "live_chain.h"
#include "qzsnmp_trapstream.h"
#include "trap_datagram.h"

namespace {

// Enterprise 4242 is watched: each is forwarded. 4243 goes to the MIB compare
// of the node its binding 1 names, which never answers.
const char kRuleSet[] =
    "R RuleSet W S\n"
    "slow 0\n"
    "W Enterprise F\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "S Enterprise C\n"
    "\"\" 1.3.6.1.4.1.4243 \"\"\n"
    "C CompareMIBDnode G\n"
    ".1.3.6.1.2.1.1.3.0 1 0 0 \"\" \"\" \"\" 4 \"\" 0 silent\n"
    "G ForwardCorr\n"
    "g\n"
    "F ForwardCorr\n"
    "f\n";

constexpr int kDeadlineMs = 1500;

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

class SlowAgent : public livechain::LiveChain {
protected:
    void prepare() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.0.2 silent.test\n"));
        qztest::RunResult mib = qztest::runProgram({qztest::binPath("mibload"), MIB_MODULE_DIR, "/usr/share/snmp/mibs"});
        ASSERT_EQ(mib.exitCode(), 0) << mib.err;
        // An agent that takes every request and answers none; by its
        // configuration a Get would wait 5 s and retransmit five times.
        silent_ = qztest::bindLoopback(SOCK_DGRAM, &silentPort_);
        ASSERT_GE(silent_, 0);
        const std::string lines = "127.0.0.2:public::50:5::" + std::to_string(silentPort_) + ":::::::::\n";
        qztest::RunResult conf = qztest::runProgram({qztest::binPath("xrdsnmpconf"), "-i"}, lines);
        ASSERT_EQ(conf.exitCode(), 0) << conf.err;
    }
    void TearDown() override {
        LiveChain::TearDown();
        if (silent_ >= 0) close(silent_);
        // The reading thread and the loop share the queue: the sanitizers
        // would say so at once, or at the end.
        EXPECT_EQ(std::string::npos, daemonLog().find("Sanitizer")) << daemonLog();
    }
    std::map<std::string, std::string> ruleSets() override { return {{"slow.rs", kRuleSet}}; }
    std::vector<std::string> env() override { return {"ZRCORRD_MIB_COMPARE_MS=" + std::to_string(kDeadlineMs)}; }

    void send(const std::string& datagram) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(ssize_t(datagram.size()),
                  sendto(out_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
    }
    // Sends watched traps 1..count at rate a second, each a kilobyte, each
    // leaving at its moment; after(i) follows trap i.
    void flood(int count, int rate, const std::function<void(int)>& after) {
        out_ = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(out_, 0);
        const std::string padding(1000, 'x');
        const long long start = nowNs();
        for (int i = 1; i <= count; ++i) {
            const long long due = start + (long long)(i - 1) * 1000000000LL / rate;
            for (long long left = due - nowNs(); left > 0; left = due - nowNs()) {
                timespec t{0, long(left)};
                nanosleep(&t, nullptr);
            }
            send(v1TrapDatagram(4242, i, padding));
            after(i);
        }
        close(out_);
    }
    // A trap for the silent agent's compare, then watched trap 7.
    void compareThenWatched() {
        out_ = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(out_, 0);
        send(v1TrapDatagram(4243, 1, "127.0.0.2"));
        send(v1TrapDatagram(4242, 7, "after"));
        close(out_);
    }
    // The specific numbers of the forwards of enterprise 4242 in the results.
    std::set<int> forwarded() {
        std::set<int> seen;
        std::istringstream in(qztest::readFile("/usr/QZ/log/zrcorrd.results"));
        std::string line;
        while (std::getline(in, line)) {
            if (line.find(" forward ") == std::string::npos ||
                line.find(" enterprise=1.3.6.1.4.1.4242 ") == std::string::npos)
                continue;
            size_t at = line.find(" specific=");
            if (at != std::string::npos) seen.insert(std::atoi(line.c_str() + at + 10));
        }
        return seen;
    }
    size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    int silent_ = -1;
    uint16_t silentPort_ = 0;
    int out_ = -1;
};

TEST_F(SlowAgent, EveryWatchedTrapIsForwardedWhileASilentAgentHoldsItsCompares) {
    constexpr int kRate = 3000, kSeconds = 6, kSlow = 4;
    constexpr int kTraps = kRate * kSeconds;
    const long long start = nowNs();
    int slowSent = 0;
    flood(kTraps, kRate, [&](int i) {
        if (i % kRate == kRate / 2 && slowSent < kSlow) {
            send(v1TrapDatagram(4243, 1, "127.0.0.2"));
            ++slowSent;
        }
    });
    const double took = double(nowNs() - start) / 1e9;
    // The flood came at its rate (a loaded machine may stretch it).
    EXPECT_LT(took, kSeconds * 3.0);

    // Every MIB compare waited for the silent agent and gave up.
    ASSERT_TRUE(qztest::eventually([&] { return count(engineLog(), "Error sending request to") >= size_t(kSlow); },
                                   60000))
        << engineLog().substr(0, 4000);
    std::set<int> seen;
    qztest::eventually([&] { return (seen = forwarded()).size() >= size_t(kTraps); }, 60000);
    EXPECT_EQ(size_t(kTraps), seen.size());
    for (int i = 1; i <= kTraps && seen.size() != size_t(kTraps); ++i)
        if (!seen.count(i)) {
            ADD_FAILURE() << "trap " << i << " was not forwarded (and maybe more)";
            break;
        }
    EXPECT_EQ(std::string::npos, trapdLog().find("disconnected it")) << trapdLog();
    EXPECT_EQ(std::string::npos, daemonLog().find("dropped")) << daemonLog();
    // One stream all along.
    EXPECT_EQ(1u, count(daemonLog(), "reading traps from trapd")) << daemonLog();
}

// The trap after a compare of the silent agent is forwarded while the
// compare still waits; the compare gives up at its deadline, well under what
// the agent's configuration asks (5 s and five retransmissions, minutes in
// all).
TEST_F(SlowAgent, ASilentAgentHoldsOnlyItsOwnEventForTheDeadline) {
    const long long start = nowNs();
    compareThenWatched();
    ASSERT_TRUE(qztest::eventually([&] { return forwarded().count(7) == 1; }, 60000));
    EXPECT_EQ(0u, count(engineLog(), "Error sending request to")) << "the trap after waited for the compare";
    ASSERT_TRUE(qztest::eventually([&] { return count(engineLog(), "Error sending request to") == 1; }, 60000));
    const double took = double(nowNs() - start) / 1e9;
    EXPECT_GE(took, kDeadlineMs / 1000.0 * 0.9);
    EXPECT_LT(took, 20.0);
}

// The nodes working in place: the compare holds every rule set for its
// deadline, and no longer.
class SlowAgentInPlace : public SlowAgent {
protected:
    std::vector<std::string> env() override {
        return {"ZRCORRD_MIB_COMPARE_MS=" + std::to_string(kDeadlineMs), "ZRCORRD_WORK_PROCESSES=0"};
    }
};

TEST_F(SlowAgentInPlace, ASilentAgentHoldsTheRuleSetsForTheDeadlineOnly) {
    const long long start = nowNs();
    compareThenWatched();
    ASSERT_TRUE(qztest::eventually([&] { return forwarded().count(7) == 1; }, 60000));
    const double took = double(nowNs() - start) / 1e9;
    EXPECT_GE(took, kDeadlineMs / 1000.0 * 0.9);
    EXPECT_LT(took, 20.0);
    EXPECT_EQ(1u, count(engineLog(), "Error sending request to"));
}

// A queue too small for the stall: what it cannot hold is taken again from
// trapd's backlog once it has room, so every trap is correlated, and the log
// says how many came again. With a backlog too short for the stall as well,
// what it no longer held is counted exactly: each trap sent was forwarded,
// went to the MIB compare or is in the count.
class SlowAgentSmallQueue : public SlowAgent {
protected:
    // A stall of the loop is what fills the queue: the nodes work in place.
    std::vector<std::string> env() override {
        return {"ZRCORRD_MIB_COMPARE_MS=" + std::to_string(kDeadlineMs), "ZRCORRD_TRAP_QUEUE_BYTES=131072",
                "ZRCORRD_WORK_PROCESSES=0"};
    }
    // The number before end on zrcorrd's log lines that hold marker before
    // it: the last one when end is " in all" (a running total), else their sum.
    long long lastCount(const std::string& marker, const std::string& end) {
        std::istringstream in(daemonLog());
        std::string line;
        long long n = 0;
        while (std::getline(in, line)) {
            const size_t at = line.find(marker);
            const size_t stop = at == std::string::npos ? at : line.find(end, at + marker.size());
            if (stop == std::string::npos) continue;
            const long long v = std::atoll(line.c_str() + line.rfind(' ', stop - 1) + 1);
            n = end == " in all" ? v : n + v;
        }
        return n;
    }
    // The station's events are traps of the stream too: each word to the
    // operator of traps missed is numbered by trapd and is taken by the
    // rule sets (which forward it here) or itself no longer held.
    std::map<std::string, std::string> ruleSets() override {
        std::string rs = kRuleSet;
        rs.replace(rs.find("W S\n"), 4, "W S E\n");
        rs += "E Enterprise H\n\"\" " QZ_EVENT_ENTERPRISE_TEXT " \"\"\nH ForwardCorr\nh\n";
        return {{"slow.rs", rs}};
    }
    size_t stationEventsForwarded() {
        return count(qztest::readFile("/usr/QZ/log/zrcorrd.results"), " enterprise=" QZ_EVENT_ENTERPRISE_TEXT " ");
    }
    size_t stationEventsSent() { return count(qztest::readFile("/usr/QZ/log/trapd.log"), "zrcorrd missed "); }
    long long takenAgain() { return lastCount("traps taken again from trapd's backlog", " in all"); }
    // What the backlog no longer held: of the traps the full queue dropped,
    // and of those it was giving again when the flood overran it.
    long long lost() {
        return lastCount("and trapd's backlog no longer held", " of the traps it dropped") +
               lastCount("trapd's backlog no longer held", " traps sent while");
    }
    // Sends 3 s of the flood with one trap for the silent agent right after
    // its first, while the queue is still empty: the stall it starts is what
    // fills the queue, and that trap is never one the queue drops (a loaded
    // machine can fill it before a later one). The traps forwarded and
    // compared once all are in.
    void floodWithAStall(int traps, size_t* forwards, size_t* compared) {
        flood(traps, 3000, [&](int i) {
            if (i == 1) send(v1TrapDatagram(4243, 1, "127.0.0.2"));
        });
        EXPECT_TRUE(qztest::eventually(
            [&] {
                *compared = count(engineLog(), "Error sending request to");
                *forwards = forwarded().size();
                return (long long)(*compared + *forwards + stationEventsForwarded()) + lost() ==
                       traps + 1 + (long long)stationEventsSent();
            },
            60000))
            << *compared << " compared, " << *forwards << " forwarded, " << lost() << " lost, "
            << stationEventsForwarded() << " of the " << stationEventsSent() << " station events forwarded\n"
            << daemonLog();
    }
};

TEST_F(SlowAgentSmallQueue, WhatTheQueueCannotHoldIsTakenAgainFromTrapdsBacklog) {
    constexpr int kTraps = 9000;
    size_t forwards = 0, compared = 0;
    floodWithAStall(kTraps, &forwards, &compared);
    EXPECT_EQ(1u, compared);
    std::set<int> seen = forwarded();
    EXPECT_EQ(size_t(kTraps), seen.size());
    for (int i = 1; i <= kTraps && seen.size() != size_t(kTraps); ++i)
        if (!seen.count(i)) {
            ADD_FAILURE() << "trap " << i << " was not forwarded (and maybe more)";
            break;
        }
    // The stall held more of the flood than the queue holds: what came
    // again is counted, and no more than trapd gave from its backlog.
    long long given = 0;
    const std::string trapd = trapdLog();
    for (size_t at = trapd.find(" traps from the backlog"); at != std::string::npos;
         at = trapd.find(" traps from the backlog", at + 1))
        given += std::atoll(trapd.c_str() + trapd.rfind(' ', at - 1) + 1);
    EXPECT_GT(takenAgain(), 0) << daemonLog();
    EXPECT_LE(takenAgain(), given) << daemonLog() << trapd;
    EXPECT_NE(std::string::npos, daemonLog().find("the queue of trapd's traps was full (131072 bytes)")) << daemonLog();
    EXPECT_EQ(std::string::npos, daemonLog().find("dropped, ")) << daemonLog();
    EXPECT_EQ(0, lost()) << daemonLog();
    EXPECT_EQ(std::string::npos, trapdLog().find("disconnected it")) << trapdLog();
}

class SlowAgentShortBacklog : public SlowAgentSmallQueue {
protected:
    void prepare() override {
        SlowAgentSmallQueue::prepare();
        // trapd keeps the latest 1,000 traps only.
        setenv("TRAPD_BACKLOG_RECORDS", "1000", 1);
    }
    void TearDown() override {
        SlowAgentSmallQueue::TearDown();
        unsetenv("TRAPD_BACKLOG_RECORDS");
    }
};

TEST_F(SlowAgentShortBacklog, WhatTheBacklogNoLongerHeldIsCounted) {
    constexpr int kTraps = 9000;
    size_t forwards = 0, compared = 0;
    floodWithAStall(kTraps, &forwards, &compared);
    EXPECT_EQ(1u, compared);
    EXPECT_GT(lost(), 0) << daemonLog();
    EXPECT_GT(takenAgain(), 0) << daemonLog();
    EXPECT_NE(std::string::npos, daemonLog().find("they were not correlated")) << daemonLog();
    EXPECT_EQ(std::string::npos, daemonLog().find("dropped, ")) << daemonLog();
    // The operator's word: the station event in the trap log.
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile("/usr/QZ/log/trapd.log").find("zrcorrd missed ") != std::string::npos; },
        30000))
        << qztest::readFile("/usr/QZ/log/trapd.log").substr(0, 2000);
}

}  // namespace
