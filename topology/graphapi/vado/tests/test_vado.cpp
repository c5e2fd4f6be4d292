// The graph API against a running dadi and a real object database: what
// each operation family stores, read back with vadoGet; the codes of the
// refusals; the session's states; synchronous creation.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"
#include "vadodbwatch.h"
#include "vadoint.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kNet = "1.3.6.1.4.1.99.13.2";   // "IP Network"
const char* const kBox = "1.3.6.1.4.1.99.13.5";   // "Box"
const char* const kUnregistered = "1.3.6.1.4.1.99.77.1";

class Vado : public ::testing::Test {
protected:
    void SetUp() override {
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        start();
    }
    void TearDown() override {
        vadoDone();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void init(vadoBooleanType arcDirection = 0, vadoBooleanType checkOn = 1) {
        ASSERT_EQ(0u, vadoInit(nullptr, arcDirection, checkOn)) << vadoGetErrorMsg(vadoErrno);
    }
    // The rows of a table that carry the given index, read back.
    vadoGenericList* get(vadoTableType table, vadoAttributeBitmapType bits, const vadoGenericAttrType& attr,
                         vadoNameBindingType binding = 0) {
        vadoGeneric scope;
        memset(&scope, 0, sizeof scope);
        scope.table = table;
        scope.validAttributes = bits;
        scope.nameBinding = binding;
        scope.genericAttr = attr;
        return vadoGet(&scope);
    }
    vadoGenericList* getVertex(const char* name) {
        vadoGenericAttrType a;
        memset(&a, 0, sizeof a);
        a.vertexAttr.vertexProtocol = ETHERNET_CSMACD;
        a.vertexAttr.vertexName = const_cast<char*>(name);
        return get(VERTEX_TABLE, 0x3, a);
    }
    vadoGenericList* getGraph(const char* protocol, const char* name) {
        vadoGenericAttrType a;
        memset(&a, 0, sizeof a);
        a.graphAttr.graphProtocol = const_cast<char*>(protocol);
        a.graphAttr.graphName = const_cast<char*>(name);
        return get(GRAPH_TABLE, 0x3, a);
    }
    vadoGenericList* getMembers(const char* protocol, const char* name) {
        vadoGenericAttrType a;
        memset(&a, 0, sizeof a);
        a.membersAttr.memberProtocol.graphProtocol = const_cast<char*>(protocol);
        a.membersAttr.memberName = const_cast<char*>(name);
        return get(MEMBERS_TABLE, 0x3, a);
    }
    vadoGenericList* getArcs(vadoNameBindingType b) {
        vadoGenericAttrType a;
        memset(&a, 0, sizeof a);
        return get(ARC_TABLE, 0, a, b);
    }
    pid_t pid_ = -1;
};

vadoProtocolType V(int p) { return vadoVertexProt(p); }
vadoProtocolType G(const char* p) { return vadoGraphProt(p); }

// A graph "net" holding vertices a and b.
void buildNet() {
    vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, "world.gif", nullptr, nullptr, nullptr);
    ASSERT_EQ(0u, vadoErrno);
    for (const char* v : {"alpha", "beta"}) {
        vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", ETHERNET_CSMACD, v, "host.icon", v, nullptr,
                                STATUS_NORMAL);
        ASSERT_EQ(0u, vadoErrno) << v;
    }
}

