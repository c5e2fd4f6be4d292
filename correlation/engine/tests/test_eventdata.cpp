// Event records built by hand: correlation ids, copies that share their PDU
// and records, event data and their collections, and the origin tests.
#include <gtest/gtest.h>

#include <sstream>

#include "agentaddr.h"
#include "engine_fixture.h"

namespace {

TEST(EventRecords, CorrelationIdsStartAtOneAndSkipZeroWhenTheyWrap) {
    CorrelationEventID::nextCorrelationID = 1;
    CorrelationEventID first, second;
    EXPECT_EQ(1u, first.value());
    EXPECT_EQ(2u, second.value());
    CorrelationEventID::nextCorrelationID = 0xFFFFFFFFu;
    CorrelationEventID last, wrapped;
    EXPECT_EQ(0xFFFFFFFFu, last.value());
    EXPECT_EQ(1u, wrapped.value());
    std::ostringstream os;
    os << wrapped;
    EXPECT_EQ("CID(1)", os.str());
}

TEST(EventRecords, ACopySharesThePduAndRecordsAndChangesItsOwn) {
    zrtest::LogCapture log;
    zrtest::TrapSpec spec;
    spec.community = "shared";
    EventInst* original = new EventInst(zrtest::makePdu(spec));
    ZR_REF(original, "test");
    original->setHandled(1);
    original->setUserWord(9);
    EventInst* copy = new EventInst(*original);
    ZR_REF(copy, "test");
    EXPECT_EQ(original->cid(), copy->cid());
    EXPECT_EQ(original->pdu(), copy->pdu());
    EXPECT_EQ(1, copy->handled());
    EXPECT_EQ(9, copy->userWord());
    EXPECT_EQ(0, copy->time() - original->time());

    copy->setAttribute(EventInst::specificIndex, -3);
    EXPECT_EQ(-3, copy->getAttribute(EventInst::specificIndex).asLong());
    EXPECT_EQ(1u, original->getAttribute(EventInst::specificIndex).asUnsigned());
    copy->setAttribute("nothing", 1);
    EXPECT_TRUE(log.has("no attr_ptr for Event(CID("));

    // The original goes first: the copy still reads the PDU.
    ZR_UNREF(original, "test");
    EXPECT_EQ("shared", std::string(copy->getAttribute(EventInst::communityIndex).asString().text()));
    ZR_UNREF(copy, "test");
}

TEST(EventRecords, EventDataAndCollectionsHoldTheirReferences) {
    AotClock::set(1000000);
    EventInst* inst = new EventInst(zrtest::makePdu({}));
    AotClock::set(1000050);
    EventData* a = new EventData(inst);
    EXPECT_EQ(1000000, a->time().seconds());  // the instance's receive time
    EXPECT_EQ(1, a->instanceCount());
    EXPECT_EQ(inst, a->eventInst(0));
    EXPECT_EQ(nullptr, a->eventInst(1));
    EXPECT_EQ(0, inst->handled());

    EventData* joined = *a + inst;
    EXPECT_EQ(1000050, joined->time().seconds());  // the time of its making
    EXPECT_EQ(2, joined->instanceCount());
    EXPECT_EQ(3u, inst->refcount());
    EventInstCollection view = joined->instances();
    EXPECT_EQ(inst, view[1]);
    EXPECT_EQ(nullptr, view[2]);

    EventDataCollection one, two;
    one.insert(a);
    two.insert(a);
    one.insert(joined);
    EXPECT_EQ(2u, a->refcount());
    one.remove(a);  // held by the other collection as well: survives
    EXPECT_EQ(1u, a->refcount());
    EXPECT_EQ(1, one.size());
    two.remove(a);  // the last reference: deleted with its reference on inst
    EXPECT_EQ(2u, inst->refcount());  // both of joined's
    one.clear();    // joined goes, and inst with it
    AotClock::useSystem();

    zrtest::LogCapture log;
    EventInstCollection none(static_cast<const EventInstVector*>(nullptr));
    EXPECT_EQ(nullptr, none[0]);
    EXPECT_TRUE(log.has("Error EventInstCollection created from null pointer"));
}

TEST(EventRecords, OriginTestsReadTheAddressInNetworkOrder) {
    zrtest::TrapSpec spec;
    spec.agent = "10.1.2.200";
    zrtest::Event ev(spec);
    EventInst* e = ev.inst();
    struct Case {
        const char* pattern;
        bool admits;
    } cases[] = {{"10.1.*.*", true}, {"*.*.*.*", true}, {"10.1.2.200", true}, {"10.1.2.3", false},
                 {"10.*.*.*", true}, {"11.*.*.*", false}, {"*.*.*.200", true}, {"10.*", false}};
    for (const Case& c : cases) {
        AgentAddressPattern p;
        p.set(c.pattern);
        EXPECT_EQ(c.admits, e->originInAddress(p)) << c.pattern;
    }
    EXPECT_TRUE(e->originMatches(AgentAddress("10.1.2.200")));
    EXPECT_FALSE(e->originMatches(AgentAddress("200.2.1.10")));
    AgentAddress a("9.67.12.1");
    EXPECT_STREQ("9.67.12.1", a.asText());
    EXPECT_EQ(9, a.octet(0));
    AgentAddressPattern p;
    p.set("9.*.12.*");
    EXPECT_EQ(-1, p.field(1));
    EXPECT_STREQ("9.*.12.*", p.asText());
    EXPECT_FALSE(p.set(std::string(120, '1').c_str()));  // beyond the reader's buffer: refused
}

}  // namespace
