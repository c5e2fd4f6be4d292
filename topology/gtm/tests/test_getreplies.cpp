// Get replies and the scoped search over a model built by traps: the rows
// each request yields, the reply of each row, and that disposing of the
// replies leaves the model's and the request's strings intact.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gtmconv.h"
#include "gtmgetreply.h"
#include "gtmgetscoped.h"
#include "gtmreports.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "nametreefixture.h"

using namespace gtmtest;

namespace {

// Builds a small model by sending create and change entries through TrapToMethod, then searches it
// with GetScoped and passes the instances found to the functions that build replies. All of it
// hangs below the global _rootName, which the fixture empties after each test. Vertices and graphs
// are created before the connections and arcs that name them. Names made for a lookup are released
// right after it, while the instances found stay in the tree. Reply lists go to CleanEntryLst,
// after which the tests read the model and the request again to see that their strings survived.
OctetString* str(const std::string& t) { return new OctetString(t.data(), static_cast<unsigned int>(t.size())); }
// A missing string shows as <null> and an empty one as nothing, so a failed comparison tells the
// two apart.
std::string text(const OctetString* s) {
    return s == nullptr ? "<null>" : std::string(s->getStrPtr() != nullptr ? s->getStrPtr() : "", s->getLen());
}

class GetTest : public ::testing::Test {
protected:
    // The tree is global and outlives the fixture; without this, rows of one test would turn up in
    // the searches of the next.
    void TearDown() override { _rootName.removeSubtree(); }

    // Takes ownership of the entry and destroys it as soon as the trap is applied, so the model
    // cannot rely on the entry's strings afterwards. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    void apply(Entry* e) {
        std::unique_ptr<Entry> owned(e);
        ASSERT_EQ(0, TrapToMethod(*e));
    }
    void vertex(long protocol, const std::string& name, const std::string& label) {
        Entry* e = new Entry();
        e->setTableId(vertexTableId);
        e->setNotifId(gtmCreate);
        e->setNameBinding(VERTEX_NAME_BINDING);
        // The mask has to name every field filled below: 0x3 for the two index parts, 0x4 and 0x8
        // for type and label.
        e->setValidAttributes(0x3 | 0x4 | 0x8);
        e->getRow().vertexEntry.vertexProtocol = protocol;
        e->getRow().vertexEntry.vertexName = str(name);
        e->getRow().vertexEntry.type = VERTEX_7603;
        e->getRow().vertexEntry.label = str(label);
        apply(e);
    }
    void graph(const std::string& protocol, const std::string& name) {
        Entry* e = new Entry();
        e->setTableId(graphTableId);
        e->setNotifId(gtmCreate);
        e->setNameBinding(GRAPH_NAME_BINDING);
        // The label of a graph sits at 0x800, not at 0x8 as for a vertex, so masks cannot be
        // carried over from one table to another.
        e->setValidAttributes(0x3 | 0x800);
        e->getRow().graphEntry.graphProtocol = str(protocol);
        e->getRow().graphEntry.graphName = str(name);
        e->getRow().graphEntry.label = str("label of " + name);
        apply(e);
    }
    void conn(long protocol, const std::string& name, long index) {
        Entry* e = new Entry();
        e->setTableId(simpleConnTableId);
        e->setNotifId(gtmCreate);
        e->setNameBinding(SIMPLE_CONN_VERTEX_NAME_BINDING);
        // Only the three index parts are valid: endpoint protocol, endpoint name and index. The
        // connection starts without a partner, which the reply test relies on.
        e->setValidAttributes(0x7);
        e->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = protocol;
        e->getRow().simpleConnectionEntry.localEndpointName = str(name);
        e->getRow().simpleConnectionEntry.simpleConnIndexId = index;
        apply(e);
    }
    // An arc from a vertex to a vertex or (with zGraph) a graph.
    void arc(const std::string& a, const std::string& z, bool zGraph, long index, long zProtocol = 6) {
        Entry* e = new Entry();
        e->setTableId(arcTableId);
        e->setNotifId(gtmCreate);
        // The binding and the member of zEndpointProtocol filled below must follow the same flag,
        // since the binding alone tells a reader whether that slot holds a string or a number.
        e->setNameBinding(zGraph ? ARC_VERTEX_GRAPH_NAME_BINDING : ARC_VERTEX_VERTEX_NAME_BINDING);
        // 0x1F covers the five index parts and 0x40 the label.
        e->setValidAttributes(0x1F | 0x40);
        arcEntryType& r = e->getRow().arcEntry;
        r.aEndpointProtocol.vertex = 6;
        r.aEndpointName = str(a);
        // A graph at the Z end is sought under protocol 1.3, so it has to be created with that
        // one; zProtocol counts only for a vertex.
        if (zGraph) r.zEndpointProtocol.graph = str("1.3");
        else r.zEndpointProtocol.vertex = zProtocol;
        r.zEndpointName = str(z);
        r.arcIndexId = index;
        r.label = str(a + "-" + z);
        apply(e);
    }

