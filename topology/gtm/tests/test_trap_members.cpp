// The members table through TrapToMethod: creates, changes and deletes of
// a graph's member rows, checked through GetMember's replies afterwards and
// through the entries the graph's change builder makes for each trap; the
// father's additional information and root description kept in step.
#include <memory>
#include <string>
#include <vector>

#include "gtmgetreply.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "traptablefixture.h"

using namespace gtmtest;

namespace {

void dropString(OctetString*& s) {
    delete s;
    s = nullptr;
}

// One reply row as text: index, component, label and icon.
struct Row {
    long index;
    std::string component;
    std::string label;
    std::string icon;
    bool operator==(const Row& o) const {
        return index == o.index && component == o.component && label == o.label && icon == o.icon;
    }
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.index << " " << r.component << " " << r.label << " " << r.icon << "}";
}

class TrapMembers : public TrapTableFixture {
protected:

    // A members row of graph 1.3/"campus"; a vertex component (6, name)
    // unless name is null; index -1 leaves the index out.
    std::unique_ptr<Entry> member(gtmNotification n, long index, const char* vertexName, attributeBitmap extra = 0) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(membersTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        membersEntryType& r = e->getRow().membersEntry;
        r.memberProtocol = str("1.3");
        r.memberName = str("campus");
        attributeBitmap mask = 0x3 | extra;
        if (index >= 0) {
            r.memberIndexId = index;
            mask |= 0x4;
        }
        if (vertexName != nullptr) {
            r.memberNameBinding = VERTEX_NAME_BINDING;
            r.memberComponentProtocol.vertex = 6;
            r.memberComponentName = str(vertexName);
            mask |= 0x70;
        }
        if (mask & 0x8) r.memberType = 1;
        e->setValidAttributes(mask);
        return e;
    }
    Graph7603* father() {
        Dn* dn = graphDn("1.3", "campus");
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t != nullptr ? dynamic_cast<Graph7603*>(t) : nullptr;
    }
    Top* vertexOf(const char* name) {
        Dn* dn = vertexDn(6, name);
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t;
    }
    // GetMember's answer to a request of the father graph.
    std::vector<Row> rows(long index = -1, const char* vertexName = nullptr) {
        std::vector<Row> out;
        auto q = member(gtmGet, index, vertexName);
        EntryLst* l = GetMember(*q, father());
        if (l == nullptr) return {{-2, "<null>", "", ""}};
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const membersEntryType& r = e->getRow().membersEntry;
            attributeBitmap m = e->getValidAttributes();
            EXPECT_EQ(0x3u, m & 0x3u);
            out.push_back({(m & 0x4) ? static_cast<long>(r.memberIndexId) : -1,
                           (m & 0x40) ? text(r.memberComponentName) : "<none>",
                           (m & 0x80) ? text(r.memberLabel) : "<none>", (m & 0x100) ? text(r.memberIcon) : "<none>"});
        }
        CleanEntryLst(l);
        return out;
    }
    void labelVertex(const char* name, const char* label) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(vertexTableId);
        e->setNotifId(gtmCreate);
        e->setNameBinding(VERTEX_NAME_BINDING);
        e->setValidAttributes(0x3 | 0x8);
        e->getRow().vertexEntry.vertexProtocol = 6;
        e->getRow().vertexEntry.vertexName = str(name);
        e->getRow().vertexEntry.label = str(label);
        ASSERT_EQ(0, TrapToMethod(*e));
    }
    // The father's additional rows: member information of index 3 and a
    // root description whose root is member 3.
    void addInfo() {
        Graph7603* g = father();
        ASSERT_NE(nullptr, g);
        ObjectLstSet one;
        auto* m = new IndexElement;
        m->indexId = 3;
        m->flags = INDEX_ID | INDEX_X;
        m->xCoordinate = 40;
        one.append(m);
        ASSERT_EQ(0, g->handleMemberAddInfo(LOCAL_ADD, one));
        one.clearList();
        auto* a = new AddInfoElement;
        a->indexId = 1;
        a->flags = ADDINFO_INDEX | ADDINFO_ROOT_INDEX;
        a->rootIndexId = 3;
        one.append(a);
        ASSERT_EQ(0, g->handleGraphAddInfo(LOCAL_ADD, one));
        one.clearList();
    }
    IndexElement* addInfoOf(int index) {
        ObjectLstSet lent;
        father()->handleMemberAddInfo(GET, lent);
        IndexElement* e = static_cast<ObjectLstIndex&>(lent).findByIndex(index);
        lent.restart();
        return e;
    }
    Dn* rootOfDescription() {
        ObjectLstSet lent;
        father()->handleGraphAddInfo(GET, lent);
        auto* a = static_cast<AddInfoElement*>(lent.getFirst());
        lent.restart();
        return a != nullptr && (a->flags & ADDINFO_ROOT_DN) ? a->rootDn : nullptr;
    }
};

