// Event records built by hand: correlation ids, copies that share their PDU
// and records, event data and their collections, and the origin tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "agentaddr.h"
#include "engine_fixture.h"
#include "qztest.h"
#include "qzwtrapconf.h"

namespace {

// A correlation id of 0 is never handed out: the counter runs from 1 to the largest 32-bit number
// and goes on at 1.
TEST(EventRecords, CorrelationIdsStartAtOneAndSkipZeroWhenTheyWrap) {
    // The counter is one static shared by the whole process, so the test sets it before it names
    // exact values.
    CorrelationEventID::nextCorrelationID = 1;
    CorrelationEventID first, second;
    EXPECT_EQ(1u, first.value());
    EXPECT_EQ(2u, second.value());
    // `last` takes 4294967295; one more would overflow to 0, which is passed over, so `wrapped`
    // gets 1.
    CorrelationEventID::nextCorrelationID = 0xFFFFFFFFu;
    CorrelationEventID last, wrapped;
    EXPECT_EQ(0xFFFFFFFFu, last.value());
    EXPECT_EQ(1u, wrapped.value());
    std::ostringstream os;
    os << wrapped;
    EXPECT_EQ("CID(1)", os.str());
}

// Copying takes over the id, the PDU pointer, the handled mark, the user word and the receive
// time. Later changes to an attribute stay with the instance they were made on.
TEST(EventRecords, ACopySharesThePduAndRecordsAndChangesItsOwn) {
    zrtest::LogCapture log;
    zrtest::TrapFields fields;
    fields.community = "shared";
    EventInst* original = new EventInst(zrtest::makePdu(fields));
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

    // The change replaces the value in the copy's own table. The original keeps the 1 that the
    // fields give when no specific number is set, and the copy's value is now signed.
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

// Read this test as a count of references on `inst`: one from `a`, two from `joined`, which makes
// 3; deleting `a` leaves 2, and clearing `one` releases those.
TEST(EventRecords, EventDataAndCollectionsHoldTheirReferences) {
    AotClock::set(1000000);
    EventInst* inst = new EventInst(zrtest::makePdu({}));
    // The clock moves 50 seconds between the instance and its event data, so the checks can tell a
    // receive time from a time of making.
    AotClock::set(1000050);
    EventData* a = new EventData(inst);
    EXPECT_EQ(1000000, a->time().seconds());  // the instance's receive time
    EXPECT_EQ(1, a->instanceCount());
    EXPECT_EQ(inst, a->eventInst(0));
    EXPECT_EQ(nullptr, a->eventInst(1));
    EXPECT_EQ(0, inst->handled());

    // The sum is a new event data and `a` stays as it was. A duplicate is kept: `inst` stands in
    // `joined` twice and is referenced twice.
    EventData* joined = *a + inst;
    EXPECT_EQ(1000050, joined->time().seconds());  // the time of its making
    EXPECT_EQ(2, joined->instanceCount());
    EXPECT_EQ(3u, inst->refcount());
    EventInstCollection view = joined->instances();
    EXPECT_EQ(inst, view[1]);
    // An index past the last instance gives null, here as in `eventInst`, so a caller can walk
    // until null without asking for the count.
    EXPECT_EQ(nullptr, view[2]);

    // A new event data starts without a reference, and an insert adds one. After two inserts `a`
    // has 2, with none belonging to the test itself.
    EventDataCollection one, two;
    one.insert(a);
    two.insert(a);
    one.insert(joined);
    EXPECT_EQ(2u, a->refcount());
    one.remove(a);  // held by the other collection as well: survives
    EXPECT_EQ(1u, a->refcount());
    EXPECT_EQ(1, one.size());
    two.remove(a);  // the last reference: deleted with its reference on inst
    // `a` is gone by now, so its deletion can be seen only through the count it gave back on
    // `inst`.
    EXPECT_EQ(2u, inst->refcount());  // both of joined's
    // After this the pointers `a`, `joined` and `inst` all dangle; no check may read them below.
    one.clear();    // joined goes, and inst with it
    // The set clock is shared state and would stay frozen for the tests that follow.
    AotClock::useSystem();

    zrtest::LogCapture log;
    // A collection made from a null vector acts as an empty one: index 0 gives null, and the
    // making leaves an error line in the log.
    EventInstCollection none(static_cast<const EventInstVector*>(nullptr));
    EXPECT_EQ(nullptr, none[0]);
    EXPECT_TRUE(log.has("Error EventInstCollection created from null pointer"));
}

// The agent address is kept as its four bytes in network order, so octet 0 is the leftmost number,
// and patterns are compared from the left.
TEST(EventRecords, OriginTestsReadTheAddressInNetworkOrder) {
    zrtest::TrapFields fields;
    fields.agent = "10.1.2.200";
    zrtest::Event ev(fields);
    EventInst* e = ev.inst();
    // A star admits any number in its place, but four fields are needed: "10.*" admits nothing,
    // although "10.*.*.*" admits the address.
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
    // The same four numbers backwards: this would match if the address were read with its bytes
    // swapped.
    EXPECT_FALSE(e->originMatches(AgentAddress("200.2.1.10")));
    AgentAddress a("9.67.12.1");
    EXPECT_STREQ("9.67.12.1", a.asText());
    EXPECT_EQ(9, a.octet(0));
    AgentAddressPattern p;
    p.set("9.*.12.*");
    // A star is kept as -1, which no octet from 0 to 255 can equal; `asText` turns it back into a
    // star.
    EXPECT_EQ(-1, p.field(1));
    EXPECT_STREQ("9.*.12.*", p.asText());
    EXPECT_FALSE(p.set(std::string(120, '1').c_str()));  // beyond the reader's buffer: refused
}

TEST(EventRecords, TheAttributeTableAndItsPrints) {
    EventAttrCollection table(100);
    // The tables hold the addresses of these locals, not copies, which is why `find` can be
    // compared with `&a`.
    EventAttr a("name", "first"), b("name", "second"), c("other", uint32_t(3));
    table.add(&a);
    table.add(&b);
    table.add(&c);
    EXPECT_EQ(&a, table.find("name"));  // the earlier of two
    // Names are compared whole; the beginning of a name finds nothing.
    EXPECT_EQ(nullptr, table.find("nam"));
    // Emptying a slot does not move the ones behind it: `c` stays in slot 2 and the iterator has
    // to skip two nulls to start on it.
    table.setSlot(0, nullptr);
    table.setSlot(1, nullptr);
    EventAttrIterator it(table);
    EXPECT_EQ(&c, it.current());  // empty slots are passed over
    EXPECT_EQ(nullptr, it.next());
    EventAttrCollection small(2);
    EXPECT_TRUE(small.add(&a));
    EXPECT_TRUE(small.add(&b));
    zrtest::LogCapture log;
    // With the trace mask at 0 the line about the full table still has to appear.
    zrtest::MaskScope none(0);
    EXPECT_FALSE(small.add(&c));
    EXPECT_TRUE(log.has("><EventAttr Collection full. Item not inserted"));
    // A wish for 500 slots is cut to 100, the most a table can have.
    EXPECT_EQ(100, EventAttrCollection(500).capacity());

    std::ostringstream fields;
    // 4294967295 is 2^32 - 1, which is -1 as a signed 32-bit number. This attribute is also
    // printed without the type that others show.
    fields << EventAttr("Specific", "4294967295");  // the unsigned text as a signed number
    EXPECT_EQ("Attr(Specific='-1')", fields.str());
    std::ostringstream origin;
    // The origin prints as its raw number, not in dotted form: 50462986 is 0x0302010A, the bytes
    // 10, 1, 2, 3 as a little-endian machine reads them.
    origin << EventAttr("Origin", uint32_t(50462986));
    EXPECT_EQ("Attr(Origin='(ulong,50462986)')", origin.str());
}

TEST(EventRecords, TracesOfReceiptAndTheStatusDump) {
    zrtest::LogCapture log;
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.2.1.11";
    fields.generic = 2;
    fields.specific = 0;
    fields.time = 77;
    // The clock stands still so that the time in the status dump can be compared as text.
    AotClock::set(1000000);
    {
        // The receipt and attribute lines are traces, so the mask must be on before the event is
        // made. The inner block ends both before the clock is given back.
        zrtest::MaskScope events(AOT_EVENTS);
        zrtest::Event ev(fields);
        std::ostringstream cid;
        cid << ev.inst()->eventId();
        // The arrival line names the trap's enterprise and generic number
        // (its specific number follows them).
        EXPECT_TRUE(log.has("Received event " + cid.str() + " sysOID(1.3.6.1.2.1.11) Gen(2) "));
        // The trap has no bindings, hence the null type. Asking for one still makes the instance
        // parse, and the attribute lines checked next come from that.
        EXPECT_EQ(AttrValue::NULLTYPE, ev.inst()->getAttribute("1").type());
        EXPECT_TRUE(log.has(" Event CID=" + cid.str() + " Attributes"));
        EXPECT_TRUE(log.has("agentAddress=50462986 sysUpTime=77 Community=public"));
        // The dump is checked by position behind the lines already logged: one heading and six
        // attributes make seven, from `before` to `before + 6`.
        size_t before = log.lines().size();
        ev.inst()->printStatus("## ");
        std::vector<std::string> lines = log.lines();
        ASSERT_EQ(before + 7, lines.size());
        // Made under the fixed clock, this holds the same second as the event, so both give the
        // same time text.
        AotTimeInfo at;
        EXPECT_EQ("## Event " + cid.str() + " " + at.timeString(true), lines[before]);
        EXPECT_EQ("##      Attr(EnterpriseID='(char,1.3.6.1.2.1.11)')", lines[before + 1]);
        EXPECT_EQ("##      Attr(Community='(char,public)')", lines[before + 6]);
        // A null prefix prints nothing at all: the number of lines stays the same.
        ev.inst()->printStatus(nullptr);
        EXPECT_EQ(lines.size(), log.lines().size());
        // Handing an instance over to itself must leave its count at 1; a release before the new
        // reference would delete it here.
        EXPECT_EQ(ev.inst(), eventInstHandOver(ev.inst(), ev.inst()));
        EXPECT_EQ(1u, ev.inst()->refcount());
    }
    AotClock::useSystem();
}

TEST(EventRecords, AnEnterpriseTooLongIsCutWithALine) {
    zrtest::LogCapture log;
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1";
    // Eleven characters and sixty times five make an OID of 311 characters with 6 + 60 = 66
    // numbers, more than the text buffer takes.
    for (int i = 0; i < 60; ++i) fields.enterprise += ".4000";
    zrtest::Event ev(fields);
    std::string text = ev.inst()->getAttribute(EventInst::enterpriseIndex).asString().text();
    EXPECT_GT(text.size(), 190u);
    EXPECT_LT(text.size(), 200u);
    // `rfind` from position 0 asks whether the full OID begins with the cut text: the cut drops
    // the end and alters nothing before it.
    EXPECT_EQ(0u, fields.enterprise.rfind(text, 0));
    EXPECT_TRUE(log.has("overran the end of the OID buffer: '" + text + "' oid length in pdu=66"));
}

// An instance answers its first reads before it writes its records; wherever
// its whole table is seen it must hold what a trap parsed at once holds, in
// the same order, whatever was read first.
TEST(EventRecords, AParsedInstanceShowsTheWholeTableWhateverItReadFirst) {
    const std::string dir = qztest::makeTempDir("zrcorr_lazy");
    const std::string conf = dir + "/trapd.conf";
    qztest::writeFile(conf,
                      "VERSION 1\n"
                      "CATEGORY 2 \"Status\"\n"
                      "ENTERPRISE \"acme\" {1.3.6.1.4.1.99.1}\n"
                      "acmeSeventeen {1.3.6.1.4.1.99.1} 6 17 2 N 4 0\n"
                      "FORMAT acme $1\n");
    // The trap configuration belongs to the process, so it is loaded before the first instance is
    // made and emptied at the end of the test.
    QZtrapconfSetFile(conf.c_str());
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err)) << (err ? err : "");

