// Topology records applied through the graph API to a running dadi and the
// real object database: every record type, the refusals before any call, the
// attribute groups as fields, and a session repaired after dadi restarts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "om_applier.h"
#include "om_fields.h"
#include "om_record.h"
#include "qztest.h"
#include "qzwdb.h"
#include "vado.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
// Arrays and not string literals, because the graph API takes these protocols as char*, to which a
// literal does not convert.
char kNet[] = "1.3.6.1.4.1.99.13.2";
char kBox[] = "1.3.6.1.4.1.99.13.5";

// What dadi holds: the members of a graph.
bool hasVertex(char* proto, const char* graph, const char* name) {
    vadoVertexList* l = vadoGetVerticesInGraph(proto, graph);
    bool found = false;
    for (int i = 0; l && i < l->count; ++i)
        if (strcmp(l->vertex[i].vertexAttr.vertexName, name) == 0) found = true;
    if (l) vadoFreeVertexList(l);
    return found;
}
// Counts the arcs dadi reports. An absent list counts as 0, so the deletion steps can expect 0
// whichever way an empty graph is told.
int arcsIn(const char* graph) {
    vadoArcList* l = vadoGetArcsInGraph(kNet, graph);
    int n = l ? l->count : 0;
    if (l) vadoFreeArcList(l);
    return n;
}
int graphsIn(const char* graph) {
    vadoGraphList* l = vadoGetGraphsInGraph(kNet, graph);
    int n = l ? l->count : 0;
    if (l) vadoFreeGraphList(l);
    return n;
}
int boxesIn(const char* graph) {
    vadoBoxList* l = vadoGetBoxesInGraph(kNet, graph);
    int n = l ? l->count : 0;
    if (l) vadoFreeBoxList(l);
    return n;
}

// Runs dadi, zrlockd and xxmd as real processes for each test and feeds records to applier_ as
// text. A record test begins with openSession, sends records through apply, and then asks the
// graph API or the object database what became of them, so the result code and the effect are
// checked apart.
class Applier : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        // The order matters: the database is made first, then given its field definitions, and
        // only then does start launch the map side that uses them.
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        // The station's field definitions, which the map side's rows use.
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                                  std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
                                                  std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        start();
        trace_.setErrorStream(nullptr);
    }
    void TearDown() override {
        // The client side is closed while the daemons still run; these are then stopped in the
        // reverse of the order SetUp started them.
        applier_.close();
        vadoDone();
        QZwDone();
        // TearDown also runs when SetUp failed part way: a pid still at -1 belongs to a program
        // that was never started and is passed over.
        for (pid_t* p : {&xxmd_, &lockd_, &pid_})
            if (*p > 0) qztest::stopProgram(*p);
    }
    // dadi, and the map side that makes the objects of what dadi takes (so
    // that synchronous creation gives their ids).
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        // Waiting for the socket keeps the first call from racing the daemon's start; a timeout
        // prints its log.
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        // A second call, after dadi alone was stopped, ends here: zrlockd and xxmd still run and
        // must not be started twice.
        if (lockd_ > 0) return;
        lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(lockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000));
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")});
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/xxmd.socket", 20000))
            << qztest::readFile("/usr/QZ/log/xxmd.log") << qztest::readFile("/usr/QZ/log/xxmd.atrace");
    }
    // Parses with procrec and hands the result to zrotcall. A parse result below 0, or 999, is
    // returned as it is and zrotcall is not called; otherwise the value is zrotcall's own: an
    // object id, 0 or a negative code.
    int apply(const std::string& record) {
        ParsedRecord rec;
        int rc = procrec(record, rec, trace_, true, nullptr);
        if (rc < 0 || rc == 999) return rc;
        return applier_.zrotcall(rec, record);
    }
    std::string traceText() { return qztest::readFile(tracePath_); }
    // The bracketed texts keep a missing field and a missing value apart from an empty string. The
    // value comes as an allocated string, which is copied and freed here.
    std::string stringField(QZwObjectId obj, const char* name) {
        QZwFieldId fid = QZwDbFieldNameToFieldId(name);
        if (fid == 0) return "<no field>";
        char* v = QZwDbGetFieldStringValue(obj, fid);
        if (!v) return "<no value>";
        std::string out = v;
        free(v);
        return out;
    }
    int intField(QZwObjectId obj, const char* name, bool boolean = false) {
        QZwFieldId fid = QZwDbFieldNameToFieldId(name);
        if (fid == 0) return -1000;
        return boolean ? QZwDbGetFieldBooleanValue(obj, fid) : QZwDbGetFieldIntegerValue(obj, fid);
    }
    // Opens a session with arc direction on and makes the root graph net1, the parent that later
    // records name. The last step expects more than 0 because creation is synchronous and returns
    // the object id, which needs xxmd running.
    void openSession() {
        ASSERT_EQ(apply("%S01%P0%P1%P1%E"), 0) << traceText();
        ASSERT_EQ(apply("%S04%P5%E"), 0) << traceText();
        ASSERT_GT(apply("%S10%P1.3.6.1.4.1.99.13.2%Pnet1%P1%P0%P0%Pnet one%P0%E"), 0) << traceText();
    }

    pid_t pid_ = -1;
    pid_t lockd_ = -1;
    pid_t xxmd_ = -1;
    // Members are constructed in this order, and it must stay: the trace needs its path, the
    // fields need the trace, and the applier needs both.
    std::string tracePath_ = qztest::makeTempDir("omapply") + "/OMlan1.atrace";
    OmTrace trace_{"OMlan1", tracePath_};
    OmFields fields_{trace_};
    TopologyApplier applier_{trace_, fields_};
};