TEST_F(Vado, SessionStates) {
    // Before vadoInit every call refuses with 29; the object-id calls give 0.
    EXPECT_EQ(29u, vadoChangeVertexLabel(ETHERNET_CSMACD, "x", "y"));
    EXPECT_EQ(0u, vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", 6, "x", nullptr, nullptr, nullptr, 1));
    EXPECT_EQ(29u, vadoGetError());
    init(0, 1);
    EXPECT_EQ(28u, vadoInit(nullptr, 1, 0));
    buildNet();

    // dadi goes away: the next exchange fails with 24, later calls give 29.
    ASSERT_EQ(9, WTERMSIG(qztest::stopProgram(pid_, SIGKILL, 0)));
    pid_ = -1;
    vadoGenericList* none = getVertex("alpha");
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(24u, vadoGetError());
    EXPECT_EQ(29u, vadoChangeVertexLabel(ETHERNET_CSMACD, "alpha", "A"));

    // A new dadi, a new vadoInit without vadoDone: the rows are still there,
    // and the switches of the first vadoInit stay.
    start();
    init(1, 0);
    EXPECT_EQ(0u, _arcDirection);
    EXPECT_EQ(1u, _checkOn);
    vadoGenericList* l = getVertex("alpha");
    ASSERT_NE(nullptr, l) << vadoErrno;
    EXPECT_EQ(1, l->count);
    vadoFreeGenericList(l);
}

TEST_F(Vado, CreationSendsTheRowsAndBitmapsOfEachOperation) {
    init();
    vadoOctetString details = {const_cast<char*>("d\0x"), 3};
    vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, "world.gif", "net.icon", "Net", &details);
    ASSERT_EQ(0u, vadoErrno);
    vadoGenericList* g = getGraph(kNet, "net");
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(1, g->count);
    vadoGraphAttrType& ga = g->element[0].genericAttr.graphAttr;
    // Protocol, name, type, layout, background, details, is-root and label.
    EXPECT_EQ(0xCCFu, g->element[0].validAttributes & 0xFFFu);
    EXPECT_STREQ("world.gif", ga.backgroundMap);
    EXPECT_EQ(1u, ga.isRoot);
    EXPECT_EQ(STAR_LAYOUT, ga.layoutAlgorithm);
    ASSERT_NE(nullptr, ga.graphManagementExtension);
    EXPECT_EQ(3, ga.graphManagementExtension->octetLength);
    EXPECT_EQ(0, memcmp("d\0x", ga.graphManagementExtension->octetString, 3));
    vadoFreeGenericList(g);

    // The root graph's own label and icon went to the additional-graph row.
    vadoGenericAttrType a;
    memset(&a, 0, sizeof a);
    a.addGraphAttr.addGraphProtocol.graphProtocol = const_cast<char*>(kNet);
    a.addGraphAttr.addGraphName = const_cast<char*>("net");
    vadoGenericList* add = get(ADDITIONAL_GRAPH_TABLE, 0x3, a);
    ASSERT_NE(nullptr, add);
    ASSERT_EQ(1, add->count);
    // The reply always carries the description's place.
    EXPECT_EQ(0xCC0u, add->element[0].validAttributes & 0xCC0u);
    EXPECT_STREQ("Net", add->element[0].genericAttr.addGraphAttr.rootGraphLabel);
    EXPECT_STREQ("net.icon", add->element[0].genericAttr.addGraphAttr.rootGraphIcon);
    vadoFreeGenericList(add);

    // A vertex: details and the four state attributes, then its membership.
    vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", ETHERNET_CSMACD, "alpha", "host.icon", "Alpha", nullptr,
                            STATUS_CRITICAL);
    ASSERT_EQ(0u, vadoErrno);
    vadoGenericList* v = getVertex("alpha");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(1, v->count);
    // No details were given, so no management extension: the index, the
    // type and owner flag every reply carries, and the four states.
    EXPECT_EQ(0x1E17u, v->element[0].validAttributes);
    vadoVertexAttrType& va = v->element[0].genericAttr.vertexAttr;
    EXPECT_EQ(STATUS_CRITICAL, gtmToVADOStatus(va.vertexOperationalState, va.vertexUnknownStatus,
                                               va.vertexAvailabilityStatus, va.vertexAlarmStatus));
    EXPECT_EQ(nullptr, va.vertexLabel) << "the label is the membership's";
    vadoFreeGenericList(v);
    EXPECT_EQ(STATUS_CRITICAL, vadoGetVertexStatus(ETHERNET_CSMACD, "alpha"));

    vadoGenericList* m = getMembers(kNet, "net");
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(1, m->count);
    // The member's binding travels with its protocol on the wire; the
    // member type is in every reply.
    EXPECT_EQ(0x1EBu, m->element[0].validAttributes & ~0x10u);
    EXPECT_STREQ("Alpha", m->element[0].genericAttr.membersAttr.memberLabel);
    EXPECT_STREQ("host.icon", m->element[0].genericAttr.membersAttr.memberIcon);
    vadoFreeGenericList(m);

    vadoVertexList* vl = vadoGetVerticesInGraph(const_cast<char*>(kNet), "net");
    ASSERT_NE(nullptr, vl);
    ASSERT_EQ(1, vl->count);
    EXPECT_STREQ("alpha", vl->vertex[0].vertexAttr.vertexName);
    vadoFreeVertexList(vl);
}

