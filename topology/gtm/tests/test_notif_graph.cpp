// The graph's builders: the entries each makes for scripted series of
// changes, the queue's flush order around them, and what a restart frees.
#include "notiffixture.h"

using namespace gtmtest;

namespace {

constexpr int kOC = NOTIF_GRAPH_ROW * 4 + NOTIF_OC;
constexpr int kAVC = NOTIF_GRAPH_ROW * 4 + NOTIF_AVC;
constexpr int kOD = NOTIF_GRAPH_ROW * 4 + NOTIF_OD;

class GraphNotif : public NotifFixture {
protected:
    Dn* graph(const char* name) { return keep(graphDn("1.3.6.1.4.1.11", name)); }
    Graph7603AVC* avc(Dn* dn) { return static_cast<Graph7603AVC*>(GetNotifPtr(kAVC, dn)); }
};

TEST_F(GraphNotif, CreationCarriesEveryField) {
    auto* oc = static_cast<Graph7603OC*>(GetNotifPtr(kOC, graph("G")));
    ASSERT_NE(nullptr, oc);
    oc->common.values.type = 2;
    oc->common.values.label = objectText("Root map");
    oc->common.values.icon = objectText("map.icon");
    oc->common.values.managementExtension = objectText("");
    oc->common.values.managementAddr = objectText("10.0.0.1");
    oc->values.graphLocation = objectText("/maps/root");
    oc->values.userDefinedLayout = objectText("");
    oc->values.backgroundMap = objectText("world.gif");
    expectGolden(GTM_GOLDEN_DIR, "notif_graph_create.print", flush());
    // Restarted: a second flush sends nothing and the graph's texts survive.
    EXPECT_EQ("", flush());
    EXPECT_FALSE(attrNotifEnabled(_notifTable[kOC]));
}

TEST_F(GraphNotif, AttributeChangesByMask) {
    struct Case {
        const char* name;
        uint32_t commonMask;
        uint32_t mask;
    } cases[] = {
        {"label", COMMON_LABEL_CHANGED, 0},
        {"type_icon_propagated", COMMON_TYPE_CHANGED | COMMON_ICON_CHANGED | COMMON_PROPAGATED, 0},
        {"own_values", 0, GRAPH_LAYOUT_CHANGED | GRAPH_LOCATION_CHANGED | GRAPH_ISROOT_CHANGED},
        {"management", COMMON_EXTENSION_CHANGED | COMMON_ADDR_CHANGED, GRAPH_USER_LAYOUT_CHANGED |
                                                                            GRAPH_BACKGROUND_CHANGED},
        // A list change alone makes no graph-table entry.
        {"members_only", 0, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph7603AVC* b = avc(graph(c.name));
        ASSERT_NE(nullptr, b);
        b->common.mask = c.commonMask;
        b->common.newValues.type = 4;
        if (c.commonMask & COMMON_LABEL_CHANGED) {
            b->common.oldValues.label = text("old label");
            b->common.newValues.label = objectText("new label");
        }
        if (c.commonMask & COMMON_ICON_CHANGED) {
            b->common.oldValues.icon = text("old.icon");
            b->common.newValues.icon = objectText("new.icon");
        }
        if (c.commonMask & COMMON_EXTENSION_CHANGED) {
            b->common.oldValues.managementExtension = text("x");
            b->common.newValues.managementExtension = objectText("ext");
        }
        if (c.commonMask & COMMON_ADDR_CHANGED) {
            b->common.oldValues.managementAddr = text("10.0.0.1");
            b->common.newValues.managementAddr = objectText("10.0.0.2");
        }
        b->mask = c.mask;
        b->newValues.layoutAlgorithm = 3;
        b->newValues.isRoot = 1;
        if (c.mask & GRAPH_LOCATION_CHANGED) {
            b->oldValues.graphLocation = text("/old");
            b->newValues.graphLocation = objectText("/new");
        }
        if (c.mask & GRAPH_USER_LAYOUT_CHANGED) {
            b->oldValues.userDefinedLayout = text("grid");
            b->newValues.userDefinedLayout = objectText("ring");
        }
        if (c.mask & GRAPH_BACKGROUND_CHANGED) {
            b->oldValues.backgroundMap = text("a.gif");
            b->newValues.backgroundMap = objectText("b.gif");
        }
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_graph_avc_") + c.name + ".print", flush());
        EXPECT_FALSE(attrNotifEnabled(_notifTable[kAVC]));
    }
}

// Changes of two graphs in one request: the first graph's builder waits in
// the pending list and is sent before the current one; creations go before
// changes and changes before deletions, whatever order they were made in.
TEST_F(GraphNotif, FlushOrderAcrossGraphsAndKinds) {
    Dn* gone = graphDn("1.3.6.1.4.1.11", "Gone");  // the deletion builder takes it
    auto* od = static_cast<Graph7603OD*>(GetNotifPtr(kOD, gone));
    od->common.label = text("deleted label");
    od->values.graphLocation = text("/gone");

    Graph7603AVC* first = avc(graph("First"));
    first->common.mask = COMMON_LABEL_CHANGED;
    first->common.newValues.label = objectText("first");
    Graph7603AVC* second = avc(graph("Second"));
    EXPECT_NE(first, second);
    EXPECT_EQ(1, pendingCount(kAVC));
    second->common.mask = COMMON_LABEL_CHANGED;
    second->common.newValues.label = objectText("second");
    // The same graph again keeps its builder.
    EXPECT_EQ(second, avc(names.back()));

    auto* oc = static_cast<Graph7603OC*>(GetNotifPtr(kOC, graph("New")));
    oc->common.values.type = 1;

    expectGolden(GTM_GOLDEN_DIR, "notif_graph_order.print", flush());
    EXPECT_EQ(0, pendingCount(kAVC));
    EXPECT_EQ("", flush());
}

TEST_F(GraphNotif, KeyThatDoesNotConvertGoesWithBinding12) {
    names.push_back(vertexDn(7, "V"));
    Graph7603AVC* b = avc(names.back());
    b->common.mask = COMMON_LABEL_CHANGED;
    b->common.newValues.label = objectText("l");
    expectGolden(GTM_GOLDEN_DIR, "notif_graph_badkey.print", flush());
    // A name of another binding is refused without a pending error to pass on.
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(GraphNotif, EmptyBuildersSendNothing) {
    // Linked with no change, and never linked.
    avc(graph("Quiet"));
    EXPECT_EQ("", flush());
    EXPECT_EQ(nullptr, GetNotifPtr(NOTIF_GRAPH_ROW * 4 + NOTIF_SC, names.back()));
    EXPECT_EQ(nullptr, GetNotifPtr(NOTIF_SAP_ROW * 4 + NOTIF_OC, names.back()));
}

}  // namespace

namespace {

// A second change of one list in one request: the handler queues the
// builder itself and the same graph gets a fresh one, so the two changes go
// out as two entries, in order.
TEST_F(GraphNotif, QueuedBuilderOfTheSameGraphGoesFirst) {
    Dn* g = graph("Twice");
    Graph7603AVC* first = avc(g);
    first->common.mask = COMMON_LABEL_CHANGED;
    first->common.newValues.label = objectText("one");
    pushNotifObject(kAVC);
    Graph7603AVC* second = avc(g);
    ASSERT_NE(first, second);
    EXPECT_EQ(1, pendingCount(kAVC));
    second->common.mask = COMMON_LABEL_CHANGED;
    second->common.oldValues.label = text("one");
    second->common.newValues.label = objectText("two");
    expectGolden(GTM_GOLDEN_DIR, "notif_graph_twice.print", flush());
    EXPECT_EQ(0, pendingCount(kAVC));
}

}  // namespace