// The steps form one history and rely on those before them: v1 and v3 must exist before the arc
// joins them, and what the first half makes the second takes away. A step cannot be moved or run
// alone.
TEST_F(Applier, RecordTypesChangeTheTopology) {
    openSession();
    enum { kZero, kId, kFound };
    // check asks dadi for the effect; a step whose check just returns true rests on its result
    // code.
    struct Step {
        const char* what;
        std::string record;
        int expect;  // kId: an object id (synchronous creation); kZero: exactly 0; kFound: 0 or an id
        std::function<bool()> check;
    } steps[] = {
        {"root graph again counts as made", "%S10%P1.3.6.1.4.1.99.13.2%Pnet1%P1%P0%P0%P0%P0%E", kFound,
         [] { return vadoGetGraphObjectId(kNet, "net1") != 0; }},
        {"box in graph", "%S12%P1.3.6.1.4.1.99.13.2%Pnet1%P1.3.6.1.4.1.99.13.5%Pbox1%P1%P0%P0%P0%P0%E", kId,
         [] { return vadoGetBoxObjectId(kBox, "box1") != 0; }},
        {"graph in graph", "%S11%P1.3.6.1.4.1.99.13.2%Pnet1%P1.3.6.1.4.1.99.13.2%Pnet2%P1%P0%P0%P0%P0%E", kId,
         [] { return vadoGetGraphObjectId(kNet, "net2") != 0; }},
        {"vertex in graph, short protocol", "%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pv1%P0%Pvee one%P0%P1%E", kId,
         [] { return vadoGetVertexObjectId(6, "v1") != 0; }},
        {"vertex in box", "%S13%P1.3.6.1.4.1.99.13.5%Pbox1%P6%Pv2%P0%P0%P0%P1%E", kId,
         [] { return vadoGetVertexObjectId(6, "v2") != 0; }},
        {"second vertex in graph", "%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pv3%P0%P0%P0%P1%E", kId,
         [] { return vadoGetVertexObjectId(6, "v3") != 0; }},
        {"arc between two vertices", "%S15%P1.3.6.1.4.1.99.13.2%Pnet1%P7%P6%Pv1%P6%Pv3%P1%P0%P0%P0%P1%E", kId,
         [] { return arcsIn("net1") == 1; }},
        {"arc status", "%S51%P7%P6%Pv1%P6%Pv3%P1%P2%E", kZero, [] { return true; }},
        {"arc details", "%S55%P7%P6%Pv1%P6%Pv3%P1%Parc details%E", kZero, [] { return true; }},
        {"vertex uses a service access point", "%S14%P6%Pv1%P56%Psap1%E", kZero, [] { return true; }},
        {"and no longer", "%S39%P6%Pv1%P56%Psap1%E", kZero, [] { return true; }},
        {"vertex status by leading digits", "%S50%P6%Pv1%P2x%E", kZero,
         [] { return vadoGetVertexStatus(6, "v1") == 2; }},
        {"vertex details", "%S52%P6%Pv1%Pnew details%E", kZero, [] { return true; }},
        {"graph details", "%S54%P1.3.6.1.4.1.99.13.2%Pnet2%Pgraph details%E", kZero, [] { return true; }},
        {"box details", "%S53%P1.3.6.1.4.1.99.13.5%Pbox1%Pbox details%E", kZero, [] { return true; }},
        {"arc from graph", "%S38%P1.3.6.1.4.1.99.13.2%Pnet1%P7%P6%Pv1%P6%Pv3%P1%E", kZero,
         [] { return arcsIn("net1") == 0; }},
        {"vertex from graph", "%S35%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pv3%E", kZero,
         [] { return !hasVertex(kNet, "net1", "v3"); }},
        {"vertex from box", "%S34%P1.3.6.1.4.1.99.13.5%Pbox1%P6%Pv2%E", kZero,
         [] { return !hasVertex(kBox, "box1", "v2"); }},
        {"vertex", "%S36%P6%Pv1%E", kZero, [] { return !hasVertex(kNet, "net1", "v1"); }},
        {"graph from graph", "%S31%P1.3.6.1.4.1.99.13.2%Pnet1%P1.3.6.1.4.1.99.13.2%Pnet2%E", kZero,
         [] { return graphsIn("net1") == 0; }},
        {"box from graph", "%S32%P1.3.6.1.4.1.99.13.2%Pnet1%P1.3.6.1.4.1.99.13.5%Pbox1%E", kZero,
         [] { return boxesIn("net1") == 0; }},
        {"graph", "%S30%P1.3.6.1.4.1.99.13.2%Pnet1%E", kZero, [] { return true; }},
        {"end of data closes the session", "%S02%E", kZero, [] { return true; }},
        {"again without a session", "%S02%E", kZero, [] { return true; }},
    };
    for (const Step& s : steps) {
        int rc = apply(s.record);
        if (s.expect == kId) {
            EXPECT_GT(rc, 0) << s.what << "\n" << traceText();
        } else if (s.expect == kZero) {
            EXPECT_EQ(rc, 0) << s.what << "\n" << traceText();
        } else {
            EXPECT_GE(rc, 0) << s.what << "\n" << traceText();
        }
        EXPECT_TRUE(s.check()) << s.what;
    }
    // The end record leaves no session marked open, and sending it a second time was no error.
    EXPECT_EQ(applier_.zrotinit_done, 0);
}