TEST_F(Vado, GraphKindsAlreadyStoredGiveTheirCodes) {
    init();
    buildNet();
    vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kBox), "rack", NONE_LAYOUT, nullptr,
                         nullptr, nullptr, nullptr);
    ASSERT_EQ(0u, vadoErrno);
    vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kNet), "sub", NONE_LAYOUT, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_EQ(0u, vadoErrno);
    // A graph of the "other" kind, through the graph table's handler.
    vadoGraph other;
    memset(&other, 0, sizeof other);
    other.operation = CREATE_OPERATION;
    other.validAttributes = 0x7;
    other.graphAttr.graphType = OTHER_GRAPH;
    other.graphAttr.graphProtocol = const_cast<char*>(kNet);
    other.graphAttr.graphName = const_cast<char*>("odd");
    ASSERT_EQ(0u, vadoGraphHandler(&other));

    struct Case {
        const char* what;
        std::function<void()> call;
        vadoReturnCode code;
    } cases[] = {
        {"root graph over a root graph",
         [] { vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr); },
         20},
        {"root graph over a graph",
         [] { vadoCreateRootGraph(const_cast<char*>(kNet), "sub", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr); },
         18},
        {"root graph over a box",
         [] { vadoCreateRootGraph(const_cast<char*>(kBox), "rack", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr); },
         19},
        {"root graph over another kind",
         [] { vadoCreateRootGraph(const_cast<char*>(kNet), "odd", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr); },
         21},
        {"graph in graph over a box",
         [] {
             vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kBox), "rack", NONE_LAYOUT,
                                    nullptr, nullptr, nullptr, nullptr);
         },
         19},
        {"box in graph over a graph",
         [] {
             vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kNet), "sub", NONE_LAYOUT, nullptr,
                                  nullptr, nullptr, nullptr);
         },
         18},
        {"box in graph over a box", [] {
             vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kBox), "rack", NONE_LAYOUT,
                                  nullptr, nullptr, nullptr, nullptr);
         },
         0},
        {"background of a box named as a graph",
         [] { vadoChangeGraphBackground(const_cast<char*>(kBox), "rack", "x.gif"); }, 19},
        {"label of a box named as a graph", [] { vadoChangeGraphLabel(const_cast<char*>(kBox), "rack", "x"); }, 2},
        {"vertex in an unknown graph",
         [] {
             vadoCreateVertexInGraph(const_cast<char*>(kNet), "nowhere", 6, "v", nullptr, nullptr, nullptr, 1);
         },
         2},
        {"arc with binding 3",
         [] {
             vadoCreateArcInGraph(const_cast<char*>(kNet), "net", 3, V(6), "alpha", V(6), "beta", 1, nullptr, nullptr,
                                  nullptr, 1);
         },
         13},
        {"arc to a vertex that is not a member",
         [] {
             vadoCreateArcInGraph(const_cast<char*>(kNet), "net", 7, V(6), "alpha", V(6), "gamma", 1, nullptr, nullptr,
                                  nullptr, 1);
         },
         30},
        {"arc to a graph that is not a member",
         [] {
             vadoCreateArcInGraph(const_cast<char*>(kNet), "net", 5, G(kNet), "net", V(6), "alpha", 1, nullptr,
                                  nullptr, nullptr, 1);
         },
         31},
        {"unmanaged is no state change", [] { vadoChangeVertexStatus(6, "alpha", STATUS_UNMANAGED); }, 15},
        {"serial arc after a missing one",
         [] {
             vadoCreateSerialUnderlyingArc(7, V(6), "alpha", V(6), "beta", 1, 7, V(6), "alpha", V(6), "beta", 2,
                                           nullptr, nullptr, 7, V(6), "x", V(6), "y", 9);
         },
         46},
    };
    for (const Case& c : cases) {
        vadoErrno = 0;
        c.call();
        EXPECT_EQ(c.code, vadoGetError()) << c.what;
    }

    // Children are told apart by their own rows' type.
    vadoBoxList* boxes = vadoGetBoxesInGraph(const_cast<char*>(kNet), "net");
    ASSERT_NE(nullptr, boxes);
    ASSERT_EQ(1, boxes->count);
    EXPECT_STREQ("rack", boxes->box[0].boxAttr.graphName);
    vadoFreeBoxList(boxes);
    vadoGraphList* graphs = vadoGetGraphsInGraph(const_cast<char*>(kNet), "net");
    ASSERT_NE(nullptr, graphs);
    ASSERT_EQ(1, graphs->count);
    EXPECT_STREQ("sub", graphs->graph[0].graphAttr.graphName);
    vadoFreeGraphList(graphs);
}