    // Every call gives an equal trap in a new instance holding one reference, which the caller
    // must release.
    auto make = [] {
        zrtest::TrapFields f;
        f.enterprise = "1.3.6.1.4.1.99.1";
        f.specific = 17;
        f.time = 77;
        f.community = "lazy";
        QZsnmpPdu* pdu = zrtest::makePdu(f);
        // The types are the ASN.1 tags for an integer, an octet string and an object identifier;
        // the bindings become the attributes "1", "2" and "3".
        zrtest::addBinding(pdu, 0x02, "", 42);
        zrtest::addBinding(pdu, 0x04, "port 5 down");
        zrtest::addBinding(pdu, 0x06, "1.3.6.1.2.1.2.2.1.1.5");
        auto* inst = new EventInst(pdu);
        ZR_REF(inst, "test");
        return inst;
    };
    // The table as every view of it gives it: the print, the values' text,
    // the iteration and the table itself.
    auto whole = [](const EventInst& e) {
        std::ostringstream os;
        os << e;
        const std::string printed = os.str();  // without the id: each instance has its own
        os.str(printed.substr(printed.find(',')));
        // Setting the text with `str` puts the write position back at the start, so without this
        // the next output would overwrite the attributes.
        os.seekp(0, std::ios::end);
        os << " " << e.attributeValuesText().c_str() << " " << e.attributeTable().count();
        int n = 0;
        for (EventAttrIterator it = e.attributes(); it.current(); it.next()) ++n;
        return os.str() + " " + std::to_string(n);
    };
    auto shown = [](const AttrValue& v) {
        std::ostringstream os;
        os << v;
        return os.str();
    };
    EventInst* parsed = make();
    parsed->parse();
    EventInst* fresh = make();
    // `fresh` is never asked for an attribute, so its views show just what an instance holds
    // before a parse.
    const std::string all = whole(*parsed), identity = whole(*fresh);
    // The reference holds every kind: the bindings and the configuration's three.
    ASSERT_NE(std::string::npos, all.find("Attr(3='(char,1.3.6.1.2.1.2.2.1.1.5)')")) << all;
    ASSERT_NE(std::string::npos, all.find("Attr(Source='(char,N)')")) << all;
    ASSERT_NE(std::string::npos, all.find("Attr(Severity='(ulong,4)')")) << all;

