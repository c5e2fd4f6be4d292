// The table of current builders: which builder and which part of it a
// handler of an object's class gets, when a builder is queued for a fresh
// one, and the casts from a builder to the part of one class.
#include <gtest/gtest.h>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "gtmreports.h"
#include "nametreefixture.h"
#include "notifqueue.h"

using namespace gtmtest;

namespace {

// Makes real objects in the name tree and asks GetNotifPtr for the place where a change of one
// class should be written. The answer is compared with the builder that stands in _notifTable. The
// object's class and the kind of change select the slot, the object's name decides whether the
// current builder is kept or queued, and the class code picks the part of it. The cast test at the
// end uses local builders and needs neither table nor tree.
class NotifTable : public ::testing::Test {
protected:
    void SetUp() override { InitNotifTable(); }
    void TearDown() override {
        // Must come before the removal, because current and queued builders are linked to the
        // names of the objects in the tree.
        resetNotifQueue();
        _rootName.removeSubtree();
    }
    Top* vertex(const char* name) { return make(_rootName, vertexDn(6, name)); }
    Top* graph(const char* name) { return make(_rootName, graphDn("1.3.6.1.4.1.2.1", name)); }

    GtmReports reports;
};

const int kVertexAVC = NOTIF_VERTEX_ROW * 4 + NOTIF_AVC;

TEST_F(NotifTable, OneObjectKeepsItsBuilderAnotherQueuesIt) {
    Top* a = vertex("a");
    Top* b = vertex("b");
    Top* g = graph("g");
    // Saved before any call, so the test can still look at this builder once another has taken its
    // slot.
    NotifBuilder* first = _notifTable[kVertexAVC];
    void* part = GetNotifPtr(NOTIF_AVC, a, COMMON7603_ID);
    // The common part is a member of the change builder, so its own address is expected, not the
    // builder's.
    EXPECT_EQ(&static_cast<Vertex7603AVC*>(first)->common, part);
    EXPECT_EQ(GetDN(a), first->builderLink);
    EXPECT_EQ(part, GetNotifPtr(NOTIF_AVC, a, COMMON7603_ID)) << "a second change of the same object";
    EXPECT_EQ(0, pendingCount(kVertexAVC));

    // Another row's builder: nothing is queued.
    void* graphPart = GetNotifPtr(NOTIF_AVC, g, COMMON7603_ID);
    EXPECT_EQ(&static_cast<Graph7603AVC*>(_notifTable[NOTIF_GRAPH_ROW * 4 + NOTIF_AVC])->common, graphPart);
    EXPECT_EQ(0, pendingCount(kVertexAVC));

    // Another vertex: the first builder waits and a fresh one takes it.
    void* second = GetNotifPtr(NOTIF_AVC, b, VERTEX7603_ID);
    // One builder is waiting now: the change of a was still unflushed when b asked for the same
    // slot.
    EXPECT_EQ(1, pendingCount(kVertexAVC));
    EXPECT_NE(first, _notifTable[kVertexAVC]);
    // The vertex's own class code gives the whole builder. The cast to Vertex7603AVC comes before
    // the one to void*, since a base pointer may hold a different address.
    EXPECT_EQ(static_cast<void*>(dynamic_cast<Vertex7603AVC*>(_notifTable[kVertexAVC])), second);
    EXPECT_EQ(GetDN(b), _notifTable[kVertexAVC]->builderLink);
    EXPECT_EQ(GetDN(a), first->builderLink) << "a queued builder keeps its object";
}

TEST_F(NotifTable, RowsWithoutABuilderOfTheKindGiveNone) {
    Top* g = graph("g");
    Top* s = make(_rootName, sapDn(1, "addr"));
    ASSERT_NE(nullptr, s);
    // Graphs have no state change builder. SAPs, in the loop below, have only the deletion one.
    EXPECT_EQ(nullptr, GetNotifPtr(NOTIF_SC, g, GRAPH7603_ID));
    for (int kind : {NOTIF_OC, NOTIF_AVC, NOTIF_SC}) EXPECT_EQ(nullptr, GetNotifPtr(kind, s, SAP2_ID)) << kind;
    EXPECT_EQ(_notifTable[NOTIF_SAP_ROW * 4 + NOTIF_OD], GetNotifPtr(NOTIF_OD, s, SAP2_ID));
    // A deletion builder owns its link; the SAP still holds this one.
    _notifTable[NOTIF_SAP_ROW * 4 + NOTIF_OD]->clearDnLink();
    Top* v = vertex("v");
    // Without a range check, kind 4 would reach the next row: row * 4 + 4 equals (row + 1) * 4,
    // that row's first slot.
    EXPECT_EQ(nullptr, GetNotifPtr(4, v, VERTEX7603_ID)) << "a kind beyond deletion";
    // Kind -1 would likewise fall on the last slot of the row before, or in front of the table for
    // row 0.
    EXPECT_EQ(nullptr, GetNotifPtr(-1, v, VERTEX7603_ID));
    // All the refusals above are silent, as a missing builder is a normal answer here.
    EXPECT_TRUE(reports.take().empty());
}

TEST_F(NotifTable, ConnectionsAndArcsAnswerThroughEitherRoot) {
    Top* a = vertex("a");
    Top* z = vertex("z");
    // The arc made next names these two vertices as its ends, so both must exist first.
    ASSERT_TRUE(a && z);
    Top* arc = make(_rootName, arcVVDn(6, "a", 6, "z", 1));
    ASSERT_NE(nullptr, arc);
    auto* asArc = dynamic_cast<Arc7603*>(arc);
    void* viaTop = GetNotifPtr(NOTIF_AVC, arc, COMMON7603_ID);
    // An arc has two roots, Top and CTop, whose pointers may differ. Both must still lead to the
    // same builder part.
    void* viaCTop = GetNotifPtr(NOTIF_AVC, static_cast<CTop*>(asArc), COMMON7603_ID);
    auto* avc = dynamic_cast<Arc7603AVC*>(_notifTable[NOTIF_ARC_ROW * 4 + NOTIF_AVC]);
    EXPECT_EQ(&avc->common, viaTop);
    EXPECT_EQ(viaTop, viaCTop);
    // Had the two roots given different names, the second call would have looked like another
    // object and queued the first builder.
    EXPECT_EQ(0, pendingCount(NOTIF_ARC_ROW * 4 + NOTIF_AVC)) << "both roots hold the one name";
    // In the state builder the function part is a base class, not a member, so the expected
    // address comes from an upcast.
    EXPECT_EQ(static_cast<Function7603SC*>(dynamic_cast<Arc7603SC*>(_notifTable[NOTIF_ARC_ROW * 4 + NOTIF_SC])),
              GetNotifPtr(NOTIF_SC, static_cast<CTop*>(asArc), FUNCTION7603_ID));
}

TEST_F(NotifTable, UnfilledTableAndEmptyClassSetGiveNone) {
    Top* v = vertex("v");
    resetNotifQueue();
    // Puts an error in place beforehand, so the zero checked below shows that the failing call
    // cleared it.
    GtmError(gtmCode(GTM_INTERNAL_ERROR), "test");
    // Drops whatever the prepared error reported, so the later check sees only what GetNotifPtr
    // adds.
    reports.take();
    EXPECT_EQ(nullptr, GetNotifPtr(NOTIF_AVC, v, COMMON7603_ID));
    EXPECT_EQ(0u, static_cast<uint32_t>(GtmGetError())) << "the failure leaves no error pending";
    EXPECT_TRUE(reports.take().empty());

    InitNotifTable();
    ObjectLstSet none;
    // Empties the object's class set, which leaves no class name to choose a row by. Unlike the
    // unfilled table above, this failure is reported.
    v->handleObjectClass(INITIALIZE, none);
    EXPECT_EQ(nullptr, GetNotifPtr(NOTIF_AVC, v, COMMON7603_ID));
    std::vector<std::string> lines = reports.take();
    ASSERT_EQ(1u, lines.size()) << joined(lines);
    EXPECT_NE(std::string::npos, lines[0].find("HandleNotif: GetClassName")) << lines[0];
    // The failed call must not link the builder, or the next vertex would find it in use by an
    // object that wrote nothing.
    EXPECT_FALSE(attrNotifEnabled(_notifTable[kVertexAVC]));
}

// Compares addresses only, as a caller writes straight through the pointer that a cast returns.
TEST(NotifCasts, EveryCastGivesThePartOfItsClass) {
    Vertex7603OC voc;
    Vertex7603AVC vavc;
    Vertex7603SC vsc;
    Vertex7603OD vod;
    Graph7603AVC gavc;
    SimpleConn7603OD sod;
    Arc7603OC aoc;
    Sap2OD sap;
    struct Case {
        const char* what;
        // The casts take a void*, so the compiler cannot check that a row pairs a cast with the
        // right builder type.
        void* (*cast)(void*, int);
        void* builder;
        int code;
        void* part;
    };
    // The expected part is the builder itself, a base reached by static_cast or a member such as
    // common. Rows marked unknown expect the builder pointer back unchanged, not null.
    const Case cases[] = {
        {"vertex OC itself", OCCastVertex, &voc, VERTEX7603_ID, &voc},
        {"vertex OC top", OCCastVertex, &voc, TOP_ID, static_cast<NotifOCAttr*>(&voc)},
        {"vertex OC function", OCCastVertex, &voc, FUNCTION7603_ID, &voc.function},
        {"vertex OC common", OCCastVertex, &voc, COMMON7603_ID, &voc.common},
        {"vertex AVC common", AVCCastVertex, &vavc, COMMON7603_ID, &vavc.common},
        {"vertex AVC function: unknown", AVCCastVertex, &vavc, FUNCTION7603_ID, &vavc},
        {"vertex SC function", SCCastVertex, &vsc, FUNCTION7603_ID, static_cast<Function7603SC*>(&vsc)},
        {"vertex SC common: unknown", SCCastVertex, &vsc, COMMON7603_ID, &vsc},
        {"vertex OD function", ODCastVertex, &vod, FUNCTION7603_ID, &vod.function},
        {"vertex OD entity", ODCastVertex, &vod, COMMUNICATIONS_ENTITY_ID, &vod},
        {"graph AVC collection", AVCCastGraph, &gavc, COLLECTION_ID, &gavc},
        {"graph AVC top", AVCCastGraph, &gavc, TOP_ID, static_cast<NotifAVCAttr*>(&gavc)},
        {"graph AVC common", AVCCastGraph, &gavc, COMMON7603_ID, &gavc.common},
        {"graph AVC arc: unknown", AVCCastGraph, &gavc, ARC_ID, &gavc},
        {"connection OD peer", ODCastSimpleConnection, &sod, SINGLE_PEER_CONNECTION_ID, &sod},
        {"connection OD function", ODCastSimpleConnection, &sod, FUNCTION7603_ID, &sod.function},
        {"connection OD vertex: unknown", ODCastSimpleConnection, &sod, VERTEX_ID, &sod},
        {"arc OC arc", OCCastArc, &aoc, ARC_ID, &aoc},
        {"arc OC common", OCCastArc, &aoc, COMMON7603_ID, &aoc.common},
        {"SAP OD itself", ODCastSap, &sap, SAP2_ID, &sap},
        {"SAP OD top", ODCastSap, &sap, TOP_ID, static_cast<NotifODAttr*>(&sap)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.part, c.cast(c.builder, c.code)) << c.what;

    // Null must come back as null from all sixteen casts. The common code is used because adding a
    // member's offset to null would give a pointer that looks valid.
    for (auto cast : {OCCastVertex, AVCCastVertex, SCCastVertex, ODCastVertex, OCCastGraph, AVCCastGraph, ODCastGraph,
                      OCCastSimpleConnection, AVCCastSimpleConnection, SCCastSimpleConnection, ODCastSimpleConnection,
                      OCCastArc, AVCCastArc, SCCastArc, ODCastArc, ODCastSap})
        EXPECT_EQ(nullptr, cast(nullptr, COMMON7603_ID));
}

}  // namespace
