// Slow work beside the loop, as the daemon runs it: the test process is the
// loop (it collects on the notify pipe). A user exit that sleeps 30 s, a
// route search and a MIB Get towards agents that never answer each leave the
// next event's way free within 10 ms (timed here, in the engine, where the
// time is exact); results come back in their events' order per lane; work
// past its deadline is killed, work that ends without a word fails, and a
// full queue refuses in the log.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "checkroutednode.h"
#include "actionprocessor.h"
#include "comparemibdnode.h"
#include "corrdnode.h"
#include "engine_fixture.h"
#include "nodehost.h"
#include "offloopwork.h"
#include "qztest.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"
#include "userexitdnode.h"

namespace {

using zrtest::Probe;

long long nowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// The loop's share: waits on the notify pipe and collects until done says so.
bool collectUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    const long long end = nowUs() + (long long)timeoutMs * 1000;
    while (!done()) {
        if (nowUs() > end) return false;
        pollfd p{offloop::notifyFd(), POLLIN, 0};
        poll(&p, 1, 100);
        offloop::collect();
    }
    return true;
}

// Work beside the loop for the test's scope.
struct OffLoop {
    explicit OffLoop(offloop::Settings s = {}) { offloop::enable(s); }
    ~OffLoop() { offloop::disable(); }
};

// Records the first binding's text of each event it is offered.
class Recorder : public Dnode {
public:
    bool resolve(EventData* event) override {
        seen.push_back(nodehost::attributeText(event ? event->eventInst(0) : nullptr, zrString("1")));
        return true;
    }
    std::vector<std::string> seen;
};

QZsnmpPdu* trap(int specific, const std::vector<std::string>& texts) {
    zrtest::TrapFields f;
    f.specific = specific;
    QZsnmpPdu* pdu = zrtest::makePdu(f);
    for (const std::string& t : texts) zrtest::addBinding(pdu, 0x04, t);
    return pdu;
}

// The top of a rule: every event to every child.
class Top : public Dnode {
public:
    bool resolve(EventData* event) override { return resolveChildren(event); }
};

// A rule whose specific 1 goes to the slow node and 2 to a probe.
struct SlowAndFast {
    zrtest::Held<Top> root;
    Probe* slowProbe = new Probe(true);
    Probe* fastProbe = new Probe(true);
    explicit SlowAndFast(Dnode* slow) {
        auto* toSlow = new SpecificIDDnode(1);
        auto* toFast = new SpecificIDDnode(2);
        root->Append_dnode(toSlow);
        root->Append_dnode(toFast);
        toSlow->Append_dnode(slow);
        slow->Append_dnode(slowProbe);
        toFast->Append_dnode(fastProbe);
    }
};

// The exit runs the command and waits for it at most that long.
UserExitDnode* waiting(UserExitDnode* n, const std::string& command, int seconds) {
    n->setCommand(command.c_str());
    n->setWaitInterval(seconds);
    return n;
}

Dnode* sleepingExit() { return waiting(new UserExitDnode, "sleep 30", 40); }

int gSilentPort = 0;

Dnode* routeToSilence() {
    auto* n = new CheckRouteDnode("1", "2");
    n->setCommunity("public");
    n->setRemotePort(uint16_t(gSilentPort));
    n->setRetries(3);
    return n;
}

Dnode* getFromSilence() {
    auto* n = new CompareMIBDnode;
    n->setVarName(".1.3.6.1.2.1.1.3.0");
    n->setTargetAttr("1");
    n->setCompareValue("0");
    n->setCompareType(4);
    return n;
}

struct SlowCase {
    const char* name;
    Dnode* (*make)();
};