TEST_F(TrapMembers, ACreateWithAnIndexNamesTheAdditionalRowAndTheRootCentre) {
    labelVertex("r1", "core");
    // The father first, with its additional rows, then the member.
    auto g = member(gtmAVC, 3, nullptr);
    ASSERT_EQ(gtmCode(TRAP_INDEX_NOT_FOUND), apply(std::move(g)));
    addInfo();
    flush();
    // No icon on the vertex: the icon's absence is the method's result.
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(member(gtmCreate, 3, "r1", 0x8)));
    Top* v = vertexOf("r1");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(GetDN(v), addInfoOf(3)->dn);
    EXPECT_EQ(GetDN(v), rootOfDescription());
    EXPECT_EQ(std::vector<Row>({{3, "r1", "core", "<none>"}}), rows());
    // The vertex knows the graph that holds it.
    ObjectLstSet holders;
    dynamic_cast<Vertex*>(v)->handleLocalIsVertexOf(GET, holders);
    EXPECT_EQ(1, holders.length());
    holders.restart();
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("r1")) << sent;
    EXPECT_NE(std::string::npos, sent.find("core")) << sent;
    EXPECT_NE(std::string::npos, sent.find("Table ID:    Members")) << sent;
    EXPECT_NE(std::string::npos, sent.find("memberIndexId: 3")) << sent;
}

TEST_F(TrapMembers, ACreateWithoutAnIndexReadsNothingOfTheComponent) {
    labelVertex("r1", "core");
    EXPECT_EQ(0, apply(member(gtmCreate, -1, "r1", 0x8)));
    EXPECT_EQ(std::vector<Row>({{-1, "r1", "<none>", "<none>"}}), rows());
    // The trap's own label and icon go to the element.
    auto e = member(gtmCreate, 5, "r2", 0x8 | 0x80 | 0x100);
    e->getRow().membersEntry.memberLabel = str("edge");
    e->getRow().membersEntry.memberIcon = str("1.3.6.9");
    ASSERT_EQ(0, apply(std::move(e)));
    EXPECT_EQ(std::vector<Row>({{-1, "r1", "<none>", "<none>"}, {5, "r2", "edge", "1.3.6.9"}}), rows());
    EXPECT_EQ(std::vector<Row>({{5, "r2", "edge", "1.3.6.9"}}), rows(5));
    EXPECT_EQ(std::vector<Row>({{-1, "r1", "<none>", "<none>"}}), rows(-1, "r1"));
    EXPECT_TRUE(rows(9).empty());
    EXPECT_TRUE(rows(-1, "absent").empty());
}

TEST_F(TrapMembers, ACreateMissingItsComponentIsReportedAndChangesNothing) {
    auto e = member(gtmCreate, 2, nullptr, 0x8);
    EXPECT_EQ(0, apply(std::move(e)));
    EXPECT_EQ(gtmCode(TRAP_INVALID), GtmGetError());
    EXPECT_TRUE(rows().empty());
    // A component kind other than graph or vertex makes nothing.
    auto bad = member(gtmCreate, 2, "r1", 0x8);
    bad->getRow().membersEntry.memberNameBinding = SAP_NAME_BINDING;
    EXPECT_EQ(gtmCode(TRAP_INVALID), apply(std::move(bad)));
    EXPECT_EQ(nullptr, vertexOf("r1"));
    EXPECT_TRUE(rows().empty());
}

