// The naming tree: create, find and delete per name binding, refused names
// and their reports, class views, and what removing a node takes with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "gtmmodel.h"
#include "gtmreports.h"
#include "nametreefixture.h"

using namespace gtmtest;

namespace {

// Equal in length and different only in the last digit, so a graph's protocol has to be compared
// to its end.
const char* kP1 = "1.3.6.1.4.1.1";
const char* kP2 = "1.3.6.1.4.1.2";

// The class code itself is stored in the list's pointer slot, so the element is converted back to
// a number and must never be dereferenced.
modelClassIdType classOf(Top* t) {
    ObjectLstSet view;
    t->handleObjectClass(GET, view);
    modelClassIdType c = static_cast<modelClassIdType>(reinterpret_cast<intptr_t>(view.getFirst()));
    view.restart();
    return c;
}

// owners and name are functions because each case needs a fresh tree and several Dn objects of
// equal value: createOrGetInstance takes over the Dn it is given, so one object could not be
// passed twice.
struct BindingCase {
    const char* what;
    std::function<void(NameTree&)> owners;  // what must exist first
    std::function<Dn*()> name;
    modelClassIdType cls;
};

// An arc's case creates only its a end. For the graph-graph arc, G exists and H does not, which is
// enough for the create to succeed.
std::vector<BindingCase> bindingCases() {
    auto graphG = [](NameTree& t) { make(t, graphDn(kP1, "G")); };
    auto vertexV = [](NameTree& t) { make(t, vertexDn(6, "V")); };
    return {
        {"graph", [](NameTree&) {}, [] { return graphDn(kP1, "G"); }, GRAPH7603_ID},
        {"vertex", [](NameTree&) {}, [] { return vertexDn(6, "V"); }, VERTEX7603_ID},
        {"connection of a graph", graphG, [] { return connOfGraphDn(kP1, "G", 1); }, SIMPLE_CONNECTION7603_ID},
        {"connection of a vertex", vertexV, [] { return connOfVertexDn(6, "V", 0); }, SIMPLE_CONNECTION7603_ID},
        {"arc graph-graph", graphG, [] { return arcGGDn(kP1, "G", kP2, "H", 1); }, ARC7603_ID},
        {"arc graph-vertex", graphG, [] { return arcGVDn(kP1, "G", 6, "V", 2); }, ARC7603_ID},
        {"arc vertex-graph", vertexV, [] { return arcVGDn(6, "V", kP1, "G", 3); }, ARC7603_ID},
        {"arc vertex-vertex", vertexV, [] { return arcVVDn(6, "V", 7, "W", 4); }, ARC7603_ID},
        {"service access point", [](NameTree&) {}, [] { return sapDn(9, "10.0.0.1"); }, SAP2_ID},
    };
}

TEST(NameTree, CreateFindAndDeleteEachBinding) {
    for (const BindingCase& c : bindingCases()) {
        SCOPED_TRACE(c.what);
        GtmReports reports;
        NameTree tree;
        c.owners(tree);
        // Counted after the owners exist, so the final comparison covers just the nodes that the
        // tested name added.
        int before = nodesBelow(&tree);
        Top* made = nullptr;
        // The codes used throughout: 2 created, 0 found, 3 deleted, 4 nothing to delete, 5
        // refused.
        ASSERT_EQ(2, tree.createOrGetInstance(c.name(), made));
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(c.cls, classOf(made));
        // The object keeps the name it was made with.
        Dn* own = GetDN(made);
        ASSERT_NE(nullptr, own);
        // getInstance and deleteInstance leave the name with the caller, so one probe serves all
        // the lookups and is released at the end of the case.
        Dn* probe = c.name();
        EXPECT_EQ(probe->nameBinding, own->nameBinding);
        // A second create finds the same instance and releases its name.
        Top* again = nullptr;
        // The caller has no pointer left to this second name. The tree keeps the first one and
        // must release this one itself.
        EXPECT_EQ(0, tree.createOrGetInstance(c.name(), again));
        EXPECT_EQ(made, again);
        EXPECT_EQ(made, tree.getInstance(probe));
        EXPECT_EQ(3, tree.deleteInstance(probe));
        EXPECT_EQ(nullptr, tree.getInstance(probe));
        EXPECT_EQ(4, tree.deleteInstance(probe));
        EXPECT_EQ(before, nodesBelow(&tree)) << "the nodes the name added went with it";
        EXPECT_EQ("", joined(reports.take())) << "absent names are silent";
        releaseDn(probe);
    }
}

// Each refused name goes through create, delete and get. Create consumes the name even when it
// refuses it, so a second one is built for the other two calls.
TEST(NameTree, RefusedNamesAreReportedAndChangeNothing) {
    GtmReports reports;
    NameTree tree;
    make(tree, vertexDn(6, "V"));
    int nodes = nodesBelow(&tree);
    struct Case {
        const char* what;
        std::function<Dn*()> name;
        std::vector<std::string> createReports;
    };
    std::vector<Case> cases = {
        {"no name", [] { return nullptr; }, {"NameTree:: createOrGetInstance:  Invalid DN"}},
        {"binding 9", [] { return new Dn(DONT_CARE_NAME_BINDING); },
         {"Dn: constructor:  Invalid name binding", "Dn: isValid:  Invalid DN", "Dn: destructor:  Invalid name binding",
          "NameTree:: createOrGetInstance:  Invalid DN"}},
        {"binding 12", [] { return new Dn(INVALID_NAME_BINDING); },
         {"Dn: constructor:  Invalid name binding", "Dn: isValid:  Invalid DN", "Dn: destructor:  Invalid name binding",
          "NameTree:: createOrGetInstance:  Invalid DN"}},
        {"vertex protocol -1", [] { return vertexDn(-1, "V"); }, {"NameTree:: createOrGetInstance:  Invalid DN"}},
        {"connection index -1", [] { return connOfVertexDn(6, "V", -1); },
         {"NameTree:: createOrGetInstance:  Invalid DN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null pattern, so the null found afterwards must have been written by the
        // refused create.
        Top* out = reinterpret_cast<Top*>(1);
        EXPECT_EQ(5, tree.createOrGetInstance(c.name(), out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(c.createReports, reports.take());
        Dn* kept = c.name();
        // Building a name with an invalid binding already reports, so those lines are dropped
        // before the next calls are checked.
        reports.take();
        std::vector<std::string> isValid;
        // A Dn without a value adds an isValid line ahead of the refusal. A vertex with protocol
        // -1 does have a value, so only the NameTree line is expected for it.
        if (kept != nullptr && !kept->hasValue()) isValid.push_back("Dn: isValid:  Invalid DN");
        // Works on a copy of isValid, so the lines expected for deleteInstance do not run into
        // those for getInstance.
        auto with = [&](const char* line) {
            std::vector<std::string> v = isValid;
            v.push_back(line);
            return v;
        };
        EXPECT_EQ(5, tree.deleteInstance(kept));
        EXPECT_EQ(with("NameTree:: deleteInstance:  Invalid DN"), reports.take());
        EXPECT_EQ(nullptr, tree.getInstance(kept));
        EXPECT_EQ(with("NameTree:: getInstance:  Invalid DN"), reports.take());
        // A name with a value goes back through releaseDn. One without is deleted directly, and
        // deleting null does nothing.
        if (kept != nullptr && kept->hasValue()) releaseDn(kept);
        else delete kept;
        // Destroying an invalid name reports as well; without this the next case would find that
        // line among its own.
        reports.take();
        EXPECT_EQ(nodes, nodesBelow(&tree));
    }
}

TEST(NameTree, ConnectionsAndArcsNeedTheirOwnerButNotTheZEnd) {
    GtmReports reports;
    NameTree tree;
    Top* out = nullptr;
    EXPECT_EQ(5, tree.createOrGetInstance(connOfGraphDn(kP1, "nowhere", 1), out));
    EXPECT_EQ(std::vector<std::string>{"NameTree:: createOrGetInstance:  GTM Internal Error"}, reports.take());
    EXPECT_EQ(5, tree.createOrGetInstance(arcVVDn(6, "nowhere", 6, "V", 1), out));
    EXPECT_EQ(std::vector<std::string>{"NameTree:: createOrGetInstance:  GTM Internal Error"}, reports.take());
    // The owner is looked up before any node is made, or whatever was made is taken back: a failed
    // create leaves no partial path behind.
    EXPECT_EQ(0, nodesBelow(&tree)) << "a missing owner adds no node";
    make(tree, vertexDn(6, "A"));
    EXPECT_NE(nullptr, make(tree, arcVVDn(6, "A", 6, "absent", 1)));
    // The z name forms part of the arc's path below vertex A. A search for a vertex starts at the
    // root, where only A is present.
    EXPECT_FALSE(has(tree, vertexDn(6, "absent"))) << "the z path below the a end names no instance at the root";
}

// The five names share the text net but differ in protocol, in class or by a trailing space, and
// each must get an instance of its own.
TEST(NameTree, ValuesMatchByProtocolAndExactBytes) {
    NameTree tree;
    Top* g1 = make(tree, graphDn(kP1, "net"));
    Top* g2 = make(tree, graphDn(kP2, "net"));
    Top* g3 = make(tree, graphDn(kP1, "net "));
    Top* v1 = make(tree, vertexDn(6, "net"));
    Top* v2 = make(tree, vertexDn(7, "net"));
    for (Top* t : {g1, g2, g3, v1, v2}) ASSERT_NE(nullptr, t);
    EXPECT_NE(g1, g2);
    EXPECT_NE(g1, g3);
    EXPECT_NE(v1, v2);
    // A name with a NUL inside differs from its prefix.
    OctetString withNul("ne\0t", 4);
    OctetString p = S(kP1);
    Dn* d = new Dn(GRAPH_NAME_BINDING);
    d->setIndex(&p, &withNul);
    EXPECT_FALSE(has(tree, d));
    // This protocol is kP1 without its last digit. A compare over the shorter length only would
    // wrongly find the first graph.
    EXPECT_FALSE(has(tree, graphDn("1.3.6.1.4.1.", "net")));
}

TEST(NameTree, RemovingAGraphTakesItsConnectionsAndTheArcsItStarts) {
    NameTree tree;
    make(tree, graphDn(kP1, "G"));
    make(tree, graphDn(kP1, "H"));
    ASSERT_NE(nullptr, make(tree, connOfGraphDn(kP1, "G", 1)));
    ASSERT_NE(nullptr, make(tree, arcGGDn(kP1, "G", kP1, "H", 1)));
    ASSERT_NE(nullptr, make(tree, arcGGDn(kP1, "H", kP1, "G", 2)));
    Dn* g = graphDn(kP1, "G");
    // Connections and arcs hang below their a end, so deleting G takes connection 1 and the arc
    // from G to H with it. The arc from H to G hangs below H.
    EXPECT_EQ(3, tree.deleteInstance(g));
    releaseDn(g);
    EXPECT_FALSE(has(tree, connOfGraphDn(kP1, "G", 1)));
    EXPECT_FALSE(has(tree, arcGGDn(kP1, "G", kP1, "H", 1)));
    EXPECT_TRUE(has(tree, arcGGDn(kP1, "H", kP1, "G", 2))) << "an arc that only ends at the graph stays";
    EXPECT_TRUE(has(tree, graphDn(kP1, "H")));
}

TEST(NameTree, TheLastObjectGoneLeavesAnEmptyRootThatStillWorks) {
    NameTree tree;
    make(tree, vertexDn(6, "V"));
    // The arc lies below V, so V is the only name that must be deleted to empty the tree.
    make(tree, arcVVDn(6, "V", 6, "W", 1));
    Dn* v = vertexDn(6, "V");
    EXPECT_EQ(3, tree.deleteInstance(v));
    releaseDn(v);
    // An empty scheme list means that the nodes for the protocol and the name went too, not just
    // the instance; later creates have to rebuild them.
    EXPECT_EQ(0, tree.schemeLst.length());
    EXPECT_NE(nullptr, make(tree, vertexDn(6, "V")));
    EXPECT_NE(nullptr, make(tree, sapDn(6, "x")));
    // Clears several bindings at once, a vertex and a SAP, and must leave the same reusable root
    // as deleting the last object did.
    tree.removeSubtree();
    EXPECT_EQ(0, tree.schemeLst.length());
    EXPECT_FALSE(has(tree, vertexDn(6, "V")));
    EXPECT_NE(nullptr, make(tree, vertexDn(6, "V")));
}

TEST(NameTree, ClassViewsByClassCodeAndBinding) {
    GtmReports reports;
    NameTree tree;
    make(tree, graphDn(kP1, "G"));
    make(tree, vertexDn(6, "V"));
    make(tree, connOfVertexDn(6, "V", 1));
    make(tree, arcVVDn(6, "V", 6, "W", 1));
    make(tree, sapDn(6, "a"));
    std::vector<std::pair<const char*, Dn*>> names = {
        {"graph", graphDn(kP1, "G")}, {"vertex", vertexDn(6, "V")}, {"connection", connOfVertexDn(6, "V", 1)},
        {"arc", arcVVDn(6, "V", 6, "W", 1)}, {"sap", sapDn(6, "a")}};
    // Which names each class code views: graph, vertex, connection, arc, sap.
    // A class the object does not have is no view, whatever its binding: a
    // vertex holds no collection part, an arc no simple-connection part.
    struct Row {
        modelClassIdType code;
        // The columns follow the order of names above, so the two must be changed together.
        bool views[5];
    } rows[] = {
        {SINGLE_PEER_CONNECTION_ID, {false, false, true, true, false}},
        {COMMUNICATIONS_ENTITY_ID, {false, true, false, false, false}},
        {FUNCTION7603_ID, {false, true, true, true, false}},
        {COLLECTION_ID, {true, false, false, false, false}},
        {COMMON7603_ID, {true, true, true, true, false}},
        {SIMPLE_CONNECTION_ID, {false, false, true, false, false}},
        {ARC_ID, {false, false, false, true, false}},
        {VERTEX_ID, {true, true, false, false, false}},
        {TOP_ID, {false, false, false, false, false}},
        {ARC7603_ID, {false, false, false, false, false}},
        {UNKNOWN_CLASS_ID, {false, false, false, false, false}},
    };
    reports.take();
    for (const Row& r : rows)
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(std::string(names[i].first) + " as class " + std::to_string(r.code));
            // The result is a bare pointer to the part that the code names, so a caller must cast
            // it to exactly that class. Some codes are never viewed: ARC7603_ID gives null and a
            // report even for the arc.
            void* view = tree.getInstancePtr(r.code, names[i].second);
            EXPECT_EQ(r.views[i], view != nullptr);
            std::vector<std::string> expected;
            if (!r.views[i]) expected.push_back("NameTree::getInstancePtr:  GTM Internal Error");
            EXPECT_EQ(expected, reports.take());
        }
    // A view is the part of the very instance.
    Top* arc = tree.getInstance(names[3].second);
    // With several base classes the Arc part may lie at another address than the Top part, so the
    // comparison is with the dynamic_cast result and not with arc.
    EXPECT_EQ(dynamic_cast<Arc*>(arc), tree.getInstancePtr(ARC_ID, names[3].second));
    // getInstancePtr does not take the names, so they are freed here after serving every row.
    for (auto& n : names) releaseDn(n.second);
}

TEST(NameTree, NamesOfInstancesAndConnectionsFromTheProcessTree) {
    GtmReports reports;
    Top* g = make(_rootName, graphDn(kP1, "G"));
    Top* c = make(_rootName, connOfGraphDn(kP1, "G", 4));
    ASSERT_NE(nullptr, g);
    ASSERT_NE(nullptr, c);
    // The tree's GetDN gives back the object's own name, not a copy, as the equal pointers show.
    EXPECT_EQ(GetDN(g), _rootName.GetDN(GRAPH_NAME_BINDING, g));
    EXPECT_EQ(nullptr, _rootName.GetDN(VERTEX_NAME_BINDING, nullptr));
    EXPECT_EQ(nullptr, _rootName.GetDN(SAP_NAME_BINDING, g));
    // The two failed calls above leave one report between them, not two.
    EXPECT_EQ(std::vector<std::string>{"NameTree::GetDN:  GTM Internal Error"}, reports.take());
    Dn* cn = connOfGraphDn(kP1, "G", 4);
    SinglePeerConnection* spc = _rootName.GetSinglePeerConnectionFromDN(cn);
    EXPECT_EQ(dynamic_cast<SinglePeerConnection*>(c), spc);
    // GetDN is called once with the connection part and once with the Top part. Both must lead to
    // the same Dn object, since two names could drift apart.
    EXPECT_EQ(GetDN(spc), GetDN(c)) << "the CTop and the Top of a connection hold one name";
    EXPECT_EQ(nullptr, _rootName.GetSinglePeerConnectionFromDN(nullptr));
    Dn* gn = graphDn(kP1, "G");
    // A graph's name is valid but holds no connection, so it gives an internal error where the
    // null above gives Invalid DN. The expected reports follow the order of the two calls.
    EXPECT_EQ(nullptr, _rootName.GetSinglePeerConnectionFromDN(gn));
    EXPECT_EQ((std::vector<std::string>{"GetSinglePeerConnectionFromDN:  Invalid DN",
                                        "NameTree::GetSinglePeerConnectionFromDN:  GTM Internal Error"}),
              reports.take());
    releaseDn(cn);
    releaseDn(gn);
    // The process's tree outlives the test, so anything left in it would be met by the next test
    // that uses it.
    _rootName.removeSubtree();
}

TEST(NameTree, NamePartFormsCheckTheirBindingAndAPendingError) {
    GtmReports reports;
    NameTree tree;
    OctetString p = S(kP1), n = S("G"), v = S("V");
    endpointProtocol7603Type gp, vp;
    // A graph's protocol is held as a pointer to a string and a vertex's as a number. The name
    // binding passed with them decides which member is read.
    gp.graph = &p;
    vp.vertex = 6;
    Top* out = nullptr;
    // The type of the first argument picks the overload: a string pointer names a graph, a long a
    // vertex. The further index 3 makes it a connection of that graph.
    EXPECT_EQ(2, tree.createOrGetInstance(&p, &n, out));
    EXPECT_EQ(2, tree.createOrGetInstance(6L, &v, out));
    EXPECT_EQ(2, tree.createOrGetInstance(&p, &n, 3L, out));
    EXPECT_EQ(2, tree.createOrGetInstance(ARC_GRAPH_VERTEX_NAME_BINDING, gp, &n, vp, &v, 1L, out));
    EXPECT_EQ(2, tree.createOrGetInstance(SAP_NAME_BINDING, 6L, &v, out));
    EXPECT_EQ("", joined(reports.take()));
    int nodes = nodesBelow(&tree);
    // The vertex-or-SAP form with a graph binding: setIndex refuses it.
    EXPECT_EQ(5, tree.createOrGetInstance(GRAPH_NAME_BINDING, 6L, &v, out));
    EXPECT_EQ((std::vector<std::string>{"Dn: setIndex:  Invalid name binding",
                                        "NameTree::createOrGetInstance:  Error Code: A6800003"}),
              reports.take());
    // Forms that check their group.
    EXPECT_EQ(5, tree.createOrGetInstance(SAP_NAME_BINDING, vp, &v, out));
    EXPECT_EQ(std::vector<std::string>{"NameTree:: createOrGetInstance:  Invalid name binding"}, reports.take());
    // A reported error stays pending until it is cleared with code 0. Without this the next call
    // could be refused for the old error instead of its own.
    GtmError(0, "");
    // A graph's name has no index; the trailing 3 belongs to a connection, so the binding does not
    // fit this form. Graph G must survive the call, as its deletion at the end shows.
    EXPECT_EQ(5, tree.deleteInstance(GRAPH_NAME_BINDING, gp, &n, 3L));
    EXPECT_EQ(std::vector<std::string>{"NameTree:: deleteInstance:  Invalid name binding"}, reports.take());
    GtmError(0, "");
    // Two endpoints and an index describe an arc, so a vertex binding is refused here although
    // vertex V exists.
    EXPECT_EQ(nullptr, tree.getInstance(VERTEX_NAME_BINDING, vp, &v, gp, &n, 1L));
    EXPECT_EQ(std::vector<std::string>{"NameTree:: getInstance:  Invalid name binding"}, reports.take());
    // An earlier report still pending refuses a create without touching the tree.
    GtmError(gtmCode(GTM_INTERNAL_ERROR), "earlier");
    // Empties only the collected lines. The error itself stays pending, which is what the next
    // create runs into.
    reports.take();
    // No vertex is named G, so without the pending error this would create one and raise the node
    // count.
    EXPECT_EQ(5, tree.createOrGetInstance(6L, &n, out));
    EXPECT_EQ(nodes, nodesBelow(&tree));
    // Lookups are refused as well: V exists, yet it is not found until the error is cleared, and
    // then the same call succeeds.
    EXPECT_EQ(nullptr, tree.getInstance(VERTEX_NAME_BINDING, vp, &v));
    GtmError(0, "");
    EXPECT_NE(nullptr, tree.getInstance(VERTEX_NAME_BINDING, vp, &v));
    EXPECT_NE(nullptr, tree.getInstance(SIMPLE_CONN_GRAPH_NAME_BINDING, gp, &n, 3L));
    // Deleted before its graph, because the graph would take the arc along and this call would
    // then return 4, as it does for the connection below.
    EXPECT_EQ(3, tree.deleteInstance(ARC_GRAPH_VERTEX_NAME_BINDING, gp, &n, vp, &v, 1L));
    EXPECT_EQ(3, tree.deleteInstance(SAP_NAME_BINDING, 6L, &v));
    EXPECT_EQ(3, tree.deleteInstance(GRAPH_NAME_BINDING, gp, &n));
    EXPECT_EQ(4, tree.deleteInstance(SIMPLE_CONN_GRAPH_NAME_BINDING, gp, &n, 3L)) << "it went with its graph";
}

// Past the length at which a value list is hashed, finds, removals and the
// order of the list still hold.
TEST(NameTree, ManyNamesOfOneProtocol) {
    NameTree tree;
    const int n = 200;
    // One protocol for all the names puts them into a single value list, which is what makes that
    // list long.
    for (int i = 0; i < n; ++i) ASSERT_NE(nullptr, make(tree, vertexDn(6, ("v" + std::to_string(i)).c_str())));
    // Removing every second name leaves gaps throughout the list, so a wrong entry left by a
    // removal would surface in the finds that follow.
    for (int i = 0; i < n; i += 2) {
        Dn* d = vertexDn(6, ("v" + std::to_string(i)).c_str());
        ASSERT_EQ(3, tree.deleteInstance(d));
        releaseDn(d);
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(i % 2 == 1, has(tree, vertexDn(6, ("v" + std::to_string(i)).c_str()))) << i;
    // The names left, in the order they came.
    const SchemeComponent* protocols = static_cast<const SchemeComponent*>(tree.schemeLst.getFirst());
    // Protocol 6 is the only one, so the first value is the right one; the list of names hangs
    // below it.
    const AvaComponent* six = static_cast<const AvaComponent*>(protocols->avaLst.getFirst());
    const SchemeComponent* names = static_cast<const SchemeComponent*>(six->schemeLst.getFirst());
    // Steps by 2 through the odd names v1, v3 up to v199, in the order of their creation.
    int expect = 1;
    for (ObjectListElement* c = names->avaLst.firstCell(); c != nullptr; c = c->next, expect += 2) {
        const AvaComponent* a = static_cast<const AvaComponent*>(c->elementPtr);
        EXPECT_EQ("v" + std::to_string(expect), std::string(a->value.name->getStrPtr(), a->value.name->getLen()));
    }
    // After v199 the counter stands at 201, which is n + 1. A list that lost a name at its end
    // would stop at a lower value.
    EXPECT_EQ(n + 1, expect);
    // Names added after the removals are found too.
    for (int i = 0; i < n; i += 2) ASSERT_NE(nullptr, make(tree, vertexDn(6, ("v" + std::to_string(i)).c_str())));
    for (int i = 0; i < n; ++i) EXPECT_TRUE(has(tree, vertexDn(6, ("v" + std::to_string(i)).c_str()))) << i;
}

}  // namespace

// The process's tree at exit: a graph going with it unlinks its members and
// arcs, which it finds in the tree as it goes; the sanitizer fails the exit
// of a tree that had already come apart.
TEST(NameTreeDeathTest, TheProcessTreeGoesWholeAtExit) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in a child process, where std::exit(0) runs the destructors of static
    // objects, the process's tree among them. A crash or a sanitizer error during that gives
    // another status than 0, and a failed setup leaves with 2, so neither can pass.
    EXPECT_EXIT(
        {
            Top* g = make(_rootName, graphDn("1.3.6.1", "G"));
            Top* v = make(_rootName, vertexDn(6, "V"));
            Top* w = make(_rootName, vertexDn(6, "W"));
            Top* a = make(_rootName, arcVGDn(6, "V", "1.3.6.1", "G", 1));
            if (g == nullptr || v == nullptr || w == nullptr || a == nullptr) std::exit(2);
            ObjectLstSet members;
            members.append(GetDN(v));
            members.append(GetDN(w));
            dynamic_cast<Graph7603*>(g)->handleMember(LOCAL_ADD, members);
            members.clearList();
            Dn* vn = GetDN(v);
            Dn* gn = GetDN(g);
            dynamic_cast<Arc*>(a)->handleAEndpointName(INITIALIZE, vn);
            dynamic_cast<Arc*>(a)->handleZEndpointName(INITIALIZE, gn);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