TEST(OffLoop, TheNextEventGoesOnWithin10msWhileSlowWorkRuns) {
    // An agent that takes every request and answers none.
    uint16_t port = 0;
    const int silent = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(silent, 0);
    gSilentPort = port;
    CheckRouteDnode::setSearchTimeLimit(30000);
    CompareMIBDnode::setDeadlineMs(30000);
    const SlowCase cases[] = {{"a user exit sleeping 30 s", sleepingExit},
                              {"a route search to an agent that never answers", routeToSilence},
                              {"a MIB Get from an agent that never answers", getFromSilence}};
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        zrtest::LogCapture log;
        OffLoop on;
        SlowAndFast rule(c.make());
        zrtest::Event slow(trap(1, {"127.0.0.1", "10.9.9.9"}));
        const long long before = nowUs();
        rule.root->resolve(slow.data());
        const long long handedIn = nowUs() - before;
        // Its own start (a process of its own) is not the next event's wait,
        // but it is no stall either.
        EXPECT_LT(handedIn, 1000000) << "handing the slow work in took " << handedIn << " us";
        EXPECT_EQ(1u, offloop::runningCount());
        for (int i = 0; i < 20; ++i) {
            zrtest::Event fast(trap(2, {"x"}));
            const long long start = nowUs();
            rule.root->resolve(fast.data());
            offloop::collect();
            const long long took = nowUs() - start;
            EXPECT_LT(took, 10000) << "event " << i << " waited " << took << " us";
        }
        EXPECT_EQ(20, rule.fastProbe->hits);
        EXPECT_EQ(0, rule.slowProbe->hits);
        EXPECT_EQ(1u, offloop::runningCount()) << log.text();
    }
    close(silent);
}

// A route search's deadline holds whatever its tries: the node's retries
// towards a silent agent, each at the shortest time-out, would take 2 s and
// 3 s where the search may take 1 s. The search ends, having found nothing,
// by its own deadline or by the kill at its limit; the loop's look at its
// work every 100 ms (as zrcorrd's) and a loaded machine add to that, which
// stays far below the second the old tries ran past the limit.
TEST(OffLoop, ARouteSearchWithRetriesEndsAtItsTimeLimit) {
    uint16_t port = 0;
    const int silent = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(silent, 0);
    gSilentPort = port;
    constexpr int kLimitMs = 1000;
    CheckRouteDnode::setSearchTimeLimit(kLimitMs);
    for (const int retries : {19, 29}) {
        SCOPED_TRACE(retries);
        zrtest::LogCapture log;
        OffLoop on;
        auto* node = static_cast<CheckRouteDnode*>(routeToSilence());
        node->setRetries(retries);
        SlowAndFast rule(node);
        zrtest::Event slow(trap(1, {"127.0.0.1", "10.9.9.9"}));
        const long long start = nowUs();
        rule.root->resolve(slow.data());
        ASSERT_TRUE(collectUntil([] { return offloop::runningCount() == 0; })) << log.text();
        const long long tookMs = (nowUs() - start) / 1000;
        EXPECT_LT(tookMs, kLimitMs + 400) << log.text();
        EXPECT_GE(tookMs, kLimitMs * 8 / 10) << log.text();
        EXPECT_EQ(0, rule.slowProbe->hits);
        EXPECT_TRUE(log.has("took longer than 1000 ms; stopping search") ||
                    log.has("did not end within 1000 ms; its process was killed"))
            << log.text();
    }
    CheckRouteDnode::setSearchTimeLimit(30000);
    close(silent);
}