TEST_F(TrapMembers, AChangeByIndexAloneKeepsTheLabel) {
    auto e = member(gtmCreate, 4, "r1", 0x8 | 0x80);
    e->getRow().membersEntry.memberLabel = str("kept");
    ASSERT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(std::move(e)));
    flush();
    EXPECT_EQ(0, apply(member(gtmAVC, 4, nullptr, 0x8)));
    EXPECT_EQ(std::vector<Row>({{4, "r1", "kept", "<none>"}}), rows());
    auto relabel = member(gtmAVC, 4, nullptr, 0x80);
    relabel->getRow().membersEntry.memberLabel = str("new");
    EXPECT_EQ(0, apply(std::move(relabel)));
    EXPECT_EQ(std::vector<Row>({{4, "r1", "new", "<none>"}}), rows());
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("new")) << sent;
    // A change of an index the graph has no member of changes nothing.
    EXPECT_EQ(gtmCode(TRAP_INDEX_NOT_FOUND), apply(member(gtmAVC, 8, nullptr, 0x8)));
    EXPECT_EQ(std::vector<Row>({{4, "r1", "new", "<none>"}}), rows());
}

TEST_F(TrapMembers, ADeleteByNameTakesTheAdditionalRowByIndexOnlyItsName) {
    labelVertex("r1", "core");
    labelVertex("r2", "edge");
    apply(member(gtmAVC, 3, nullptr));
    addInfo();
    apply(member(gtmCreate, 3, "r1", 0x8));
    apply(member(gtmCreate, 6, "r2", 0x8));
    ASSERT_EQ(2u, rows().size());
    flush();

    // By index: the member goes, the additional row stays without a name.
    EXPECT_EQ(0, apply(member(gtmDelete, 3, nullptr)));
    EXPECT_EQ(std::vector<Row>({{6, "r2", "edge", "<none>"}}), rows());
    ASSERT_NE(nullptr, addInfoOf(3));
    EXPECT_EQ(nullptr, addInfoOf(3)->dn);
    std::string sent = flush();
    EXPECT_NE(std::string::npos, sent.find("r1")) << sent;

    // By name: the member and an additional row naming it go.
    IndexElement* info = addInfoOf(3);
    info->dn = GetDN(vertexOf("r2"));
    info->flags |= INDEX_DN;
    EXPECT_EQ(0, apply(member(gtmDelete, -1, "r2", 0x8)));
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(nullptr, addInfoOf(3));
    // The vertex is no longer held.
    ObjectLstSet holders;
    dynamic_cast<Vertex*>(vertexOf("r2"))->handleLocalIsVertexOf(GET, holders);
    EXPECT_EQ(0, holders.length());
    holders.restart();

    // Deletes of what is not there are notes only.
    EXPECT_EQ(0, apply(member(gtmDelete, 3, nullptr)));
    auto other = member(gtmDelete, 3, nullptr);
    delete other->getRow().membersEntry.memberName;
    other->getRow().membersEntry.memberName = str("elsewhere");
    EXPECT_EQ(0, apply(std::move(other)));
}

