// The model's links held on both sides: an arc's ends and a vertex's
// attached arcs, an arc's details and a connection's arc, an arc's
// components and their supported connections, the layering of connections
// and connection partners; after adds, removes, replaces and deletions.
#include <gtest/gtest.h>

#include "gtmreports.h"
#include "nametreefixture.h"
#include "qzutil.h"

using namespace gtmtest;

namespace {

// Each test builds a small tree of named objects, sets a link through one object's handler and
// reads the other object's side back, then replaces ends or deletes objects and reads both sides
// again. The static helpers do the reading: a GET fills a list, the names are copied into a
// vector, and the list is restarted before it goes. Expected names come from the objects
// themselves, so vectors compare Dn addresses and their order, not the text of the names.
class Links : public ::testing::Test {
protected:
    // The tests share one global tree and reuse names such as vertex 6 "V", so what one test
    // leaves behind would meet the next test's objects under the same names.
    void TearDown() override { _rootName.removeSubtree(); }

    // Gives null when the object is not a T. The same vertex is viewed as Vertex, Common7603 or
    // CommunicationsEntity in different tests, and an arc as Arc or SinglePeerConnection, which is
    // why the cast is made at run time.
    template <typename T>
    T* as(Top* t) {
        return dynamic_cast<T*>(t);
    }
    static Dn* nameOf(Top* t) { return GetDN(t); }
    // The cast of each cell's element is unchecked, so only lists of names may be passed. The
    // pointers are copied, not the names: the vector stays usable after the list is restarted, but
    // its entries last no longer than the names they point to.
    static std::vector<Dn*> names(const ObjectLstSet& s) {
        std::vector<Dn*> out;
        for (ObjectListElement* c = s.firstCell(); c != nullptr; c = c->next)
            out.push_back(static_cast<Dn*>(c->elementPtr));
        return out;
    }
    static std::vector<Dn*> attached(Top* vertex) {
        ObjectLstSet view;
        dynamic_cast<Vertex*>(vertex)->handleAttachedArcs(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    }
    // A GET that gives a nonzero result reads as an empty vector, so an expected empty list alone
    // does not show that the handler answered. Tests that rely on this side call initSupported
    // first.
    static std::vector<Dn*> supported(Top* conn) {
        ObjectLstSet view;
        if (dynamic_cast<SinglePeerConnection*>(conn)->handleSupportedConnectionNames(GET, view) != 0) return {};
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    }
    static std::vector<Dn*> underlying(Top* conn) {
        ObjectLstSet view;
        dynamic_cast<SinglePeerConnection*>(conn)->handleUnderlyingConnectionNames(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    }
    // Hands over an empty list with INITIALIZE, so that the supported connections start out as a
    // present but empty list before other objects add themselves to it.
    static void initSupported(Top* conn) {
        ObjectLstSet empty;
        dynamic_cast<SinglePeerConnection*>(conn)->handleSupportedConnectionNames(INITIALIZE, empty);
    }
    // Takes a name built for the call and releases it after the deletion. An object's own name
    // from nameOf does not belong here. The result 3 is the one expected when the instance was
    // there and has been deleted.
    static void remove(Dn* dn) {
        EXPECT_EQ(3, _rootName.deleteInstance(dn));
        releaseDn(dn);
    }
};

TEST_F(Links, ArcEndsAndAttachedArcs) {
    Top* v = make(_rootName, vertexDn(6, "V"));
    Top* w = make(_rootName, vertexDn(6, "W"));
    Top* x = make(_rootName, vertexDn(6, "X"));
    Top* a1 = make(_rootName, arcVVDn(6, "V", 6, "X", 1));
    Top* a2 = make(_rootName, arcVVDn(6, "W", 6, "V", 2));
    Arc* arc1 = as<Arc>(a1);
    Arc* arc2 = as<Arc>(a2);
    // The handlers take the name by reference, since GET writes through the same parameter, so
    // each name passed in needs a variable of its own.
    Dn* vn = nameOf(v);
    Dn* wn = nameOf(w);
    Dn* xn = nameOf(x);
    // The arc's name already mentions V and X, but the links are made by these two calls; each
    // end's vertex then lists the arc without being called by the test.
    EXPECT_EQ(0, arc1->handleAEndpointName(INITIALIZE, vn));
    EXPECT_EQ(0, arc1->handleZEndpointName(INITIALIZE, xn));
    EXPECT_EQ(std::vector<Dn*>{nameOf(a1)}, attached(v));
    EXPECT_EQ(std::vector<Dn*>{nameOf(a1)}, attached(x));
    // A replace moves the arc from the old end to the new one.
    EXPECT_EQ(0, arc1->handleAEndpointName(LOCAL_REPLACE, wn));
    EXPECT_EQ(std::vector<Dn*>{}, attached(v));
    EXPECT_EQ(std::vector<Dn*>{nameOf(a1)}, attached(w));
    EXPECT_EQ(0, arc1->handleAEndpointName(LOCAL_REPLACE, wn)) << "the same end changes nothing";
    // Still one entry: setting the end that is already there must not append the arc a second
    // time.
    EXPECT_EQ(std::vector<Dn*>{nameOf(a1)}, attached(w));
    EXPECT_EQ(0, arc1->handleAEndpointName(LOCAL_REPLACE, vn));
    EXPECT_EQ(0, arc2->handleAEndpointName(INITIALIZE, wn));
    EXPECT_EQ(0, arc2->handleZEndpointName(INITIALIZE, vn));
    // The order is that of attachment. Arc 1 came back to V by the replace before arc 2 was given
    // V as its z end.
    EXPECT_EQ((std::vector<Dn*>{nameOf(a1), nameOf(a2)}), attached(v));
    // Deleting V takes arc 1 (named below it) and leaves arc 2 without its z end.
    Dn* a1name = new Dn(*nameOf(a1));
    remove(vertexDn(6, "V"));
    EXPECT_FALSE(has(_rootName, a1name));
    // A pointer value that is neither null nor a real name, so that reading null afterwards shows
    // that GET wrote it. The other tests preset their results in the same way.
    Dn* end = reinterpret_cast<Dn*>(1);
    arc2->handleZEndpointName(GET, end);
    EXPECT_EQ(nullptr, end);
    arc2->handleAEndpointName(GET, end);
    EXPECT_EQ(wn, end);
    EXPECT_EQ(std::vector<Dn*>{}, attached(x)) << "arc 1 left its z end as it went";
    EXPECT_EQ(std::vector<Dn*>{nameOf(a2)}, attached(w));
    // Deleting W takes arc 2 with it; nothing dangles.
    remove(vertexDn(6, "W"));
    // X was emptied when arc 1 went, and arc 2 never ended at it, so this second deletion must
    // leave its list as it was.
    EXPECT_EQ(std::vector<Dn*>{}, attached(x));
}

TEST_F(Links, ArcDetailsAndTheirConnections) {
    Top* v = make(_rootName, vertexDn(6, "V"));
    // No vertex Z is made in this test: an arc can be created although the far end in its name has
    // no object.
    Top* arcT = make(_rootName, arcVVDn(6, "V", 6, "Z", 1));
    Top* s1 = make(_rootName, connOfVertexDn(6, "V", 1));
    Top* s2 = make(_rootName, connOfVertexDn(6, "V", 2));
    ASSERT_TRUE(v && arcT && s1 && s2);
    Arc* arc = as<Arc>(arcT);
    SimpleConnection* c1 = as<SimpleConnection>(s1);
    SimpleConnection* c2 = as<SimpleConnection>(s2);
    Dn* arcName = nameOf(arcT);
    // A connection takes an arc only when the arc names it.
    EXPECT_EQ(0, c2->handleEndpointForArc(INITIALIZE, arcName));
    // The INITIALIZE above gave 0 although no link was made, so the result alone does not tell
    // whether the connection took the arc; it has to be read back.
    Dn* got = reinterpret_cast<Dn*>(1);
    c2->handleEndpointForArc(GET, got);
    EXPECT_EQ(nullptr, got);
    Dn* n1 = nameOf(s1);
    Dn* n2 = nameOf(s2);
    // Set on the arc only. The arc passes its own name on to connection 1, which accepts it now
    // because the arc names it as details.
    EXPECT_EQ(0, arc->handleADetails(INITIALIZE, n1));
    c1->handleEndpointForArc(GET, got);
    EXPECT_EQ(arcName, got);
    EXPECT_EQ(0, arc->handleZDetails(INITIALIZE, n2));
    c2->handleEndpointForArc(GET, got);
    EXPECT_EQ(arcName, got);
    // The a details replaced: the old connection lets the arc go.
    EXPECT_EQ(0, arc->handleADetails(LOCAL_REPLACE, n2));
    c1->handleEndpointForArc(GET, got);
    EXPECT_EQ(nullptr, got);
    // Deleting a details connection clears it on the arc.
    remove(connOfVertexDn(6, "V", 2));
    // By now connection 2 was the details on both sides, z from the INITIALIZE and a from the
    // replace. The a side is read here, and the z side is given connection 1 next, so that the arc
    // has a link to clear when it is deleted.
    arc->handleADetails(GET, got);
    EXPECT_EQ(nullptr, got);
    EXPECT_EQ(0, arc->handleZDetails(LOCAL_REPLACE, n1));
    // Deleting the arc clears the connection's arc.
    remove(arcVVDn(6, "V", 6, "Z", 1));
    c1->handleEndpointForArc(GET, got);
    EXPECT_EQ(nullptr, got);
}

TEST_F(Links, ComponentsAndSupportedArcs) {
    make(_rootName, vertexDn(6, "V"));
    Top* a = make(_rootName, arcVVDn(6, "V", 6, "Z", 1));
    Top* b = make(_rootName, arcVVDn(6, "V", 6, "Z", 2));
    Top* c = make(_rootName, arcVVDn(6, "V", 6, "Z", 3));
    Top* d = make(_rootName, arcVVDn(6, "V", 6, "Z", 4));
    // Done for all four before any component is added, because each of them is later read through
    // its list of supported connections.
    for (Top* t : {a, b, c, d}) initSupported(t);
    Arc* arcA = as<Arc>(a);
    componentNamesType add;
    add.kind = 2;
    add.names.append(nameOf(b));
    add.names.append(nameOf(c));
    EXPECT_EQ(0, arcA->handleComponentNames(LOCAL_ADD, add));
    // The arc still lists both components below after this list is cleared, so it does not depend
    // on the caller's cells.
    add.names.clearList();
    EXPECT_EQ(std::vector<Dn*>{nameOf(a)}, supported(b));
    EXPECT_EQ(std::vector<Dn*>{nameOf(a)}, supported(c));
    EXPECT_EQ((std::vector<Dn*>{nameOf(b), nameOf(c)}), underlying(a)) << "an arc runs over its components";
    componentNamesType view;
    arcA->handleComponentNames(GET, view);
    EXPECT_EQ(2, view.kind) << "an arc of kind 0 takes the kind given";
    view.names.restart();
    // A replace tells the components dropped and the new ones.
    componentNamesType repl;
    repl.kind = 1;
    repl.names.append(nameOf(c));
    repl.names.append(nameOf(d));
    EXPECT_EQ(0, arcA->handleComponentNames(LOCAL_REPLACE, repl));
    EXPECT_EQ(std::vector<Dn*>{}, supported(b)) << "a dropped component forgets the arc";
    // The component in both the old and the new list holds the arc once, neither lost nor doubled
    // by the replace.
    EXPECT_EQ(std::vector<Dn*>{nameOf(a)}, supported(c));
    EXPECT_EQ(std::vector<Dn*>{nameOf(a)}, supported(d)) << "a new component lists the arc";
    EXPECT_EQ((std::vector<Dn*>{nameOf(c), nameOf(d)}), underlying(a));
    // Deleting a new component takes it out of the arc's components; the
    // arc is then deleted without following a name that is gone.
    remove(arcVVDn(6, "V", 6, "Z", 4));
    EXPECT_EQ(std::vector<Dn*>{nameOf(c)}, underlying(a));
    remove(arcVVDn(6, "V", 6, "Z", 1));
    EXPECT_EQ(std::vector<Dn*>{}, supported(c));
    // A replace with kind 0 empties the components.
    Arc* arcB = as<Arc>(b);
    componentNamesType one;
    one.kind = 1;
    one.names.append(nameOf(c));
    EXPECT_EQ(0, arcB->handleComponentNames(LOCAL_ADD, one));
    one.names.clearList();
    // Left as constructed, with kind 0 and no names, which is what makes the replace an emptying
    // one.
    componentNamesType none;
    EXPECT_EQ(0, arcB->handleComponentNames(LOCAL_REPLACE, none));
    EXPECT_EQ(std::vector<Dn*>{}, underlying(b));
    EXPECT_EQ(std::vector<Dn*>{}, supported(c));
}

TEST_F(Links, LayeringOfConnections) {
    make(_rootName, vertexDn(6, "V"));
    Top* a = make(_rootName, connOfVertexDn(6, "V", 1));
    Top* b = make(_rootName, connOfVertexDn(6, "V", 2));
    Top* c = make(_rootName, connOfVertexDn(6, "V", 3));
    for (Top* t : {a, b, c}) initSupported(t);
    // Only the upper connection is told. That the lower one lists the upper as supported is the
    // handler's work, and is what the checks after the calls look at.
    auto runsOver = [&](Top* upper, Top* lower) {
        ObjectLstSet s;
        s.append(nameOf(lower));
        return dynamic_cast<SinglePeerConnection*>(upper)->handleUnderlyingConnectionNames(LOCAL_ADD, s);
    };
    // The two calls build a chain, b over a over c, so that a has a neighbour on each side and its
    // deletion has to be undone in both directions.
    EXPECT_EQ(0, runsOver(a, c));
    EXPECT_EQ(0, runsOver(b, a));
    EXPECT_EQ(std::vector<Dn*>{nameOf(a)}, supported(c));
    EXPECT_EQ(std::vector<Dn*>{nameOf(b)}, supported(a));
    // A name whose connection does not exist is kept, with result 0.
    Dn* ghost = connOfVertexDn(6, "V", 9);
    ObjectLstSet g;
    g.append(ghost);
    EXPECT_EQ(0, dynamic_cast<SinglePeerConnection*>(c)->handleUnderlyingConnectionNames(LOCAL_ADD, g));
    EXPECT_EQ(std::vector<Dn*>{ghost}, underlying(c));
    EXPECT_EQ(0, dynamic_cast<SinglePeerConnection*>(c)->handleUnderlyingConnectionNames(LOCAL_REMOVE, g));
    // The list held this very Dn, as the check on its address shows, so it is released only after
    // c has been told to remove it.
    releaseDn(ghost);
    // Deleting A: B no longer runs over it, C no longer supports it.
    remove(connOfVertexDn(6, "V", 1));
    EXPECT_EQ(std::vector<Dn*>{}, underlying(b));
    EXPECT_EQ(std::vector<Dn*>{}, supported(c));
}

TEST_F(Links, PartnersMoveTogether) {
    make(_rootName, vertexDn(6, "V"));
    Top* t1 = make(_rootName, connOfVertexDn(6, "V", 1));
    Top* t2 = make(_rootName, connOfVertexDn(6, "V", 2));
    Top* t3 = make(_rootName, connOfVertexDn(6, "V", 3));
    auto partner = [](Top* t) {
        Dn* p = reinterpret_cast<Dn*>(1);
        dynamic_cast<SimpleConnection*>(t)->handlePartnerConnection(GET, p);
        return p;
    };
    Dn* n1 = nameOf(t1);
    Dn* n3 = nameOf(t3);
    // Set on connection 2 alone, yet both sides are read: the handler also makes connection 2 the
    // partner of connection 1.
    EXPECT_EQ(0, dynamic_cast<SimpleConnection*>(t2)->handlePartnerConnection(INITIALIZE, n1));
    EXPECT_EQ(n1, partner(t2));
    EXPECT_EQ(nameOf(t2), partner(t1));
    // One call changes three objects: connection 1 loses its partner, connection 2 gets connection
    // 3, and connection 3 gets connection 2.
    EXPECT_EQ(0, dynamic_cast<SimpleConnection*>(t2)->handlePartnerConnection(LOCAL_REPLACE, n3));
    EXPECT_EQ(nullptr, partner(t1));
    EXPECT_EQ(n3, partner(t2));
    EXPECT_EQ(nameOf(t2), partner(t3));
    remove(connOfVertexDn(6, "V", 3));
    EXPECT_EQ(nullptr, partner(t2));
}

TEST_F(Links, MembersOfGraphs) {
    Top* g = make(_rootName, graphDn("1.3.6.1", "G"));
    Top* h = make(_rootName, graphDn("1.3.6.1", "H"));
    Top* v = make(_rootName, vertexDn(6, "V"));
    Top* w = make(_rootName, vertexDn(6, "W"));
    Graph7603* graph = as<Graph7603>(g);
    // Also used on the graph H, so a graph has to be reachable as a Vertex for the cast to hold.
    auto holders = [](Top* t) {
        ObjectLstSet view;
        dynamic_cast<Vertex*>(t)->handleLocalIsVertexOf(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    };
    auto members = [](Top* t) {
        ObjectLstSet view;
        dynamic_cast<Graph7603*>(t)->handleMember(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    };
    ObjectLstSet add;
    add.append(nameOf(v));
    add.append(nameOf(w));
    // A graph may itself be a member of a graph, and is told of its holder just as a vertex is.
    add.append(nameOf(h));
    EXPECT_EQ(0, graph->handleMember(LOCAL_ADD, add));
    EXPECT_EQ(0, graph->handleMember(LOCAL_ADD, add)) << "members present call nobody";
    add.clearList();
    // Each member appears once and in the order given, although the same list was added twice.
    EXPECT_EQ((std::vector<Dn*>{nameOf(v), nameOf(w), nameOf(h)}), members(g));
    for (Top* m : {v, w, h}) EXPECT_EQ(std::vector<Dn*>{nameOf(g)}, holders(m));
    ObjectLstSet drop;
    drop.append(nameOf(w));
    EXPECT_EQ(0, graph->handleMember(LOCAL_REMOVE, drop));
    drop.clearList();
    EXPECT_EQ(std::vector<Dn*>{}, holders(w));
    // A member deleted leaves the graph; a graph deleted leaves its members.
    remove(vertexDn(6, "V"));
    EXPECT_EQ(std::vector<Dn*>{nameOf(h)}, members(g));
    remove(graphDn("1.3.6.1", "G"));
    EXPECT_EQ(std::vector<Dn*>{}, holders(h));
    // Asked of H because G is already deleted and its pointer is no longer usable. REPLACE is
    // refused as an operation, whatever the list holds.
    EXPECT_EQ(HANDLER_INVALID_OPERATION, as<Graph7603>(h)->handleMember(REPLACE, drop));
}

TEST_F(Links, DeletingAGraphDeletesTheArcsThatEndAtIt) {
    Top* g = make(_rootName, graphDn("1.3.6.1", "G"));
    Top* v = make(_rootName, vertexDn(6, "V"));
    // G is the z end of this arc. In the first test an arc whose z end was a deleted vertex stayed
    // and only lost that end; with a graph as the end, the arc itself has to go.
    Top* toG = make(_rootName, arcVGDn(6, "V", "1.3.6.1", "G", 1));
    Top* elsewhere = make(_rootName, arcVVDn(6, "V", 6, "X", 2));
    Dn* gn = nameOf(g);
    Dn* vn = nameOf(v);
    as<Arc>(toG)->handleAEndpointName(INITIALIZE, vn);
    as<Arc>(toG)->handleZEndpointName(INITIALIZE, gn);
    as<Arc>(elsewhere)->handleAEndpointName(INITIALIZE, vn);
    remove(graphDn("1.3.6.1", "G"));
    EXPECT_FALSE(has(_rootName, arcVGDn(6, "V", "1.3.6.1", "G", 1)));
    EXPECT_TRUE(has(_rootName, arcVVDn(6, "V", 6, "X", 2)));
    // The deleted arc also left the list of its a end, V, while the arc that has nothing to do
    // with G is still there.
    EXPECT_EQ(std::vector<Dn*>{nameOf(elsewhere)}, attached(v));
}

TEST_F(Links, CommonTextsTakeTheBytesOver) {
    Top* v = make(_rootName, vertexDn(6, "V"));
    Common7603* c = as<Common7603>(v);
    OctetString in = S("router");
    // Noted before the call, as the handler takes the pointer away from the caller's string. The
    // address later tells whether the bytes were taken over or copied.
    const char* bytes = in.getStrPtr();
    EXPECT_EQ(0, c->handleLabel(INITIALIZE, in));
    EXPECT_EQ(nullptr, in.getStrPtr()) << "the caller forgets what it gave";
    OctetString view;
    c->handleLabel(GET, view);
    EXPECT_EQ(bytes, view.getStrPtr()) << "GET gives a view";
    // The view points at the object's own bytes, so it lets go of them before it is used again.
    view.restart();
    OctetString same = S("router");
    EXPECT_EQ(0, c->handleLabel(LOCAL_REPLACE, same));
    EXPECT_EQ(0u, same.getLen()) << "an equal value's bytes are freed";
    c->handleLabel(GET, view);
    // The same address as at the start: on an equal value the object keeps its old bytes rather
    // than changing to the new ones.
    EXPECT_EQ(bytes, view.getStrPtr());
    view.restart();
    OctetString other = S("switch");
    EXPECT_EQ(0, c->handleLabel(LOCAL_REPLACE, other));
    c->handleLabel(GET, view);
    EXPECT_EQ(std::string("switch"), std::string(view.getStrPtr(), view.getLen()));
    view.restart();
    int type = 0;
    EXPECT_EQ(0, c->handleType(GET, type));
    EXPECT_EQ(3, type);
    EXPECT_EQ(HANDLER_INVALID_OPERATION, c->handleIcon(LOCAL_ADD, other));
}

TEST_F(Links, UsersAndProvidersOfServiceAccessPoints) {
    Top* v = make(_rootName, vertexDn(6, "V"));
    Top* w = make(_rootName, vertexDn(6, "W"));
    Top* sT = make(_rootName, sapDn(6, "10.0.0.1"));
    Sap2* sap = as<Sap2>(sT);
    auto users = [&] {
        ObjectLstSet view;
        sap->HandleUserEntityNames(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    };
    auto providers = [&] {
        ObjectLstSet view;
        sap->HandleProviderEntityNames(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    };
    ObjectLstSet s;
    s.append(nameOf(sT));
    EXPECT_EQ(0, as<CommunicationsEntity>(v)->handleLocalUsedSaps(LOCAL_ADD, s));
    EXPECT_EQ(0, as<CommunicationsEntity>(v)->handleLocalUsedSaps(LOCAL_ADD, s)) << "a name present calls nobody";
    EXPECT_EQ(0, as<CommunicationsEntity>(w)->handleLocalProvidedSaps(LOCAL_ADD, s));
    EXPECT_EQ(std::vector<Dn*>{nameOf(v)}, users());
    EXPECT_EQ(std::vector<Dn*>{nameOf(w)}, providers());
    // A SAP that does not exist: the name is kept, the handler gives 1.
    Dn* ghost = sapDn(6, "nowhere");
    ObjectLstSet g;
    g.append(ghost);
    // The failure code does not mean that the call was undone: the name stays in V's list, as the
    // GET below shows. A caller must not add it again on that account. An unknown underlying
    // connection, by contrast, is kept with result 0.
    EXPECT_EQ(HANDLER_PROPAGATION_FAILED, as<CommunicationsEntity>(v)->handleLocalUsedSaps(LOCAL_ADD, g));
    ObjectLstSet view;
    as<CommunicationsEntity>(v)->handleLocalUsedSaps(GET, view);
    EXPECT_EQ((std::vector<Dn*>{nameOf(sT), ghost}), names(view));
    view.restart();
    // Removal reports the same failure, since there is still no access point to tell. The ghost
    // name is released only after this call, when V has been told to drop it.
    EXPECT_EQ(HANDLER_PROPAGATION_FAILED, as<CommunicationsEntity>(v)->handleLocalUsedSaps(LOCAL_REMOVE, g));
    releaseDn(ghost);
    EXPECT_EQ(0, as<CommunicationsEntity>(v)->handleLocalUsedSaps(LOCAL_REMOVE, s));
    EXPECT_EQ(std::vector<Dn*>{}, users());
    // The provider going takes its name out of the SAP.
    remove(vertexDn(6, "W"));
    EXPECT_EQ(std::vector<Dn*>{}, providers());
}

TEST_F(Links, OwnedTextsOfSapsAndEntities) {
    Top* v = make(_rootName, vertexDn(6, "V"));
    Top* sT = make(_rootName, sapDn(6, "a"));
    Sap2* sap = as<Sap2>(sT);
    // The texts come from strdup_new and are not freed here, because the handler takes them over.
    // After a call the test must not read through a pointer it has given unless that text is the
    // one kept.
    char* first = strdup_new("id-1");
    EXPECT_EQ(0, sap->HandleSapId(INITIALIZE, first));
    char* second = strdup_new("id-2");
    EXPECT_EQ(0, sap->HandleSapId(INITIALIZE, second)) << "the first text is freed by the second";
    char* equal = strdup_new("id-2");
    EXPECT_EQ(0, sap->HandleSapId(LOCAL_REPLACE, equal));
    char* got = nullptr;
    sap->HandleSapId(GET, got);
    // The addresses are compared because the two texts are equal: only the pointer shows which of
    // them survived.
    EXPECT_EQ(second, got) << "an equal text given is freed, the current one kept";
    char* id = strdup_new("entity");
    CommunicationsEntity* ce = as<CommunicationsEntity>(v);
    EXPECT_EQ(0, ce->handleCommunicationsEntityId(INITIALIZE, id));
    EXPECT_EQ(HANDLER_INVALID_OPERATION, ce->handleCommunicationsEntityId(LOCAL_ADD, id));
    ObjectLstSet none;
    EXPECT_EQ(HANDLER_INVALID_OPERATION, sap->HandleUserEntityNames(REPLACE, none));
}

TEST_F(Links, PartnerEndsOfConnections) {
    GtmReports reports;
    Top* v = make(_rootName, vertexDn(6, "V"));
    Top* w = make(_rootName, vertexDn(6, "W"));
    Top* g = make(_rootName, graphDn("1.3.6.1", "G"));
    Top* arcT = make(_rootName, arcVVDn(6, "V", 6, "W", 1));
    Top* sapT = make(_rootName, sapDn(6, "s"));
    Top* c = make(_rootName, connOfVertexDn(6, "V", 1));
    SimpleConnection7603* conn = as<SimpleConnection7603>(c);
    // The object is tried as a Vertex7603 first and otherwise taken to be a Graph7603, so only
    // objects of these two classes may be passed.
    auto partnersOf = [](Top* t) {
        ObjectLstSet view;
        if (Vertex7603* x = dynamic_cast<Vertex7603*>(t))
            x->handleLocalSimpleConnPartners(GET, view);
        else
            dynamic_cast<Graph7603*>(t)->handleLocalSimpleConnPartners(GET, view);
        std::vector<Dn*> out = names(view);
        view.restart();
        return out;
    };
    auto endOf = [&] {
        Dn* p = reinterpret_cast<Dn*>(1);
        conn->handlePartnerEndpoint(GET, p);
        return p;
    };
    Dn* wn = nameOf(w);
    Dn* gn = nameOf(g);
    EXPECT_EQ(0, conn->handlePartnerEndpoint(INITIALIZE, wn));
    EXPECT_EQ(std::vector<Dn*>{nameOf(c)}, partnersOf(w));
    // A partner of an arc or SAP binding is refused and changes nothing.
    reports.take();
    // Two wrong partners with two operations give four refusals. Both operations run while W is
    // the partner, so INITIALIZE too must leave an existing end alone.
    for (Top* wrong : {arcT, sapT}) {
        Dn* wrongName = nameOf(wrong);
        for (operationType op : {INITIALIZE, LOCAL_REPLACE}) {
            EXPECT_EQ(HANDLER_CANNOT, conn->handlePartnerEndpoint(op, wrongName));
            EXPECT_EQ(wn, endOf());
            EXPECT_EQ(std::vector<Dn*>{nameOf(c)}, partnersOf(w));
            // Exactly one report for each refusal. Taking the reports empties the collection, so
            // each round sees its own only. The text is compared whole, including the two spaces
            // after the second colon.
            EXPECT_EQ(std::vector<std::string>{"SimpleConnection7603: handlePartnerEndpoint:  GTM Internal Error"},
                      reports.take());
        }
    }
    // A replace moves the connection to the new partner and clears its arc.
    Dn* cn = nameOf(c);
    // Gives the connection an arc, so that the replace below has something to clear; the effect is
    // read on the arc's side.
    as<Arc>(arcT)->handleADetails(INITIALIZE, cn);
    EXPECT_EQ(0, conn->handlePartnerEndpoint(LOCAL_REPLACE, gn));
    EXPECT_EQ(std::vector<Dn*>{}, partnersOf(w));
    EXPECT_EQ(std::vector<Dn*>{nameOf(c)}, partnersOf(g));
    Dn* details = reinterpret_cast<Dn*>(1);
    as<Arc>(arcT)->handleADetails(GET, details);
    EXPECT_EQ(nullptr, details);
    // The graph going leaves the connection without a partner end.
    remove(graphDn("1.3.6.1", "G"));
    EXPECT_EQ(nullptr, endOf());
    // The connection going takes itself out of its partner's list.
    EXPECT_EQ(0, conn->handlePartnerEndpoint(LOCAL_REPLACE, wn));
    remove(connOfVertexDn(6, "V", 1));
    // W was made the partner again just before, as the graph's deletion had left the connection
    // with no end to take itself out of.
    EXPECT_EQ(std::vector<Dn*>{}, partnersOf(w));
    (void)v;
}

}  // namespace