// Each malformed record must give -999, the code of a refusal. The session is opened first so that
// the result comes from the record and not from a missing connection.
TEST_F(Applier, RecordsRefusedBeforeAnyCall) {
    openSession();
    const std::string g = "1.3.6.1.4.1.99.13.2";
    const char* records[] = {
        "%S99%P1%E",                                                 // unknown type
        "%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%P%P0%P0%P0%P1%E",        // an empty parameter
        "%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pbad%P0%P0%P0%E",        // too few
        "%S16%P1.3.6.1.4.1.99.13.2%Pnet1%Pix%Pbad%P0%P0%P0%P1%E",    // vertex protocol not digits
        "%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pbad%P0%P0%P0%Pup%E",    // status not digits
        "%S15%P1.3.6.1.4.1.99.13.2%Pnet1%P3%P6%Pa%P6%Pb%P1%P0%P0%P0%P1%E",  // binding 3
        "%S15%P1.3.6.1.4.1.99.13.2%Pnet1%P8%P6%Pa%P6%Pb%P1%P0%P0%P0%P1%E",  // binding 8
        "%S15%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pg%Pa%P6%Pb%P1%P0%P0%P0%P1%E",  // binding 6, A end not digits
        "%S10%P1.3.6.1.4.1.99.13.2.1.2.3.4.5.6.7%Pnet9%P1%P0%P0%P0%P0%E",   // protocol of 30
        "%S50%P6%Pv1%E",                                             // exactly three needed
        "%S50%P6%Pv1%P1%P2%E",
        "%S51%P7%P6%Pa%P6%Pb%P1%Pup%E",                              // arc status not digits
        "%S02%P1%E",                                                 // end with a parameter
        "%S04%P1%P2%E",
    };
    for (const char* r : records) EXPECT_EQ(apply(r), -999) << r;
    // Looks past the result code: the refused graph must not have been made either.
    EXPECT_EQ(vadoGetGraphObjectId(const_cast<char*>("1.3.6.1.4.1.99.13.2.1.2.3.4.5.6.7"), "net9"), 0u);

    // An open record of the wrong length is dumped whole.
    EXPECT_EQ(apply("%S01%P0%P1%E"), -999);
    EXPECT_NE(traceText().find("*** start of invalid topo record ***\n%S01%P0%P1%E\n*** end of invalid topo record ***\n"),
              std::string::npos);
    // Open while open: 0, the new values kept.
    EXPECT_EQ(apply("%S01%Phost%P0%P0%E"), 0);
    // openSession gave 1 in the last two parameters and this record gives 0, so arcDirect shows
    // that the second open was taken in.
    EXPECT_EQ(applier_.arcDirect, 0);
    (void)g;
}