    // The rows a request yields, each as "binding:slot0/slot1/...".
    std::vector<std::string> scoped(Entry& request) {
        std::vector<std::string> rows;
        GetScoped search(&_rootName);
        Entry* index = nullptr;
        Top* instance = nullptr;
        // first places the search on the first match and next moves it on; a null index marks the
        // end, also when nothing matched at all.
        for (search.first(request, index, instance); index != nullptr; search.next(index, instance)) {
            EXPECT_NE(nullptr, instance);
            tableIds t = request.getTableId();
            // Whatever part of the index the request gave, each row found must come back with its
            // whole index marked valid: five parts for an arc, three for a connection, two
            // otherwise.
            attributeBitmap indexMask = t == arcTableId ? 0x1F : t == simpleConnTableId ? 0x7 : 0x3;
            EXPECT_EQ(indexMask, index->getValidAttributes());
            dataType kinds[ROW_SLOTS];
            // Resolves the kind of each slot from the row's own binding, not the request's,
            // because one search can yield rows of several bindings. Reading a numeric protocol as
            // a string would follow a number as a pointer.
            int n = gtmResolveSlots(index->getTableId(), index->getNameBinding(), index->getRow(), kinds);
            std::string row = std::to_string(index->getNameBinding()) + ":";
            int count = request.getTableId() == arcTableId ? 5 : request.getTableId() == simpleConnTableId ? 3 : 2;
            // For an arc the slots run A protocol, Z protocol, A name, Z name, index. Vertex r1 of
            // protocol 6 to graph campus of protocol 1.3 with index 0 gives "6:6/1.3/r1/campus/0",
            // the leading 6 being the binding.
            for (int i = 0; i < count && i < n; i++) {
                if (i > 0) row += "/";
                row += gtmIsStringKind(kinds[i]) ? text(index->getRow().slot[i].str)
                                                 : std::to_string(index->getRow().slot[i].num);
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Makes the header of a get request and hands it to the caller, who must fill in the index parts
// that the mask declares valid.
std::unique_ptr<Entry> request(tableIds t, attributeBitmap mask, nameBinding7603Type b) {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(t);
    e->setNotifId(gtmGet);
    e->setValidAttributes(mask);
    e->setNameBinding(b);
    return e;
}

TEST_F(GetTest, ScopedRequestsYieldTheRowsTheirIndexPartsReach) {
    vertex(6, "r1", "R1");
    vertex(6, "r2", "R2");
    vertex(9, "s1", "S1");
    graph("1.3", "campus");
    graph("1.3", "lab");
    graph("1.4", "site");
    conn(6, "r1", 0);
    conn(6, "r1", 3);
    conn(6, "r2", 1);
    arc("r1", "r2", false, 0);
    arc("r1", "campus", true, 0);
    arc("r1", "r2", false, 1);
    arc("r2", "s1", false, 0, 9);

    struct Case {
        const char* name;
        // Owning the request makes a Case movable but not copyable, so the table is built with
        // push_back; an initializer list would have to copy its elements.
        std::unique_ptr<Entry> req;
        std::vector<std::string> rows;
    };
    // Mask and values are passed apart so that a case can leave out a part of the index. A null
    // name leaves the row's string untouched.
    auto vtx = [&](attributeBitmap mask, long p, const char* n) {
        auto r = request(vertexTableId, mask, VERTEX_NAME_BINDING);
        r->getRow().vertexEntry.vertexProtocol = p;
        if (n) r->getRow().vertexEntry.vertexName = str(n);
        return r;
    };
    auto grf = [&](attributeBitmap mask, const char* p, const char* n) {
        auto r = request(graphTableId, mask, GRAPH_NAME_BINDING);
        if (p) r->getRow().graphEntry.graphProtocol = str(p);
        if (n) r->getRow().graphEntry.graphName = str(n);
        return r;
    };
    std::vector<Case> cases;
    // A mask of 0 fixes nothing, so the search reaches every vertex; 0x1 fixes the protocol and
    // 0x3 the name as well, narrowing it to one row.
    cases.push_back({"every vertex", vtx(0, 0, nullptr), {"1:6/r1", "1:6/r2", "1:9/s1"}});
    cases.push_back({"a vertex protocol", vtx(0x1, 6, nullptr), {"1:6/r1", "1:6/r2"}});
    cases.push_back({"a whole vertex", vtx(0x3, 9, "s1"), {"1:9/s1"}});
    cases.push_back({"an absent vertex protocol", vtx(0x1, 7, nullptr), {}});
    cases.push_back({"an absent vertex name", vtx(0x3, 6, "nobody"), {}});
    // A name without its protocol scans everything.
    cases.push_back({"a name without its protocol", vtx(0x2, 0, "r1"), {"1:6/r1", "1:6/r2", "1:9/s1"}});
    cases.push_back({"every graph", grf(0, nullptr, nullptr), {"0:1.3/campus", "0:1.3/lab", "0:1.4/site"}});
    cases.push_back({"a whole graph", grf(0x3, "1.3", "lab"), {"0:1.3/lab"}});
    cases.push_back({"a graph protocol", grf(0x1, "1.4", nullptr), {"0:1.4/site"}});
    // 0x3 gives the endpoint but not the connection index, so both connections of r1, 0 and 3, are
    // found and the one of r2 is not.
    auto sc = request(simpleConnTableId, 0x3, SIMPLE_CONN_VERTEX_NAME_BINDING);
    sc->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = 6;
    sc->getRow().simpleConnectionEntry.localEndpointName = str("r1");
    cases.push_back({"the connections of one endpoint", std::move(sc), {"3:6/r1/0", "3:6/r1/3"}});
    // With no index part valid the binding of the request does not matter, not even an invalid
    // one; the rows still show their own binding, 3.
    cases.push_back({"every connection", request(simpleConnTableId, 0, INVALID_NAME_BINDING),
                     {"3:6/r1/0", "3:6/r1/3", "3:6/r2/1"}});
    // 0x5 is bits 0 and 2, the A protocol and the A name, because the Z protocol lies between them
    // in the row. Both parts of the Z end and the index stay open, so the arc to a graph is found
    // even though the request names the vertex to vertex binding.
    auto a1 = request(arcTableId, 0x5, ARC_VERTEX_VERTEX_NAME_BINDING);
    a1->getRow().arcEntry.aEndpointProtocol.vertex = 6;
    a1->getRow().arcEntry.aEndpointName = str("r1");
    // The Z ends through both alternatives, the vertex one first.
    cases.push_back({"the arcs of one A end", std::move(a1), {"7:6/6/r1/r2/0", "7:6/6/r1/r2/1", "6:6/1.3/r1/campus/0"}});
    // Arcs come grouped by A end and, below it, by kind of Z end, not in the order of creation:
    // the second r1 to r2 arc was made after the one to campus but is listed before it.
    cases.push_back({"every arc", request(arcTableId, 0, INVALID_NAME_BINDING),
                     {"7:6/6/r1/r2/0", "7:6/6/r1/r2/1", "6:6/1.3/r1/campus/0", "7:6/9/r2/s1/0"}});
    // The vectors are compared in order, so a change in the order of the search fails here just
    // like a missing row.
    for (Case& c : cases) EXPECT_EQ(c.rows, scoped(*c.req)) << c.name;
}

TEST_F(GetTest, ADeepTreeFillsTheStackAndEveryRowComesOnce) {
    // Graph and vertex alternatives at every end level of an arc.
    for (int i = 0; i < 3; i++) {
        vertex(6, "v" + std::to_string(i), "");
        graph("1.3", "g" + std::to_string(i));
    }
    int made = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // i and j may be equal, so an arc from a vertex to itself is part of the model too.
            // Index 0 serves throughout because the ends already tell the arcs apart.
            arc("v" + std::to_string(i), "v" + std::to_string(j), false, 0);
            arc("v" + std::to_string(i), "g" + std::to_string(j), true, 0);
            made += 2;
        }
    auto r = request(arcTableId, 0, INVALID_NAME_BINDING);
    std::vector<std::string> rows = scoped(*r);
    // Three A ends times three Z ends times two kinds of Z end make 18 rows.
    EXPECT_EQ(static_cast<size_t>(made), rows.size());
}

TEST_F(GetTest, RepliesCarryTheRowAndLeaveEveryStringWhereItWas) {
    vertex(6, "r1", "Router one");
    graph("1.3", "campus");
    conn(6, "r1", 0);
    arc("r1", "campus", true, 2);

    auto v = request(vertexTableId, 0x3, VERTEX_NAME_BINDING);
    v->getRow().vertexEntry.vertexProtocol = 6;
    v->getRow().vertexEntry.vertexName = str("r1");
    // The name serves only for the lookup and is released after it; the instance belongs to the
    // tree.
    Dn* dn = vertexDn(6, "r1");
    Top* inst = _rootName.getInstance(dn);
    releaseDn(dn);
    EntryLst* l = GetVertex(*v, inst);
    ASSERT_NE(nullptr, l);
    // The list is put back to its start before the call operator fetches an entry from it.
    l->reset();
    Entry* e = (*l)();
    ASSERT_NE(nullptr, e);
    // The model holds no management texts, location or icon: those are
    // left out; the owner and the four states are always there.
    EXPECT_EQ(0x3u | 0x4 | 0x8 | 0x10 | 0x1E00, e->getValidAttributes());
    EXPECT_EQ(VERTEX_NAME_BINDING, e->getNameBinding());
    EXPECT_EQ("Router one", text(e->getRow().vertexEntry.label));
    EXPECT_EQ(VERTEX_7603, e->getRow().vertexEntry.type);
    // The list pointer is cleared by the call, as the next check shows; e pointed into the list
    // and must not be used from here on.
    CleanEntryLst(l);
    EXPECT_EQ(nullptr, l);
    // The model's label and the request's name survive the cleaning.
    EXPECT_EQ("r1", text(v->getRow().vertexEntry.vertexName));
    // The same reply is built a second time: had the first cleaning freed the model's label, this
    // one would read a dead string.
    l = GetVertex(*v, inst);
    ASSERT_NE(nullptr, l);
    l->reset();
    EXPECT_EQ("Router one", text((*l)()->getRow().vertexEntry.label));
    CleanEntryLst(l);

    auto a = request(arcTableId, 0x1F, ARC_VERTEX_GRAPH_NAME_BINDING);
    arcEntryType& q = a->getRow().arcEntry;
    q.aEndpointProtocol.vertex = 6;
    q.aEndpointName = str("r1");
    q.zEndpointProtocol.graph = str("1.3");
    q.zEndpointName = str("campus");
    q.arcIndexId = 2;
    Top* arcInstance = nullptr;
    // With all five index parts given, the search is a way to find one arc, so first alone is
    // enough and next is not called.
    GetScoped one(&_rootName);
    Entry* index = nullptr;
    one.first(*a, index, arcInstance);
    ASSERT_NE(nullptr, arcInstance);
    l = GetArc(*a, arcInstance);
    ASSERT_NE(nullptr, l);
    l->reset();
    e = (*l)();
    EXPECT_EQ(ARC_VERTEX_GRAPH_NAME_BINDING, e->getNameBinding());
    // No details: both details indexes left out.
    EXPECT_EQ(0u, e->getValidAttributes() & 0x180);
    EXPECT_EQ("r1-campus", text(e->getRow().arcEntry.label));
    CleanEntryLst(l);
    // q refers into the request, which is still alive; its strings must not have gone with the
    // reply.
    EXPECT_EQ("campus", text(q.zEndpointName));

    auto c = request(simpleConnTableId, 0x7, SIMPLE_CONN_VERTEX_NAME_BINDING);
    c->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = 6;
    c->getRow().simpleConnectionEntry.localEndpointName = str("r1");
    dn = connOfVertexDn(6, "r1", 0);
    inst = _rootName.getInstance(dn);
    releaseDn(dn);
    l = GetSimpleConnection(*c, inst);
    ASSERT_NE(nullptr, l);
    l->reset();
    e = (*l)();
    // No partner: its three bits stay out.
    EXPECT_EQ(0u, e->getValidAttributes() & 0xE0);
    EXPECT_EQ(SIMPLE_CONN_VERTEX_NAME_BINDING, e->getNameBinding());
    CleanEntryLst(l);
    // Without an instance there is no reply list at all. The deleteable requests differ: they
    // answer a null instance with an entry carrying -1.
    EXPECT_EQ(nullptr, GetSimpleConnection(*c, nullptr));

    auto g = request(graphTableId, 0x3, GRAPH_NAME_BINDING);
    g->getRow().graphEntry.graphProtocol = str("1.3");
    g->getRow().graphEntry.graphName = str("campus");
    dn = graphDn("1.3", "campus");
    inst = _rootName.getInstance(dn);
    releaseDn(dn);
    l = GetGraph(*g, inst);
    ASSERT_NE(nullptr, l);
    l->reset();
    EXPECT_EQ("label of campus", text((*l)()->getRow().graphEntry.label));
    CleanEntryLst(l);
}

TEST_F(GetTest, LabelsIconsAndWhetherAVertexMayGo) {
    vertex(6, "held", "Held twice");
    // The empty label is on purpose: GetLabel is expected to treat it as absent.
    vertex(6, "free", "");
    graph("1.3", "g1");
    graph("1.3", "g2");
    // Consumes the name passed in, so a freshly made one can be given directly in the call.
    auto find = [](Dn* dn) {
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t;
    };
    Top* held = find(vertexDn(6, "held"));
    Top* loose = find(vertexDn(6, "free"));
    // Membership is set directly on the graph objects and not by a trap. Both graphs take the
    // vertex held, while loose stays in none.
    for (const char* g : {"g1", "g2"}) {
        ObjectLstSet members;
        members.append(GetDN(held));
        dynamic_cast<Graph7603*>(find(graphDn("1.3", g)))->handleMember(LOCAL_ADD, members);
        members.clearList();
    }

    OctetString out("kept", 4);
    EXPECT_EQ(0, Trap_Method::GetLabel(VERTEX_NAME_BINDING, held, out));
    EXPECT_EQ("Held twice", text(&out));
    // An empty label is no label: the caller's string stays as it was.
    OctetString unchanged("kept", 4);
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), Trap_Method::GetLabel(VERTEX_NAME_BINDING, loose, unchanged));
    EXPECT_EQ("kept", text(&unchanged));
    EXPECT_EQ(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), Trap_Method::GetIcon(VERTEX_NAME_BINDING, held, unchanged));
    // The binding argument decides what is looked up, not the instance: the same vertex that gave
    // its label above is refused under a SAP binding.
    EXPECT_EQ(gtmCode(GTM_INTERNAL_ERROR), Trap_Method::GetLabel(SAP_NAME_BINDING, held, unchanged));
    EXPECT_EQ(0, Trap_Method::GetLabel(GRAPH_NAME_BINDING, find(graphDn("1.3", "g1")), out));
    EXPECT_EQ("label of g1", text(&out));