// The same node, slow for the first event and quick for the second: in one
// lane the second waits for the first; in lanes of their own it does not.
TEST(OffLoop, ResultsKeepTheirEventsOrderWithinALane) {
    struct Case {
        const char* name;
        const char* firstLane;
        const char* secondLane;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"one rule set", "rs", "rs", {"1", "0"}},
        {"two rule sets", "rs1", "rs2", {"0", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zrtest::LogCapture log;
        OffLoop on;
        zrtest::Held<UserExitDnode> exitNode;
        waiting(exitNode.node, "sleep \"$ZRATTR_1\"", 20);
        auto* rec = new Recorder;
        exitNode->Append_dnode(rec);
        zrtest::Event first(trap(1, {"1"}));
        zrtest::Event second(trap(1, {"0"}));
        {
            offloop::Lane lane(c.firstLane);
            EXPECT_FALSE(exitNode->resolve(first.data()));
        }
        {
            offloop::Lane lane(c.secondLane);
            EXPECT_FALSE(exitNode->resolve(second.data()));
        }
        EXPECT_TRUE(rec->seen.empty());
        ASSERT_TRUE(collectUntil([&] { return rec->seen.size() == 2; })) << log.text();
        EXPECT_EQ(c.order, rec->seen);
    }
}

// Work a continuation hands in takes the place of the work it follows: the
// first event goes through two slow nodes, the second through the first
// only, and quicker, yet the second still comes out after the first.
TEST(OffLoop, ChainedSlowNodesKeepTheOrderToo) {
    zrtest::LogCapture log;
    OffLoop on;
    zrtest::Held<UserExitDnode> a;
    waiting(a.node, "sleep \"$ZRATTR_1\"", 20);
    UserExitDnode* b = waiting(new UserExitDnode, "sleep \"$ZRATTR_1\"", 20);
    auto* rec = new Recorder;
    auto* toB = new SpecificIDDnode(1);
    auto* past = new SpecificIDDnode(2);
    a->Append_dnode(toB);
    a->Append_dnode(past);
    toB->Append_dnode(b);
    b->Append_dnode(rec);
    past->Append_dnode(rec);
    zrtest::Event first(trap(1, {"1"}));
    zrtest::Event second(trap(2, {"0"}));
    offloop::Lane lane("rs");
    a->resolve(first.data());
    a->resolve(second.data());
    ASSERT_TRUE(collectUntil([&] { return rec->seen.size() == 2; })) << log.text();
    EXPECT_EQ((std::vector<std::string>{"1", "0"}), rec->seen);
}

// Counts into a number that outlives it.
class Counter : public Dnode {
public:
    explicit Counter(int* n) : n_(n) {}
    bool resolve(EventData*) override {
        ++*n_;
        return true;
    }

private:
    int* n_;
};

// The rule and the event let go (a reload, the trap's own end) while their
// work runs: both live until it comes back, and the event still goes on.
TEST(OffLoop, ANodeAndEventLetGoMeanwhileLiveUntilTheWorkComesBack) {
    zrtest::LogCapture log;
    OffLoop on;
    int reached = 0;
    {
        zrtest::Held<UserExitDnode> n;
        waiting(n.node, "sleep 1", 10);
        n->Append_dnode(new Counter(&reached));
        zrtest::Event ev(trap(1, {"kept"}));
        EXPECT_FALSE(n->resolve(ev.data()));
    }
    ASSERT_TRUE(collectUntil([] { return offloop::runningCount() == 0; })) << log.text();
    offloop::collect();
    EXPECT_EQ(1, reached);
}

// How work ends: its result, killed past its deadline, gone without a word;
// and a node's own deadline (the user exit's wait) inside its process.
TEST(OffLoop, EndsAndTheirResults) {
    struct Case {
        const char* name;
        int deadlineMs;
        int (*work)();
        offloop::End how;
        int result;
        const char* logged;
    };
    const Case cases[] = {
        {"a result", 20000, [] { return 42; }, offloop::End::finished, 42, nullptr},
        {"past the deadline",
         300,
         [] {
             for (;;) pause();
             return 0;
         },
         offloop::End::timedOut, 0, "did not end within 300 ms; its process was killed"},
        {"no word", 20000, []() -> int { _exit(3); }, offloop::End::failed, 0, "ended without a result"},
        {"its lines, beyond what the daemon takes of them, counted",
         20000,
         [] {
             for (int i = 0; i < 2000; ++i) AOT_ERROR << "line " << i << " " << std::string(60, 'x') << std::endl;
             return 7;
         },
         offloop::End::finished, 7, "bytes more, left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zrtest::LogCapture log;
        OffLoop on;
        bool called = false;
        offloop::End how = offloop::End::finished;
        int result = -1;
        ASSERT_TRUE(offloop::submit(std::string("work ") + c.name, c.deadlineMs, c.work, [&](int r, offloop::End h) {
            called = true;
            how = h;
            result = r;
        }));
        ASSERT_TRUE(collectUntil([&] { return called; }));
        EXPECT_EQ(int(c.how), int(how));
        EXPECT_EQ(c.result, result);
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged)) << log.text().substr(0, 2000);
        }
        EXPECT_EQ(0u, offloop::runningCount());
    }

    // The user exit's own wait ends the command; the event does not go on.
    zrtest::LogCapture log;
    OffLoop on;
    zrtest::Held<UserExitDnode> n;
    waiting(n.node, "sleep 30", 1);
    auto* probe = new Probe;
    n->Append_dnode(probe);
    zrtest::Event ev(trap(1, {}));
    n->resolve(ev.data());
    ASSERT_TRUE(collectUntil([] { return offloop::runningCount() == 0; }));
    EXPECT_EQ(0, probe->hits);
    EXPECT_TRUE(log.has("Inline command 'sleep 30' did not complete in 1 seconds")) << log.text();
}