TEST_F(TrapMembers, AGraphComponentKeepsItsProtocol) {
    auto e = member(gtmCreate, 1, nullptr, 0x8 | 0x70 | 0x80);
    membersEntryType& r = e->getRow().membersEntry;
    r.memberNameBinding = GRAPH_NAME_BINDING;
    r.memberComponentProtocol.graph = str("1.3.7");
    r.memberComponentName = str("building");
    r.memberLabel = str("B1");
    // The component graph has no icon.
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(std::move(e)));
    EXPECT_EQ(std::vector<Row>({{1, "building", "B1", "<none>"}}), rows());
    auto q = member(gtmGet, 1, nullptr);
    EntryLst* l = GetMember(*q, father());
    ASSERT_NE(nullptr, l);
    Entry* reply = static_cast<Entry*>(l->getFirst());
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(GRAPH_NAME_BINDING, reply->getRow().membersEntry.memberNameBinding);
    EXPECT_EQ("1.3.7", text(reply->getRow().membersEntry.memberComponentProtocol.graph));
    CleanEntryLst(l);
    // A deleted component graph leaves the father's members.
    std::unique_ptr<Entry> d(new Entry());
    d->setTableId(graphTableId);
    d->setNotifId(gtmDelete);
    d->setNameBinding(GRAPH_NAME_BINDING);
    d->setValidAttributes(0x3);
    d->getRow().graphEntry.graphProtocol = str("1.3.7");
    d->getRow().graphEntry.graphName = str("building");
    ASSERT_EQ(0, apply(std::move(d)));
    EXPECT_TRUE(rows().empty());
}

}  // namespace

namespace {

// A label or icon change of a vertex or graph shows in its member element
// in every graph that holds it, unless the trap says not to; a root graph's
// shows in its root information.
TEST_F(TrapMembers, LabelsAndIconsReachEveryHoldingGraph) {
    labelVertex("r1", "core");
    auto inOther = member(gtmCreate, 2, "r1", 0x8 | 0x80 | 0x100);
    delete inOther->getRow().membersEntry.memberName;
    inOther->getRow().membersEntry.memberName = str("other");
    inOther->getRow().membersEntry.memberLabel = str("old");
    inOther->getRow().membersEntry.memberIcon = str("1.1");
    ASSERT_EQ(0, apply(std::move(inOther)));
    auto here = member(gtmCreate, 1, "r1", 0x8 | 0x80 | 0x100);
    here->getRow().membersEntry.memberLabel = str("old");
    here->getRow().membersEntry.memberIcon = str("1.1");
    ASSERT_EQ(0, apply(std::move(here)));
    auto otherRows = [&] {
        Dn* dn = graphDn("1.3", "other");
        Top* g = _rootName.getInstance(dn);
        releaseDn(dn);
        auto q = member(gtmGet, -1, nullptr);
        std::vector<Row> out;
        EntryLst* l = GetMember(*q, g);
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++))
            out.push_back({static_cast<long>(e->getRow().membersEntry.memberIndexId), "r1",
                           text(e->getRow().membersEntry.memberLabel), text(e->getRow().membersEntry.memberIcon)});
        CleanEntryLst(l);
        return out;
    };

    struct Case {
        const char* name;
        attributeBitmap extra;
        const char* label;
        const char* icon;
        bool carried;
    } cases[] = {
        {"label and icon", 0x8 | 0x100, "new", "1.2", true},
        {"label alone", 0x8, "newer", nullptr, true},
        {"not to be carried", 0x8 | TRAP_NO_PROPAGATION, "quiet", nullptr, false},
    };
    std::string label = "old", icon = "1.1";
    for (const Case& c : cases) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(vertexTableId);
        e->setNotifId(gtmAVC);
        e->setNameBinding(VERTEX_NAME_BINDING);
        e->setValidAttributes(0x3 | c.extra);
        e->getRow().vertexEntry.vertexProtocol = 6;
        e->getRow().vertexEntry.vertexName = str("r1");
        e->getRow().vertexEntry.label = str(c.label);
        if (c.icon != nullptr) e->getRow().vertexEntry.icon = str(c.icon);
        ASSERT_EQ(0, apply(std::move(e))) << c.name;
        if (c.carried) {
            label = c.label;
            if (c.icon != nullptr) icon = c.icon;
        }
        EXPECT_EQ(std::vector<Row>({{1, "r1", label, icon}}), rows()) << c.name;
        EXPECT_EQ(std::vector<Row>({{2, "r1", label, icon}}), otherRows()) << c.name;
    }

    // A graph held by another: its member element; a root graph: its root
    // information, a first row made when it has none.
    auto graphLabel = [&](const char* name, const char* text, bool root) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(graphTableId);
        e->setNotifId(gtmAVC);
        e->setNameBinding(GRAPH_NAME_BINDING);
        e->setValidAttributes(0x3 | 0x800 | (root ? 0x400 : 0));
        e->getRow().graphEntry.graphProtocol = str("1.3");
        e->getRow().graphEntry.graphName = str(name);
        e->getRow().graphEntry.label = str(text);
        e->getRow().graphEntry.isRoot = TRUE_7603;
        return apply(std::move(e));
    };
    auto sub = member(gtmCreate, 9, nullptr, 0x8 | 0x70 | 0x80 | 0x100);
    sub->getRow().membersEntry.memberNameBinding = GRAPH_NAME_BINDING;
    sub->getRow().membersEntry.memberComponentProtocol.graph = str("1.3");
    sub->getRow().membersEntry.memberComponentName = str("other");
    sub->getRow().membersEntry.memberLabel = str("before");
    sub->getRow().membersEntry.memberIcon = str("1.9");
    ASSERT_EQ(0, apply(std::move(sub)));
    ASSERT_EQ(0, graphLabel("other", "renamed", false));
    std::vector<Row> got = rows(9);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ("renamed", got[0].label);
    ASSERT_EQ(0, graphLabel("campus", "top", true));
    ObjectLstSet lent;
    father()->handleGraphAddInfo(GET, lent);
    ASSERT_EQ(1, lent.length());
    auto* a = static_cast<AddInfoElement*>(lent.getFirst());
    EXPECT_EQ(0, a->indexId);
    EXPECT_EQ(ADDINFO_INDEX | ADDINFO_ROOT_LABEL, a->flags & (ADDINFO_INDEX | ADDINFO_ROOT_LABEL));
    EXPECT_EQ("top", text(&a->rootLabel));
    lent.restart();
    // A second root label changes that row.
    ASSERT_EQ(0, graphLabel("campus", "top two", true));
    father()->handleGraphAddInfo(GET, lent);
    ASSERT_EQ(1, lent.length());
    EXPECT_EQ("top two", text(&static_cast<AddInfoElement*>(lent.getFirst())->rootLabel));
    lent.restart();
}

}  // namespace

