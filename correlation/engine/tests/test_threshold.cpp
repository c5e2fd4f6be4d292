// The event threshold: every row of the transition table, counts 0 and 1,
// units and the window in seconds, keys by attribute with word indexes and
// missing attributes, collection labels, printStatus, data strings with and
// without markers, and word indexes that survive a write and a read; the
// heartbeat letting go of groups whose window ended without changing what
// passes, and the limit on groups a node holds.
#include <climits>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aotclock.h"
#include "engine_fixture.h"
#include "qzsnmp_pdu.h"
#include "threshdnode.h"
#include "zrtoken.h"

namespace {

using zrtest::Held;

class Counter : public Dnode {
public:
    bool resolve(EventData*) override {
        ++got;
        return answer;
    }
    int got = 0;
    bool answer = true;
};

struct Ev {
    explicit Ev(long t, const std::string& agent = "10.0.0.1", const std::vector<std::string>& texts = {}) {
        AotClock::set(t);
        zrtest::TrapFields f;
        f.agent = agent;
        QZsnmpPdu* pdu = zrtest::makePdu(f);
        for (const std::string& s : texts) zrtest::addBinding(pdu, 0x04, s);
        e = std::make_unique<zrtest::Event>(pdu);
    }
    EventData* d() const { return e->data(); }
    std::unique_ptr<zrtest::Event> e;
};

class Threshold : public ::testing::Test {
protected:
    void TearDown() override { AotClock::useSystem(); }
    zrtest::LogCapture log;
    zrtest::MaskScope trace{AOT_RESOLVE};
};

struct Step {
    long t;
    bool passes;
    const char* line;  // a trace line the step writes
};
struct Row {
    const char* what;
    int type, count;
    std::vector<Step> steps;
};

// Window 60 s (one minute), one key.
TEST_F(Threshold, TransitionTable) {
    const Row rows[] = {
        {"first: empty, count above 0", 0, 3, {{0, true, "FIRST threshold is TRUE because the eventList is empty"}}},
        {"first: empty, count 0", 0, 0, {{0, false, "FIRST threshold is FALSE because the threshCount is 0"}}},
        {"first: inside the window, then full",
         0,
         3,
         {{0, true, ""},
          {10, true, "FIRST threshold is TRUE because the eventList size is 1"},
          {20, true, "eventList size is 2"},
          {30, false, "FIRST threshold is FALSE because the eventList size is already 3"},
          {60, false, "already 3"},  // exactly the window after the oldest: still inside
          {61, true, "clearing the eventList to start a new 60 second time window"},
          {62, true, "FIRST threshold is TRUE because the eventList size is 1"}}},
        {"at: empty, count 1", 1, 1, {{0, true, "AT threshold is TRUE because the eventList is empty and threshCount == 1."}}},
        {"at: empty, other count", 1, 3, {{0, false, "AT threshold is FALSE because the eventList is empty."}}},
        {"at: inside",
         1,
         3,
         {{0, false, ""},
          {1, false, "AT threshold is FALSE because the eventList has 1 events."},
          {2, true, "AT threshold is TRUE because the eventList has 2 events."},
          {3, false, "AT threshold is FALSE because the eventList has 3 events."}}},
        {"at: new window, reached, count 1",
         1,
         1,
         {{0, true, ""},
          {61, true, "AT threshold is TRUE because a new threshTime window is starting and threshCount==1"}}},
        {"at: new window, reached, other count",
         1,
         2,
         {{0, false, ""}, {1, true, ""}, {70, false, "AT threshold is FALSE because a new threshTime window is starting."},
          {71, true, "has 1 events"}}},
        {"at: new window, not reached: slide",
         1,
         3,
         {{0, false, ""},
          {50, false, ""},
          {100, false, "AT threshold is FALSE threshCount has not yet been reached. new eventList size is 1"},
          {101, true, "has 2 events"}}},
        {"after: empty, count 0", 2, 0, {{0, true, "AFTER threshold is TRUE because the eventList is empty and threshCount == 0."}}},
        {"after: empty, other count", 2, 2, {{0, false, "AFTER threshold is FALSE because the eventList is empty."}}},
        {"after: inside",
         2,
         2,
         {{0, false, ""},
          {1, false, "AFTER threshold is FALSE because the eventList has only 1 events."},
          {2, true, "AFTER threshold is TRUE because eventList size is 2"},
          {3, true, "size is 2"}}},
        {"after: new window, above, count 0",
         2,
         0,
         {{0, true, ""}, {1, true, ""}, {70, true, "AFTER threshold is TRUE because a new time window is starting and threshCount == 0."}}},
        {"after: new window, above, other count",
         2,
         1,
         {{0, false, ""},
          {1, true, ""},
          {2, true, ""},
          {70, false, "AFTER threshold is FALSE because the eventList has only 0 events."}}},
        {"after: new window, at or below: slide",
         2,
         2,
         {{0, false, ""},
          {50, false, ""},
          {100, false, "AFTER threshold is FALSE because the eventList has only 1 events."},
          {101, true, "size is 2"}}},
        {"invalid type", 5, 1, {{0, false, "ERROR: threshType = 5 is invalid."}, {1, false, "is invalid."}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Held<EventThreshDnode> n;
        n->load(zrString((std::to_string(r.type) + " " + std::to_string(r.count) + " 1 1 ~ ~ T").c_str()));
        ASSERT_EQ(60, n->getThreshTime());
        auto* c = new Counter;
        n->Append_dnode(c);
        for (const Step& s : r.steps) {
            SCOPED_TRACE("t=" + std::to_string(s.t));
            zrtest::LogCapture l;
            Ev e(1000 + s.t);
            EXPECT_EQ(s.passes, n->resolve(e.d()));
            if (*s.line) {
                EXPECT_TRUE(l.has(s.line)) << l.text();
            }
        }
    }
}

TEST_F(Threshold, AfterWithNewWindowAboveCountClears) {
    // The after kind stops saving at its count, so a list above the count
    // is one saved under a larger count, lowered since (as the editor can).
    Held<EventThreshDnode> n;
    n->load(zrString("2 3 1 1 ~ ~ T"));
    std::vector<std::unique_ptr<Ev>> evs;
    for (long t : {0, 1, 2}) {
        evs.push_back(std::make_unique<Ev>(1000 + t));
        n->resolve(evs.back()->d());
    }
    n->setThreshCount(1);
    zrtest::LogCapture l;
    Ev late(1100);
    EXPECT_FALSE(n->resolve(late.d()));
    EXPECT_TRUE(l.has("AFTER threshold is FALSE because a new time window is starting."));
    EXPECT_TRUE(l.has("doThreshold: updated eventList size is 1, return condition=0"));
}

TEST_F(Threshold, UnitsAndThreshTime) {
    struct Row {
        const char* data;
        int seconds;
    };
    const Row rows[] = {{"0 1 10 0 ~ ~ T", 10}, {"0 1 10 1 ~ ~ T", 600},     {"0 1 5 2 ~ ~ T", 18000},
                        {"0 1 2 3 ~ ~ T", 172800}, {"0 1 5 7 ~ ~ T", 0}, {"0 1 0 1 ~ ~ T", 0},
                        // Periods whose seconds pass an int: the longest window, never a wrapped one.
                        {"0 777 77771775 1 ~ ~ T", INT_MAX}, {"0 1 2147483647 3 ~ ~ T", INT_MAX},
                        {"0 1 -2147483647 3 ~ ~ T", INT_MIN}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        Held<EventThreshDnode> n;
        n->load(zrString(r.data));
        EXPECT_EQ(r.seconds, n->getThreshTime());
    }
    Held<EventThreshDnode> n;
    EXPECT_EQ(0, n->getThreshType());
    EXPECT_EQ(1, n->getThreshCount());
    EXPECT_EQ(1, n->getTimeUnit());
    EXPECT_EQ(0, n->getThreshTime());
    n->setTimePeriod(5);
    n->setTimeUnit(2);
    EXPECT_EQ(0, n->getThreshTime());  // the setters do not recompute it
    // A window of 0 s: one second after the oldest starts a new window.
    n->setThreshType(0);
    n->Append_dnode(new Counter);
    Ev a(0), b(0), c(1);
    EXPECT_TRUE(n->resolve(a.d()));
    EXPECT_FALSE(n->resolve(b.d()));
    EXPECT_TRUE(n->resolve(c.d()));
}

TEST_F(Threshold, KeysWordIndexesAndMissingAttributes) {
    Held<EventThreshDnode> n;
    n->load(zrString("0 1 1 1 ~ 1.2 ~ T"));
    EXPECT_STREQ("1.2", n->attributeName(0));
    auto* c = new Counter;
    n->Append_dnode(c);
    // Keyed on the second word of binding 1: "x port7 y" and "z port7"
    // share a key; one word only, or no binding, key on the empty text.
    Ev a(0, "10.0.0.1", {"x port7 y"}), b(1, "10.0.0.2", {"z port7"}), d(2, "10.0.0.3", {"port8"}),
        e(3, "10.0.0.4"), f(4, "10.0.0.5", {"a port9"});
    EXPECT_TRUE(n->resolve(a.d()));
    EXPECT_FALSE(n->resolve(b.d()));
    EXPECT_TRUE(n->resolve(d.d()));
    EXPECT_FALSE(n->resolve(e.d()));  // "" like d
    EXPECT_TRUE(n->resolve(f.d()));
    EXPECT_EQ(3, n->collectionCount());
    // The passing event still asks the children.
    c->answer = false;
    Ev g(100, "10.0.0.1", {"q port7"});
    EXPECT_FALSE(n->resolve(g.d()));
    EXPECT_EQ(4, c->got);
}

// A number is keyed as its text: a signed value set by a node and the
// trap's unsigned one share a group when their digits agree, and two
// negative values of other digits do not.
TEST_F(Threshold, NumbersKeyAsTheirText) {
    struct Side {
        uint32_t specific;  // the trap's (unsigned)
        bool setSigned;     // then set to `value` as a signed number
        int32_t value;
    };
    struct Row {
        Side a, b;
        bool shared;
    };
    const Row rows[] = {
        {{5, false, 0}, {6, true, 5}, true},
        {{1, true, -5}, {1, true, -6}, false},
        {{1, true, -5}, {4294967291u, false, 0}, false},
        {{1, true, INT32_MIN}, {1, true, INT32_MIN}, true},
        {{7, false, 0}, {7, false, 0}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a.specific << "/" << r.a.value << " " << r.b.specific << "/" << r.b.value);
        Held<EventThreshDnode> n;
        n->load(zrString("0 1 1 1 ~ Specific ~ T"));
        n->Append_dnode(new Counter);
        auto event = [](const Side& side) {
            zrtest::TrapFields f;
            f.specific = int(side.specific);
            auto e = std::make_unique<zrtest::Event>(f);
            if (side.setSigned) e->inst()->setAttribute(EventInst::specificIndex, side.value);
            return e;
        };
        auto a = event(r.a), b = event(r.b);
        EXPECT_TRUE(n->resolve(a->data()));
        EXPECT_EQ(!r.shared, n->resolve(b->data()));
        EXPECT_EQ(r.shared ? 1 : 2, n->collectionCount());
    }
}

TEST_F(Threshold, EmptiedCollectionsAreDropped) {
    // First with count 0 never saves: no collection stays behind and no
    // event logs about empty ones.
    Held<EventThreshDnode> n;
    n->load(zrString("0 0 1 1 ~ Origin ~ T"));
    std::vector<std::unique_ptr<Ev>> evs;
    for (int i = 0; i < 20; ++i) {
        evs.push_back(std::make_unique<Ev>(i, "10.0.0." + std::to_string(i % 3 + 1)));
        EXPECT_FALSE(n->resolve(evs.back()->d()));
    }
    EXPECT_EQ(0, n->collectionCount());
    EXPECT_FALSE(log.has("evd is NULL"));
}

TEST_F(Threshold, LabelsAndPrintStatus) {
    Held<EventThreshDnode> n;
    n->load(zrString("1 3 1 1 ~ Origin Specific ~ T"));
    Ev a(0, "10.1.1.5");
    n->resolve(a.d());
    {
        zrtest::LogCapture l;
        n->printStatus("> ");
        EXPECT_TRUE(l.has("> SAVED EVENTS:"));
        // Origin's value is the raw address number; Specific 1.
        EXPECT_TRUE(l.has("> EventDataCollection:(O=")) << l.text();
        EXPECT_TRUE(l.has(",S=1(")) << l.text();
    }
    Held<EventThreshDnode> plain;
    {
        zrtest::LogCapture l;
        plain->printStatus("> ");
        EXPECT_TRUE(l.has("DEFAULT EventDataCollection:"));
        EXPECT_TRUE(l.has("EventThreshDnode::printStatus ERROR: first evd is NULL"));
    }
    Ev b(0);
    plain->resolve(b.d());
    {
        zrtest::LogCapture l;
        plain->printStatus("> ");
        EXPECT_TRUE(l.has("> EventTime "));
        EXPECT_FALSE(l.has("first evd is NULL"));
    }
    Held<EventThreshDnode> keyed;
    keyed->load(zrString("0 1 1 1 ~ Origin ~ T"));
    zrtest::LogCapture l;
    keyed->printStatus("> ");
    EXPECT_TRUE(l.has("> No saved events"));
    keyed->printAddress();
    EXPECT_TRUE(l.has("EventThreshDnode Count=1 Compare=first Time=60secs"));
    std::ostringstream os;
    Held<EventThreshDnode> text;
    text->load(zrString("0 3 10 1 ~ ~ T"));
    os << *text.node;
    EXPECT_EQ("EventThreshDnode(Thresh: first 3 events in 10 minutes)", os.str());
    EXPECT_STREQ(" 3 in 10", text->argumentText().text());
}

TEST_F(Threshold, DataStrings) {
    struct Row {
        const char* data;
        int count;
        const char* stored;
    };
    const Row rows[] = {
        {"2 5 2 1 ~ Origin ~ Thresh1", 1, "2 5 2 1 ~ Origin ~ Thresh1"},
        {"1 3 10 0 ~ ~ T1", 0, "1 3 10 0 ~ ~ T1"},
        {"0 1 5 1 Origin T1", 1, "0 1 5 1 ~ Origin ~ T1"},  // the older form, without markers
        {"0 1 5 1 ~ Origin.2 1.3 ~ T2", 2, "0 1 5 1 ~ Origin.2 1.3 ~ T2"},  // word indexes kept
        {"0x1 010 5 1 ~ ~ T", 0, "1 8 5 1 ~ ~ T"},
        {"0 1 5 1 ~ a b c d e f g h i j k ~ T", 9, "0 1 5 1 ~ a b c d e f g h i ~ T"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        Held<EventThreshDnode> n;
        EXPECT_EQ(0, n->load(zrString(r.data)));
        EXPECT_EQ(r.count, n->getAttributeCount());
        zrTokenString out;
        n->store(out);
        EXPECT_STREQ(r.stored, out.c_str());
        Held<EventThreshDnode> again;
        again->load(out);
        zrTokenString twice;
        again->store(twice);
        EXPECT_STREQ(out.c_str(), twice.c_str());
    }
    EXPECT_TRUE(log.has("more than nine attribute specs; 'j' ignored"));
}

TEST_F(Threshold, AttributeSetters) {
    Held<EventThreshDnode> n;
    n->setAttributeName(2, "Origin");
    EXPECT_EQ(3, n->getAttributeCount());
    EXPECT_STREQ("", n->attributeName(0));
    n->setAttributeName(9, "x");
    n->setAttributeName(-1, "x");
    EXPECT_EQ(3, n->getAttributeCount());
    EXPECT_TRUE(log.has("attribute index 9 ignored"));
    EXPECT_TRUE(log.has("attribute index -1 ignored"));
    n->setAttributeName(0, "1.4");
    EXPECT_EQ(4, n->attributeIndex(0));
    n->setAttributeCount(1);
    EXPECT_EQ(nullptr, n->attributeName(1));
    n->setAttributeCount(20);
    EXPECT_EQ(9, n->getAttributeCount());
}

// Groups come and go by heartbeat and limit; no trace, since thousands of
// events pass.
class ThresholdGroups : public ::testing::Test {
protected:
    void TearDown() override {
        EventThreshDnode::collectionLimit = savedLimit_;
        AotClock::useSystem();
    }
    zrtest::LogCapture log;
    const long savedLimit_ = EventThreshDnode::collectionLimit;
};

// Letting a group go at the heartbeat once its window has ended changes
// nothing that passes: the same events into a node with a heartbeat every
// second and into one without give the same answers, for every kind and
// the counts at its edges, keyed and unkeyed.
TEST_F(ThresholdGroups, HeartbeatExpiryPassesWhatTheTablePasses) {
    struct Kind {
        int type, count;
    };
    const Kind kinds[] = {{0, 0}, {0, 1}, {0, 3}, {1, 1}, {1, 3}, {2, 0}, {2, 2}};
    for (const Kind& k : kinds) {
        for (const char* keys : {"~ Origin ~", "~ ~"}) {
            const std::string data = std::to_string(k.type) + " " + std::to_string(k.count) + " 3 0 " + keys + " T";
            SCOPED_TRACE(data);
            Held<EventThreshDnode> beating, still;
            beating->load(zrString(data.c_str()));
            still->load(zrString(data.c_str()));
            beating->Append_dnode(new Counter);
            still->Append_dnode(new Counter);
            // Bursts and pauses longer than the window, over three agents.
            uint32_t seed = 7;
            long t = 1000;
            int expired = 0;
            for (int i = 0; i < 400; ++i) {
                seed = seed * 1103515245u + 12345u;
                const long step = (seed >> 16) % 7 == 0 ? 4 + long(seed >> 20) % 8 : long(seed >> 18) % 3;
                for (long s = 1; s <= step; ++s) {
                    AotClock::set(t + s);
                    const int before = beating->collectionCount();
                    beating->processHeartbeat("r");
                    expired += before - beating->collectionCount();
                }
                t += step;
                Ev e(t, "10.0.0." + std::to_string((seed >> 8) % 3 + 1));
                ASSERT_EQ(still->resolve(e.d()), beating->resolve(e.d())) << "event " << i << " at " << t;
            }
            const bool keyed = keys[2] == 'O';
            if (keyed && !(k.type == 0 && k.count == 0)) {
                EXPECT_GT(expired, 0);
            }
        }
    }
}

// The at kind keeps no more than its count inside a window: what comes
// after changes nothing, and one agent's flood inside a day-long window
// would otherwise keep every trap. The next window still begins afresh.
TEST_F(Threshold, AtKeepsNoMoreThanItsCount) {
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        Held<EventThreshDnode> n;
        n->load(zrString(("1 " + std::to_string(count) + " 1 3 ~ Origin ~ T").c_str()));
        n->Append_dnode(new Counter);
        int passed = 0;
        for (int i = 0; i < 50; ++i) {
            Ev e(i);
            passed += n->resolve(e.d());
        }
        EXPECT_EQ(count > 0 ? 1 : 0, passed);
        zrtest::LogCapture status;
        n->printStatus("> ");
        size_t kept = 0;
        for (const std::string& l : status.lines()) kept += l.find("> Event ") != std::string::npos;
        EXPECT_EQ(size_t(std::max(count, 1)), kept) << status.text();
        Ev later(86400 + 100);
        EXPECT_EQ(count == 1, n->resolve(later.d()));
    }
}

// A held event is never passed on again, so the node keeps no reference to
// the event data it counted (an event of one instance goes once passed on);
// what it gives back for a status, a handover or the held-state file is
// the same trap with the same id and times, and an event joined from two
// traps comes back as it was. A node given them goes on with their window.
TEST_F(Threshold, HeldEventsComeBackAsTheyWereCounted) {
    Held<EventThreshDnode> n;
    n->load(zrString("1 3 60 0 ~ Origin ~ T"));
    auto a = std::make_unique<Ev>(1000, "10.0.0.7", std::vector<std::string>{"port 3 down"});
    const uint32_t refs = a->d()->refcount();
    const uint32_t cid = a->e->inst()->cid();
    const std::string origin = a->e->inst()->getAttribute("Origin").asString().text();
    EXPECT_FALSE(n->resolve(a->d()));
    EXPECT_EQ(refs, a->d()->refcount()) << "the node holds a reference to the event data";
    a.reset();
    Ev b1(1010, "10.0.0.7"), b2(1011, "10.0.0.8");
    EventData* joined = *b1.d() + b2.e->inst();
    ZR_REF(joined, "test");
    EXPECT_FALSE(n->resolve(joined));

    std::vector<EventData*> held;
    n->heldEvents(held);
    ASSERT_EQ(2u, held.size());
    EventInst* remade = held[0]->eventInst(0);
    ASSERT_NE(nullptr, remade);
    EXPECT_EQ(1, held[0]->instanceCount());
    EXPECT_EQ(cid, remade->cid());
    EXPECT_EQ(1000, remade->time().seconds());
    EXPECT_EQ(1000, held[0]->time().seconds());
    EXPECT_EQ(origin, remade->getAttribute("Origin").asString().text());
    EXPECT_STREQ("port 3 down", remade->getAttribute("1").asString().text());
    EXPECT_EQ(joined, held[1]);
    EXPECT_EQ(2, held[1]->instanceCount());
    // Making them again draws no correlation id.
    Ev after(1012);
    EXPECT_EQ(b2.e->inst()->cid() + 1, after.e->inst()->cid());

    // Given to two nodes: a third trap 59 s after the first one counted
    // passes; 61 s after, the first has left the window and it does not.
    for (const auto& [t, passes] : std::vector<std::pair<long, bool>>{{1059, true}, {1061, false}}) {
        SCOPED_TRACE(t);
        Held<EventThreshDnode> next;
        next->load(zrString("1 3 60 0 ~ Origin ~ T"));
        next->Append_dnode(new Counter);
        for (EventData* e : held) next->keepHeld(e);
        Ev third(t, "10.0.0.7");
        EXPECT_EQ(passes, next->resolve(third.d()));
    }
    ZR_UNREF(joined, "test");
}

TEST_F(ThresholdGroups, AGroupGoesOnceItsLastEventLeavesTheWindow) {
    Held<EventThreshDnode> n, plain;
    n->load(zrString("1 3 60 0 ~ Origin ~ T"));
    plain->load(zrString("0 1 60 0 ~ ~ P"));
    Ev a(0, "10.0.0.1"), b(30, "10.0.0.2"), a2(40, "10.0.0.1"), p(30);
    n->resolve(a.d());
    n->resolve(b.d());
    n->resolve(a2.d());
    plain->resolve(p.d());
    ASSERT_EQ(2, n->collectionCount());
    struct Beat {
        long at;
        int gone, held;  // of the keyed node
    };
    // The window is 60 s: exactly 60 s after a group's last event it stays.
    const Beat beats[] = {{90, 0, 2}, {91, 1, 1}, {100, 0, 1}, {101, 1, 0}, {200, 0, 0}};
    for (const Beat& b : beats) {
        SCOPED_TRACE(b.at);
        EXPECT_EQ(b.gone, n->expireCollections(b.at));
        EXPECT_EQ(b.held, n->collectionCount());
    }
    // The unkeyed node's one collection is emptied alike: the next event
    // is again the first of its window.
    zrtest::LogCapture status;
    plain->expireCollections(90);
    plain->printStatus("> ");
    EXPECT_FALSE(status.has("first evd is NULL")) << status.text();
    EXPECT_EQ(1, plain->expireCollections(91));
    plain->printStatus("> ");
    EXPECT_TRUE(status.has("first evd is NULL")) << status.text();
    // Nothing of this is said: no limit was reached.
    EXPECT_FALSE(log.has("let go of")) << log.text();
}

TEST_F(ThresholdGroups, AtItsLimitTheGroupIdleLongestGoes) {
    EventThreshDnode::collectionLimit = 3;
    Held<EventThreshDnode> n;
    n->load(zrString("0 1 60 0 ~ Origin ~ T"));
    n->Append_dnode(new Counter);
    struct Step {
        long t;
        const char* agent;
        bool passes;  // first of 1: only an agent's first event of a window
        int held;
    };
    const Step steps[] = {
        {0, "10.0.0.1", true, 1},  {1, "10.0.0.2", true, 2},  {2, "10.0.0.3", true, 3},
        {3, "10.0.0.1", false, 3},                              // .1 used again: .2 is idle longest
        {4, "10.0.0.4", true, 3},                               // .2 goes
        {5, "10.0.0.2", true, 3},                               // .2 is new again; .3 goes
        {6, "10.0.0.1", false, 3},                              // .1 was kept
        {7, "10.0.0.3", true, 3},                               // .4 goes
    };
    std::vector<std::unique_ptr<Ev>> evs;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        evs.push_back(std::make_unique<Ev>(s.t, s.agent));
        EXPECT_EQ(s.passes, n->resolve(evs.back()->d()));
        EXPECT_EQ(s.held, n->collectionCount());
    }
    EXPECT_TRUE(log.has("threshold T holds its limit of 3 collections: the one idle longest was dropped "
                        "(1 dropped so far)"))
        << log.text();
    EXPECT_FALSE(log.has("(2 dropped so far)"));
    // The flood's end is said once its groups are let go.
    EXPECT_EQ(3, n->expireCollections(100));
    EXPECT_TRUE(log.has("threshold T let go of 3 collections whose window ended and dropped 3 at its limit; 0 held"))
        << log.text();
    EXPECT_EQ(0, n->expireCollections(200));
    EXPECT_EQ(1u, [&] {
        size_t k = 0;
        for (const std::string& l : log.lines()) k += l.find("let go of") != std::string::npos;
        return k;
    }());
}

// The groups of a flood's last seconds leave their windows one heartbeat
// after another: the flood's end is told once, when the last has gone, with
// every group counted, where it was told at the first heartbeat that let one
// go and never again.
TEST_F(ThresholdGroups, AFloodsEndIsToldWhenItsLastGroupHasGone) {
    EventThreshDnode::collectionLimit = 3;
    Held<EventThreshDnode> n;
    n->load(zrString("0 1 10 0 ~ Origin ~ T"));
    n->Append_dnode(new Counter);
    std::vector<std::unique_ptr<Ev>> evs;
    for (long t = 0; t < 6; ++t) {
        AotClock::set(1000 + t);
        evs.push_back(std::make_unique<Ev>(1000 + t, "10.0.0." + std::to_string(t + 1)));
        n->resolve(evs.back()->d());
    }
    for (long t = 14; t <= 16; ++t) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(log.has("let go of")) << log.text();
        AotClock::set(1000 + t);
        EXPECT_EQ(1, n->expireCollections(1000 + t));
    }
    EXPECT_TRUE(log.has("threshold T let go of 3 collections whose window ended and dropped 3 at its limit; 0 held"))
        << log.text();
    n->expireCollections(1100);
    size_t told = 0;
    for (const std::string& l : log.lines()) told += l.find("let go of") != std::string::npos;
    EXPECT_EQ(1u, told) << log.text();
}

// 60,000 link-downs, each from another forged agent: the node never holds
// more than its limit, the log counts the rest in a few lines, and once the
// window has passed the heartbeat leaves nothing.
TEST_F(ThresholdGroups, SixtyThousandForgedAgentsStayUnderTheLimit) {
    Held<EventThreshDnode> n;
    n->load(zrString("1 3 10 0 ~ Origin ~ T"));
    const int forged = 60000;
    int most = 0;
    for (int i = 0; i < forged; ++i) {
        const long t = 1000 + i / 2000;  // 2,000 a second
        AotClock::set(t);
        n->processHeartbeat("r");
        Ev e(t, "10." + std::to_string(i >> 16 & 255) + "." + std::to_string(i >> 8 & 255) + "." +
                    std::to_string(i & 255));
        n->resolve(e.d());
        most = std::max(most, n->collectionCount());
    }
    EXPECT_EQ(10000, most);
    EXPECT_TRUE(log.has("holds its limit of 10000 collections"));
    EXPECT_TRUE(log.has("(40000 dropped so far)")) << log.text();
    EXPECT_LT(log.lines().size(), 100u);
    AotClock::set(1000 + forged / 2000 + 11);
    n->processHeartbeat("r");
    EXPECT_EQ(0, n->collectionCount());
    EXPECT_TRUE(log.has("; 0 held")) << log.text();
}

}  // namespace
