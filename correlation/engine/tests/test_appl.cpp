// The correlation application: queued actions merged per event into result
// messages to its client, the trap travelling as an SNMPv1 message (with
// resolves and overrides too), the causing and caused ids the correlation
// nodes give their results, and the application's states.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corraction.h"
#include "corrappl.h"
#include "corrdnode.h"
#include "engine_fixture.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "joindnodes.h"
#include "qzsnmp_errno.h"
#include "qzsnmp_session.h"
#include "rulesetdnode.h"

namespace {

using zrtest::Held;

// One result as the client reads it.
struct Result {
    int kind = 0;
    unsigned long cid = 0;
    std::string pdu;
    int severity = 0, status = 0;
    unsigned long causing = 9, caused = 9, prime = 9;
    int count = 0;
};

// An application whose client end the test reads.
struct Rig {
    Rig() {
        int sv[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        client = std::make_unique<_MsgChannel>(new _phoneline(sv[0]));
        appl = new CorrelationAppl(new _MsgChannel(new _phoneline(sv[1])));
        ZR_REF(appl, "test");
        appl->setActive();
        appl->correlationDefName("test.rs");
    }
    ~Rig() {
        appl->releaseResources();
        ZR_UNREF(appl, "test");
        CorrelationAppl::setSession(nullptr);
    }
    void queue(Action* a) {
        ZR_REF(a, "test");
        appl->addAction(a);
        ZR_UNREF(a, "test");
    }
    // Every result sent so far.
    std::vector<Result> results() {
        std::vector<Result> out;
        while (client->waitForData(0) > 0) {
            _ESEMsg m;
            if (m.receive(client.get()) != 0) break;
            EXPECT_EQ(5001, m.id());
            Result r;
            r.count = m.parameterCount();
            m.getNextIntParameter(&r.kind);
            m.getNextULongParameter(&r.cid);
            EseBlock b{0, nullptr};
            if (m.getNextBlockParameter(&b) == 0 && b.bytes) r.pdu.assign(b.bytes, size_t(b.length));
            m.getNextIntParameter(&r.severity);
            m.getNextIntParameter(&r.status);
            m.getNextULongParameter(&r.causing);
            m.getNextULongParameter(&r.caused);
            m.getNextULongParameter(&r.prime);
            out.push_back(r);
        }
        return out;
    }
    std::unique_ptr<_MsgChannel> client;
    CorrelationAppl* appl;
};

const std::string kPlaceholder(1, '\0');

TEST(CorrelationApplication, MergedResultsInOrder) {
    Rig rig;
    zrtest::Event e7(zrtest::TrapFields{}), e9(zrtest::TrapFields{});
    const long c7 = long(e7.inst()->cid()), c9 = long(e9.inst()->cid());
    // forward 7, forward 9, forward 7, override 7, override 9 (with 9's
    // forward), resolved 7, an override with no forward, a cause.
    rig.queue(new ForwardCorrAction(e7.inst()));
    rig.queue(new ForwardCorrAction(e9.inst()));
    rig.queue(new ForwardCorrAction(e7.inst()));
    rig.queue(new OverrideCorrAction(e7.inst(), 3, 2));
    rig.queue(new ResolvedCorrAction(e7.inst()));
    rig.queue(new OverrideCorrAction(555L, 4, 6));
    rig.queue(new CauseCorrAction(e7.inst(), e7.inst()));
    zrtest::LogCapture log;
    rig.appl->processActions();
    std::vector<Result> r = rig.results();
    ASSERT_EQ(4u, r.size());
    EXPECT_EQ(1, r[0].kind);
    EXPECT_EQ(c7, long(r[0].cid));
    EXPECT_EQ(3, r[0].severity);
    EXPECT_EQ(2, r[0].status);
    EXPECT_EQ(8, r[0].count);
    EXPECT_EQ(kPlaceholder, r[0].pdu);  // no session
    EXPECT_EQ(1, r[1].kind);
    EXPECT_EQ(c9, long(r[1].cid));
    EXPECT_EQ(99, r[1].severity);
    EXPECT_EQ(4, r[2].kind);
    EXPECT_EQ(555u, r[2].cid);
    EXPECT_EQ(7, r[2].count);
    EXPECT_EQ(kPlaceholder, r[2].pdu);
    EXPECT_EQ(4, r[2].severity);
    EXPECT_EQ(6, r[2].status);
    EXPECT_EQ(0u, r[2].causing);
    // A resolve in the override's form: its trap (here the placeholder:
    // no session), severity and status not set, no causes.
    EXPECT_EQ(2, r[3].kind);
    EXPECT_EQ(c7, long(r[3].cid));
    EXPECT_EQ(7, r[3].count);
    EXPECT_EQ(kPlaceholder, r[3].pdu);
    EXPECT_EQ(99, r[3].severity);
    EXPECT_EQ(99, r[3].status);
    EXPECT_EQ(0u, r[3].causing);
    EXPECT_EQ(0u, r[3].caused);
    EXPECT_TRUE(log.has("flushing 1 actions for test.rs"));
    EXPECT_TRUE(log.has("zorvaneSession is NULL"));
    EXPECT_EQ(0, rig.appl->actionCount());
}

TEST(CorrelationApplication, TrapTravelsAsItsMessage) {
    Rig rig;
    QZsnmpSession session{};
    char community[] = "sess";
    session.community = reinterpret_cast<uint8_t*>(community);
    session.community_len = 4;
    CorrelationAppl::setSession(&session);
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1.4242.1";
    fields.agent = "10.9.8.7";
    fields.specific = 77;
    fields.time = 1234;
    QZsnmpPdu* pdu = zrtest::makePdu(fields);
    zrtest::addBinding(pdu, 0x04, "text with ~ and ;");
    zrtest::addBinding(pdu, 0x02, "", -5);
    zrtest::Event ev(pdu);
    rig.queue(new ForwardCorrAction(ev.inst()));
    rig.appl->processActions();
    std::vector<Result> r = rig.results();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(long(ev.inst()->time().seconds()), long(r[0].prime));

    QZsnmpPdu* held = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    std::unique_ptr<QZsnmpPdu, void (*)(QZsnmpPdu*)> guard(held, QZsnmpFreePdu);
    QZsnmpPdu& back = *held;
    ASSERT_EQ(0, decodeEventPdu(held, reinterpret_cast<const uint8_t*>(r[0].pdu.data()), int(r[0].pdu.size())));
    EXPECT_EQ(0xA4, back.command);
    EXPECT_EQ(std::string("public"), std::string(reinterpret_cast<char*>(back.community), back.community_length));
    EXPECT_EQ(0, std::memcmp(&back.agent_addr, &pdu->agent_addr, 4));
    EXPECT_EQ(77, back.specific_type);
    EXPECT_EQ(1234u, back.time);
    ASSERT_EQ(pdu->enterprise_length, back.enterprise_length);
    EXPECT_EQ(0, std::memcmp(back.enterprise, pdu->enterprise, pdu->enterprise_length * sizeof(ObjectID)));
    ASSERT_NE(nullptr, back.variables);
    EXPECT_EQ("text with ~ and ;", std::string(reinterpret_cast<char*>(back.variables->val.string),
                                               back.variables->val_len));
    ASSERT_NE(nullptr, back.variables->next_variable);
    EXPECT_EQ(-5, *back.variables->next_variable->val.integer);
}

// The agent of a result's trap as the client decodes it; "" when none.
std::string agentOf(const Result& r) {
    auto* held = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    std::unique_ptr<QZsnmpPdu, void (*)(QZsnmpPdu*)> guard(held, QZsnmpFreePdu);
    if (decodeEventPdu(held, reinterpret_cast<const uint8_t*>(r.pdu.data()), int(r.pdu.size())) != 0) return "";
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &held->agent_addr, text, sizeof text);
    return text;
}

// An application that encodes traps, as the daemon's do.
struct SessionRig : Rig {
    SessionRig() {
        session.community = reinterpret_cast<uint8_t*>(community);
        session.community_len = 6;
        CorrelationAppl::setSession(&session);
    }
    QZsnmpSession session{};
    char community[7] = "public";
};

// Three traps of three agents, in the order of arrival (so of their ids).
struct Three {
    Three() {
        for (int i = 0; i < 3; ++i) {
            zrtest::TrapFields f;
            f.agent = "10.0.0." + std::to_string(i + 1);
            ev.push_back(std::make_unique<zrtest::Event>(f));
        }
    }
    EventInst* at(int i) const { return ev[size_t(i)]->inst(); }
    unsigned long cid(int i) const { return at(i)->cid(); }
    std::vector<std::unique_ptr<zrtest::Event>> ev;
};

TEST(CorrelationIds, EachNodeKindSendsTheTrapOfItsEventAndTheEventsItWasRelatedTo) {
    // Event data as the rules pass them: a lone trap, a join's pair with
    // the earlier first or (as an agent join makes it) the later first,
    // three with the first in the middle, and a pair beside a copy of its
    // own first instance.
    struct Shape {
        const char* name;
        std::vector<int> order;  // indexes into Three, the last -1 for a copy of the first
        int causing, caused;     // indexes, -1 for none
    };
    const Shape shapes[] = {
        {"a lone trap", {0}, -1, -1},
        {"the earlier first", {0, 1}, -1, 1},
        {"the later first", {1, 0}, 0, -1},
        {"the middle one first", {1, 0, 2}, 0, 2},
        {"beside a copy of itself", {1, -1, 2}, -1, 2},
    };
    struct Kind {
        const char* name;
        Dnode* (*make)();
        int kind, count;  // of the message
        int severity, status;
    };
    const Kind kinds[] = {
        {"forward", [] { return static_cast<Dnode*>(new ForwardCorrDnode); }, 1, 8, 99, 99},
        {"resolve", [] { return static_cast<Dnode*>(new ResolvedCorrDnode); }, 2, 7, 99, 99},
        {"override",
         [] {
             auto* o = new OverrideCorrDnode;
             o->setSeverity(3);
             o->setStatus(6);
             return static_cast<Dnode*>(o);
         },
         4, 7, 3, 6},
    };
    for (const Kind& k : kinds) {
        for (const Shape& sh : shapes) {
            SCOPED_TRACE(std::string(k.name) + ", " + sh.name);
            SessionRig rig;
            Three t;
            Held<EventData> data;
            for (int i : sh.order) {
                if (i >= 0)
                    *data.node += t.at(i);
                else
                    *data.node += new EventInst(*data.node->eventInst(0));
            }
            Dnode* node = k.make();
            ZR_REF(node, "test");
            CorrDnodeSetup setup(rig.appl);
            node->setup(&setup);
            node->resolve(data.node);
            rig.appl->processActions();
            ZR_UNREF(node, "test");
            std::vector<Result> r = rig.results();
            ASSERT_EQ(1u, r.size());
            const int named = sh.order[0];
            EXPECT_EQ(k.kind, r[0].kind);
            EXPECT_EQ(k.count, r[0].count);
            EXPECT_EQ(t.cid(named), r[0].cid);
            EXPECT_EQ("10.0.0." + std::to_string(named + 1), agentOf(r[0]));
            EXPECT_EQ(k.severity, r[0].severity);
            EXPECT_EQ(k.status, r[0].status);
            EXPECT_EQ(sh.causing < 0 ? 0 : t.cid(sh.causing), r[0].causing);
            EXPECT_EQ(sh.caused < 0 ? 0 : t.cid(sh.caused), r[0].caused);
        }
    }
}

TEST(CorrelationIds, BlockAndCauseSendNothingAndTheDefaultForwardOfALoneTrapNamesNone) {
    SessionRig rig;
    Three t;
    Held<EventData> pair;
    *pair.node += t.at(1);
    *pair.node += t.at(0);
    for (Dnode* node : {static_cast<Dnode*>(new BlockCorrDnode), static_cast<Dnode*>(new CauseCorrDnode)}) {
        ZR_REF(node, "test");
        CorrDnodeSetup setup(rig.appl);
        node->setup(&setup);
        node->resolve(pair.node);
        ZR_UNREF(node, "test");
    }
    zrtest::LogCapture log;
    rig.appl->processActions();
    EXPECT_TRUE(rig.results().empty());
    EXPECT_TRUE(log.has("flushing 1 actions for test.rs"));

    Held<RuleSet> rs;
    rs->setPassEvents(1);
    CorrDnodeSetup setup(rig.appl);
    rs->setup(&setup);
    rs->resolve(t.ev[2]->data());
    rig.appl->processActions();
    std::vector<Result> r = rig.results();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(t.cid(2), r[0].cid);
    EXPECT_EQ("10.0.0.3", agentOf(r[0]));
    EXPECT_EQ(0u, r[0].causing);
    EXPECT_EQ(0u, r[0].caused);
}

// Merged in one pass: a forward keeps its own ids and takes those it lacks
// from a forward or an override of its event; overrides and resolves of one
// event alike.
TEST(CorrelationIds, MergedResultsKeepTheIdsTheFirstLacked) {
    SessionRig rig;
    Three t;
    auto related = [](CorrAction* a, unsigned long causing, unsigned long caused) {
        a->setCausingCID(long(causing));
        a->setCausedCID(long(caused));
        return a;
    };
    rig.queue(new ForwardCorrAction(t.at(1)));
    rig.queue(related(new ForwardCorrAction(t.at(1)), t.cid(0), 0));
    rig.queue(related(new OverrideCorrAction(t.at(1), 2, 5), 9999, t.cid(2)));
    rig.queue(related(new OverrideCorrAction(t.at(0), 1, 1), 0, t.cid(1)));
    rig.queue(new OverrideCorrAction(t.at(0), 4, 2));
    rig.queue(new ResolvedCorrAction(t.at(2)));
    rig.queue(related(new ResolvedCorrAction(t.at(2)), t.cid(0), 0));
    rig.appl->processActions();
    std::vector<Result> r = rig.results();
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(1, r[0].kind);
    EXPECT_EQ(t.cid(1), r[0].cid);
    EXPECT_EQ(t.cid(0), r[0].causing);  // the second forward's, not the override's
    EXPECT_EQ(t.cid(2), r[0].caused);   // the override's
    EXPECT_EQ(2, r[0].severity);
    EXPECT_EQ(4, r[1].kind);
    EXPECT_EQ(t.cid(0), r[1].cid);
    EXPECT_EQ("10.0.0.1", agentOf(r[1]));
    EXPECT_EQ(0u, r[1].causing);
    EXPECT_EQ(t.cid(1), r[1].caused);
    EXPECT_EQ(4, r[1].severity);
    EXPECT_EQ(2, r[2].kind);
    EXPECT_EQ(t.cid(2), r[2].cid);
    EXPECT_EQ("10.0.0.3", agentOf(r[2]));
    EXPECT_EQ(t.cid(0), r[2].causing);
}

// Through a real agent join: whichever input the earlier trap came to, the
// resolve names the event of its first instance, sends that trap and names
// the other as causing or caused by arrival.
TEST(CorrelationIds, AnAgentJoinsPairInEitherOrder) {
    struct Plan {
        const char* what;
        int downSlot;  // the join's input the down comes to; the up to the other
        bool resolvesDown;
    };
    const Plan plans[] = {{"down to input 2, up to input 1", 2, true}, {"down to input 1, up to input 2", 1, false}};
    for (const Plan& p : plans) {
        SCOPED_TRACE(p.what);
        SessionRig rig;
        Held<AgentJoinDnode> join;
        join->Append_dnode(new ResolvedCorrDnode);
        CorrDnodeSetup setup(rig.appl);
        join->setup(&setup);
        zrtest::TrapFields f;
        f.agent = "10.4.4.4";
        f.specific = 2;
        zrtest::Event down(f);
        f.specific = 3;
        zrtest::Event up(f);
        join->getBySlot(p.downSlot)->resolve(down.data());
        join->getBySlot(3 - p.downSlot)->resolve(up.data());
        rig.appl->processActions();
        std::vector<Result> r = rig.results();
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(2, r[0].kind);
        EXPECT_EQ("10.4.4.4", agentOf(r[0]));
        if (p.resolvesDown) {
            EXPECT_EQ(down.inst()->cid(), r[0].cid);
            EXPECT_EQ(0u, r[0].causing);
            EXPECT_EQ(up.inst()->cid(), r[0].caused);
        } else {
            EXPECT_EQ(up.inst()->cid(), r[0].cid);
            EXPECT_EQ(down.inst()->cid(), r[0].causing);
            EXPECT_EQ(0u, r[0].caused);
        }
    }
}

TEST(CorrelationApplication, FailedEncodingSendsThePlaceholder) {
    Rig rig;
    QZsnmpSession session{};
    CorrelationAppl::setSession(&session);
    rig.appl->setUsePrimeTime(0);
    QZsnmpPdu* pdu = zrtest::makePdu(zrtest::TrapFields{});
    zrtest::addBinding(pdu, 0x99, "no such type");
    zrtest::Event ev(pdu);
    rig.queue(new ForwardCorrAction(ev.inst()));
    zrtest::LogCapture log;
    rig.appl->processActions();
    std::vector<Result> r = rig.results();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(kPlaceholder, r[0].pdu);
    EXPECT_EQ(0u, r[0].prime);
    EXPECT_TRUE(log.has("could not be encoded"));
}

TEST(CorrelationApplication, States) {
    {
        // A channel and a rule set that does not load: inactive.
        auto* appl = new CorrelationAppl(new _MsgChannel(nullptr), "absent.rs");
        ZR_REF(appl, "test");
        EXPECT_FALSE(appl->isActive());
        EXPECT_EQ(zrcString("absent.rs"), appl->correlationDefName());
        ZR_UNREF(appl, "test");
    }
    Rig rig;
    EXPECT_FALSE(rig.appl->hasFailed());
    // A dispatcher that is not serving: the application has failed.
    rig.appl->setDispatcher(new _Dispatcher(-1, nullptr, nullptr));
    EXPECT_TRUE(rig.appl->hasFailed());
    EXPECT_EQ(ActionProcessor::FAILED, rig.appl->state());
    EXPECT_FALSE(rig.appl->isActive());
    zrtest::LogCapture log;
    rig.appl->correlationDefName(nullptr);
    EXPECT_TRUE(log.has("correlationDefName() called with NULL parm"));
}

}  // namespace