    // The enterprise and specific number are answered without a parse. Other names need one, even
    // those that turn out to be missing, such as "4" with three bindings.
    const struct {
        const char* first;
        bool parses;
    } cases[] = {
        {"EnterpriseID", false}, {"Specific", false}, {"Origin", true},   {"sysUpTime", true},
        {"Community", true},     {"1", true},         {"2", true},        {"3", true},
        {"4", true},             {"01", true},        {"Category", true}, {"Source", true},
        {"Severity", true},      {"nothing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EventInst* lazy = make();
        // This must be the first read of `lazy`, as the check of `isParsed` below judges what this
        // one read caused.
        EXPECT_EQ(shown(parsed->getAttribute(c.first)), shown(lazy->getAttribute(c.first)));
        EXPECT_EQ(c.parses, lazy->isParsed());
        // A copy made before the table is seen shows the same table.
        EventInst* copy = new EventInst(*lazy);
        ZR_REF(copy, "test");
        // Looking at the table does not parse by itself: after a read of "EnterpriseID" both
        // instance and copy still show the short form.
        EXPECT_EQ(c.parses ? all : identity, whole(*lazy));
        EXPECT_EQ(c.parses ? all : identity, whole(*copy));
        // Read again once written, every attribute answers as before.
        for (const char* name : {"Origin", "1", "3", "Category", "Severity", "nothing"})
            EXPECT_EQ(shown(parsed->getAttribute(name)), shown(lazy->getAttribute(name))) << name;
        ZR_UNREF(copy, "test");
        ZR_UNREF(lazy, "test");
    }

    // A change of a due attribute finds it, where a trap parsed at once has it.
    zrtest::LogCapture log;
    EventInst* lazy = make();
    lazy->getAttribute("1");
    lazy->setAttribute(EventInst::eventSeverity, 9);
    // `parsed` gets the same change, so `all` no longer describes it; the comparison below takes
    // both texts anew.
    parsed->setAttribute(EventInst::eventSeverity, 9);
    EXPECT_FALSE(log.has("no attr_ptr"));
    EXPECT_EQ(whole(*parsed), whole(*lazy));
    // And an attribute added, in either form, goes after them.
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "a text added" : "a number added");
        EventInst* added = make();
        EventInst* addedParsed = make();
        addedParsed->parse();
        // This read leaves the parsed attributes due. Adding must write them first, or "extra"
        // would stand ahead of the bindings.
        added->getAttribute("Origin");
        for (EventInst* e : {added, addedParsed}) {
            if (text)
                e->addAttribute("extra", "five");
            else
                e->addAttribute("extra", 5u);
        }
        EXPECT_EQ(whole(*addedParsed), whole(*added));
        EXPECT_NE(std::string::npos, whole(*added).find(text ? "Attr(extra='(char,five)')" : "Attr(extra='(ulong,5)')"));
        ZR_UNREF(added, "test");
        ZR_UNREF(addedParsed, "test");
    }

    for (EventInst* e : {lazy, fresh, parsed}) ZR_UNREF(e, "test");
    // An empty configuration is loaded over the old one, so that later tests find no category,
    // source or severity for this enterprise.
    qztest::writeFile(conf, "VERSION 1\n");
    ASSERT_EQ(0, read_trapspec_file(&err)) << (err ? err : "");
    std::remove(conf.c_str());
    // `std::remove` takes a directory only when it is empty, so the file goes first.
    std::remove(dir.c_str());
}

}  // namespace