    // The graphs that hold a vertex, each as its graph reply.
    Entry any;
    // For the vertex no graph holds, the answer is an empty list and not null, so a caller can
    // walk and clean it without a special case.
    for (Top* v : {held, loose}) {
        EntryLst* l = Trap_Method::GetVertexMemberOf(any, v);
        ASSERT_NE(nullptr, l);
        std::vector<std::string> names;
        ObjectLstIter it(l);
        // The iterator hands out elements of the list's base type, hence the cast, and the loop
        // ends at the first null.
        while (Entry* e = static_cast<Entry*>(it++)) {
            EXPECT_EQ(graphTableId, e->getTableId());
            EXPECT_EQ(gtmGet, e->getNotifId());
            names.push_back(text(e->getRow().graphEntry.graphName) + "/" + text(e->getRow().graphEntry.label));
        }
        CleanEntryLst(l);
        // The parentheses around the vector keep the comma inside its braces from being read as a
        // separator of macro arguments.
        if (v == held) EXPECT_EQ((std::vector<std::string>{"g1/label of g1", "g2/label of g2"}), names);
        else EXPECT_TRUE(names.empty());
    }
    EntryLst* none = Trap_Method::GetGraphMemberOf(any, find(graphDn("1.3", "g1")));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, none->length());
    CleanEntryLst(none);

    // Hides the free function request for the rest of this test and gives a blank entry, so what
    // the replies hold is not copied from a filled request.
    auto request = [](Top*) { return std::unique_ptr<Entry>(new Entry()); };
    struct Case {
        const char* name;
        Top* vertex;
        // The answer travels in the application variable of the reply: 1 for yes, 0 for no, and
        // -1, which is 0xFFFFFFFF in this unsigned field, when there is no vertex to ask about.
        uint32_t answer;
    } cases[] = {{"a vertex two graphs hold", held, 0}, {"a vertex no graph holds", loose, 1},
                 {"no vertex at all", nullptr, static_cast<uint32_t>(-1)}};
    for (const Case& c : cases) {
        auto q = request(c.vertex);
        EntryLst* l = Trap_Method::GetVertexDeleteable(*q, c.vertex);
        ASSERT_NE(nullptr, l) << c.name;
        l->reset();
        Entry* e = (*l)();
        ASSERT_NE(nullptr, e) << c.name;
        EXPECT_EQ(c.answer, e->getApplVarId()) << c.name;
        EXPECT_EQ(gtmGetDeleteable, e->getNotifId()) << c.name;
        EXPECT_EQ(0u, e->getValidAttributes()) << c.name;
        CleanEntryLst(l);
    }
}

