// Joins with the test clock: the window's edges, both directions of the
// agent join and the order of what the children receive, several saved
// events against one arrival, single pass and multipass, pairs with word
// specs, missing attributes, the data strings, the bound on a half; and the
// keyed scans against the scans as written, on random streams.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "aotclock.h"
#include "engine_fixture.h"
#include "joindnodes.h"
#include "qzsnmp_pdu.h"
#include "zrtoken.h"

namespace {

using zrtest::Held;
using Cids = std::vector<uint32_t>;

// A child that records the instances (as correlation ids) of every event
// data it is offered.
class Recorder : public Dnode {
public:
    // The ids are copied at the time of the offer because the join may go on adding instances to
    // the same event data. A kept pointer would show the final list for every offer.
    bool resolve(EventData* e) override {
        Cids c;
        for (int i = 0; i < e->instanceCount(); ++i) c.push_back(e->eventInst(i)->cid());
        got.push_back(c);
        return answer;
    }
    std::vector<Cids> got;
    bool answer = true;
};

// A trap of one agent at a time of the test clock, with optional bindings.
struct Ev {
    // The clock is set before the event is built, since the event takes its time from it. The
    // clock then stays at the time of the Ev built last, even while earlier ones are being
    // resolved.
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

// Lists the saved entries oldest first, each by its first instance alone. Instances that a match
// has added to an entry do not show here and need a check of their own.
Cids savedCids(HalfJoinDnode* h) {
    Cids c;
    for (SavedEvents::Entry* e = h->saved().oldest(); e; e = e->next) c.push_back(e->event->eventInst(0)->cid());
    return c;
}

class Joins : public ::testing::Test {
protected:
    // The clock is shared by the whole process, so a test time left in place would reach later
    // tests.
    void TearDown() override { AotClock::useSystem(); }
    zrtest::LogCapture log;
};

struct AgentPlan {
    const char* what;
    long secondaryAt;
    bool matches;
};

TEST_F(Joins, AgentJoinWindowEdgesBothDirections) {
    // A primary at 0, then a secondary of the same agent: delta 60 is
    // inside a window of 60, 61 is not.
    const AgentPlan plans[] = {{"delta equal to the window", 60, true}, {"one second more", 61, false}};
    for (const AgentPlan& p : plans) {
        SCOPED_TRACE(p.what);
        Held<AgentJoinDnode> j;
        j->setTime(60);
        auto* rec = new Recorder;
        j->Append_dnode(rec);
        // The join is a pair of nodes. Slot 2 is its secondary half, which takes the other input
        // and saves events in a list of its own.
        Dnode* second = j->getBySlot(2);
        Ev pri(1000), sec(1000 + p.secondaryAt);
        // A primary that finds no saved secondary answers false, although it has been saved for a
        // later one.
        EXPECT_FALSE(j->resolve(pri.d()));
        EXPECT_EQ(p.matches, second->resolve(sec.d()));
        if (p.matches) {
            ASSERT_EQ(1u, rec->got.size());
            EXPECT_EQ((Cids{sec.cid(), pri.cid()}), rec->got[0]);  // the secondary's own instance first
        } else {
            EXPECT_TRUE(rec->got.empty());
        }
        EXPECT_TRUE(savedCids(j.node).empty());  // matched or found too old
        // The arriving event is saved on its own side whether or not it matched; only the entries
        // on the opposite side are used up.
        EXPECT_EQ(Cids{sec.cid()}, savedCids(second->asSecHalfJoinDnode()));
    }

    // The other direction: a saved secondary, then a primary: a new event
    // data of the secondary's instances, then the primary's.
    Held<AgentJoinDnode> j;
    auto* rec = new Recorder;
    j->Append_dnode(rec);
    Dnode* second = j->getBySlot(2);
    // The secondary is saved first and the primary comes 20 seconds later. The children get the
    // same order as in the other direction, the secondary's instance before the primary's.
    Ev sec(2000), pri(2020);
    EXPECT_FALSE(second->resolve(sec.d()));
    EXPECT_TRUE(j->resolve(pri.d()));
    ASSERT_EQ(1u, rec->got.size());
    EXPECT_EQ((Cids{sec.cid(), pri.cid()}), rec->got[0]);
    EXPECT_TRUE(savedCids(second->asSecHalfJoinDnode()).empty());
    EXPECT_EQ(Cids{pri.cid()}, savedCids(j.node));
}

TEST_F(Joins, AgentJoinSeveralSavedAgainstOneAndOtherAgents) {
    Held<AgentJoinDnode> j;
    auto* rec = new Recorder;
    j->Append_dnode(rec);
    Dnode* second = j->getBySlot(2);
    Ev a0(0, "10.0.0.1"), b(2, "10.0.0.2"), a5(5, "10.0.0.1"), s(10, "10.0.0.1");
    j->resolve(a0.d());
    j->resolve(b.d());
    j->resolve(a5.d());
    // The scan takes the saved primaries from the oldest. a0 is added to s and offered as {s, a0},
    // then b is passed over for its agent, then a5 is added and offered as {s, a0, a5}. Both
    // matched primaries leave the list.
    EXPECT_TRUE(second->resolve(s.d()));
    // Two offers in scan order; the second carries both copied instances.
    ASSERT_EQ(2u, rec->got.size());
    EXPECT_EQ((Cids{s.cid(), a0.cid()}), rec->got[0]);
    EXPECT_EQ((Cids{s.cid(), a0.cid(), a5.cid()}), rec->got[1]);
    EXPECT_EQ(Cids{b.cid()}, savedCids(j.node));  // another agent stays
    // The saved secondary is s with both copies behind it: a later primary
    // of the agent combines with all of them.
    Ev p(20, "10.0.0.1");
    j->resolve(p.d());
    ASSERT_EQ(3u, rec->got.size());
    EXPECT_EQ((Cids{s.cid(), a0.cid(), a5.cid(), p.cid()}), rec->got[2]);
}

TEST_F(Joins, ExpiryOnlyWhenEnabledAndNotPassedToChildren) {
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "expiry enabled" : "expiry disabled");
        Held<AgentJoinDnode> j;
        j->setTime(10);
        auto* below = new AgentJoinDnode;
        j->Append_dnode(below);
        if (enabled) j->enableEventExpiry();
        Ev a(0, "10.0.0.1"), b(50, "10.0.0.2");
        j->resolve(a.d());
        j->resolve(b.d());
        // The events come from different agents, and a primary arrival scans only the secondaries,
        // so nothing but expiry can remove a. With a window of 10, b at 50 finds a 50 seconds old
        // and drops it.
        EXPECT_EQ(enabled ? Cids{b.cid()} : (Cids{a.cid(), b.cid()}), savedCids(j.node));
        // The join does not pass the switch on.
        Ev c(0, "10.0.0.3"), d(100, "10.0.0.4");
        below->resolve(c.d());
        below->resolve(d.d());
        EXPECT_EQ(2u, savedCids(below).size());
    }
}