namespace {

// The additional-graph rows of a graph: made, changed and deleted by their
// index; a row naming a root by member index or by graph name takes the
// root's name, and the graph's own label and icon as the root's when the
// row gives none.
TEST_F(TrapMembers, AdditionalGraphRowsAndTheirRoot) {
    labelVertex("r1", "core");
    ASSERT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(member(gtmCreate, 3, "r1", 0x8)));
    auto addGraph = [](gtmNotification n, long index, attributeBitmap extra) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(addGraphTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        e->setValidAttributes(0x7 | extra);
        addGraphEntryType& r = e->getRow().addGraphEntry;
        r.addGraphProtocol = str("1.3");
        r.addGraphName = str("campus");
        r.addGraphIndexId = index;
        r.addGraphType = 1;
        return e;
    };
    struct Reply {
        long index;
        long rootIndex;
        std::string description, rootName, rootLabel, rootIcon;
        bool operator==(const Reply& o) const {
            return index == o.index && rootIndex == o.rootIndex && description == o.description &&
                   rootName == o.rootName && rootLabel == o.rootLabel && rootIcon == o.rootIcon;
        }
    };
    auto replies = [&](long index) {
        std::unique_ptr<Entry> q(new Entry());
        q->setTableId(addGraphTableId);
        q->setNotifId(gtmGet);
        q->setValidAttributes(index >= 0 ? 0x7 : 0x3);
        q->getRow().addGraphEntry.addGraphProtocol = str("1.3");
        q->getRow().addGraphEntry.addGraphName = str("campus");
        q->getRow().addGraphEntry.addGraphIndexId = index;
        std::vector<Reply> out;
        EntryLst* l = GetAddGraph(*q, father());
        if (l == nullptr) return out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const addGraphEntryType& r = e->getRow().addGraphEntry;
            attributeBitmap m = e->getValidAttributes();
            out.push_back({static_cast<long>(r.addGraphIndexId), (m & 0x10) ? static_cast<long>(r.graphRootIndexId) : -1,
                           text(r.graphDesc1), (m & 0x200) ? text(r.graphRootName) : "<none>",
                           (m & 0x400) ? text(r.rootGraphLabel) : "<none>", (m & 0x800) ? text(r.rootGraphIcon) : "<none>"});
        }
        CleanEntryLst(l);
        return out;
    };

    // A plain row: type and description, no root.
    auto plain = addGraph(gtmCreate, 1, 0x8 | 0x20 | 0x40 | 0x80);
    plain->getRow().addGraphEntry.graphDesc1 = str("the campus");
    ASSERT_EQ(0, apply(std::move(plain)));
    auto graphRow = [](attributeBitmap extra) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(graphTableId);
        e->setNotifId(gtmAVC);
        e->setNameBinding(GRAPH_NAME_BINDING);
        e->setValidAttributes(0x3 | extra);
        e->getRow().graphEntry.graphProtocol = str("1.3");
        e->getRow().graphEntry.graphName = str("campus");
        return e;
    };
    // While the graph is no root, a row naming a root takes no root texts.
    auto early = addGraph(gtmCreate, 5, 0x8 | 0x10 | 0x400 | 0x800);
    early->getRow().addGraphEntry.graphRootIndexId = 3;
    early->getRow().addGraphEntry.rootGraphLabel = str("root");
    early->getRow().addGraphEntry.rootGraphIcon = str("1.3.9");
    ASSERT_EQ(0, apply(std::move(early)));
    EXPECT_EQ(std::vector<Reply>({{5, 3, "", "<none>", "<none>", "<none>"}}), replies(5));
    ASSERT_EQ(0, apply(addGraph(gtmDelete, 5, 0)));
    auto rooted = graphRow(0x400);
    rooted->getRow().graphEntry.isRoot = TRUE_7603;
    ASSERT_EQ(0, apply(std::move(rooted)));
    // A root row by member index, with its own root label and icon.
    auto byIndex = addGraph(gtmCreate, 2, 0x8 | 0x10 | 0x400 | 0x800);
    byIndex->getRow().addGraphEntry.graphRootIndexId = 3;
    byIndex->getRow().addGraphEntry.rootGraphLabel = str("root");
    byIndex->getRow().addGraphEntry.rootGraphIcon = str("1.3.9");
    ASSERT_EQ(0, apply(std::move(byIndex)));
    std::vector<Reply> want = {{1, -1, "the campus", "<none>", "<none>", "<none>"},
                               {2, 3, "", "<none>", "root", "1.3.9"}};
    EXPECT_EQ(want, replies(-1));
    EXPECT_EQ(std::vector<Reply>({want[1]}), replies(2));
    EXPECT_TRUE(replies(7).empty());
    // The root row names the member of index 3.
    ObjectLstSet lent;
    father()->handleGraphAddInfo(GET, lent);
    auto* second = static_cast<AddInfoElement*>(lent.firstCell()->next->elementPtr);
    EXPECT_EQ(GetDN(vertexOf("r1")), second->rootDn);
    lent.restart();

    // A root row by graph name takes the graph's own label; without an
    // icon on the graph that is the method's result.
    auto named = addGraph(gtmCreate, 4, 0x8 | 0x300);
    named->getRow().addGraphEntry.graphRootProtocol = str("1.3");
    named->getRow().addGraphEntry.graphRootName = str("campus");
    auto gl = graphRow(0x800 | TRAP_NO_PROPAGATION);
    gl->getRow().graphEntry.label = str("Campus");
    ASSERT_EQ(0, apply(std::move(gl)));
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(std::move(named)));
    EXPECT_EQ(std::vector<Reply>({{4, -1, "", "campus", "Campus", "<none>"}}), replies(4));

    // A change replaces what it carries; a root graph's row also takes the
    // graph's label, and lacking its icon says so. A delete takes the row.
    auto moved = addGraph(gtmAVC, 1, 0x40);
    moved->getRow().addGraphEntry.graphDescrX = 99;
    ASSERT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(std::move(moved)));
    EXPECT_EQ(std::vector<Reply>({{1, -1, "the campus", "<none>", "Campus", "<none>"}}), replies(1));
    ASSERT_EQ(0, apply(addGraph(gtmDelete, 1, 0)));
    EXPECT_TRUE(replies(1).empty());
    EXPECT_EQ(2u, replies(-1).size());
    // Deletes of rows or graphs not there are notes only.
    ASSERT_EQ(0, apply(addGraph(gtmDelete, 1, 0)));
    auto elsewhere = addGraph(gtmDelete, 1, 0);
    delete elsewhere->getRow().addGraphEntry.addGraphName;
    elsewhere->getRow().addGraphEntry.addGraphName = str("nowhere");
    ASSERT_EQ(0, apply(std::move(elsewhere)));
}

}  // namespace