TEST_F(GetTest, PerformanceBitsTellOfSubObjects) {
    vertex(6, "r1", "");
    graph("1.3", "plain");
    graph("1.3", "box");
    auto find = [](Dn* dn) {
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t;
    };
    Graph7603* box = dynamic_cast<Graph7603*>(find(graphDn("1.3", "box")));
    ASSERT_NE(nullptr, box);
    // handleType works with the model's own numbering of types, so the value used in the tables is
    // converted first.
    int type = Graph7603TypeToObjectStatusType(BOX_7603);
    box->handleType(LOCAL_REPLACE, type);
    ObjectLstSet members;
    members.append(GetDN(find(vertexDn(6, "r1"))));
    box->handleMember(LOCAL_ADD, members);
    members.clearList();
    // plain gets an arc end but no members, which shows below that an arc ending at a graph sets
    // no performance bit.
    arc("r1", "plain", true, 0);

    Dn* dn = graphDn("1.3", "box");
    // One name can carry several bits at once: box is a box graph and has a member, so both are
    // expected together.
    EXPECT_EQ(Trap_Method::PERF_BOX | Trap_Method::PERF_MEMBERS, Trap_Method::SetPerformanceBits(dn));
    releaseDn(dn);
    dn = graphDn("1.3", "plain");
    EXPECT_EQ(0u, Trap_Method::SetPerformanceBits(dn));
    releaseDn(dn);
    dn = vertexDn(6, "r1");
    EXPECT_EQ(0u, Trap_Method::SetPerformanceBits(dn));
    releaseDn(dn);
    // A null name is allowed and gives no bits.
    EXPECT_EQ(0u, Trap_Method::SetPerformanceBits(nullptr));

    // An arc with details carries the details bit in its reply.
    Entry* e = new Entry();
    e->setTableId(arcTableId);
    // A change, not a create: the index parts must name the arc made above. Its index is not set
    // here and stays at the 0 of a new entry, which is the index that arc was created with.
    e->setNotifId(gtmAVC);
    e->setNameBinding(ARC_VERTEX_GRAPH_NAME_BINDING);
    e->setValidAttributes(0x1F | 0x80);
    arcEntryType& r = e->getRow().arcEntry;
    r.aEndpointProtocol.vertex = 6;
    r.aEndpointName = str("r1");
    r.zEndpointProtocol.graph = str("1.3");
    r.zEndpointName = str("plain");
    // Zero is a real details index; it is the bit 0x80 in the mask that says the arc has details,
    // not a value other than 0.
    r.aDetailsIndexId = 0;
    apply(e);
    dn = arcVGDn(6, "r1", "1.3", "plain", 0);
    EXPECT_EQ(Trap_Method::PERF_DETAILS, Trap_Method::SetPerformanceBits(dn));
    releaseDn(dn);

    // A connection over another carries the underlying bit, in its reply
    // too; the one below carries none.
    conn(6, "r1", 7);
    conn(6, "r1", 8);
    auto* over = dynamic_cast<SimpleConnection7603*>(find(connOfVertexDn(6, "r1", 7)));
    Top* under = find(connOfVertexDn(6, "r1", 8));
    ASSERT_NE(nullptr, over);
    ASSERT_NE(nullptr, under);
    auto* row = new IndexElement;
    row->indexId = 1;
    row->dn = GetDN(under);
    row->kind = 1;
    // The flags name the three fields filled above, so a further field set on this element would
    // need its flag here as well.
    row->flags = INDEX_ID | INDEX_DN | INDEX_KIND;
    ObjectLstSet list;
    list.append(row);
    ASSERT_EQ(0, over->handleIndexUnderlyingConnection(LOCAL_ADD, list));
    list.clearList();
    struct Case {
        // The relation counts in one direction only: 7 lies over 8 and carries the bit, 8 is the
        // one below and stays at 0.
        long index;
        attributeBitmap bits;
    } cases[] = {{7, Trap_Method::PERF_UNDERLYING}, {8, 0}};
    for (const Case& c : cases) {
        dn = connOfVertexDn(6, "r1", c.index);
        EXPECT_EQ(c.bits, Trap_Method::SetPerformanceBits(dn)) << c.index;
        releaseDn(dn);
        auto q = request(simpleConnTableId, 0x7, SIMPLE_CONN_VERTEX_NAME_BINDING);
        q->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = 6;
        q->getRow().simpleConnectionEntry.localEndpointName = str("r1");
        q->getRow().simpleConnectionEntry.simpleConnIndexId = c.index;
        EntryLst* l = GetSimpleConnection(*q, find(connOfVertexDn(6, "r1", c.index)));
        ASSERT_NE(nullptr, l);
        l->reset();
        Entry* reply = (*l)();
        ASSERT_NE(nullptr, reply);
        // The performance bits share the bitmap with the ordinary attributes. The mask keeps the
        // top six bits, 26 to 31, so that the index and other attributes of the reply do not
        // disturb the comparison.
        EXPECT_EQ(c.bits, reply->getValidAttributes() & 0xFC000000u) << c.index;
        CleanEntryLst(l);
    }
}

}  // namespace

