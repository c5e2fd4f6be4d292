// evlogreport as a program through the running pmd against a test event log
// agent (registered for the event log object in qzors) that answers the
// scoped get with one linked reply per logged event: a trap, an event with
// a text argument and one with an encoded argument; with -f the request
// carries the filter and the agent keeps only the status-change event.
// The report file against a golden one, -l, the validation line, and the
// end after the postmaster's silence.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "qzevlog.h"
#include "svc_fixture.h"
#include "value_records.h"

namespace {

using svctest::Decode;
using svctest::kRoom;
using svctest::Received;
using svctest::Vector;
using valuerecords::integer;
using valuerecords::octets;
using valuerecords::rec;

// These arrays carry no length of their own. Wherever one is used the arc count is written by
// hand, 11 for this one in eventLogAgent, so adding or dropping an arc means changing that number
// too.
QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
QZcOIdType kArgument[] = {1, 2, 124, 360501, 1, 141};
QZcOIdType kClass[] = {1, 3, 6, 1, 2, 1, 9, 3};
QZcOIdType kSys[] = {1, 3, 6, 1, 2, 1, 1, 5};
QZcOIdType kIf[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 2};

// Borrows the arcs instead of copying them: the array must outlive the identifier, and n must
// match its length. The cast is needed because the identifier's pointer is to non-const arcs.
QZcAttributeId id(const QZcOIdType* arcs, uint16_t n) {
    QZcAttributeId a{};
    a.t = QZC_GLOBAL_FORM;
    a.u.globalForm = {n, const_cast<QZcOIdType*>(arcs)};
    return a;
}

// One logged event's attribute list, its parts kept alive.
struct Event {
    // 512 words of eight bytes make the 4096 bytes named as room in the encode calls below. Each
    // encoder gets its own buffer, since all three encoded values are in use until the reply is
    // sent.
    std::vector<uint64_t> typeBuf = std::vector<uint64_t>(512), classBuf = std::vector<uint64_t>(512),
                          instBuf = std::vector<uint64_t>(512);
    // The constructor adds exactly six attributes, and add() doesn't check the bound, so a seventh
    // needs a larger array.
    QZcAttribute attrs[6]{};
    QZcAttrList list{};
    // Seconds come first: 46, 24, 18 is the 18 : 24 : 46 that the -l test looks for. The month
    // counts from zero, so 3 is April. A fixed time keeps the golden file stable.
    QZcGenTime when{46, 24, 18, 7, 3, 1992, 0, 0, 0, 1};
    // The list points into this object's own attrs. A copied Event would still point at the
    // attributes of the one it was copied from, which is why eventLogAgent collects pointers to
    // events, not events.
    void add(QZcAttributeId i, QZcValue v) {
        attrs[list.n] = QZcAttribute{i, v};
        list.v[list.n] = &attrs[list.n];
        list.n++;
    }
    // v is reused for the three encodings. That works because add() takes the value structure by
    // value before the next call sets v again.
    Event(const QZcEventType& type, const QZcValue& argument) {
        QZcValue* v = nullptr;
        encode_event_type(&type, typeBuf.data(), 4096, &v);
        add(id(EVENT_TYPE_ATTRIBUTE_ID, 6), *v);
        QZcValue t{};
        t.t = QZC_VAL_UNIV;
        t.u.univ.t = QZC_UNIV_GENTIME;
        t.u.univ.u.timeVal = &when;
        add(id(EVENT_TIME_ATTRIBUTE_ID, 6), t);
        // Event time and logged time share one value, and both point at the member when, not at a
        // local that ends with the constructor.
        add(id(LOGGED_TIME_ATTRIBUTE_ID, 11), t);
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {8, kClass};
        encode_object_class(&oc, classBuf.data(), 4096, &v);
        add(id(SOURCE_OBJECT_CLASS_ATTRIBUTE_ID, 6), *v);
        QZcRelativeDistinguishedName r{};
        r.n = 1;
        r.ava[0].attributeType = {8, kSys};
        r.ava[0].attributeValue = octets("router1");
        QZcObjectInstance oi{};
        oi.t = QZC_OI_DN;
        oi.u.dn.n = 1;
        oi.u.dn.v[0] = &r;
        encode_object_instance(&oi, instBuf.data(), 4096, &v);
        add(id(SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID, 6), *v);
        add(id(kArgument, 6), argument);
    }
};

// The body of the spawned agent. The return value names the step that stopped it: 1 no get request
// arrived, 2 it could not be decoded or had no scope, 3 a linked reply failed, 4 the closing reply
// failed.
int eventLogAgent(int32_t bind, QZcRcvHandle sd) {
    Received r = svctest::receive(sd);
    if (r.rc <= 0 || r.cntl.u.msg.fu_type != QZC_FU_GET) return 1;
    Decode d;
    QZcObject* o = nullptr;
    Vector in;
    // Slots for the scope (17) and the filter (13), filled by QZcGetInd. A request without a scope
    // is refused, while one without a filter is normal.
    in.add(17, nullptr).add(13, nullptr);
    if (QZcGetInd(r.msg.data(), &r.cntl, d.p(), kRoom, &o, in.vv()) < 0 || !in.at<QZcScope>(17)) return 2;
    bool filtered = in.at<QZcFilter>(13) != nullptr;
    // A trap: generic 2 (link down), two bindings.
    QZcValue b1[2] = {valuerecords::oid(kIf, 11), integer(2)};
    QZcValue b2[2] = {valuerecords::oid(kSys, 8), octets("ab1")};
    QZcValue binds[2] = {rec(b1, 2), rec(b2, 2)};
    // Same order as the fields of QZcAgentTrap: generic, specific, time stamp, community,
    // bindings.
    QZcValue fields[5] = {integer(2), integer(0), integer(4242), octets("public"), rec(binds, 2)};
    // The trap type needs no more than its form, since the trap's numbers travel in the argument.
    QZcEventType trapType{}, local{}, status{};
    trapType.t = QZC_SNMP_TRAP_FORM;
    local.t = QZC_LOCAL_FORM;
    local.u.localForm = 3;
    status.t = QZC_GLOBAL_FORM;
    status.u.globalForm = {11, kStatusChange};
    Event trap(trapType, rec(fields, 5));
    Event text(local, octets("disk full"));
    Event coded(status, integer(7));
    std::vector<Event*> events = {&trap, &text, &coded};
    // The filter is not evaluated. Its presence alone selects the event, so this agent can't tell
    // a wrong filter from a right one.
    if (filtered) events = {&coded};
    int32_t k = 1;
    for (Event* e : events) {
        Vector rsp;
        // Keyword 25 takes a pointer to k, which therefore changes after the reply has gone out.
        // The three events carry 1, 2 and 3.
        rsp.add(25, &k).add(26, o).add(6, &e->list);
        if (QZcGetRsp(bind, r.cntl.u.msg.req_id, rsp.vv()) != 0) return 3;
        k++;
    }
    // With no 25 in it this reply is not a linked one, and it ends the answer to the request.
    Vector last;
    last.add(26, o);
    if (QZcGetRsp(bind, r.cntl.u.msg.req_id, last.vv()) != 0) return 4;
    // Stays until the program is done.
    for (;;)
        if (svctest::receive(sd).rc <= 0) return 0;
}

class Evlogreport : public svctest::WithPmd {
protected:
    // The name evlog-agent in the entry is the one both tests pass to svctest::spawn; they have to
    // change together.
    void beforePmd() override {
        const std::string header = "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n";
        const std::string entry = "0:00000001:1.2.124.360501.3.13:*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:evlog-agent::127.0.0.1:here:\n";
        qztest::writeFile("/usr/QZ/conf/qzors", header + entry);
    }
    qztest::RunResult run(const std::vector<std::string>& args, const std::string& dir) {
        // After sh -c the first argument becomes $0, here the directory, and the rest become "$@",
        // the program and its options. The program writes ascii.log where it runs, hence the cd,
        // and exec makes the exit status its own.
        std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, qztest::binPath("evlogreport")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", {}, 120000);
    }
};

TEST_F(Evlogreport, EveryLoggedEventIntoTheReportFile) {
    svctest::Agent a = svctest::spawn("evlog-agent", eventLogAgent);
    ASSERT_GT(a.bind, 0) << log();
    const std::string dir = qztest::makeTempDir("evlogreport");
    qztest::RunResult r = run({"-l"}, dir);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    // The line is 27 characters long with its newline, so this also proves that nothing was
    // printed ahead of it.
    EXPECT_EQ(r.out.substr(0, 27), "validate_filter returns: 0\n");
    EXPECT_NE(r.out.find("get_events returns "), std::string::npos);
    // Linked replies are flagged 1, the last one 0, which ends the report.
    EXPECT_NE(r.out.find("  LINKED_ID:  1\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 16), "  LINKED_ID:  0\n") << r.out;
    EXPECT_NE(r.out.find("LOGGED TIME: \n  GENERALIZED TIME: hour:minute:sec:msec = 18 : 24 : 46 : 0\n"), std::string::npos)
        << r.out;
    const std::string got = qztest::readFile(dir + "/ascii.log");
    const std::string golden = std::string(QZE_GOLDEN_DIR) + "/evlogreport_ascii.log";
    // When the golden file is rewritten, the comparison below reads back what was just written and
    // can't fail.
    if (std::getenv("QZE_UPDATE_GOLDEN")) qztest::writeFile(golden, got);
    EXPECT_EQ(got, qztest::readFile(golden));
}

TEST_F(Evlogreport, TheFilterKeepsTheStatusChangeEvents) {
    svctest::Agent a = svctest::spawn("evlog-agent", eventLogAgent);
    ASSERT_GT(a.bind, 0) << log();
    const std::string dir = qztest::makeTempDir("evlogreport");
    qztest::RunResult r = run({"-f"}, dir);
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    const std::string got = qztest::readFile(dir + "/ascii.log");
    EXPECT_NE(got.find("Event Type:             1.3.6.1.4.1.59413.2.2.6.9"), std::string::npos) << got;
    // A trap would be reported as SNMP(...), so its absence shows that the trap was left out.
    EXPECT_EQ(got.find("SNMP("), std::string::npos) << got;
    // Without -l the events are not listed on standard output.
    EXPECT_EQ(r.out.find("LOGGED TIME"), std::string::npos);
}

// Runs outside the fixture, so the usage error has to come without a postmaster.
TEST(EvlogreportAlone, AnUnknownOption) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("evlogreport"), "-x"});
    EXPECT_EQ(r.exitCode(), 1);
    EXPECT_EQ(r.err, "usage: evlogreport [-f] [-l]\n");
}

}  // namespace