namespace {

// A member's placement, named by its member index or by its own name, is
// made, changed and deleted in the graph's member additional information.
TEST_F(TrapMembers, PlacementsByIndexOrByName) {
    labelVertex("r1", "core");
    ASSERT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), apply(member(gtmCreate, 3, "r1", 0x8)));
    auto place = [](gtmNotification n, long index, const char* name, attributeBitmap extra) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(addMembersTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        addMembersEntryType& r = e->getRow().addMembersEntry;
        r.aMemberProtocol = str("1.3");
        r.aMemberName = str("campus");
        attributeBitmap mask = 0x3 | extra;
        if (index >= 0) {
            r.aMemberIndexId = index;
            mask |= 0x4;
        } else {
            r.aMemberNameBinding = VERTEX_NAME_BINDING;
            r.aMemberComponentProtocol.vertex = 6;
            r.aMemberComponentName = str(name);
            mask |= 0x700;
        }
        r.aMemberType = 1;
        r.xCoordinate = 10;
        r.yCoordinate = 20;
        r.xGrid = 30;
        r.yGrid = 40;
        e->setValidAttributes(mask);
        return e;
    };
    struct Placement {
        long index;
        std::string name;
        long x, y;
        bool operator==(const Placement& o) const { return index == o.index && name == o.name && x == o.x && y == o.y; }
    };
    auto placements = [&](long index, const char* name) {
        auto q = place(gtmGet, index, name != nullptr ? name : "any", 0);
        q->setValidAttributes(q->getValidAttributes() & 0x707);
        if (index < 0 && name == nullptr) {
            dropString(q->getRow().addMembersEntry.aMemberComponentName);
            q->setValidAttributes(0x3);
        }
        std::vector<Placement> out;
        EntryLst* l = GetAddMember(*q, father());
        if (l == nullptr) return out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const addMembersEntryType& r = e->getRow().addMembersEntry;
            attributeBitmap m = e->getValidAttributes();
            out.push_back({(m & 0x4) ? static_cast<long>(r.aMemberIndexId) : -1,
                           (m & 0x400) ? text(r.aMemberComponentName) : "<none>", static_cast<long>(r.xCoordinate),
                           static_cast<long>(r.yCoordinate)});
        }
        CleanEntryLst(l);
        return out;
    };
    // By index: the member of that index is named; by name: a vertex not
    // yet a member is made and named.
    ASSERT_EQ(0, apply(place(gtmCreate, 3, nullptr, 0xF8)));
    ASSERT_EQ(0, apply(place(gtmCreate, -1, "r9", 0xF8)));
    EXPECT_NE(nullptr, vertexOf("r9"));
    std::vector<Placement> want = {{3, "r1", 10, 20}, {-1, "r9", 10, 20}};
    EXPECT_EQ(want, placements(-1, nullptr));
    EXPECT_EQ(std::vector<Placement>({want[0]}), placements(3, nullptr));
    EXPECT_EQ(std::vector<Placement>({want[1]}), placements(-1, "r9"));
    EXPECT_TRUE(placements(5, nullptr).empty());
    EXPECT_TRUE(placements(-1, "absent").empty());

    // A change replaces only what it carries.
    auto moved = place(gtmAVC, 3, nullptr, 0x10);
    moved->getRow().addMembersEntry.xCoordinate = 77;
    ASSERT_EQ(0, apply(std::move(moved)));
    EXPECT_EQ(std::vector<Placement>({{3, "r1", 77, 20}}), placements(3, nullptr));

    // Deletes by index and by name; again, a note only.
    ASSERT_EQ(0, apply(place(gtmDelete, 3, nullptr, 0)));
    ASSERT_EQ(0, apply(place(gtmDelete, -1, "r9", 0)));
    EXPECT_TRUE(placements(-1, nullptr).empty());
    ASSERT_EQ(0, apply(place(gtmDelete, -1, "r9", 0)));
    ASSERT_EQ(0, apply(place(gtmDelete, -1, "never", 0)));
    // The member itself stays.
    EXPECT_EQ(1u, rows().size());
}

}  // namespace