TEST_F(Vado, ArcsAreNamedInOneOrderWhenOrderingIsOn) {
    init(1, 1);
    buildNet();
    // A is alpha, Z is beta: beta sorts later, so it becomes A.
    vadoCreateArcInGraph(const_cast<char*>(kNet), "net", ARC_VERTEX_VERTEX_NAME_BINDING, V(6), "alpha", V(6), "beta",
                         1, "link.icon", "Link", nullptr, STATUS_NORMAL);
    ASSERT_EQ(0u, vadoErrno);
    vadoArcList* arcs = vadoGetArcsInGraph(const_cast<char*>(kNet), "net");
    ASSERT_NE(nullptr, arcs);
    ASSERT_EQ(1, arcs->count);
    EXPECT_STREQ("beta", arcs->arc[0].arcAttr.aEndpointName);
    EXPECT_STREQ("alpha", arcs->arc[0].arcAttr.zEndpointName);
    // The model's reply carries the arc's type beside the index and states.
    EXPECT_EQ(0xF03Fu, arcs->arc[0].validAttributes);
    vadoFreeArcList(arcs);

    // Details named in the caller's order reach the stored arc.
    vadoOctetString details = {const_cast<char*>("port 7"), 6};
    ASSERT_EQ(0u, vadoChangeArcDetails(7, V(6), "alpha", V(6), "beta", 1, &details));
    vadoGenericList* l = getArcs(7);
    ASSERT_NE(nullptr, l);
    ASSERT_EQ(1, l->count) << "the change made no second arc";
    ASSERT_NE(nullptr, l->element[0].genericAttr.arcAttr.arcManagementExtension);
    EXPECT_EQ(6, l->element[0].genericAttr.arcAttr.arcManagementExtension->octetLength);
    vadoFreeGenericList(l);

    // A label change given in either order changes the one member-arc row.
    ASSERT_EQ(0u, vadoChangeArcLabelInGraph(const_cast<char*>(kNet), "net", 7, V(6), "alpha", V(6), "beta", 1, "L2"));
    ASSERT_EQ(0u, vadoChangeArcLabelInGraph(const_cast<char*>(kNet), "net", 7, V(6), "beta", V(6), "alpha", 1, "L3"));
    vadoGenericAttrType a;
    memset(&a, 0, sizeof a);
    a.maAttr.maGraphProtocol.graphProtocol = const_cast<char*>(kNet);
    a.maAttr.maGraphName = const_cast<char*>("net");
    vadoGenericList* ma = get(MEMBER_ARC_TABLE, 0x3, a);
    ASSERT_NE(nullptr, ma);
    ASSERT_EQ(1, ma->count);
    EXPECT_STREQ("L3", ma->element[0].genericAttr.maAttr.maLabel);
    vadoFreeGenericList(ma);

    // Deleted from the graph in the reverse order: the arc goes too.
    ASSERT_EQ(0u, vadoDeleteArcFromGraph(const_cast<char*>(kNet), "net", 7, V(6), "alpha", V(6), "beta", 1));
    l = getArcs(7);
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(0, l->count);
    vadoFreeGenericList(l);
}

