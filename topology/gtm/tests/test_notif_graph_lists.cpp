// The list entries of a graph's change builder: one entry per changed row
// of member arcs, attached arcs, members, members' additional information
// and additional graph information, created, changed or deleted by which
// of the builder's two lists hold the element.
#include <memory>

#include "notiffixture.h"

using namespace gtmtest;

namespace {

// The tests fill the old and new lists of a graph's change builder by hand, set the mask bit of
// each list, and compare the flushed entries with golden files. An element in the new list only is
// a created row, in the old list only a deleted one, in both a changed one.
constexpr int kAVC = NOTIF_GRAPH_ROW * 4 + NOTIF_AVC;

class GraphListNotif : public NotifFixture {
protected:
    Dn* graph(const char* name) { return keep(graphDn("1.3.6.1.4.1.11", name)); }
    Graph7603AVC* avc(Dn* dn) { return static_cast<Graph7603AVC*>(GetNotifPtr(kAVC, dn)); }
    // An element the graph's own list holds: the builder only looks at it.
    IndexElement* objects(IndexElement* e) {
        // The fixture frees the element at its end, so the pointer stays good through the flush.
        held.emplace_back(e);
        return e;
    }
    // Fills the fields whatever the flags say, so an unflagged value that slips into an entry
    // shows against the golden file. The caller must see to an owner: objects(), or the builder
    // through its old list.
    static IndexElement* element(int id, Dn* dn, uint32_t flags) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = dn;
        e->type = 1;
        e->kind = 2;
        e->xCoordinate = 40;
        e->yCoordinate = 80;
        e->xGrid = e->yGrid = 1000;
        e->label = "member label";
        e->icon = "member.icon";
        e->flags = flags;
        return e;
    }
    std::vector<std::unique_ptr<IndexElement>> held;
};

TEST_F(GraphListNotif, MemberRowCreatedChangedAndDeleted) {
    Dn* v = keep(vertexDn(6, "router"));
    const uint32_t all = INDEX_ID | INDEX_DN | INDEX_TYPE | INDEX_LABEL | INDEX_ICON;
    struct Case {
        const char* name;
        bool inOld, inNew;
    } cases[] = {{"created", false, true}, {"deleted", true, false}, {"changed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph7603AVC* b = avc(graph(c.name));
        b->mask = GRAPH_MEMBERS_CHANGED;
        if (c.inNew) {
            // A created row belongs to the graph, so the fixture holds it. A changed row is one
            // element put in both lists and left to the builder; holding it here too would free it
            // twice.
            IndexElement* e = c.inOld ? element(3, v, INDEX_ID | INDEX_LABEL) : objects(element(3, v, all));
            b->members.newList.append(e);
            if (c.inOld) b->members.oldList.append(e);
        } else {
            b->members.oldList.append(element(3, v, all));
        }
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_graph_members_") + c.name + ".print", flush());
        // A row left behind would spoil the next case: element 3 still in the new list after
        // "created" would turn "deleted" into a change.
        EXPECT_EQ(0, b->members.newList.length());
        EXPECT_EQ(0, b->members.oldList.length());
    }
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(GraphListNotif, EveryListTableInOrder) {
    Dn* a = keep(vertexDn(6, "a"));
    Dn* arc = keep(arcVVDn(6, "a", 6, "b", 2));
    Dn* root = keep(graphDn("1.3.6.1.4.1.11", "Root"));
    Graph7603AVC* b = avc(graph("All"));
    b->mask = GRAPH_MEMBER_ARCS_CHANGED | GRAPH_ATTACHED_ARCS_CHANGED | GRAPH_MEMBERS_CHANGED |
              GRAPH_MEMBER_ADDINFO_CHANGED | GRAPH_ADDINFO_CHANGED | GRAPH_LAYOUT_CHANGED;
    b->newValues.layoutAlgorithm = 2;
    b->memberArcs.newList.append(objects(element(1, arc, INDEX_ID | INDEX_DN | INDEX_TYPE | INDEX_LABEL)));
    b->attachedArcs.oldList.append(element(4, arc, INDEX_ID | INDEX_DN | INDEX_TYPE));
    // Same index id and name as the additional information below, but a separate element, since
    // the two lists report to different tables.
    b->members.newList.append(objects(element(2, a, INDEX_ID | INDEX_DN)));
    b->memberAddInfo.newList.append(
        objects(element(2, a, INDEX_ID | INDEX_DN | INDEX_X | INDEX_Y | INDEX_X_GRID | INDEX_Y_GRID)));
    auto* info = new AddInfoElement;
    info->indexId = 7;
    info->flags = ADDINFO_INDEX | ADDINFO_TYPE | ADDINFO_DESCRIPTION | ADDINFO_ROOT_DN | ADDINFO_ROOT_LABEL;
    info->type = 1;
    info->description = "overview";
    // The builder gets the element, but the root name stays with the fixture.
    info->rootDn = root;
    info->rootLabel = "in root";
    b->graphAddInfo.oldList.append(info);
    expectGolden(GTM_GOLDEN_DIR, "notif_graph_lists_all.print", flush());
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(GraphListNotif, RootWithoutANameAndListsLeftEmpty) {
    Graph7603AVC* b = avc(graph("NoRoot"));
    b->mask = GRAPH_ADDINFO_CHANGED | GRAPH_MEMBER_ARCS_CHANGED;
    auto* info = new AddInfoElement;
    info->indexId = 1;
    // The root name is flagged but never set, so the entry has to be made from a null name.
    info->flags = ADDINFO_INDEX | ADDINFO_ROOT_DN;
    b->graphAddInfo.oldList.append(info);
    // The member-arc bit with both lists empty: no entry, an internal error.
    expectGolden(GTM_GOLDEN_DIR, "notif_graph_lists_noroot.print", flush());
    std::vector<std::string> lines = reports.take();
    // Exactly one report: the missing root name must add none to that of the empty lists.
    ASSERT_EQ(1u, lines.size()) << joined(lines);
    EXPECT_NE(std::string::npos, lines[0].find("Graph7603AVC : getDN")) << lines[0];
}

}  // namespace