TEST_F(Joins, AgentJoinDataStrings) {
    struct Row {
        const char* data;
        long window;
        const char* label;
        bool logged;
    };
    // A window of zero or less is replaced by 600 and logged. Hexadecimal is read as a number, so
    // 0x10 gives 16 seconds.
    const Row rows[] = {{"300 SameAgent", 300, "SameAgent", false},
                        {"0 J1", 600, "J1", true},
                        {"-5 J2", 600, "J2", true},
                        {"0x10 \"\"", 16, "", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        // A capture for this row alone: the rows with a good window must log nothing about the
        // time, and a message kept from an earlier row would fail them.
        zrtest::LogCapture l;
        Held<AgentJoinDnode> j;
        EXPECT_EQ(0, j->load(zrString(r.data)));
        EXPECT_EQ(r.window, j->getTime());
        EXPECT_STREQ(r.label, j->getLabel());
        EXPECT_EQ(r.logged, l.has("invalid time in PriHalfJoinDnode(long t): "));
    }
    Held<AgentJoinDnode> j;
    j->load(zrString("300 SameAgent"));
    zrTokenString out;
    j->store(out);
    EXPECT_STREQ("300 SameAgent", out.c_str());
}

// Takes the two halves apart through their reference counts. The test holds one reference on each
// half, so giving up the primary's leaves the secondary alive with nothing behind it.
TEST_F(Joins, SlotsAndTheSecondaryWithoutPrimary) {
    auto* j = new AgentJoinDnode;
    ZR_REF(j, "test");
    Dnode* second = j->getBySlot(2);
    ZR_REF(second, "test");  // a parent of the secondary outlives the join
    EXPECT_EQ(2, j->numSlots());
    EXPECT_EQ(1, j->slotNum());
    EXPECT_EQ(2, second->slotNum());
    EXPECT_EQ(j, second->baseSlotDnode());
    EXPECT_EQ(j, second->getBySlot(1));
    EXPECT_FALSE(second->isBaseSlot());
    auto* rec = new Recorder;
    second->Append_dnode(rec);  // hangs on the primary
    EXPECT_EQ(1, j->childCount());
    // The primary goes here, and the recorder hung on it; neither may be touched below. The
    // secondary must notice the loss, answer false and fall back to a window of 600.
    ZR_UNREF(j, "test");
    Ev e(0);
    EXPECT_FALSE(second->resolve(e.d()));
    EXPECT_EQ(600, second->asSecHalfJoinDnode()->joinWindow());
    EXPECT_TRUE(log.has("there is no primary node...using default time window"));
    ZR_UNREF(second, "test");
}

TEST_F(Joins, HalfAtItsLimitDropsItsOldest) {
    // The limit is a static member shared by every half join, so the old value is kept here and
    // put back at the end.
    const long saved = HalfJoinDnode::savedLimit;
    HalfJoinDnode::savedLimit = 3;
    Held<AgentJoinDnode> j;
    std::vector<std::unique_ptr<Ev>> evs;
    for (int i = 0; i < 5; ++i) {
        evs.push_back(std::make_unique<Ev>(i, "10.0.1." + std::to_string(i)));
        j->resolve(evs.back()->d());
    }
    // The fourth event pushes out the first and the fifth pushes out the second, which leaves the
    // last three in order of arrival.
    EXPECT_EQ((Cids{evs[2]->cid(), evs[3]->cid(), evs[4]->cid()}), savedCids(j.node));
    EXPECT_TRUE(log.has("holds its limit of 3 saved events: its oldest was dropped (1 dropped so far)"));
    // Reached even when a check above fails, because EXPECT does not leave the test. An ASSERT
    // there would return early and leave the limit of 3 to the tests that follow.
    HalfJoinDnode::savedLimit = saved;
}

// ---- attribute join -----------------------------------------------------------------

TEST_F(Joins, AttrJoinSingleAndMultipass) {
    // Input-1 events from two agents, two of the first; an input-2 event of
    // the first agent.
    for (int multipass : {0, 1}) {
        SCOPED_TRACE(multipass ? "multipass" : "single pass");
        Held<AttrJoinDnode> j;
        j->addPair("Origin", "Origin", AttrListElem::EQ);
        j->setMultipass(multipass);
        auto* rec = new Recorder;
        j->Append_dnode(rec);
        Dnode* second = j->getBySlot(2);
        Ev a(0, "10.1.1.1"), b(1, "10.1.1.2"), a2(2, "10.1.1.1"), s(5, "10.1.1.1");
        // Input 1 answers true for having saved the event, where the agent join's primary answers
        // false until something matches.
        EXPECT_TRUE(j->resolve(a.d()));
        j->resolve(b.d());
        j->resolve(a2.d());
        EXPECT_TRUE(rec->got.empty());  // input 1 is only saved
        // s matches a and a2 by agent. Multipass offers and removes both. Single pass offers and
        // removes only a, the oldest, but a2 has already received the instance of s and stays in
        // the list with it.
        EXPECT_TRUE(second->resolve(s.d()));
        if (multipass) {
            ASSERT_EQ(2u, rec->got.size());
            EXPECT_EQ((Cids{a.cid(), s.cid()}), rec->got[0]);
            EXPECT_EQ((Cids{a2.cid(), s.cid()}), rec->got[1]);
            EXPECT_EQ(Cids{b.cid()}, savedCids(j.node));
        } else {
            // Both matches carry the input-2 instances; only the oldest goes.
            ASSERT_EQ(1u, rec->got.size());
            EXPECT_EQ((Cids{a.cid(), s.cid()}), rec->got[0]);
            EXPECT_EQ((Cids{b.cid(), a2.cid()}), savedCids(j.node));
            // The entry after the oldest is a2, which now holds its own instance and that of s.
            EXPECT_EQ(2, j->saved().oldest()->next->event->instanceCount());
        }
        EXPECT_TRUE(savedCids(second->asSecHalfJoinDnode()).empty());  // input 2 keeps nothing
    }
}

TEST_F(Joins, AttrJoinPairsWordsMissingAndComparisons) {
    // A spec such as "1.3" means the third word of attribute 1. Input 1 stands on the left of the
    // comparison, so code 2 with "abc" and "ab" asks whether abc is greater than ab.
    struct Row {
        const char* what;
        const char* spec1;
        const char* spec2;
        int cmp;
        std::vector<std::string> first, second;  // bindings "1", "2", ...
        bool saved, passed;
    };
    // An input-1 event that lacks its attribute or word is not saved, and resolve answers false.
    // One lacking on input 2 only fails to match. Note that eq and ne are not opposites: "ab"
    // against "abc" fails both.
    const Row rows[] = {
        {"third words equal", "1.3", "1.3", 0, {"a b c"}, {"x y c"}, true, true},
        {"input 1 lacks the third word", "1.3", "1.3", 0, {"a b"}, {"x y c"}, false, false},
        {"input 2 lacks the attribute", "1", "2", 0, {"v"}, {"v"}, true, false},
        {"gt abc over ab", "1", "1", 2, {"abc"}, {"ab"}, true, true},
        {"eq ab against abc", "1", "1", 0, {"ab"}, {"abc"}, true, false},
        {"ne ab against abc: the first two agree", "1", "1", 1, {"ab"}, {"abc"}, true, false},
        {"le", "1", "1", 5, {"a"}, {"b"}, true, true},
        {"an unknown code never holds", "1", "1", 9, {"a"}, {"a"}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Held<AttrJoinDnode> j;
        j->addPair(r.spec1, r.spec2, r.cmp);
        auto* rec = new Recorder;
        j->Append_dnode(rec);
        // The agents differ on purpose, so a match can come only from the pairs.
        Ev p(0, "10.0.0.1", r.first), s(1, "10.0.0.9", r.second);
        EXPECT_EQ(r.saved, j->resolve(p.d()));
        EXPECT_EQ(r.passed, j->getBySlot(2)->resolve(s.d()));
        EXPECT_EQ(r.passed ? 1u : 0u, rec->got.size());
    }
    // No pairs: everything is saved and every input-2 event matches.
    Held<AttrJoinDnode> j;
    auto* rec = new Recorder;
    j->Append_dnode(rec);
    // All three events exist before the first is resolved, so the clock already reads 1201 when s
    // is matched against p. The match at 600 shows that the window is measured between the times
    // of the events and not against the clock.
    Ev p(0), s(600), late(1201);
    j->resolve(p.d());
    EXPECT_TRUE(j->getBySlot(2)->resolve(s.d()));  // exactly the window later
    j->resolve(p.d());
    EXPECT_FALSE(j->getBySlot(2)->resolve(late.d()));  // one second past it
    EXPECT_TRUE(j->saved().empty());
}

TEST_F(Joins, AttrJoinDataStrings) {
    struct Row {
        const char* data;
        int pairs;
        int multipass;
        const char* stored;
    };
    // The tokens are attribute, code, attribute, window, label, multipass and the list of pairs. A
    // pair in the leading tokens becomes the first in the list, and store writes it only there,
    // leaving its code behind: "a 2 b" with "c d 3~~" comes back as "a b 2~c d 3~". The empty
    // piece between the two tildes is skipped, and a list of 0 means no pairs.
    const Row rows[] = {
        {"Origin 0 Origin 600 J1 1 \"\"", 1, 1, "\"\" 0 \"\" 600 J1 1 \"Origin Origin 0~\""},
        {"\"\" 0 \"\" 300 PortDown 0 \"Origin Origin 0~1.2 1.2 0~\"", 2, 0,
         "\"\" 0 \"\" 300 PortDown 0 \"Origin Origin 0~1.2 1.2 0~\""},
        {"\"\" 0 \"\" 600 J 0 0", 0, 0, "\"\" 0 \"\" 600 J 0 \"\""},
        {"a 2 b 600 J 0 \"c d 3~~\"", 2, 0, "\"\" 2 \"\" 600 J 0 \"a b 2~c d 3~\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.data);
        Held<AttrJoinDnode> j;
        EXPECT_EQ(0, j->load(zrString(r.data)));
        EXPECT_EQ(r.pairs, j->pairCount());
        EXPECT_EQ(r.multipass, j->getMultipass());
        zrTokenString out;
        j->store(out);
        EXPECT_STREQ(r.stored, out.c_str());
    }
    Held<AttrJoinDnode> j;
    j->load(zrString("\"\" 0 \"\" 300 PortDown 0 \"Origin Origin 0~1.2 1.2 0~\""));
    // Pairs are numbered from 0, so 1 is the second one. Its spec "1.2" is held split, as name 1
    // and word 2, and an index past the end gives null.
    AttrListElem* second = j->pair(1);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("1", second->attr1Name.text());
    EXPECT_EQ(2, second->attr1Word);
    EXPECT_EQ(nullptr, j->pair(2));
}

TEST_F(Joins, LongSpecsAndShortPiecesAreRefused) {
    const std::string longSpec(80, 'x');
    const std::string longName = std::string(112, 'n') + ".1";
    struct Row {
        std::string pairText;
        int pairs;
    };
    // Each piece of the list is judged alone, so a refused one does not take its neighbour with
    // it. A spec of 80 characters is refused and one of 79 is taken. The last three rows lack a
    // code, a name and a numeric code in turn.
    const Row rows[] = {{longSpec + " b 0~a b 0~", 1},
                        {"a " + longSpec.substr(0, 79) + " 0~", 1},
                        {"a b~", 0},
                        {".3 b 0~", 0},
                        {"a b zero~", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pairText);
        zrtest::LogCapture l;
        Held<AttrJoinDnode> j;
        zrTokenString data;
        // The tokens are added one by one so that the pair text, with its spaces, stays a single
        // token without any quoting.
        for (const char* t : {"", "0", "", "600", "J", "0"}) data.addToken(t);
        data.addToken(r.pairText.c_str());
        j->load(data);
        EXPECT_EQ(r.pairs, j->pairCount());
        if (r.pairs == 0) {
            EXPECT_TRUE(l.has("attribute pair refused"));
        }
    }
    zrcString name;
    int word = 0;
    EXPECT_FALSE(AttrListElem::splitSpec(zrString(longName.c_str()), name, word));
    // A doubled dot before the word number is accepted and does not become part of the name.
    EXPECT_TRUE(AttrListElem::splitSpec(zrString("Description..3"), name, word));
    EXPECT_STREQ("Description", name.text());
    EXPECT_EQ(3, word);
    // A word that is not a number counts as 0, the whole text, and the spec is still accepted. The
    // variable held 3 from the call before, so the check proves that it is written again.
    EXPECT_TRUE(AttrListElem::splitSpec(zrString("a.b"), name, word));
    EXPECT_EQ(0, word);
}

// ---- the keyed scans against the scans as written ----------------------------------

// The agent join as the scan is written: plain lists, every saved event
// visited.
struct AgentModel {
    struct Saved {
        // Shared, because a secondary is put in the list before its scan and gains instances
        // during it. The saved entry has to show that growth to a later primary.
        std::shared_ptr<Cids> inst;
        long time;
        std::string origin;
    };
    long window;
    bool expiry;
    std::vector<Saved> pri, sec;
    std::vector<Cids> offers;

    // Drops entries older than the window from the arriving event's own side, and does nothing
    // unless expiry is on. When the clock has gone back the age is negative, so the entry is kept.
    void expire(std::vector<Saved>& list, long now) {
        if (!expiry) return;
        std::vector<Saved> kept;
        for (auto& s : list)
            if (now - s.time <= window) kept.push_back(s);
        list = kept;
    }
    // Each matching secondary gives one offer, made from a copy of its instances with the new
    // primary behind them. Matched and overaged secondaries leave the list whatever the expiry
    // switch says, while those of other agents stay in order.
    void primary(uint32_t cid, long t, const std::string& origin) {
        expire(pri, t);
        pri.push_back({std::make_shared<Cids>(Cids{cid}), t, origin});
        std::vector<Saved> kept;
        for (auto& s : sec) {
            if (t - s.time > window) continue;
            if (s.origin == origin) {
                Cids c = *s.inst;
                c.push_back(cid);
                offers.push_back(c);
                continue;
            }
            kept.push_back(s);
        }
        sec = kept;
    }
    // All matching primaries are added to one growing list, so each offer repeats the one before
    // with one more instance.
    void secondary(uint32_t cid, long t, const std::string& origin) {
        expire(sec, t);
        auto mine = std::make_shared<Cids>(Cids{cid});
        sec.push_back({mine, t, origin});
        std::vector<Saved> kept;
        for (auto& p : pri) {
            if (t - p.time > window) continue;
            if (p.origin == origin) {
                // At 25 instances the list stops growing, but a further match is still offered and
                // still uses up its primary.
                if (mine->size() < 25) mine->push_back((*p.inst)[0]);
                offers.push_back(*mine);
                continue;
            }
            kept.push_back(p);
        }
        pri = kept;
    }
    static Cids firsts(const std::vector<Saved>& l) {
        Cids c;
        for (auto& s : l) c.push_back((*s.inst)[0]);
        return c;
    }
};

TEST_F(Joins, AgentJoinKeyedScanGivesWhatTheWrittenScanGives) {
    struct Stream {
        const char* what;
        bool clockGoesBack;
        bool expiry;
    };
    const Stream streams[] = {{"times in order", false, false},
                              {"times in order, expiry", false, true},
                              {"times going back", true, false},
                              {"times going back, expiry", true, true}};
    // Random numbers are drawn in the same way with and without expiry, so the two streams of each
    // clock setting are identical and differ only in what is aged out. The fixed seed makes a
    // failure repeatable.
    for (const Stream& st : streams) {
        SCOPED_TRACE(st.what);
        std::mt19937 rnd(7);
        Held<AgentJoinDnode> j;
        // Time moves 0 to 3 seconds per event over 6 agents, so with a window of 20 some saved
        // events find a partner and others grow too old first.
        j->setTime(20);
        if (st.expiry) {
            // The model ages both of its lists with one flag, so both halves are switched on here.
            j->enableEventExpiry();
            j->getBySlot(2)->enableEventExpiry();
        }
        auto* rec = new Recorder;
        j->Append_dnode(rec);
        AgentModel m{20, st.expiry, {}, {}, {}};
        long t = 1000;
        std::vector<std::unique_ptr<Ev>> evs;
        for (int i = 0; i < 600; ++i) {
            t += long(rnd() % 4);
            // A step back of 6 is more than the step forward just taken, so this event is earlier
            // than the one before it and the saved list is no longer sorted by time. A scan that
            // stopped at the first entry still within the window could then miss an older one
            // behind it.
            if (st.clockGoesBack && rnd() % 10 == 0) t -= 6;
            const std::string origin = "10.0.0." + std::to_string(1 + rnd() % 6);
            evs.push_back(std::make_unique<Ev>(t, origin));
            Ev& e = *evs.back();
            if (rnd() % 2) {
                j->resolve(e.d());
                m.primary(e.cid(), t, origin);
            } else {
                j->getBySlot(2)->resolve(e.d());
                m.secondary(e.cid(), t, origin);
            }
        }
        // Guards the comparison below, which would also pass if neither side had offered anything.
        EXPECT_GT(m.offers.size(), 50u);
        EXPECT_EQ(m.offers, rec->got);
        // The offers alone do not prove the scan: an entry wrongly kept or dropped near the end
        // would show only in what is left saved.
        EXPECT_EQ(AgentModel::firsts(m.pri), savedCids(j.node));
        EXPECT_EQ(AgentModel::firsts(m.sec), savedCids(j->getBySlot(2)->asSecHalfJoinDnode()));
    }
}

// The attribute join as written, for pairs on the first binding.
struct AttrModel {
    struct Saved {
        Cids inst;
        long time;
        std::string v;
    };
    long window;
    int multipass;
    int cmp;
    std::vector<Saved> pri;
    std::vector<Cids> offers;

    // Only saves. The model has no expiry on this side because the test leaves the join's switch
    // off.
    void primary(uint32_t cid, long t, const std::string& v) { pri.push_back({Cids{cid}, t, v}); }
    void secondary(uint32_t cid, long t, const std::string& v) {
        std::vector<Saved> kept;
        int first = -1;
        for (auto& p : pri) {
            if (t - p.time > window) continue;
            // Uses the engine's own comparison with input 1 on the left, so the model checks which
            // events are visited and in what order, not how two texts compare.
            if (AttrListElem::holds(cmp, zrcString(p.v.c_str()), zrcString(v.c_str()))) {
                // In both modes every match gains the new instance before its fate is decided. In
                // single pass the matches that are not offered therefore carry it on to later
                // events.
                if (p.inst.size() < 25) p.inst.push_back(cid);
                if (multipass) {
                    offers.push_back(p.inst);
                    continue;
                }
                // The index this entry is about to take in kept. If one entry was kept before the
                // first match, first is 1, and that is the entry offered and erased after the
                // scan.
                if (first < 0) first = int(kept.size());
            }
            kept.push_back(p);
        }
        // Waits for the end of the scan, since the later matches must still receive the instance
        // before the oldest one is taken out.
        if (!multipass && first >= 0) {
            offers.push_back(kept[size_t(first)].inst);
            kept.erase(kept.begin() + first);
        }
        pri = kept;
    }
};

TEST_F(Joins, AttrJoinKeyedScanGivesWhatTheWrittenScanGives) {
    struct Form {
        const char* what;
        int cmp;
        int multipass;
        bool clockGoesBack;
    };
    const Form forms[] = {{"equality, single pass (keyed)", 0, 0, false},
                          {"equality, multipass (keyed)", 0, 1, false},
                          {"equality, clock going back", 0, 0, true},
                          {"less than (every saved event compared)", 3, 1, false}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        std::mt19937 rnd(11);
        Held<AttrJoinDnode> j;
        j->setTime(15);
        j->addPair("1", "1", f.cmp);
        j->setMultipass(f.multipass);
        auto* rec = new Recorder;
        j->Append_dnode(rec);
        AttrModel m{15, f.multipass, f.cmp, {}, {}};
        long t = 1000;
        std::vector<std::unique_ptr<Ev>> evs;
        for (int i = 0; i < 500; ++i) {
            t += long(rnd() % 3);
            if (f.clockGoesBack && rnd() % 8 == 0) t -= 5;
            const std::string v = "k" + std::to_string(rnd() % 5);
            // Every event has the same agent, so only the binding, one of five values, decides a
            // match.
            evs.push_back(std::make_unique<Ev>(t, "10.0.0.1", std::vector<std::string>{v}));
            Ev& e = *evs.back();
            // Two events in three go to input 1, so several with an equal value are usually
            // waiting, which is where single pass and multipass differ.
            if (rnd() % 3) {
                j->resolve(e.d());
                m.primary(e.cid(), t, v);
            } else {
                j->getBySlot(2)->resolve(e.d());
                m.secondary(e.cid(), t, v);
            }
        }
        EXPECT_GT(m.offers.size(), 30u);
        EXPECT_EQ(m.offers, rec->got);
        Cids kept;
        for (auto& p : m.pri) kept.push_back(p.inst[0]);
        EXPECT_EQ(kept, savedCids(j.node));
    }
}

}  // namespace

namespace {

TEST_F(Joins, TheAgentsAddressIsReadWithoutParsingTheTrap) {
    for (const char* agent : {"10.1.2.3", "255.0.0.1", "0.0.0.0"}) {
        SCOPED_TRACE(agent);
        Ev e(0, agent);
        // The order matters: getAttribute below parses the trap, so the quick read and the check
        // that nothing was parsed have to come first.
        AttrValue quick = eventAttribute(e.e->inst(), zrString(EventInst::agentIndex));
        EXPECT_FALSE(e.e->inst()->isParsed());
        EXPECT_TRUE(quick == e.e->inst()->getAttribute(EventInst::agentIndex));  // what parsing gives
        EXPECT_TRUE(e.e->inst()->isParsed());
    }
    // A join by agent keeps its saved events unparsed.
    Held<AgentJoinDnode> j;
    Ev a(0, "10.0.0.1");
    j->resolve(a.d());
    // Saving by agent must use the quick read too, or each event held by the join would be parsed
    // on arrival.
    EXPECT_FALSE(a.e->inst()->isParsed());
}

}  // namespace

namespace {

TEST_F(Joins, AttrJoinPrintsAndAgesItsOwnList) {
    Held<AttrJoinDnode> j;
    j->addPair("Origin", "Origin", 0);
    j->setTime(10);
    j->setMultipass(1);
    j->enableEventExpiry();
    Ev a(0, "10.0.0.1"), b(11, "10.0.0.2");
    j->resolve(a.d());
    j->resolve(b.d());  // a is 11 s older: aged out on b's arrival
    EXPECT_EQ(Cids{b.cid()}, savedCids(j.node));
    // The prefix is put before the lines of the status, which lets the checks below tell them from
    // the address line. Only b is left to be counted.
    j->printStatus("| ");
    j->printAddress();
    EXPECT_TRUE(log.has("| 1 Events Saved"));
    EXPECT_TRUE(log.has("| EventTime "));
    EXPECT_TRUE(log.has("PassOnMatch(" + std::to_string(j->getId()) + ")  (Origin == Origin), time=10, multipass"));
    // The secondary half prints no pairs of its own and names the primary by its id.
    j->getBySlot(2)->printAddress();
    EXPECT_TRUE(log.has("PassOnMatch: (lower half of " + std::to_string(j->getId()) + ")"));
}

}  // namespace

namespace {

// Saved events are found by key only while every one was saved under the
// pairs' key as they are now: pairs changed under saved events (the
// editor's, a rule set loaded again) are compared as they read.
TEST_F(Joins, AttrJoinPairsChangedUnderSavedEventsAreCompared) {
    struct Change {
        const char* what;
        std::vector<std::array<const char*, 2>> before, after;
    };
    // In the second row the same two pairs only change places. Keys built in the old order would
    // not equal one built in the new, though each pair still compares equal.
    const Change changes[] = {
        {"the link, then the agent", {{"1", "1"}}, {{"Origin", "Origin"}}},
        {"agent and link, then link and agent", {{"Origin", "Origin"}, {"1", "1"}}, {{"1", "1"}, {"Origin", "Origin"}}},
        {"the link ne, then the agent", {}, {{"Origin", "Origin"}}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Held<AttrJoinDnode> j;
        j->setTime(100);
        // An empty list stands for one ne pair on the link, so the events are saved under a
        // comparison that is not an equality.
        if (c.before.empty()) j->addPair("1", "1", 1);
        for (const auto& p : c.before) j->addPair(p[0], p[1], 0);
        auto* rec = new Recorder;
        j->Append_dnode(rec);
        // Both events have the same link and differ in their agent, so under the new pairs only b
        // can match s.
        Ev a(1000, "10.0.0.1", {"x"}), b(1001, "10.0.0.2", {"x"});
        j->resolve(a.d());
        j->resolve(b.d());
        // Clearing removes the pairs but leaves a and b saved, and this is the state under test.
        j->clearPairs();
        for (const auto& p : c.after) j->addPair(p[0], p[1], 0);
        Ev s(1002, "10.0.0.2", {"x"});
        j->getBySlot(2)->resolve(s.d());
        // A lookup under the old keys would miss b or offer a. The right result is one offer of b
        // with s, and a left waiting.
        EXPECT_EQ((std::vector<Cids>{{b.cid(), s.cid()}}), rec->got);
        EXPECT_EQ(Cids{a.cid()}, savedCids(j.node));
    }
}

}  // namespace
