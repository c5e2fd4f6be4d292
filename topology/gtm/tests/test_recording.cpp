// Handlers that record their changes: the common attributes of vertices,
// graphs, connections and arcs set at creation reach the creation entries,
// replaced ones the change entries, one builder per object, in order.
#include "gtmmodel.h"
#include "notiffixture.h"

using namespace gtmtest;

namespace {

class Recording : public NotifFixture {
protected:
    void TearDown() override {
        NotifFixture::TearDown();
        _rootName.removeSubtree();
    }
    static Common7603* common(Top* t) { return dynamic_cast<Common7603*>(t); }
    static void setLabel(Top* t, operationType op, const char* text) {
        OctetString v = S(text);
        ASSERT_EQ(HANDLER_DONE, common(t)->handleLabel(op, v));
        EXPECT_EQ(0u, v.getLen()) << "the object took the bytes";
    }
    Top* vertex(const char* name) { return make(_rootName, vertexDn(6, name)); }
    Top* graph(const char* name) { return make(_rootName, graphDn("1.3.6.1.4.1.2.1", name)); }
};

TEST_F(Recording, InitialValuesReachTheCreationEntries) {
    Top* v = vertex("r1");
    Top* g = graph("g1");
    Top* a = make(_rootName, arcVGDn(6, "r1", "1.3.6.1.4.1.2.1", "g1", 1));
    ASSERT_TRUE(v && g && a);
    for (Top* t : {v, g, a}) {
        int type = 1;
        EXPECT_EQ(HANDLER_DONE, common(t)->handleType(INITIALIZE, type));
        setLabel(t, INITIALIZE, "first");
    }
    OctetString addr = S("10.0.0.1");
    common(v)->handleManagementAddr(INITIALIZE, addr);
    expectGolden(GTM_GOLDEN_DIR, "record_create.print", flush());
    EXPECT_EQ("", flush()) << "a flush empties every builder";
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(Recording, ReplacedValuesReachOneChangeEntryPerObject) {
    Top* v = vertex("r1");
    Top* w = vertex("r2");
    Top* g = graph("g1");
    ASSERT_TRUE(v && w && g);
    setLabel(v, INITIALIZE, "start");
    flush();

    // Two changes of one object in one request: one entry with the last
    // value; the builder keeps the first old value and frees the middle one.
    setLabel(v, LOCAL_REPLACE, "middle");
    setLabel(v, LOCAL_REPLACE, "last");
    OctetString icon = S("graph.icon");
    EXPECT_EQ(HANDLER_DONE, common(g)->handleIcon(LOCAL_REPLACE, icon, 1));
    int type = 2;
    EXPECT_EQ(HANDLER_DONE, common(w)->handleType(LOCAL_REPLACE, type));
    const int slot = NOTIF_VERTEX_ROW * 4 + NOTIF_AVC;
    EXPECT_EQ(1, pendingCount(slot)) << "the second vertex queued the first one's builder";
    auto* queued = static_cast<Vertex7603AVC*>(GetNotifPtr(slot, GetDN(w)));
    EXPECT_EQ(1, pendingCount(slot)) << "asking again for the same object queues nothing";
    EXPECT_EQ(COMMON_TYPE_CHANGED, queued->common.mask);
    expectGolden(GTM_GOLDEN_DIR, "record_change.print", flush());

    OctetString view;
    common(v)->handleLabel(GET, view);
    EXPECT_EQ("last", std::string(view.getStrPtr(), view.getLen()));
    view.restart();

    // An equal value changes nothing and records nothing.
    setLabel(v, LOCAL_REPLACE, "last");
    type = 2;
    common(w)->handleType(LOCAL_REPLACE, type);
    EXPECT_EQ("", flush());
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(Recording, WithoutTheTableTheObjectChangesAlone) {
    Top* v = vertex("r1");
    ASSERT_NE(nullptr, v);
    resetNotifQueue();
    setLabel(v, INITIALIZE, "a");
    setLabel(v, LOCAL_REPLACE, "b");
    OctetString view;
    common(v)->handleLabel(GET, view);
    EXPECT_EQ("b", std::string(view.getStrPtr(), view.getLen()));
    view.restart();
    EXPECT_EQ("", joined(reports.take()));
}

}  // namespace