// The record is well formed and passes the parse, but names a graph that was never made. The
// result must be negative yet not -999, which tells a failed call from a refused record, and the
// trace must name the call.
TEST_F(Applier, GraphApiFailureIsMinusItsCode) {
    openSession();
    int rc = apply("%S35%P1.3.6.1.4.1.99.13.2%Pno-such-graph%P6%Pv%E");
    EXPECT_LT(rc, 0);
    EXPECT_NE(rc, -999);
    EXPECT_NE(traceText().find("OMlan1: vadoDeleteVFG failed: "), std::string::npos) << traceText();
}

// Attributes follow the fixed parameters as a count and then groups of name, type, length and
// value. The first record makes one object with fields of types 1 to 4; the later ones work on
// that same object, so obj is looked up once.
TEST_F(Applier, AttributeGroupsBecomeFields) {
    openSession();
    // Longer than the field keeps: 300 characters go in and 254 are expected back.
    std::string longValue(300, 'L');
    int rc = apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pattr1%P0%P0%P0%P1%P10.1.1.1%P5"
                   "%PomTest Text%P3%P5%Phello"
                   "%PomTest Flag%P2%P1%P1"
                   "%PomTest Count%P1%P3%P-42"
                   "%PomTest Enum%P4%P3%Pred"
                   "%PomTest Long%P3%P300%P" + longValue + "%E");
    ASSERT_GT(rc, 0) << traceText();
    QZwObjectId obj = vadoGetVertexObjectId(6, "attr1");
    ASSERT_NE(obj, 0u);
    EXPECT_EQ(stringField(obj, "omTest Text"), "hello");
    EXPECT_EQ(intField(obj, "omTest Flag", true), 1);
    EXPECT_EQ(intField(obj, "omTest Count"), -42);
    EXPECT_EQ(stringField(obj, "omTest Enum"), "red");
    EXPECT_EQ(stringField(obj, "omTest Long"), std::string(254, 'L'));
    QZwFieldInfo* info = QZwDbGetFieldInfo(QZwDbFieldNameToFieldId("omTest Flag"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->field_type, qzwBooleanField);
    EXPECT_EQ(info->field_flags, 0x1Cu);
    QZwDbFreeFieldInfo(info);
    QZwFieldInfo* en = QZwDbGetFieldInfo(QZwDbFieldNameToFieldId("omTest Enum"));
    ASSERT_NE(en, nullptr);
    // Type 4 makes a plain string field, so red is stored as text and not as an enumeration.
    EXPECT_EQ(en->field_type, qzwStringField);
    QZwDbFreeFieldInfo(en);

    // A change of details with attributes: length 0 clears, a non-numeric
    // Boolean is false.
    EXPECT_EQ(apply("%S52%P6%Pattr1%P0%P2%PomTest Text%P3%P0%Pignored%PomTest Flag%P2%P1%Pyes%E"), 0) << traceText();
    EXPECT_EQ(stringField(obj, "omTest Text"), "");
    EXPECT_EQ(intField(obj, "omTest Flag", true), 0);

    // Each case breaks the attribute list at a different point. In the one with too few
    // parameters, the count of 2 promises eight parameters, four a group, and only six follow.
    struct Bad {
        const char* what;
        std::string attrs;
    } bad[] = {
        {"count not numeric", "%P1x"},
        {"too few parameters", "%P2%PomTest Text%P3%P1%Pa%PomTest Text%P3"},
        {"name too long", "%P1%P" + std::string(241, 'n') + "%P3%P1%Pa"},
        {"type not numeric", "%P1%PomTest Text%Pstr%P1%Pa"},
        {"length not numeric", "%P1%PomTest Text%P3%Pone%Pa"},
        {"unknown type for a new field", "%P1%PomTest New%P7%P1%Pa"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(apply("%S52%P6%Pattr1%P0" + b.attrs + "%E"), -999) << b.what << "\n" << traceText();
    }
    // An unknown type on an existing field is no change and no failure.
    EXPECT_EQ(apply("%S52%P6%Pattr1%P0%P1%PomTest Count%P7%P1%P5%E"), 0);
    EXPECT_EQ(intField(obj, "omTest Count"), -42);
    // With object id 0 the call returns 0 and stops before it would create the field, as the next
    // check shows.
    EXPECT_EQ(fields_.setfield(0, "omTest Never", "3", "1", "x"), 0);
    EXPECT_EQ(QZwDbFieldNameToFieldId("omTest Never"), 0u);
}

// With the session's arc direction on, the graph API keeps an arc under
// its ends in canonical order: the arc's address and the attributes of a
// change of its details reach that arc whichever order the record names.
TEST_F(Applier, ArcsAreNamedByTheEndsTheyAreKeptUnder) {
    openSession();
    for (const char* v : {"alpha", "omega"})
        ASSERT_GT(apply(std::string("%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%P") + v + "%P0%P0%P0%P1%E"), 0) << traceText();
    const QZwObjectId made =
        static_cast<QZwObjectId>(apply("%S15%P1.3.6.1.4.1.99.13.2%Pnet1%P7%P6%Palpha%P6%Pomega%P4%P0%P0%P0%P1"
                                       "%P10.2.2.2%P1%PomTest Made%P3%P4%Pmade%E"));
    ASSERT_GT(made, 0u) << traceText();
    // Again alpha comes before omega: the ends have to be turned round to reach the arc, which is
    // not kept under the order the record gives.
    EXPECT_EQ(apply("%S55%P7%P6%Palpha%P6%Pomega%P4%Pdetails%P1%PomTest Changed%P3%P7%Pchanged%E"), 0) << traceText();
    vadoArcList* l = vadoGetArcsInGraph(kNet, "net1");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1);
    const vadoArcAttrType& a = l->arc[0].arcAttr;
    const vadoOctetString* addr = a.arcManagementAddr;
    // The names are chosen so that the order shows: both records give alpha first, and the arc
    // comes back with omega as its A end.
    EXPECT_EQ(std::string(a.aEndpointName) + "-" + a.zEndpointName, "omega-alpha");
    // The address is a counted string, so it is built with its length and not read up to a
    // terminator; a missing one becomes empty and fails the comparison.
    EXPECT_EQ(addr && addr->octetString ? std::string(addr->octetString, static_cast<size_t>(addr->octetLength)) : "",
              "10.2.2.2");
    vadoProtocolType end;
    end.vertexProtocol = 6;
    // The lookup uses the names inside the list, so the list may be freed only afterwards.
    const QZwObjectId kept = vadoGetArcObjectId(7, end, a.aEndpointName, end, a.zEndpointName, 4);
    vadoFreeArcList(l);
    EXPECT_EQ(kept, made);
    EXPECT_EQ(stringField(kept, "omTest Made"), "made");
    EXPECT_EQ(stringField(kept, "omTest Changed"), "changed");
}