// At most `running` at once, then `waiting` more in order; beyond that a
// refusal in the log, and the event stops at the node.
TEST(OffLoop, ACapOnWorkInFlightWaitsInOrderThenRefuses) {
    zrtest::LogCapture log;
    OffLoop on({1, 2});
    std::vector<int> order;
    const std::string dir = qztest::makeTempDir("offloop");
    const std::string gate = dir + "/gate";
    auto blocked = [gate] {
        while (access(gate.c_str(), F_OK) != 0) usleep(10000);
        return 1;
    };
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(offloop::submit("work " + std::to_string(i), 20000, blocked,
                                    [&order, i](int, offloop::End) { order.push_back(i); }));
    EXPECT_EQ(1u, offloop::runningCount());
    EXPECT_EQ(2u, offloop::waitingCount());
    EXPECT_FALSE(offloop::submit("work 4", 20000, blocked, [&order](int, offloop::End) { order.push_back(4); }));
    EXPECT_TRUE(log.has("work 4 refused: 1 running and 2 waiting already")) << log.text();

    zrtest::Held<UserExitDnode> n;
    waiting(n.node, "true", 5);
    auto* probe = new Probe;
    n->Append_dnode(probe);
    zrtest::Event ev(trap(1, {}));
    EXPECT_FALSE(n->resolve(ev.data()));
    EXPECT_TRUE(log.has("the inline command 'true' refused")) << log.text();

    qztest::writeFile(gate, "");
    ASSERT_TRUE(collectUntil([&] { return order.size() == 3; }));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    EXPECT_EQ(0, probe->hits);
}

// A rule set that passes what nothing handled: its default forward waits
// for the work beside the loop, and goes only when no continuation handled
// the event (in place, the block under the exit would have).
TEST(OffLoop, TheDefaultForwardWaitsForTheWorkBesideTheLoop) {
    struct Case {
        const char* name;
        const char* command;
        bool block;
        int forwards;
    };
    const Case cases[] = {
        {"the exit passes to a block", "true", true, 0},
        {"the exit passes to nothing that handles", "true", false, 1},
        {"the exit fails: the block is not reached", "false", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zrtest::LogCapture log;
        OffLoop on;
        zrtest::Held<ActionProcessor> processor;
        processor->setActive();
        zrtest::Held<RuleSet> rs("rs");
        rs->setPassEvents(1);
        UserExitDnode* exitNode = waiting(new UserExitDnode, c.command, 10);
        rs->Append_dnode(exitNode);
        if (c.block) exitNode->Append_dnode(new BlockCorrDnode);
        CorrDnodeSetup setup(processor.node);
        rs->setup(&setup);
        zrtest::Event ev(trap(1, {}));
        offloop::Lane lane("rs");
        rs->resolve(ev.data());
        EXPECT_EQ(0, processor->actionCount()) << "the default forward did not wait";
        ASSERT_TRUE(collectUntil([] { return offloop::runningCount() == 0; }));
        offloop::collect();
        EXPECT_EQ(c.forwards, processor->actionCount()) << log.text();
        processor->releaseResources();
    }
}

}  // namespace
