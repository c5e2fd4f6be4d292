// A graph's member-arc and attached-arc rows: both sides of each link after
// adds, replaces, removes and deletions, every removal a recorded row of
// its own, and a graph's deletion taking each of its rows out in turn.
#include <functional>
#include <sstream>

#include "gtmmodel.h"
#include "notiffixture.h"

using namespace gtmtest;

namespace {

// The table and the notification of each entry a flush offered, in order.
std::string summary(const std::string& printed) {
    std::istringstream in(printed);
    std::string line, out, table;
    // Takes the word after the key: everything up to and including the key goes, then the blanks,
    // then whatever follows the next blank. "Table ID:  MaGraph x" gives "MaGraph"; with no
    // further blank, find gives npos and substr keeps the rest of the line.
    auto rest = [](const std::string& l, const char* key) {
        std::string r = l.substr(l.find(key) + strlen(key));
        r.erase(0, r.find_first_not_of(' '));
        return r.substr(0, r.find(' '));
    };
    // The table name is kept from its own line until a notification line uses it, so a table line
    // has to come before the notification it belongs to. Lines with neither key are skipped, and
    // output without entries gives an empty string.
    while (std::getline(in, line)) {
        if (line.find("Table ID:") != std::string::npos) table = rest(line, "Table ID:");
        else if (line.find("Notification Id:") != std::string::npos)
            out += table + " " + rest(line, "Notification Id:") + "\n";
    }
    return out;
}

using ListHandler = handlerReturnCode (Graph7603::*)(operationType, ObjectLstSet&);
using HolderHandler = handlerReturnCode (Arc7603::*)(operationType, ObjectLstSet&);

class GraphArcs : public NotifFixture {
protected:
    // The name tree is global and outlives the fixture, so what a test made is taken out here;
    // otherwise the next test would meet objects of the same names, such as graph G or arc 1 from
    // a to b.
    void TearDown() override {
        NotifFixture::TearDown();
        _rootName.removeSubtree();
    }
    // Copies the pointers out in list order before the view is restarted. Callers compare them as
    // pointers, so a check passes only when the list holds the very Dn that nameOf returns, not an
    // equal copy, and in the same order.
    static std::vector<Dn*> names(ObjectLstSet& view) {
        std::vector<Dn*> out;
        for (ObjectListElement* c = view.firstCell(); c != nullptr; c = c->next)
            out.push_back(static_cast<Dn*>(c->elementPtr));
        view.restart();
        return out;
    }
    static IndexElement* row(int id, Dn* dn) { return indexRow(id, dn); }
    // Hands one element to a handler in a list of its own. The handler must leave that list empty
    // whatever it does with the element, even when a removal finds no row, so a caller must not
    // touch the element after this call.
    static handlerReturnCode apply(Graph7603* g, ListHandler h, operationType op, IndexElement* e) {
        ObjectLstSet list;
        list.append(e);
        handlerReturnCode rc = (g->*h)(op, list);
        EXPECT_EQ(0, list.length()) << "the element went to the list, the builder or was destroyed";
        return rc;
    }
    // Null when make gives no object or one of another class, so the tests assert the result
    // before they use it.
    Graph7603* graph(const char* name) {
        return dynamic_cast<Graph7603*>(make(_rootName, graphDn("1.3.6.1.4.1.9", name)));
    }
    // An arc, its end vertices made when they are not there yet.
    Arc7603* arc(const char* a, const char* z, long index) {
        // Getting or creating lets arcs share an end: arc("v1", "v2", 1) followed by arc("v2",
        // "v3", 1) uses one v2.
        for (const char* end : {a, z}) {
            Top* t = nullptr;
            _rootName.createOrGetInstance(vertexDn(6, end), t);
        }
        return dynamic_cast<Arc7603*>(make(_rootName, arcVVDn(6, a, 6, z, index)));
    }
    static Dn* nameOf(Arc7603* a) { return GetDN(static_cast<CTop*>(a)); }
    static Dn* nameOf(Graph7603* g) { return GetDN(static_cast<Top*>(g)); }
};

// One list of a graph seen from all its sides: rows works on IndexElement rows, set on the bare
// arc names, holders is the arc's side of the same link, and table is the name its notifications
// print. Tests that loop over these put both lists through the same steps, so the two must behave
// alike.
struct ArcList {
    const char* name;
    ListHandler rows;
    ListHandler set;
    HolderHandler holders;
    const char* table;
};

const ArcList kLists[] = {
    {"member arcs", &Graph7603::handleIndexMemberArcs, &Graph7603::handleMemberArcs,
     &Arc7603::handleLocalIsArcMemberOf, "MaGraph"},
    {"attached arcs", &Graph7603::handleIndexAttachedArcs, &Graph7603::handleGraphAttachedArcs,
     &Arc7603::handleLocalIsArcAttachedGraphOf, "AaGraph"},
};

TEST_F(GraphArcs, RowsLinkTheGraphAndTheArcBothWays) {
    for (const ArcList& l : kLists) {
        SCOPED_TRACE(l.name);
        Graph7603* g = graph(l.name);
        Arc7603* a1 = arc("a", "b", 1);
        Arc7603* a2 = arc("a", "b", 2);
        Arc7603* a3 = arc("a", "b", 3);
        ASSERT_TRUE(g && a1 && a2 && a3);
        // The creations of the graph, the vertices and the arcs are sent and dropped here, so that
        // the text gathered in sent starts with the first row.
        flush();
        // Reads the graph's side as bare names, in row order; holders reads the same link from the
        // arc's side. A change must show in both, so the steps below check one against the other.
        auto inGraph = [&] {
            ObjectLstSet view;
            (g->*l.set)(GET, view);
            return names(view);
        };
        auto holders = [&](Arc7603* a) {
            ObjectLstSet view;
            (a->*l.holders)(GET, view);
            return names(view);
        };
        const std::vector<Dn*> none, byG{nameOf(g)};
        EXPECT_EQ(0, apply(g, l.rows, LOCAL_ADD, row(1, nameOf(a1))));
        EXPECT_EQ(0, apply(g, l.rows, LOCAL_ADD, row(2, nameOf(a2))));
        EXPECT_EQ((std::vector<Dn*>{nameOf(a1), nameOf(a2)}), inGraph());
        EXPECT_EQ(byG, holders(a1));
        EXPECT_EQ(byG, holders(a2));
        // Flushed before the replacement, so that the two adds are already sent when row 1
        // changes. Each step's entries are strung together and compared once near the end of the
        // round.
        std::string sent = summary(flush());
        // Row 1 now names a3: a1 leaves, a3 joins.
        EXPECT_EQ(0, apply(g, l.rows, LOCAL_REPLACE, row(1, nameOf(a3))));
        EXPECT_EQ(none, holders(a1));
        EXPECT_EQ(byG, holders(a3));
        sent += summary(flush());
        // A row named by its arc alone keeps its index.
        EXPECT_EQ(0, apply(g, l.rows, LOCAL_ADD, row(-1, nameOf(a2))));
        ObjectLstSet view;
        (g->*l.rows)(GET, view);
        // The rows were 1 for a3 and 2 for a2. Adding a2 again with index -1 must find row 2 and
        // leave it as it was, so there are still two rows and the last one has index 2, not -1.
        ASSERT_EQ(2, view.length());
        auto* kept = static_cast<IndexElement*>(view.getLast());
        EXPECT_EQ(2, kept->indexId);
        EXPECT_TRUE(kept->flags & INDEX_ID);
        view.restart();
        // Removed by index: the arc forgets the graph.
        EXPECT_EQ(0, apply(g, l.rows, LOCAL_REMOVE, row(2, nullptr)));
        EXPECT_EQ(none, holders(a2));
        EXPECT_EQ(std::vector<Dn*>{nameOf(a3)}, inGraph());
        sent += summary(flush());
        // The arc deleted: its row goes, recorded before the arc's own entry.
        ASSERT_EQ(3, _rootName.deleteInstance(nameOf(a3)));
        EXPECT_EQ(none, inGraph());
        sent += summary(flush());
        std::string t = l.table;
        // Two adds give two Creates, the replacement one AVC, the removal by index the first
        // Delete, and the deleted arc the second Delete followed by its own. The repeated add of
        // a2 was not flushed by itself, so an entry for it would show up before the first Delete;
        // there must be none.
        EXPECT_EQ(t + " Create\n" + t + " Create\n" + t + " AVC\n" + t + " Delete\n" + t + " Delete\nArc Delete\n",
                  sent);
        // A key naming no row removes nothing and records nothing.
        EXPECT_EQ(0, apply(g, l.rows, LOCAL_REMOVE, row(9, nullptr)));
        EXPECT_EQ("", flush());
        _rootName.removeSubtree();
        flush();
    }
    reports.take();
}

TEST_F(GraphArcs, ADeletedArcLeavesTheRowsOfEveryGraph) {
    Graph7603* g = graph("G");
    Graph7603* h = graph("H");
    Arc7603* a = arc("a", "b", 1);
    ASSERT_TRUE(g && h && a);
    // One arc sits in three rows: row 1 in each list of G and row 4 in the member list of H.
    EXPECT_EQ(0, apply(g, &Graph7603::handleIndexMemberArcs, LOCAL_ADD, row(1, nameOf(a))));
    EXPECT_EQ(0, apply(g, &Graph7603::handleIndexAttachedArcs, LOCAL_ADD, row(1, nameOf(a))));
    EXPECT_EQ(0, apply(h, &Graph7603::handleIndexMemberArcs, LOCAL_ADD, row(4, nameOf(a))));
    flush();
    ASSERT_EQ(3, _rootName.deleteInstance(nameOf(a)));
    // The order goes by list, not by graph: both member rows leave first, then the attached row,
    // then the arc itself. The summary does not say whose row went, which is why both graphs are
    // read afterwards.
    EXPECT_EQ("MaGraph Delete\nMaGraph Delete\nAaGraph Delete\nArc Delete\n", summary(flush()));
    // H never had an attached row but is read like the rest. The rows and the bare names are read
    // separately, because a removal has to show in both.
    for (Graph7603* x : {g, h})
        for (const ArcList& l : kLists) {
            ObjectLstSet view;
            (x->*l.rows)(GET, view);
            EXPECT_EQ(0, view.length()) << l.name;
            view.restart();
            (x->*l.set)(GET, view);
            EXPECT_EQ(0, view.length()) << l.name;
            view.restart();
        }
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(GraphArcs, AGraphDeletedTakesEachRowOutInTurn) {
    Graph7603* g = graph("G");
    Arc7603* a = arc("v1", "v2", 1);
    Arc7603* b = arc("v2", "v3", 1);
    // The two arcs share v2, so their four ends are three vertices, looked up by name because arc
    // hands back only the arc.
    Top* v[3] = {_rootName.getInstance(keep(vertexDn(6, "v1"))), _rootName.getInstance(keep(vertexDn(6, "v2"))),
                 _rootName.getInstance(keep(vertexDn(6, "v3")))};
    ASSERT_TRUE(g && a && b && v[0] && v[1] && v[2]);
    // Rows 1 to 3 hold v1 to v3. Having several rows in one list is what makes the hand-over from
    // one builder to the next show up in the deletion below.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, apply(g, &Graph7603::handleIndexMembers, LOCAL_ADD, row(i + 1, GetDN(v[i]))));
    EXPECT_EQ(0, apply(g, &Graph7603::handleIndexMemberArcs, LOCAL_ADD, row(1, nameOf(a))));
    EXPECT_EQ(0, apply(g, &Graph7603::handleIndexAttachedArcs, LOCAL_ADD, row(1, nameOf(b))));
    auto* info = new AddInfoElement;
    info->indexId = 5;
    // The flags tell which fields of the element are filled, here the index and the description.
    info->flags = ADDINFO_INDEX | ADDINFO_DESCRIPTION;
    info->description = "overview";
    ObjectLstSet one;
    one.append(info);
    EXPECT_EQ(0, g->handleGraphAddInfo(LOCAL_ADD, one));
    flush();
    // Of the three Members rows, two are sent in builders of their own. The third shares the last
    // builder with the single MaGraph, AaGraph and AddGraph rows, which is why a Members entry
    // comes after AaGraph. That makes six row deletions, all sent before the graph's own.
    ASSERT_EQ(3, _rootName.deleteInstance(nameOf(g)));
    // Each removal of a list queues the builder holding the one before;
    // the last builder holds the last row of every list.
    EXPECT_EQ("Members Delete\nMembers Delete\nMaGraph Delete\nAaGraph Delete\nMembers Delete\nAddGraph Delete\n"
              "Graph Delete\n",
              summary(flush()));
    // The vertices and arcs outlive the graph, so their side of each link must have let go of it
    // too.
    for (Top* m : v) {
        ObjectLstSet view;
        dynamic_cast<Vertex*>(m)->handleLocalIsVertexOf(GET, view);
        EXPECT_EQ(0, view.length());
        view.restart();
    }
    // Arc a was only a member and b only attached; reading both lists on both arcs covers the two
    // real links and the two that never were.
    for (const ArcList& l : kLists)
        for (Arc7603* x : {a, b}) {
            ObjectLstSet view;
            (x->*l.holders)(GET, view);
            EXPECT_EQ(0, view.length()) << l.name;
            view.restart();
        }
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(GraphArcs, RefusedOperationsChangeNothing) {
    Graph7603* g = graph("G");
    Arc7603* a = arc("a", "b", 1);
    ASSERT_TRUE(g && a);
    flush();
    ObjectLstSet empty;
    struct Case {
        const char* name;
        // Wrapped in a function so that each call runs inside the loop below, under the trace with
        // its name, and not while the table is being built.
        std::function<handlerReturnCode()> call;
        handlerReturnCode rc;
    } cases[] = {
        {"rows initialised", [&] { return g->handleIndexAttachedArcs(INITIALIZE, empty); }, HANDLER_INVALID_OPERATION},
        {"rows replaced whole", [&] { return g->handleIndexMemberArcs(REPLACE, empty); }, HANDLER_INVALID_OPERATION},
        {"arc set replaced", [&] { return g->handleMemberArcs(LOCAL_REPLACE, empty); }, HANDLER_INVALID_OPERATION},
        {"no arc named", [&] { return g->handleGraphAttachedArcs(LOCAL_ADD, empty); }, HANDLER_INVALID_VALUE},
        {"holders replaced whole", [&] { return a->handleLocalIsArcMemberOf(REPLACE, empty); },
         HANDLER_INVALID_OPERATION},
        {"holders removed by REMOVE", [&] { return a->handleLocalIsArcAttachedGraphOf(REMOVE, empty); },
         HANDLER_INVALID_OPERATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rc, c.call());
    }
    // One flush covers all six refusals: had one of them recorded a change, its entry would be
    // printed here.
    EXPECT_EQ("", flush());
    // A name without an arc is told and nothing joins.
    Dn* ghost = keep(arcVVDn(6, "x", 6, "y", 9));
    ObjectLstSet ghostSet;
    ghostSet.append(ghost);
    // The call succeeds although no such arc exists, so the return code alone does not tell a
    // caller whether anything joined; the GET below does.
    EXPECT_EQ(0, g->handleMemberArcs(LOCAL_ADD, ghostSet));
    ghostSet.clearList();
    ObjectLstSet view;
    g->handleMemberArcs(GET, view);
    EXPECT_EQ(0, view.length());
    view.restart();
    reports.take();
}

}  // namespace

namespace {

// A row added and removed again before the flush: the add's record is sent
// before the row goes, so no record names a freed row.
TEST_F(GraphArcs, ARowAddedAndRemovedInOneRequest) {
    for (const ArcList& l : kLists) {
        SCOPED_TRACE(l.name);
        Graph7603* g = graph(l.name);
        Graph7603* other = graph("other");
        Arc7603* a = arc("a", "b", 1);
        ASSERT_TRUE(g && other && a);
        flush();
        // The stream is set before the first change, because an entry may be sent in the middle of
        // the request and not only by SendNotif. It is reset inside the lambda, while the file is
        // still open.
        std::string sent = captured([&](FILE* f) {
            setSentStream(f);
            EXPECT_EQ(0, apply(g, l.rows, LOCAL_ADD, row(1, nameOf(a))));
            // Another graph's change queues the first builder.
            EXPECT_EQ(0, apply(other, l.rows, LOCAL_ADD, row(1, nameOf(a))));
            EXPECT_EQ(0, apply(g, l.rows, LOCAL_REMOVE, row(1, nullptr)));
            SendNotif();
            setSentStream(nullptr);
        });
        std::string t = l.table;
        // The first graph's Create must still appear although its row is gone before SendNotif
        // runs, and it must come ahead of the Delete.
        EXPECT_EQ(t + " Create\n" + t + " Create\n" + t + " Delete\n", summary(sent));
        _rootName.removeSubtree();
        flush();
    }
    reports.take();
}

}  // namespace

namespace {

// The same for a row of the additional graph information.
TEST_F(GraphArcs, AnInformationRowAddedAndRemovedInOneRequest) {
    Graph7603* g = graph("G");
    Graph7603* other = graph("other");
    ASSERT_TRUE(g && other);
    flush();
    auto info = [](const char* text) {
        auto* e = new AddInfoElement;
        e->indexId = 1;
        e->flags = ADDINFO_INDEX | ADDINFO_DESCRIPTION;
        e->description = text;
        return e;
    };
    // Hides the fixture's apply, which takes an IndexElement; this one wraps an AddInfoElement and
    // leaves the list unchecked.
    auto apply = [](Graph7603* x, operationType op, AddInfoElement* e) {
        ObjectLstSet one;
        one.append(e);
        return x->handleGraphAddInfo(op, one);
    };
    std::string sent = captured([&](FILE* f) {
        setSentStream(f);
        EXPECT_EQ(0, apply(g, LOCAL_ADD, info("overview")));
        // The other graph's row has index 1 as well. Its change queues the first builder, as in
        // the arc test above, and the removal that follows concerns only g.
        EXPECT_EQ(0, apply(other, LOCAL_ADD, info("elsewhere")));
        EXPECT_EQ(0, apply(g, LOCAL_REMOVE, info("")));
        SendNotif();
        setSentStream(nullptr);
    });
    EXPECT_EQ("AddGraph Create\nAddGraph Create\nAddGraph Delete\n", summary(sent));
    reports.take();
}

}  // namespace

namespace {

// An arc deleted takes its component rows out one by one, each a recorded
// removal sent before the arc's own deletion; its components stop naming
// it among the arcs they support.
TEST_F(GraphArcs, AnArcDeletedTakesItsComponentRowsOutInTurn) {
    Arc7603* whole = arc("a", "b", 9);
    // All four arcs run from a to b and differ only in their index, 9 for the whole and 1 to 3 for
    // its components.
    std::vector<Arc7603*> parts = {arc("a", "b", 1), arc("a", "b", 2), arc("a", "b", 3)};
    ASSERT_TRUE(whole && parts[0] && parts[1] && parts[2]);
    for (int i = 0; i < 3; ++i) {
        ObjectLstSet one;
        one.append(row(i + 1, nameOf(parts[i])));
        EXPECT_EQ(0, whole->handleIndexComponentNames(LOCAL_ADD, one));
    }
    flush();
    ASSERT_EQ(3, _rootName.deleteInstance(nameOf(whole)));
    EXPECT_EQ("UlArc Delete\nUlArc Delete\nUlArc Delete\nArc Delete\n", summary(flush()));
    for (Arc7603* p : parts) {
        ObjectLstSet view;
        // The read has to succeed and give an empty set; a refusal for an absent attribute would
        // not do.
        ASSERT_EQ(0, static_cast<SinglePeerConnection*>(p)->handleSupportedConnectionNames(GET, view));
        EXPECT_EQ(0, view.length());
        view.restart();
    }
    EXPECT_EQ("", joined(reports.take()));
}

}  // namespace