// Stops only dadi between two records. The applier has not been told, so the next record must find
// the connection lost, open the session again and still succeed within the one apply call.
TEST_F(Applier, LostSessionIsOpenedAgainAfterDadiRestarts) {
    openSession();
    qztest::stopProgram(pid_);
    pid_ = -1;
    start();
    EXPECT_GT(apply("%S16%P1.3.6.1.4.1.99.13.2%Pnet1%P6%Pafter%P0%P0%P0%P1%E"), 0) << traceText();
    EXPECT_NE(vadoGetVertexObjectId(6, "after"), 0u);
    EXPECT_NE(traceText().find("OMlan1: VADO connection lost ("), std::string::npos) << traceText();
}

// No topology session is opened here: fields_ alone makes the two application objects, and the
// rest reads back what it stored for them.
TEST_F(Applier, ApplicationObjectsAndTheirFields) {
    FeederConfig cfg;
    cfg.peerhost = "agent1";
    cfg.peerport = "7777";
    cfg.updinterval = "30";
    cfg.updsequence = "s1";
    cfg.mautostart = "y";
    cfg.mtrace = "n";
    cfg.tracefilesize = 64;
    QZwObjectId app = 0, agent = 0;
    ASSERT_EQ(fields_.createapplobj("OMlan1", "OMlan1", &app), 0) << traceText();
    ASSERT_NE(app, 0u);
    // A second run finds what the first made.
    ASSERT_EQ(fields_.createapplobj("OMA127.0.0.1", "OMAagent1", &agent), 0) << traceText();
    int failed = 0;
    fields_.fatal = [&](int status) { failed = status; };
    ASSERT_EQ(fields_.setomfields(app, cfg, "127.0.0.1"), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(stringField(app, "OM Agent Host Name"), "agent1");
    EXPECT_EQ(stringField(app, "OM Agent Host Address"), "127.0.0.1");
    EXPECT_EQ(stringField(app, "OM Agent Port Number"), "7777");
    EXPECT_EQ(stringField(app, "OM Agent Update Interval"), "30");
    EXPECT_EQ(stringField(app, "OM Agent Update Sequence ID"), "s1");
    EXPECT_EQ(stringField(app, "OM Autostart Option"), "y");
    EXPECT_EQ(stringField(app, "OM Trace Option"), "n");
    EXPECT_EQ(stringField(app, "OM Trace File Size"), "64");
    // cfg gives no such name; the expected lan1 is OMlan1 without its first two letters.
    EXPECT_EQ(stringField(app, "OM Configuration File Name"), "lan1");
    ASSERT_EQ(fields_.setomfield(app, "OM Agent Update Sequence ID", "s2"), 0);
    QZwFieldId fid = 0;
    std::string value;
    // fid goes in as 0 and the first lookup fills it in; the second call passes the known id and
    // must find the same field.
    EXPECT_EQ(fields_.getstrfield(app, &fid, "OM Agent Update Sequence ID", &value), 1);
    EXPECT_EQ(value, "s2");
    EXPECT_NE(fid, 0u);
    EXPECT_EQ(fields_.getstrfield(app, &fid, "OM Agent Update Sequence ID", &value), 1);
    QZwFieldId none = 0;
    EXPECT_EQ(fields_.getstrfield(app, &none, "OM No Such Field", &value), 0);
    EXPECT_EQ(fields_.setvertexstatus(1, "OMlan1", 1), 0);
    EXPECT_EQ(vadoGetVertexStatus(1, "OMlan1"), 1);
    // The other application's vertex still has the status 3 it got without any call here setting
    // it, so the change reached the named vertex alone.
    EXPECT_EQ(vadoGetVertexStatus(1, "OMA127.0.0.1"), 3);
    vadoVertexList* members = vadoGetVerticesInGraph(const_cast<char*>(kOmAppProtocol), kOmAppGraph);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->count, 2);
    vadoFreeVertexList(members);
}

}  // namespace
