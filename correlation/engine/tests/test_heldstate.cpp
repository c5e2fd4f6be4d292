// A rule-set text checked whole before it may replace a running one, and the
// held events of delays, joins and thresholds handed from one instance of a
// rule set to another: to its new text, or through the text written at the
// end of a run and read back at the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "aotclock.h"
#include "corrdef.h"
#include "engine_fixture.h"
#include "eventpducodec.h"
#include "heldstate.h"
#include "qzsnmp_session.h"
#include "rulesetcheck.h"
#include "savedevents.h"
#include "threshdnode.h"
#include "zrevent.h"

namespace {

const std::string kGood =
    "R RuleSet D U T\nheld 0\n"
    "D SpecificID H J\n2 \"\"\n"
    "U SpecificID H.2 J.2\n3 \"\"\n"
    "H AttrDelay F\n\"\" 0 \"\" 30 hold 0 0 0 \"Origin Origin 0~\"\n"
    "J AgentJoin F\n60 downup\n"
    "T EventThresh F\n1 3 60 0 ~ Origin ~ count\n"
    "F ForwardCorr\nf\n";

TEST(RuleSetCheck, EveryFaultNamedWithItsLine) {
    struct Case {
        const char* name;
        std::string text;
        int line;  // 0: the text checks
        const char* reason;
    };
    const Case cases[] = {
        {"a good text", kGood, 0, ""},
        {"no final line feed", kGood.substr(0, kGood.size() - 1), 0, ""},
        {"empty", "", 1, "the file is empty"},
        {"unknown kind", "R RuleSet A\n0\nA ForwardCor\nf\n", 3, "unknown kind name 'ForwardCor'"},
        {"carriage returns", "R RuleSet\r\n0\r\n", 1, "unknown kind name 'RuleSet\r'"},
        {"link to a missing tag", "R RuleSet A B\n0\nA ForwardCorr\nf\n", 1, "the link 'B' names no record"},
        {"cut final record", kGood + "X BlockCorr\n", 15, "the last record is cut short"},
        {"cut without its line feed", kGood + "X BlockCorr", 15, "the last record is cut short"},
        {"part 2 of a one-part node", "R RuleSet A.2\n0\nA ForwardCorr\nf\n", 1,
         "the link 'A.2' names part 2 of a ForwardCorr, which has 1"},
        {"part 3 of a join", "R RuleSet J.3\n0\nJ AgentJoin\n60 j\n", 1, "names part 3 of a AgentJoin"},
        {"first record no rule set", "A ForwardCorr\nf\n", 1, "the first record is a ForwardCorr, not a RuleSet"},
        {"header without a kind", "R RuleSet A\n0\nA\nf\n", 3, "the header line holds no kind name"},
        {"empty header line", "R RuleSet\n0\n\nf\n", 3, "the header line holds no tag"},
        {"line past the limit", "R RuleSet\n" + std::string(10000, 'x') + "\n", 2, "more than 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleSetFault f = checkRuleSetText(c.text);
        EXPECT_EQ(c.line, f.line);
        if (c.line == 0)
            EXPECT_EQ("", f.reason);
        else
            EXPECT_NE(std::string::npos, f.reason.find(c.reason)) << f.reason;
    }
}

class Held : public ::testing::Test {
protected:
    void SetUp() override { AotClock::set(100000); }
    void TearDown() override { AotClock::useSystem(); }
    static int load(CorrelationDef& def, const std::string& text) {
        std::istringstream in(text);
        int rc = def.load(in);
        def.enableEventExpiry();
        return rc;
    }
    // One trap through the rule set at time t.
    static uint32_t trap(CorrelationDef& def, long t, const std::string& agent, int specific) {
        AotClock::set(t);
        zrtest::TrapFields f;
        f.agent = agent;
        f.specific = specific;
        zrtest::Event e(f);
        def.resolve(e.data());
        return e.inst()->cid();
    }
    // What each node holds: "<kind> <label> <input>:<cid>...".
    static std::vector<std::string> held(CorrelationDef& def) {
        std::vector<std::string> out;
        for (const HeldNode& h : heldNodes(def)) {
            std::string s = h.kind + " " + h.label;
            for (const HeldEvent& e : heldEventsOf(h.node))
                s += " " + std::to_string(e.input) + ":" + std::to_string(e.event->eventInst(0)->cid());
            out.push_back(s);
        }
        return out;
    }
    zrtest::LogCapture log;
};

TEST_F(Held, NodesOfTheSameKindAndLabelTakeTheEvents) {
    CorrelationDef old;
    ASSERT_EQ(0, load(old, kGood));
    const uint32_t down = trap(old, 100000, "10.0.0.1", 2);
    const uint32_t up = trap(old, 100001, "10.0.0.2", 3);
    const std::string c = std::to_string(down), u = std::to_string(up);
    const std::vector<std::string> before{"AttrDelay hold 1:" + c, "AgentJoin downup 1:" + c + " 2:" + u,
                                          "EventThresh count 1:" + c + " 1:" + u};
    ASSERT_EQ(before, held(old));

    // The same nodes in a changed text (the delay's window, a new node):
    // every event goes over; the old instance keeps none.
    std::string changed = kGood;
    changed.replace(changed.find(" 30 hold"), 8, " 45 hold");
    changed.replace(changed.find("R RuleSet D U T"), 15, "R RuleSet D U T B");
    changed += "B BlockCorr\nb\n";
    CorrelationDef next;
    ASSERT_EQ(0, load(next, changed));
    HandOverResult r = handOverHeldState(old, next);
    EXPECT_EQ(5, r.kept);
    EXPECT_EQ(0, r.dropped);
    EXPECT_EQ(before, held(next));
    EXPECT_EQ((std::vector<std::string>{"AttrDelay hold", "AgentJoin downup", "EventThresh count"}), held(old));

    // A label changed and a node gone: their events are dropped and named.
    std::string relabelled = kGood;
    relabelled.replace(relabelled.find(" hold "), 6, " wait ");
    relabelled.replace(relabelled.find("R RuleSet D U T"), 15, "R RuleSet D U  ");
    CorrelationDef third;
    ASSERT_EQ(0, load(third, relabelled));
    r = handOverHeldState(next, third);
    EXPECT_EQ(2, r.kept);
    EXPECT_EQ(3, r.dropped);
    EXPECT_EQ((std::vector<std::string>{"AttrDelay 'hold': 1 events", "EventThresh 'count': 2 events"}),
              r.droppedFrom);
    EXPECT_EQ((std::vector<std::string>{"AttrDelay wait", "AgentJoin downup 1:" + c + " 2:" + u}), held(third));
}

TEST_F(Held, HandedDelayIsReleasedAtTheEndOfItsOwnWindow) {
    CorrelationDef old;
    ASSERT_EQ(0, load(old, kGood));
    trap(old, 100000, "10.0.0.1", 2);
    // The new instance begins 20 s into the window: the down is due 10 s
    // later, not a whole heartbeat interval after the hand-over.
    AotClock::set(100020);
    CorrelationDef next;
    ASSERT_EQ(0, load(next, kGood));
    ASSERT_EQ(3, handOverHeldState(old, next).kept);
    AotClock::set(100029);
    next.processHeartbeat();
    EXPECT_EQ("AttrDelay hold 1:", held(next)[0].substr(0, 17));
    AotClock::set(100030);
    next.processHeartbeat();
    EXPECT_EQ("AttrDelay hold", held(next)[0]);
}

TEST_F(Held, WrittenAndReadBackWithIdsAndTimes) {
    QZsnmpSession session{};
    char community[] = "public";
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 6;
    CorrelationDef old;
    ASSERT_EQ(0, load(old, kGood));
    trap(old, 100000, "10.0.0.1", 2);
    trap(old, 100003, "10.0.0.2", 3);
    const std::vector<std::string> before = held(old);
    const std::string text = heldStateText("a.rs", old, &session) + "event garbage\n" +
                             heldStateText("b.rs", old, &session);

    CorrelationDef next;
    ASSERT_EQ(0, load(next, kGood));
    long dropped = 0;
    EXPECT_EQ(5, restoreHeldState("a.rs", next, text, &dropped));
    EXPECT_EQ(0, dropped);
    EXPECT_EQ(before, held(next));
    // The times came back too: the threshold's window and the delay's
    // release go on from the first trap.
    const std::vector<HeldEvent> delayed = heldEventsOf(heldNodes(next)[0].node);
    ASSERT_EQ(1u, delayed.size());
    EXPECT_EQ(100000, delayed[0].event->time().seconds());
    EXPECT_EQ(100000, delayed[0].event->eventInst(0)->time().seconds());

    // A node gone from the text: its lines are dropped and counted.
    CorrelationDef fewer;
    ASSERT_EQ(0, load(fewer, "R RuleSet D\nheld 0\nD SpecificID H\n2 \"\"\n"
                             "H AttrDelay\n\"\" 0 \"\" 30 hold 0 0 0 \"Origin Origin 0~\"\n"));
    dropped = 0;
    EXPECT_EQ(1, restoreHeldState("b.rs", fewer, text, &dropped));
    EXPECT_EQ(4, dropped);
}

// The process's one cap over what every node holds. A million link-downs,
// each from another forged agent, at a threshold whose own limit would let
// it keep them all: it never holds more than the cap, lets the collection
// idle longest go first, and says so in a few lines.
class HeldCap : public Held {
protected:
    void SetUp() override {
        Held::SetUp();
        savedLimit_ = EventThreshDnode::collectionLimit;
        EventThreshDnode::collectionLimit = 0;
        HeldBudget::limit = 1000;
        HeldBudget::dropped = 0;
    }
    void TearDown() override {
        HeldBudget::limit = 0;
        EventThreshDnode::collectionLimit = savedLimit_;
        Held::TearDown();
    }
    static std::string agent(int i) {
        return "10." + std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." +
               std::to_string(i & 255);
    }
    long savedLimit_ = 0;
};

TEST_F(HeldCap, AMillionForgedAgentsStayWithinTheCap) {
    CorrelationDef def;
    ASSERT_EQ(0, load(def, "R RuleSet T\nflood 0\nT EventThresh\n1 3 600 0 ~ Origin ~ count\n"));
    auto* t = heldNodes(def).at(0).node->asEventThreshDnode();
    const long before = HeldBudget::held;
    long most = 0;
    uint32_t firstKept = 0;
    for (int i = 0; i < 1000000; ++i) {
        const uint32_t cid = trap(def, 100000 + i / 20000, agent(i), 2);
        if (i == 999000) firstKept = cid;
        most = std::max(most, HeldBudget::held - before);
    }
    EXPECT_EQ(1000, most);
    EXPECT_EQ(1000, t->collectionCount());
    EXPECT_EQ(999000, HeldBudget::dropped);
    EXPECT_TRUE(log.has("threshold count: the cap of 1000 held events is reached: the collection idle longest was "
                        "dropped (1 dropped so far)"));
    EXPECT_TRUE(log.has("(999000 dropped so far)"));
    EXPECT_LT(log.lines().size(), 1100u);
    // The newest stay, the oldest of them first.
    const std::vector<HeldEvent> kept = heldEventsOf(t);
    ASSERT_EQ(1000u, kept.size());
    EXPECT_EQ(firstKept, kept.front().event->eventInst(0)->cid());
}

// Every kind that holds shares the cap; each lets its own oldest go, so a
// node that floods never takes what another holds.
TEST_F(HeldCap, EveryKindLetsItsOwnOldestGo) {
    HeldBudget::limit = 10;
    CorrelationDef def;
    ASSERT_EQ(0, load(def, kGood));
    // Downs, each held by the delay, the join and the threshold in that
    // order: the 4th fills the cap at the delay, so the join and the
    // threshold let their oldest go; from the 5th the delay does too.
    const long before = HeldBudget::held;
    for (int i = 1; i <= 5; ++i) trap(def, 100000 + i, agent(i), 2);
    const std::vector<HeldNode> nodes = heldNodes(def);
    auto held = [&](int n) { return heldEventsOf(nodes[size_t(n)].node).size(); };
    EXPECT_EQ(4u, held(0));
    EXPECT_EQ(3u, held(1));
    EXPECT_EQ(3u, held(2));
    EXPECT_EQ(10, HeldBudget::held - before);
    EXPECT_TRUE(log.has("delay hold: the cap of 10 held events is reached: its oldest was dropped unreleased"));
    EXPECT_TRUE(log.has(": the cap of 10 held events is reached: its oldest was dropped (1 dropped so far)"));
    EXPECT_TRUE(log.has("threshold count: the cap of 10 held events is reached"));
}

// Joins age out at the heartbeat too: a half that no event reaches any more
// empties once its events leave the window.
TEST_F(Held, JoinHalvesAgeOutAtTheHeartbeat) {
    CorrelationDef def;
    ASSERT_EQ(0, load(def, kGood));
    trap(def, 100000, "10.0.0.1", 2);
    trap(def, 100001, "10.0.0.2", 3);
    Dnode* join = heldNodes(def).at(1).node;
    ASSERT_EQ(2u, heldEventsOf(join).size());
    AotClock::set(100060);
    def.processHeartbeat();
    EXPECT_EQ(2u, heldEventsOf(join).size());  // the down is 60 s old: still within
    AotClock::set(100061);
    def.processHeartbeat();
    EXPECT_EQ(1u, heldEventsOf(join).size());
    AotClock::set(100062);
    def.processHeartbeat();
    EXPECT_EQ(0u, heldEventsOf(join).size());
}

}  // namespace