TEST_F(Vado, LabelChangesAndDeletion) {
    init();
    buildNet();
    // The vertex's own label carries the own-graphic flag; the membership's
    // label is a members-table change.
    ASSERT_EQ(0u, vadoChangeVertexLabel(ETHERNET_CSMACD, "alpha", "Own"));
    ASSERT_EQ(0u, vadoChangeVertexLabelInGraph(const_cast<char*>(kNet), "net", ETHERNET_CSMACD, "alpha", "InNet"));
    vadoGenericList* v = getVertex("alpha");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(1, v->count);
    EXPECT_STREQ("Own", v->element[0].genericAttr.vertexAttr.vertexLabel);
    vadoFreeGenericList(v);
    vadoGenericList* m = getMembers(kNet, "net");
    ASSERT_NE(nullptr, m);
    int found = 0;
    for (int i = 0; i < m->count; i++) {
        vadoMembersAttrType& ma = m->element[i].genericAttr.membersAttr;
        if (strcmp(ma.memberComponentName, "alpha") == 0) {
            EXPECT_STREQ("InNet", ma.memberLabel);
            found++;
        }
    }
    EXPECT_EQ(1, found);
    vadoFreeGenericList(m);

    // The own label carries the own-graphic flag, so dadi leaves the label
    // the vertex shows in the graph as it was.
    ASSERT_EQ(0u, vadoChangeVertexLabel(ETHERNET_CSMACD, "alpha", "Own2"));
    m = getMembers(kNet, "net");
    ASSERT_NE(nullptr, m);
    for (int i = 0; i < m->count; i++) {
        vadoMembersAttrType& ma = m->element[i].genericAttr.membersAttr;
        if (strcmp(ma.memberComponentName, "alpha") == 0) {
            EXPECT_STREQ("InNet", ma.memberLabel);
        }
    }
    vadoFreeGenericList(m);

    // A vertex in a second graph loses one membership and stays.
    vadoCreateGraph(const_cast<char*>(kNet), "other", NONE_LAYOUT, nullptr);
    ASSERT_EQ(0u, vadoErrno);
    vadoCreateVertexInGraph(const_cast<char*>(kNet), "other", ETHERNET_CSMACD, "alpha", nullptr, nullptr, nullptr,
                            STATUS_NORMAL);
    ASSERT_EQ(0u, vadoErrno);
    ASSERT_EQ(0u, vadoDeleteVertexFromGraph(const_cast<char*>(kNet), "net", ETHERNET_CSMACD, "alpha"));
    v = getVertex("alpha");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(1, v->count);
    vadoFreeGenericList(v);
    vadoGraphList* holders = vadoGetGraphsWhichVertexIsMemberOf(ETHERNET_CSMACD, "alpha");
    ASSERT_NE(nullptr, holders);
    ASSERT_EQ(1, holders->count);
    EXPECT_STREQ("other", holders->graph[0].graphAttr.graphName);
    vadoFreeGraphList(holders);
    // Out of its last graph, it goes.
    ASSERT_EQ(0u, vadoDeleteVertexFromGraph(const_cast<char*>(kNet), "other", ETHERNET_CSMACD, "alpha"));
    v = getVertex("alpha");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(0, v->count);
    vadoFreeGenericList(v);
}

