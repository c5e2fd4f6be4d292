// The vertex's builders: the entries each makes for scripted series of
// changes, and the flush order of the vertex row beside the graph row.
#include "notiffixture.h"

using namespace gtmtest;

namespace {

constexpr int kOC = NOTIF_VERTEX_ROW * 4 + NOTIF_OC;
constexpr int kAVC = NOTIF_VERTEX_ROW * 4 + NOTIF_AVC;
constexpr int kSC = NOTIF_VERTEX_ROW * 4 + NOTIF_SC;
constexpr int kOD = NOTIF_VERTEX_ROW * 4 + NOTIF_OD;

class VertexNotif : public NotifFixture {
protected:
    Dn* vertex(long protocol, const char* name) { return keep(vertexDn(protocol, name)); }
};

TEST_F(VertexNotif, CreationCarriesEveryField) {
    auto* oc = builder<Vertex7603OC>(kOC, vertex(7, "router1"));
    ASSERT_NE(nullptr, oc);
    oc->function.values.operationalState = 1;
    oc->function.values.unknownStatus = 1;
    oc->common.values.type = 2;
    oc->common.values.label = objectText("Router 1");
    oc->common.values.icon = objectText("router.icon");
    oc->common.values.managementExtension = objectText("");
    oc->common.values.managementAddr = objectText("10.1.1.1");
    oc->values.vertexLocation = objectText("rack 4");
    expectGolden(GTM_GOLDEN_DIR, "notif_vertex_create.print", flush());
    EXPECT_EQ("", flush());
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(VertexNotif, AttributeChangesByMask) {
    struct Case {
        const char* name;
        uint32_t commonMask;
        uint32_t mask;
    } cases[] = {
        {"label", COMMON_LABEL_CHANGED, 0},
        {"type_management", COMMON_TYPE_CHANGED | COMMON_EXTENSION_CHANGED | COMMON_ADDR_CHANGED, 0},
        {"mine_location", 0, VERTEX_MINE_CHANGED | VERTEX_LOCATION_CHANGED},
        // A SAP index change alone makes no vertex-table entry.
        {"sap_index_only", 0, VERTEX_SAP_INDEX_CHANGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = builder<Vertex7603AVC>(kAVC, vertex(7, c.name));
        ASSERT_NE(nullptr, b);
        b->common.mask = c.commonMask;
        b->common.newValues.type = 3;
        if (c.commonMask & COMMON_LABEL_CHANGED) {
            b->common.oldValues.label = text("was");
            b->common.newValues.label = objectText("is");
        }
        if (c.commonMask & COMMON_EXTENSION_CHANGED) {
            b->common.oldValues.managementExtension = text("1.3");
            b->common.newValues.managementExtension = objectText("1.3.6");
        }
        if (c.commonMask & COMMON_ADDR_CHANGED) {
            b->common.oldValues.managementAddr = text("10.0.0.1");
            b->common.newValues.managementAddr = objectText("10.0.0.9");
        }
        b->mask = c.mask;
        b->newValues.vertexMine = 2;
        if (c.mask & VERTEX_LOCATION_CHANGED) {
            b->oldValues.vertexLocation = text("rack 4");
            b->newValues.vertexLocation = objectText("rack 5");
        }
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_vertex_avc_") + c.name + ".print", flush());
        EXPECT_FALSE(attrNotifEnabled(_notifTable[kAVC]));
    }
}

// State changes of two vertices: the first waits in the pending list and
// goes first; only the changed states are valid.
TEST_F(VertexNotif, StateChangesOfTwoVertices) {
    auto* first = builder<Vertex7603SC>(kSC, vertex(7, "A"));
    first->mask = FUNCTION_OPERATIONAL_CHANGED;
    first->oldValues.operationalState = 1;
    first->newValues.operationalState = 0;
    auto* second = builder<Vertex7603SC>(kSC, vertex(7, "B"));
    ASSERT_NE(first, second);
    EXPECT_EQ(1, pendingCount(kSC));
    second->mask = FUNCTION_UNKNOWN_CHANGED | FUNCTION_ALARM_CHANGED;
    second->newValues.unknownStatus = 1;
    expectGolden(GTM_GOLDEN_DIR, "notif_vertex_state.print", flush());
    EXPECT_EQ(0, pendingCount(kSC));
}

// In one flush: creations of both rows first (vertex before graph), then
// changes, then states, then deletions, the SAPs' last, whatever order
// they were made in.
TEST_F(VertexNotif, FlushOrderAcrossRowsAndKinds) {
    auto* od = builder<Vertex7603OD>(kOD, vertexDn(7, "gone"));  // the builder takes the name
    od->common.label = text("old label");
    od->values.vertexLocation = text("old place");
    auto* sc = builder<Vertex7603SC>(kSC, vertex(7, "V"));
    sc->mask = FUNCTION_OPERATIONAL_CHANGED;
    sc->newValues.operationalState = 1;
    auto* avc = builder<Vertex7603AVC>(kAVC, names.back());
    avc->mask = VERTEX_MINE_CHANGED;
    avc->newValues.vertexMine = 2;
    names.push_back(graphDn("1.3.6", "G"));
    auto* goc = static_cast<Graph7603OC*>(GetNotifPtr(NOTIF_GRAPH_ROW * 4 + NOTIF_OC, names.back()));
    goc->common.values.type = 1;
    auto* voc = builder<Vertex7603OC>(kOC, vertex(7, "new"));
    voc->common.values.type = 1;
    // A SAP that went with the vertex: freed at the flush, no entry.
    auto* sap = builder<Sap2OD>(NOTIF_SAP_ROW * 4 + NOTIF_OD, sapDn(9, "addr"));
    sap->sapId = strdup("sap-1");
    expectGolden(GTM_GOLDEN_DIR, "notif_vertex_order.print", flush());
    EXPECT_FALSE(attrNotifEnabled(_notifTable[NOTIF_SAP_ROW * 4 + NOTIF_OD]));
    EXPECT_EQ("", flush());
}

}  // namespace