namespace {

// The members rows that name a vertex or a graph, one per graph holding it.
TEST_F(TrapMembers, TheMemberRowsOfEveryHoldingGraph) {
    labelVertex("r1", "core");
    for (const char* g : {"campus", "other"}) {
        auto e = member(gtmCreate, 4, "r1", 0x8 | 0x80 | 0x100);
        delete e->getRow().membersEntry.memberName;
        e->getRow().membersEntry.memberName = str(g);
        e->getRow().membersEntry.memberLabel = str(g);
        e->getRow().membersEntry.memberIcon = str("1.5");
        ASSERT_EQ(0, apply(std::move(e))) << g;
    }
    auto sub = member(gtmCreate, 7, nullptr, 0x8 | 0x70 | 0x80 | 0x100);
    sub->getRow().membersEntry.memberNameBinding = GRAPH_NAME_BINDING;
    sub->getRow().membersEntry.memberComponentProtocol.graph = str("1.3");
    sub->getRow().membersEntry.memberComponentName = str("other");
    sub->getRow().membersEntry.memberLabel = str("sub");
    sub->getRow().membersEntry.memberIcon = str("1.6");
    ASSERT_EQ(0, apply(std::move(sub)));

    auto answer = [&](Entry& q, Top* t) {
        std::vector<std::string> out;
        EntryLst* l = Trap_Method::GetMemberOf(q, t);
        if (l == nullptr) return out;
        ObjectLstIter it(l);
        while (Entry* e = static_cast<Entry*>(it++)) {
            const membersEntryType& r = e->getRow().membersEntry;
            out.push_back(text(r.memberName) + "/" + std::to_string(r.memberIndexId) + "/" + text(r.memberComponentName) +
                          "/" + text(r.memberLabel));
        }
        CleanEntryLst(l);
        return out;
    };
    Entry vq;
    vq.setTableId(vertexTableId);
    vq.setNotifId(gtmSpecialGetMemberOf);
    vq.setValidAttributes(0x3);
    vq.getRow().vertexEntry.vertexProtocol = 6;
    vq.getRow().vertexEntry.vertexName = str("r1");
    EXPECT_EQ(std::vector<std::string>({"campus/4/r1/campus", "other/4/r1/other"}), answer(vq, vertexOf("r1")));
    Entry gq;
    gq.setTableId(graphTableId);
    gq.setNotifId(gtmSpecialGetMemberOf);
    gq.setValidAttributes(0x3);
    gq.getRow().graphEntry.graphProtocol = str("1.3");
    gq.getRow().graphEntry.graphName = str("other");
    Dn* dn = graphDn("1.3", "other");
    Top* other = _rootName.getInstance(dn);
    releaseDn(dn);
    EXPECT_EQ(std::vector<std::string>({"campus/7/other/sub"}), answer(gq, other));
    // Nothing holds the father.
    EXPECT_TRUE(answer(gq, father()).empty());
}

}  // namespace