// What each call sends, as a session that watches every table hears it.
TEST_F(Vado, EachCallSendsItsRowsWithTheirBitmaps) {
    init(1, 1);
    TopoMgrSessionAppl watcher(noDataStorageAppl, nullptr, -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    TopoTables watch(&watcher);
    // Every flag of the subscription row: the manager's one way in.
    Entry mask;
    mask.setTableId(trapGenerationId);
    mask.setValidAttributes(0x7FFF);
    for (int i = 0; i < 15; i++) mask.getRow().slot[i].num = TRAP_ON_7603;
    ASSERT_EQ(0, watch.setGTMNotifMask(mask));

    struct Row {
        tableIds table;
        gtmNotification notif;
        attributeBitmap bits;
    };
    // The member binding travels inside its protocol, so its own bit is not
    // compared.
    auto heard = [&](size_t n) {
        std::vector<Row> got;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                EntryLst notes;
                watch.queryNotify(notes);
                notes.reset();
                for (Entry* e; (e = notes++) != nullptr;) {
                    attributeBitmap b = e->getValidAttributes();
                    if (e->getTableId() == membersTableId) b &= ~0x10u;
                    got.push_back({e->getTableId(), e->getNotifId(), b});
                }
                return got.size() >= n;
            },
            5000));
        return got;
    };
    vadoOctetString details = {const_cast<char*>("d"), 1};
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<Row> rows;
    } cases[] = {
        {"root graph with an icon",
         [] { vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, "bg", "i", nullptr, nullptr); },
         {{graphTableId, gtmCreate, 0xFFF}, {addGraphTableId, gtmCreate, 0xCFF}}},
        {"vertex",
         [&] {
             vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", 6, "alpha", "i", "l", &details, STATUS_NORMAL);
         },
         {{vertexTableId, gtmCreate, 0x1FFF}, {membersTableId, gtmCreate, 0x1EB}}},
        {"second vertex",
         [] { vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", 6, "beta", nullptr, nullptr, nullptr, 1); },
         {{vertexTableId, gtmCreate, 0x1FFF}, {membersTableId, gtmCreate, 0x1EB}}},
        {"arc",
         [&] {
             vadoCreateArcInGraph(const_cast<char*>(kNet), "net", 7, V(6), "alpha", V(6), "beta", 1, "i", "l",
                                  &details, STATUS_NORMAL);
         },
         // The member-arc row names the arc by its ends, without an index.
         {{arcTableId, gtmCreate, 0xFFFF}, {maGraphTableId, gtmCreate, 0xFFB}}},
        // A creation tells every attribute of the row; a graph's change
        // carries its performance bits and, for its own graphic, the mark
        // 0x2000000; a graph holding an arc says so (0x8000000). A deleted
        // vertex takes its arcs, and their member-arc rows, with it.
        {"own vertex label", [] { vadoChangeVertexLabel(6, "alpha", "L"); }, {{vertexTableId, gtmAVC, 0x8 | 0x3}}},
        {"vertex label in the graph",
         [] { vadoChangeVertexLabelInGraph(const_cast<char*>(kNet), "net", 6, "alpha", "L"); },
         {{membersTableId, gtmAVC, 0x63 | 0x80}}},
        {"own graph icon", [] { vadoChangeGraphIcon(const_cast<char*>(kNet), "net", "I"); },
         {{graphTableId, gtmAVC, 0x1A000000 | 0x200 | 0x3}}},
        {"vertex status", [] { vadoChangeVertexStatus(6, "beta", STATUS_MARGINAL); },
         {{vertexTableId, gtmStatus, 0x803}}},
        {"vertex out of the graph",
         [] { vadoDeleteVertexFromGraph(const_cast<char*>(kNet), "net", 6, "beta"); },
         {{membersTableId, gtmDelete, 0x6B},
          {maGraphTableId, gtmDelete, 0x3FB},
          {vertexTableId, gtmDelete, 0x3},
          {arcTableId, gtmDelete, 0x19F}}},
    };
    for (const Case& c : cases) {
        vadoErrno = 0;
        c.call();
        ASSERT_EQ(0u, vadoErrno) << c.what << ": " << vadoGetErrorMsg(vadoErrno);
        std::vector<Row> got = heard(c.rows.size());
        ASSERT_EQ(c.rows.size(), got.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(c.rows[i].table, got[i].table) << c.what << " row " << i;
            EXPECT_EQ(c.rows[i].notif, got[i].notif) << c.what << " row " << i;
            EXPECT_EQ(c.rows[i].bits, got[i].bits) << std::hex << c.what << " row " << i;
        }
    }
}

