// The correlation application: queued actions merged per event into result
// messages to its client, the trap travelling as an SNMPv1 message, and the
// application's states.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corraction.h"
#include "corrappl.h"
#include "engine_fixture.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "qzsnmp_errno.h"
#include "qzsnmp_session.h"

namespace {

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
    EXPECT_EQ(2, r[3].kind);
    EXPECT_EQ(2, r[3].count);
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
