// The delay with the test clock: events held and released at the first due
// heartbeat (an age equal to the window releases), the heartbeat interval's
// arithmetic, resets by a matching secondary event in single pass and
// multipass, missing attributes, SwapListItems and the data string.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "aotclock.h"
#include "delaydnodes.h"
#include "engine_fixture.h"
#include "qzsnmp_pdu.h"
#include "zrtoken.h"

namespace {

using zrtest::Held;
using Cids = std::vector<uint32_t>;

class Recorder : public Dnode {
public:
    bool resolve(EventData* e) override {
        got.push_back(e->eventInst(0)->cid());
        return true;
    }
    int processHeartbeat(const char*) override { return 10; }
    Cids got;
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
    uint32_t cid() const { return e->inst()->cid(); }
    std::unique_ptr<zrtest::Event> e;
};

class Delay : public ::testing::Test {
protected:
    void SetUp() override { AotClock::set(1000); }
    void TearDown() override { AotClock::useSystem(); }
    // A heartbeat at time t; the node's own releases (each child adds 10).
    int beat(AttrDelayDnode* d, long t) {
        AotClock::set(t);
        return d->processHeartbeat("rs") - 10 * d->childCount();
    }
    zrtest::LogCapture log;
};

TEST_F(Delay, HeldThenReleasedAtTheFirstDueHeartbeat) {
    Held<AttrDelayDnode> d;  // made at 1000: first walk due at 1030
    d->setTimeWindow(20);
    auto* rec = new Recorder;
    d->Append_dnode(rec);
    Ev a(1005), b(1008);
    EXPECT_TRUE(d->resolve(a.d()));
    EXPECT_TRUE(a.e->inst()->isHandled());
    EXPECT_EQ(25, d->heartbeatInterval());  // (1005 - 1000) + 20
    EXPECT_TRUE(d->resolve(b.d()));
    EXPECT_EQ(25, d->heartbeatInterval());  // 28 is not lower
    EXPECT_TRUE(rec->got.empty());          // nothing passes from resolve
    EXPECT_EQ(0, beat(d.node, 1024));       // not due: 24 < 25
    EXPECT_EQ(1, beat(d.node, 1025));       // due; a is 20 old: the window itself releases
    EXPECT_EQ(Cids{a.cid()}, rec->got);
    EXPECT_EQ(3, d->heartbeatInterval());  // b goes in 3 s
    EXPECT_EQ(0, beat(d.node, 1027));
    EXPECT_EQ(1, beat(d.node, 1028));
    EXPECT_EQ((Cids{a.cid(), b.cid()}), rec->got);
    EXPECT_EQ(120, d->heartbeatInterval());  // nothing held
}

// The window's last second: the heartbeat of the second at which the held
// event is exactly the window old releases it, so a reset that comes in
// that second holds only when it comes before the heartbeat; after it the
// reset finds nothing.
TEST_F(Delay, AnAgeOfExactlyTheWindowReleasesAtThatSecondsHeartbeat) {
    for (bool heartbeatFirst : {false, true}) {
        SCOPED_TRACE(heartbeatFirst ? "heartbeat first" : "trap first");
        AotClock::set(1000);
        Held<AttrDelayDnode> d;
        d->setTimeWindow(30);
        d->addAttributePair("Origin", "Origin", 0);
        auto* rec = new Recorder;
        d->Append_dnode(rec);
        Ev down(1000, "10.0.0.1");
        d->resolve(down.d());
        for (long t = 1001; t < 1030; ++t) EXPECT_EQ(0, beat(d.node, t));
        Ev up(1030, "10.0.0.1");
        if (heartbeatFirst) {
            EXPECT_EQ(1, beat(d.node, 1030)) << "30 s old in a window of 30 s";
            EXPECT_EQ(Cids{down.cid()}, rec->got);
        }
        d->getBySlot(2)->resolve(up.d());
        EXPECT_TRUE(d->saved().empty());
        for (long t = 1030; t < 1200; ++t) EXPECT_EQ(0, beat(d.node, t));
        EXPECT_EQ(heartbeatFirst ? Cids{down.cid()} : Cids{}, rec->got);
    }
}

TEST_F(Delay, TwoExpiredReleasedByOneHeartbeatOldestFirst) {
    Held<AttrDelayDnode> d;
    d->setTimeWindow(5);
    auto* rec = new Recorder;
    d->Append_dnode(rec);
    auto* rec2 = new Recorder;
    d->Append_dnode(rec2);
    Ev a(1001), b(1002);
    d->resolve(a.d());
    d->resolve(b.d());
    EXPECT_EQ(2, beat(d.node, 1100));
    EXPECT_EQ((Cids{a.cid(), b.cid()}), rec->got);
    EXPECT_EQ(rec->got, rec2->got);
    // A heartbeat that is not due still reaches the children.
    AotClock::set(1101);
    EXPECT_EQ(20, d->processHeartbeat(nullptr));
}

TEST_F(Delay, ResetSingleAndMultipass) {
    for (int multipass : {0, 1}) {
        SCOPED_TRACE(multipass ? "multipass" : "single pass");
        Held<AttrDelayDnode> d;
        d->setTimeWindow(30);
        d->addAttributePair("Origin", "Origin", 0);
        d->setMultipass(multipass);
        auto* rec = new Recorder;
        d->Append_dnode(rec);
        Ev a(1001, "10.0.0.1"), b(1002, "10.0.0.1"), c(1003, "10.0.0.1"), other(1004, "10.0.0.2"),
            up(1005, "10.0.0.1");
        for (Ev* e : {&a, &b, &c, &other}) d->resolve(e->d());
        EXPECT_FALSE(d->getBySlot(2)->resolve(up.d()));
        EXPECT_EQ(multipass ? 1 : 3, d->saved().size());
        EXPECT_EQ(multipass ? 1 : 3, beat(d.node, 1100));
        EXPECT_EQ(multipass ? Cids{other.cid()} : (Cids{b.cid(), c.cid(), other.cid()}), rec->got);
    }
}

TEST_F(Delay, EmptyPairsAndMissingAttributes) {
    struct Row {
        const char* what;
        const char* spec1;
        const char* spec2;
        std::vector<std::string> first, second;
        bool held, reset;
    };
    const Row rows[] = {
        {"no pairs: held, and any secondary resets", nullptr, nullptr, {}, {}, true, true},
        {"the second word of three", "1.2", "1.2", {"a link b"}, {"x link"}, true, true},
        {"word 4 of three is missing", "1.4", "1.2", {"a b c"}, {"b"}, false, false},
        {"the secondary lacks its attribute", "1", "2", {"v"}, {"v"}, true, false},
        {"ne of a prefix: false", "1", "1", {"abc"}, {"abcd"}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Held<AttrDelayDnode> d;
        if (r.spec1) d->addAttributePair(r.spec1, r.spec2, std::string(r.what).find("ne ") == 0 ? 1 : 0);
        Ev p(1001, "10.0.0.1", r.first), s(1002, "10.0.0.1", r.second);
        EXPECT_EQ(r.held, d->resolve(p.d()));
        d->getBySlot(2)->resolve(s.d());
        EXPECT_EQ(r.held && !r.reset ? 1 : 0, d->saved().size());
    }
    // eq of a prefix is false as well.
    EXPECT_FALSE(AttrListElem::holds(AttrListElem::EQ, zrcString("abc"), zrcString("abcd")));
}

TEST_F(Delay, SwapListItemsAndWindow) {
    Held<AttrDelayDnode> d;
    d->addAttributePair("a", "b", 0);
    d->addAttributePair("c.2", "d", 3);
    EXPECT_EQ(0, d->SwapListItems(0, 1));
    EXPECT_STREQ("c.2", d->attributePair(0)->attr1Spec.text());
    EXPECT_EQ(2, d->attributePair(0)->attr1Word);
    EXPECT_EQ(3, d->attributePair(0)->cmp);
    EXPECT_STREQ("a", d->attributePair(1)->attr1Spec.text());
    EXPECT_EQ(0, d->SwapListItems(1, 1));
    EXPECT_EQ(1, d->SwapListItems(0, 2));
    EXPECT_TRUE(log.has("AttrDelayDnode::SwapListItems itme out of range. itme1=0 item2=2 attrList.size()=2"));
    EXPECT_EQ(nullptr, d->attributePair(2));
    EXPECT_EQ(600, d->setTimeWindow(0));
    EXPECT_TRUE(log.has("invalid time in PriHalfDelayDnode(long t): 0"));
    EXPECT_EQ(2, d->numSlots());
    EXPECT_EQ(2, d->getBySlot(2)->slotNum());
    EXPECT_EQ(d.node, d->getBySlot(2)->baseSlotDnode());
    EXPECT_EQ(600, d->getBySlot(2)->asSecHalfDelayDnode()->baseSlotTimeWindow());
}

TEST_F(Delay, DataString) {
    struct Row {
        const char* data;
        int pairs;
        const char* stored;
    };
    const Row rows[] = {
        {"Origin 0 Origin 120 LinkDown 4 5 1 \"1.2 1.2 0~\"", 2, "\"\" 0 \"\" 120 LinkDown 4 5 1 \"Origin Origin 0~1.2 1.2 0~\""},
        {"\"\" 0 \"\" 60 D 0 0 0 0", 0, "\"\" 0 \"\" 60 D 0 0 0 \"\""},
        {"\"\" 0 \"\" 0 D 0 0 0 \"\"", 0, "\"\" 0 \"\" 600 D 0 0 0 \"\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        Held<AttrDelayDnode> d;
        EXPECT_EQ(0, d->load(zrString(r.data)));
        EXPECT_EQ(r.pairs, d->attributePairCount());
        zrTokenString out;
        d->store(out);
        EXPECT_STREQ(r.stored, out.c_str());
    }
}

TEST_F(Delay, ExpirySwitchIsTheHeartbeatMark) {
    Held<AttrDelayDnode> d;
    auto* below = new AttrDelayDnode;
    d->Append_dnode(below);
    d->enableEventExpiry();
    EXPECT_TRUE(d->marked());
    EXPECT_FALSE(below->marked());  // not passed on
}

}  // namespace

namespace {

TEST_F(Delay, PrintsAndASecondaryThatOutlivesItsPrimary) {
    auto* d = new AttrDelayDnode;
    ZR_REF(d, "test");
    d->addAttributePair("Origin", "Origin", 0);
    d->setTimeWindow(30);
    Ev a(1001);
    d->resolve(a.d());
    d->printStatus("| ");
    d->printAddress();
    EXPECT_TRUE(log.has("| STATUS:"));
    EXPECT_TRUE(log.has("| 1 Events Saved"));
    EXPECT_TRUE(log.has("ResetOnMatch(" + std::to_string(d->getId()) + ") (Origin == Origin), time=30"));
    Dnode* second = d->getBySlot(2);
    ZR_REF(second, "test");  // its parent still holds it
    ZR_UNREF(d, "test");
    Ev b(1002);
    EXPECT_FALSE(second->resolve(b.d()));
    ZR_UNREF(second, "test");
}

}  // namespace

namespace {

// The delay as it reads: every reset compares the arriving event with each
// held one, oldest first, by the texts attrText gives at that moment; a
// due heartbeat releases, in the order held, each event the window old.
struct DelayModel {
    struct Pair {
        const char* spec1;
        const char* spec2;
        int cmp;
    };
    struct Kept {
        uint32_t cid;
        long time;
        EventData* e;
    };
    std::vector<Pair> pairs;
    long window;
    int multipass;
    std::vector<Kept> held;
    Cids released;

    static std::string text(EventData* e, const char* attr) {
        AttrListElem p(zrString(attr), 0, zrString(attr));
        zrcString t = attrText(e, p.attr1Name, p.attr1Word);
        return std::string(t.text(), size_t(t.length()));
    }
    void hold(const Ev& e, long t) {
        for (const Pair& p : pairs)
            if (text(e.d(), p.spec1).empty()) return;
        held.push_back({e.cid(), t, e.d()});
    }
    void reset(const Ev& s) {
        for (const Pair& p : pairs)
            if (text(s.d(), p.spec2).empty()) return;
        for (size_t i = 0; i < held.size();) {
            bool all = true;
            for (const Pair& p : pairs)
                all = all && AttrListElem::holds(p.cmp, zrcString(text(held[i].e, p.spec1).c_str()),
                                                 zrcString(text(s.d(), p.spec2).c_str()));
            if (!all) {
                ++i;
                continue;
            }
            held.erase(held.begin() + long(i));
            if (!multipass) return;
        }
    }
    void beat(long now) {
        for (size_t i = 0; i < held.size();) {
            if (now - held[i].time >= window) {
                released.push_back(held[i].cid);
                held.erase(held.begin() + long(i));
            } else {
                ++i;
            }
        }
    }
};

// Equalities find the held events by key, orders walk them: either way the
// same events are reset and released, in the same order, as the delay that
// compares each gives; several held under one key are taken oldest first,
// pairs changed (or swapped) while events are held are still compared as
// they are, and words whose texts join alike ("a" "bc", "ab" "c") are told
// apart by their keys.
TEST_F(Delay, KeyedAndWalkedResetsGiveWhatComparingEachGives) {
    using P = DelayModel::Pair;
    struct Form {
        const char* what;
        std::vector<P> pairs;
        int multipass;
        std::vector<P> later;  // the pairs from the stream's middle on, when not empty
        bool swapAtMiddle = false;       // the first two pairs swapped in the stream's middle
        std::vector<std::string> words;  // the words of the texts (empty: k0, k1, k2)
    };
    const Form forms[] = {
        {"agent and link equal (keyed)", {{"Origin", "Origin", 0}, {"1", "1", 0}}, 0, {}, false, {}},
        {"agent and link equal, multipass (keyed)", {{"Origin", "Origin", 0}, {"1", "1", 0}}, 1, {}, false, {}},
        {"a word equal to another (keyed)", {{"1.2", "1.1", 0}}, 0, {}, false, {}},
        {"link less than (walked)", {{"1", "1", 3}}, 0, {}, false, {}},
        {"agent equal, link ge (walked)", {{"Origin", "Origin", 0}, {"1.1", "1.1", 4}}, 1, {}, false, {}},
        {"link ne (walked)", {{"1.2", "1.2", 1}}, 0, {}, false, {}},
        {"agent equal, then agent and link", {{"Origin", "Origin", 0}}, 0, {{"Origin", "Origin", 0}, {"1", "1", 0}},
         false, {}},
        {"agent and link, then link and agent", {{"Origin", "Origin", 0}, {"1", "1", 0}}, 0,
         {{"1", "1", 0}, {"Origin", "Origin", 0}}, false, {}},
        {"agent and link, swapped in place", {{"Origin", "Origin", 0}, {"1", "1", 0}}, 0, {}, true, {}},
        {"two words whose texts join alike (keyed)", {{"1.1", "1.1", 0}, {"1.2", "1.2", 0}}, 1, {}, false,
         {"a", "ab", "bc", "c"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        std::mt19937 rnd(23);
        AotClock::set(1000);
        Held<AttrDelayDnode> d;
        d->setTimeWindow(30);
        d->setMultipass(f.multipass);
        for (const P& p : f.pairs) d->addAttributePair(p.spec1, p.spec2, p.cmp);
        auto* rec = new Recorder;
        d->Append_dnode(rec);
        DelayModel m{f.pairs, 30, f.multipass, {}, {}};
        std::vector<std::unique_ptr<Ev>> evs;
        long t = 1000, lastBeat = 1000;
        int resets = 0;
        for (int i = 0; i < 800; ++i) {
            if (i == 400 && !f.later.empty()) {
                d->clearAttributePairs();
                for (const P& p : f.later) d->addAttributePair(p.spec1, p.spec2, p.cmp);
                m.pairs = f.later;
            }
            if (i == 400 && f.swapAtMiddle) {
                ASSERT_EQ(0, d->SwapListItems(0, 1));
                std::swap(m.pairs[0], m.pairs[1]);
            }
            t += long(rnd() % 3);
            const std::string agent = "10.0.0." + std::to_string(1 + rnd() % 3);
            std::vector<std::string> texts;
            if (rnd() % 16 != 0 && f.words.empty())
                texts.push_back("k" + std::to_string(rnd() % 3) + " k" + std::to_string(rnd() % 3));
            else if (!f.words.empty())
                texts.push_back(f.words[rnd() % f.words.size()] + " " + f.words[rnd() % f.words.size()]);
            evs.push_back(std::make_unique<Ev>(t, agent, texts));
            const Ev& e = *evs.back();
            if (rnd() % 4 != 0) {
                d->resolve(e.d());
                m.hold(e, t);
            } else {
                d->getBySlot(2)->resolve(e.d());
                const size_t before = m.held.size();
                m.reset(e);
                resets += int(before - m.held.size());
            }
            // Heartbeats 120 s apart are always due.
            if (t - lastBeat >= 120) {
                lastBeat = t;
                beat(d.node, t);
                m.beat(t);
            }
        }
        EXPECT_GT(resets, 30);
        EXPECT_GT(m.released.size(), 10u);
        EXPECT_EQ(m.released, rec->got);
        Cids kept, saved;
        for (const auto& k : m.held) kept.push_back(k.cid);
        for (SavedEvents::Entry* h = d->saved().oldest(); h; h = h->next) saved.push_back(h->event->eventInst(0)->cid());
        EXPECT_EQ(kept, saved);
    }
}

}  // namespace