TEST_F(Vado, HandlersAndTheGenericQueryRefuseWhatTheyCannotSend) {
    init();
    vadoVertex rec;
    memset(&rec, 0, sizeof rec);
    rec.operation = CREATE_OPERATION;
    rec.validAttributes = 0x3;
    rec.vertexAttr.vertexProtocol = ETHERNET_CSMACD;
    EXPECT_EQ(8u, vadoVertexHandler(&rec)) << "a missing name is the vertex index code";
    vadoMembers mem;
    memset(&mem, 0, sizeof mem);
    mem.operation = CREATE_OPERATION;
    mem.validAttributes = 0x1;
    EXPECT_EQ(43u, vadoMembersHandler(&mem));
    EXPECT_EQ(42u, vadoVertexHandler(nullptr));
    rec.operation = GET_OPERATION;
    EXPECT_EQ(41u, vadoVertexHandler(&rec));
    vadoGenericAttrType a;
    memset(&a, 0, sizeof a);
    EXPECT_EQ(nullptr, get(ALL_TABLE, 0, a));
    EXPECT_EQ(41u, vadoErrno);

    // A filled record goes through as it stands.
    rec.operation = CREATE_OPERATION;
    rec.validAttributes = 0x3 | 0x20 | 0x400;
    rec.vertexAttr.vertexName = const_cast<char*>("gw");
    rec.vertexAttr.vertexLocation = const_cast<char*>("hall");
    rec.vertexAttr.vertexUnknownStatus = 0;
    ASSERT_EQ(0u, vadoVertexHandler(&rec));
    EXPECT_EQ(2u, rec.vertexAttr.vertexUnknownStatus) << "a 0 boolean is mended to false in the record";
    vadoGenericList* v = getVertex("gw");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(1, v->count);
    EXPECT_STREQ("hall", v->element[0].genericAttr.vertexAttr.vertexLocation);
    vadoFreeGenericList(v);
}

// Synchronous creation: a helper stands in for the map application that
// makes the object some time after dadi took the row.
class SyncCreation : public Vado {
protected:
    static void makeObject(const char* field, const char* value) {
        QZwFieldId f = QZwDbCreateField(field, 3, 0x2);
        ASSERT_NE(0u, f);
        QZwFieldValue val;
        memset(&val, 0, sizeof val);
        val.field_type = 3;
        val.un.string_val = const_cast<char*>(value);
        QZwFieldBinding b = {f, &val};
        ASSERT_NE(0u, QZwDbCreateObject(&b));
    }
};

TEST_F(SyncCreation, TheIdComesBackOnceTheMapHasTheObject) {
    init();
    vadoSetSynchronousCreation(20);
    vadoSetQZwDbSleepTime(5);
    std::thread helper([] {
        usleep(300 * 1000);
        makeObject("IP Network Name", "net");
        makeObject("ethernet-csmacd Address", "alpha");
        makeObject("ethernet-csmacd Address", "beta");
        makeObject("ethernet-csmacd ethernet-csmacd Arc", "alpha beta 4");
    });
    QZwObjectId g = vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr,
                                        nullptr);
    EXPECT_EQ(0u, vadoErrno);
    QZwObjectId a = vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", ETHERNET_CSMACD, "alpha", nullptr, nullptr,
                                            nullptr, STATUS_NORMAL);
    EXPECT_EQ(0u, vadoErrno);
    helper.join();
    QZwObjectId b = vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", ETHERNET_CSMACD, "beta", nullptr, nullptr,
                                            nullptr, STATUS_NORMAL);
    QZwObjectId arc = vadoCreateArcInGraph(const_cast<char*>(kNet), "net", 7, V(6), "alpha", V(6), "beta", 4, nullptr,
                                           nullptr, nullptr, STATUS_NORMAL);
    EXPECT_EQ(0u, vadoErrno);
    EXPECT_NE(0u, g);
    EXPECT_NE(0u, a);
    EXPECT_NE(0u, b);
    EXPECT_NE(0u, arc);
    EXPECT_EQ(a, vadoGetVertexObjectId(ETHERNET_CSMACD, "alpha"));
    // The root graph named again: its id with "root graph exists".
    EXPECT_EQ(g, vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(20u, vadoErrno);
}