namespace {

// A graph may go when nothing holds it, no arc ends at it and it has no
// members; an arc when it has no components.
TEST_F(GetTest, WhetherAGraphOrAnArcMayGo) {
    vertex(6, "r1", "");
    vertex(6, "r2", "");
    graph("1.3", "empty");
    graph("1.3", "holder");
    graph("1.3", "held");
    graph("1.3", "ended");
    // Gives the graph ended a single reason to stay, an arc end. holder and held get theirs from
    // the membership set below, so each refusal in the table has one cause.
    arc("r1", "ended", true, 0);
    arc("r1", "r2", false, 0);
    arc("r2", "r1", false, 0);
    auto find = [](Dn* dn) {
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t;
    };
    ObjectLstSet members;
    members.append(GetDN(find(graphDn("1.3", "held"))));
    dynamic_cast<Graph7603*>(find(graphDn("1.3", "holder")))->handleMember(LOCAL_ADD, members);
    members.clearList();
    // The arc from r1 to r2 becomes the whole and the one from r2 to r1 its component. Being a
    // component does not hold an arc back: the table expects 1 for the second arc.
    auto* whole = dynamic_cast<Arc7603*>(find(arcVVDn(6, "r1", 6, "r2", 0)));
    ASSERT_NE(nullptr, whole);
    auto* part = new IndexElement;
    part->indexId = 1;
    part->dn = GetDN(find(arcVVDn(6, "r2", 6, "r1", 0)));
    part->kind = 2;
    part->flags = INDEX_ID | INDEX_DN | INDEX_KIND;
    ObjectLstSet list;
    list.append(part);
    ASSERT_EQ(0, whole->handleIndexComponentNames(LOCAL_ADD, list));
    list.clearList();

    struct Case {
        const char* name;
        // The graph and arc functions share one signature, so a single loop can drive both.
        EntryLst* (*get)(Entry&, Top*);
        Top* instance;
        tableIds table;
        uint32_t answer;
    } cases[] = {
        {"an empty graph nothing holds", GetGraphDeleteable, find(graphDn("1.3", "empty")), graphTableId, 1},
        {"a graph with a member", GetGraphDeleteable, find(graphDn("1.3", "holder")), graphTableId, 0},
        {"a graph another holds", GetGraphDeleteable, find(graphDn("1.3", "held")), graphTableId, 0},
        {"a graph an arc ends at", GetGraphDeleteable, find(graphDn("1.3", "ended")), graphTableId, 0},
        {"no graph", GetGraphDeleteable, nullptr, graphTableId, static_cast<uint32_t>(-1)},
        {"an arc with a component", GetArcDeleteable, whole, arcTableId, 0},
        {"an arc without", GetArcDeleteable, find(arcVVDn(6, "r2", 6, "r1", 0)), arcTableId, 1},
        {"a vertex as an arc", GetArcDeleteable, find(vertexDn(6, "r1")), arcTableId, static_cast<uint32_t>(-1)},
    };
    for (const Case& c : cases) {
        // A blank entry: the table id and notification checked below must therefore come from the
        // function called. An instance of the wrong class, such as a vertex given as an arc, is
        // answered with -1 just like a null one.
        Entry q;
        EntryLst* l = c.get(q, c.instance);
        ASSERT_NE(nullptr, l) << c.name;
        // Even a refusal or a missing instance yields exactly one entry, so getFirst can be used
        // without a null check.
        ASSERT_EQ(1, l->length()) << c.name;
        Entry* e = static_cast<Entry*>(l->getFirst());
        EXPECT_EQ(c.answer, e->getApplVarId()) << c.name;
        EXPECT_EQ(c.table, e->getTableId()) << c.name;
        EXPECT_EQ(gtmGetDeleteable, e->getNotifId()) << c.name;
        EXPECT_EQ(0u, e->getValidAttributes()) << c.name;
        CleanEntryLst(l);
    }
}

}  // namespace