TEST_F(SyncCreation, ALongTimeOutIsNotCutShort) {
    init();
    // 4294968 s in milliseconds is 704 beyond 2^32: counted in 32 bits the
    // wait would give up after 0.7 s.
    vadoSetSynchronousCreation(4294968);
    vadoSetQZwDbSleepTime(5);
    std::thread helper([] {
        usleep(1500 * 1000);
        makeObject("IP Network Name", "net");
    });
    QZwObjectId g = vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr,
                                        nullptr);
    helper.join();
    EXPECT_EQ(0u, vadoErrno);
    EXPECT_NE(0u, g);
}

TEST_F(SyncCreation, WithoutTheMapObjectTheWaitTimesOut) {
    init();
    vadoSetSynchronousCreation(1);
    vadoSetQZwDbSleepTime(5);
    EXPECT_EQ(0u, vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr,
                                      nullptr));
    EXPECT_EQ(26u, vadoErrno);
}

// An object that lands after the first look is found then, not at the end
// of the interval: with an interval of ten minutes and a time-out of 20 s, a
// wait that only slept would give up with "QZW time out".
TEST_F(SyncCreation, AnObjectMadeDuringTheWaitEndsIt) {
    init();
    vadoSetSynchronousCreation(20);
    vadoSetQZwDbSleepTime(600000);
    const std::string journal = std::string(_QZwDbBuildDbPath("default", "gtmdb")) + "/gtmdb.data.journal";
    std::thread helper([journal] {
        // dadi journals the graph before it answers: the creation waits
        // from then on.
        qztest::eventually(
            [&] {
                struct stat st;
                return stat(journal.c_str(), &st) == 0 && st.st_size > 0;
            },
            20000);
        makeObject("IP Network Name", "net");
    });
    QZwObjectId g = vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr,
                                        nullptr);
    helper.join();
    EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    EXPECT_NE(0u, g);
}

// The watch under those waits: a write of the object database after the
// drain wakes it, one before the drain does not, one after the watch ends
// does not, and without a watch the wait sleeps as it always did.
TEST_F(SyncCreation, TheDatabasesWritesWakeTheWatch) {
    init();
    const std::string dir = _QZwDbBuildDbPath("default", nullptr);
    struct Case {
        const char* what;
        bool watched;
        bool writeBeforeDrain;
        bool writeAfterDrain;
        bool unwatched;
        bool woken;
    };
    const Case cases[] = {
        {"a commit after the drain", true, false, true, false, true},
        {"a commit before the drain only", true, true, false, false, false},
        {"no commit", true, false, false, false, false},
        {"a commit after the watch ended", true, false, true, true, false},
        {"no watch", false, false, true, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        VadoDbChanges changes;
        ASSERT_EQ(c.watched, changes.watch(c.watched ? dir.c_str() : "/nonexistent/dir")) << c.what;
        std::string name = "n" + std::to_string(n++);
        if (c.writeBeforeDrain) makeObject("IP Network Name", (name + "a").c_str());
        changes.drain();
        if (c.unwatched) changes.unwatch();
        if (c.writeAfterDrain) makeObject("IP Network Name", (name + "b").c_str());
        // A wake is at once; the long wait is what a missed one costs.
        EXPECT_EQ(c.woken, changes.wait(c.woken ? 30000 : 50)) << c.what;
    }
}

TEST_F(SyncCreation, UnregisteredProtocolsAreRefused) {
    init();
    vadoSetSynchronousCreation(1);
    EXPECT_EQ(0u, vadoCreateRootGraph(const_cast<char*>(kUnregistered), "net", NONE_LAYOUT, nullptr, nullptr, nullptr,
                                      nullptr));
    EXPECT_EQ(33u, vadoErrno);
    vadoSetSynchronousCreation(0);  // changes nothing: still on
    vadoCreateRootGraph(const_cast<char*>(kNet), "net", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr);
    // Interface type 60 has no name in the table: an unnamed protocol is as
    // unregistered as an unknown one, and is refused at once.
    vadoErrno = 0;
    EXPECT_EQ(0u, vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", 60, "v", nullptr, nullptr, nullptr,
                                          STATUS_NORMAL));
    EXPECT_EQ(33u, vadoErrno);
}

}  // namespace
