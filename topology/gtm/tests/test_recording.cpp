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

// A SAP a vertex stops naming goes when no entity uses or provides it;
// its deletion is recorded while the vertex's builder restarts during the
// flush, and the SAP row is flushed last, so it still goes in that flush.
TEST_F(Recording, SapGoesWithItsLastUserDuringTheFlush) {
    Top* v = vertex("r1");
    Top* lone = make(_rootName, sapDn(4, "00:aa"));
    Top* shared = make(_rootName, sapDn(4, "00:bb"));
    Top* earlier = make(_rootName, sapDn(4, "00:cc"));
    ASSERT_TRUE(v && lone && shared && earlier);
    ObjectLstSet users;
    users.append(GetDN(v));
    dynamic_cast<Sap2*>(shared)->HandleUserEntityNames(INITIALIZE, users);
    flush();

    // In the same request another SAP went already: its record holds the
    // SAP slot.
    char* id = strdup("sap-cc");
    dynamic_cast<Sap2*>(earlier)->HandleSapId(INITIALIZE, id);
    ASSERT_EQ(3, _rootName.deleteInstance(GetDN(earlier)));
    const int sapSlot = NOTIF_SAP_ROW * 4 + NOTIF_OD;
    ASSERT_TRUE(attrNotifEnabled(_notifTable[sapSlot]));

    struct Case {
        Top* sap;
        bool goes;
    } cases[] = {{lone, true}, {shared, false}};
    for (const Case& c : cases) {
        Dn* name = GetDN(c.sap);
        auto* b = static_cast<Vertex7603AVC*>(GetNotifPtr(NOTIF_AVC, v, VERTEX7603_ID));
        ASSERT_NE(nullptr, b);
        b->mask |= VERTEX_SAP_INDEX_CHANGED;
        auto* e = new IndexElement;
        e->indexId = 1;
        e->dn = name;
        e->serviceType = 1;
        e->flags = INDEX_ID | INDEX_DN | INDEX_SERVICE_TYPE;
        b->sapIndex.oldList.append(e);
        std::string sent = flush();
        EXPECT_NE(std::string::npos, sent.find("Table ID:    Sap")) << sent;
        OctetString address = S(c.sap == lone ? "00:aa" : "00:bb");
        EXPECT_EQ(c.goes, _rootName.getInstance(SAP_NAME_BINDING, 4L, &address) == nullptr);
        EXPECT_EQ(0, pendingCount(sapSlot)) << "the SAP records went in the same flush";
        EXPECT_FALSE(attrNotifEnabled(_notifTable[sapSlot]));
    }
    EXPECT_EQ("", joined(reports.take()));
}

// An arc's details and a connection's partner, set at creation and then
// replaced: the creation entries carry them, the change entries the new
// ones.
TEST_F(Recording, ArcDetailsAndConnectionPartner) {
    // One creation a request, each flushed, as the manager applies them.
    Top* v = vertex("V");
    Top* w = vertex("W");
    Top* g = graph("G");
    flush();
    Top* s1 = make(_rootName, connOfVertexDn(6, "V", 1));
    ASSERT_NE(nullptr, s1);
    auto* conn = dynamic_cast<SimpleConnection7603*>(s1);
    Dn* wn = GetDN(w);
    EXPECT_EQ(0, conn->handlePartnerEndpoint(INITIALIZE, wn));
    std::string created = flush();
    Top* s2 = make(_rootName, connOfVertexDn(6, "V", 2));
    Top* s3 = make(_rootName, connOfVertexDn(6, "V", 3));
    ASSERT_TRUE(v && g && s2 && s3);
    flush();
    Top* arcT = make(_rootName, arcVVDn(6, "V", 6, "W", 1));
    ASSERT_NE(nullptr, arcT);
    auto* arc = dynamic_cast<Arc*>(arcT);
    Dn* n1 = GetDN(s1);
    Dn* n2 = GetDN(s2);
    Dn* n3 = GetDN(s3);
    Dn* gn = GetDN(g);
    EXPECT_EQ(0, arc->handleADetails(INITIALIZE, n1));
    EXPECT_EQ(0, arc->handleZDetails(INITIALIZE, n2));
    created += flush();
    expectGolden(GTM_GOLDEN_DIR, "record_details_partner_create.print", created);

    EXPECT_EQ(0, arc->handleADetails(LOCAL_REPLACE, n3));
    EXPECT_EQ(0, conn->handlePartnerEndpoint(LOCAL_REPLACE, gn));
    auto* avc = static_cast<SimpleConnection7603AVC*>(_notifTable[NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_AVC]);
    EXPECT_EQ(wn, avc->oldPartner);
    EXPECT_EQ(gn, avc->newPartner);
    expectGolden(GTM_GOLDEN_DIR, "record_details_partner_change.print", flush());
    EXPECT_EQ("", joined(reports.take()));
}

// A vertex's SAP index through its handler: each add, service change and
// removal is told to the SAP and recorded as a SAP entry of the vertex; the
// SAP goes with its last user, also when the vertex goes.
class SapIndex : public Recording {
protected:
    static IndexElement* sapElement(int id, Dn* sap, int service) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = sap;
        e->serviceType = service;
        e->flags = INDEX_ID | INDEX_DN | INDEX_SERVICE_TYPE;
        return e;
    }
    static handlerReturnCode apply(Top* v, operationType op, IndexElement* e) {
        ObjectLstSet list;
        list.append(e);
        handlerReturnCode rc = dynamic_cast<Vertex7603*>(v)->handleIndexLocalSapNames(op, list);
        EXPECT_EQ(0, list.length()) << "the index or the builder took the element, or it went";
        return rc;
    }
    static std::vector<Dn*> names(Top* sap, bool users) {
        ObjectLstSet view;
        auto* s = dynamic_cast<Sap2*>(sap);
        if (users) s->HandleUserEntityNames(GET, view);
        else s->HandleProviderEntityNames(GET, view);
        std::vector<Dn*> out;
        for (ObjectListElement* c = view.firstCell(); c != nullptr; c = c->next)
            out.push_back(static_cast<Dn*>(c->elementPtr));
        view.restart();
        return out;
    }
    bool sapExists(const char* address) {
        OctetString a = S(address);
        return _rootName.getInstance(SAP_NAME_BINDING, 4L, &a) != nullptr;
    }
};

TEST_F(SapIndex, AddChangeRemoveAndTheSapGoesWithItsLastUser) {
    Top* v = vertex("r1");
    Top* s1 = make(_rootName, sapDn(4, "00:aa"));
    Top* s2 = make(_rootName, sapDn(4, "00:bb"));
    ASSERT_TRUE(v && s1 && s2);
    flush();
    Dn* vn = GetDN(v);
    std::string sent;

    // Two SAPs in one request: two builders, two entries in order.
    EXPECT_EQ(0, apply(v, LOCAL_ADD, sapElement(1, GetDN(s1), 1)));
    EXPECT_EQ(0, apply(v, LOCAL_ADD, sapElement(2, GetDN(s2), 2)));
    EXPECT_EQ(1, pendingCount(NOTIF_VERTEX_ROW * 4 + NOTIF_AVC));
    EXPECT_EQ(std::vector<Dn*>{vn}, names(s1, true));
    EXPECT_EQ(std::vector<Dn*>{vn}, names(s2, false));
    sent += flush();

    // s1 changes from used to provided: it moves, and stays.
    EXPECT_EQ(0, apply(v, LOCAL_REPLACE, sapElement(1, GetDN(s1), 2)));
    EXPECT_TRUE(names(s1, true).empty());
    EXPECT_EQ(std::vector<Dn*>{vn}, names(s1, false));
    sent += flush();
    EXPECT_TRUE(sapExists("00:aa"));

    // Removed by name: the vertex was its last provider.
    auto* request = new IndexElement;
    request->dn = GetDN(s1);
    request->flags = INDEX_DN;
    EXPECT_EQ(0, apply(v, LOCAL_REMOVE, request));
    EXPECT_TRUE(sapExists("00:aa")) << "it goes at the flush";
    sent += flush();
    EXPECT_FALSE(sapExists("00:aa"));

    // Removing it again finds nothing and records nothing.
    request = new IndexElement;
    request->indexId = 1;
    request->flags = INDEX_ID;
    EXPECT_EQ(0, apply(v, LOCAL_REMOVE, request));
    EXPECT_EQ("", flush());

    // The vertex goes: it lets its SAPs go, and s2 with it.
    ASSERT_EQ(3, _rootName.deleteInstance(vn));
    sent += flush();
    EXPECT_FALSE(sapExists("00:bb"));
    expectGolden(GTM_GOLDEN_DIR, "record_sap_index.print", sent);
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(SapIndex, RefusedSapLeavesTheIndexAsItWas) {
    Top* v = vertex("r1");
    ASSERT_NE(nullptr, v);
    flush();
    // A SAP name that is not in the tree: the entity cannot link it.
    Dn* missing = sapDn(4, "00:zz");
    EXPECT_NE(0, apply(v, LOCAL_ADD, sapElement(1, missing, 1)));
    ObjectLstSet view;
    dynamic_cast<Vertex7603*>(v)->handleIndexLocalSapNames(GET, view);
    EXPECT_EQ(0, view.length());
    view.restart();
    EXPECT_EQ("", flush());
    // The entity keeps the name it was refused: it goes before the name.
    ASSERT_EQ(3, _rootName.deleteInstance(GetDN(v)));
    flush();
    releaseDn(missing);
    reports.take();
}

// The states: INITIALIZE reaches the creation entry, a change the state
// entry of the object's row, a refused value changes nothing, and a deleted
// object's states go to its deletion builder, which frees them.
TEST_F(Recording, StatesReachTheStateEntries) {
    Top* v = vertex("r1");
    ASSERT_NE(nullptr, v);
    auto* f = dynamic_cast<Function7603*>(v);
    int enabled = 1;
    EXPECT_EQ(0, f->handleOperationalState(INITIALIZE, enabled));
    ObjectLstSet degraded;
    degraded.append(reinterpret_cast<void*>(intptr_t{6}));
    EXPECT_EQ(0, f->handleAvailabilityStatus(INITIALIZE, degraded));
    std::string sent = flush();

    struct Case {
        const char* what;
        handlerReturnCode (*change)(Function7603*);
        handlerReturnCode rc;
    } cases[] = {
        {"operational state replaced",
         [](Function7603* x) {
             int v = 0;
             return x->handleOperationalState(LOCAL_REPLACE, v);
         },
         HANDLER_DONE},
        {"state out of range",
         [](Function7603* x) {
             int v = 2;
             return x->handleUnknownStatus(LOCAL_REPLACE, v);
         },
         HANDLER_INVALID_VALUE},
        {"alarm added",
         [](Function7603* x) {
             ObjectLstSet a;
             a.append(reinterpret_cast<void*>(intptr_t{1}));
             return x->handleAlarmStatus(LOCAL_ADD, a);
         },
         HANDLER_DONE},
        {"alarm value out of range",
         [](Function7603* x) {
             ObjectLstSet a;
             a.append(reinterpret_cast<void*>(intptr_t{5}));
             return x->handleAlarmStatus(LOCAL_ADD, a);
         },
         HANDLER_INVALID_VALUE},
        {"availability replaced",
         [](Function7603* x) {
             ObjectLstSet a;
             a.append(reinterpret_cast<void*>(intptr_t{1}));
             return x->handleAvailabilityStatus(LOCAL_REPLACE, a);
         },
         HANDLER_DONE},
        {"availability removed twice in one request",
         [](Function7603* x) {
             ObjectLstSet a;
             a.append(reinterpret_cast<void*>(intptr_t{1}));
             handlerReturnCode rc = x->handleAvailabilityStatus(LOCAL_REMOVE, a);
             return rc != 0 ? rc : x->handleAvailabilityStatus(LOCAL_REMOVE, a);
         },
         HANDLER_DONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, c.change(f)) << c.what;
        sent += std::string("-- ") + c.what + "\n" + flush();
    }
    ObjectLstSet view;
    f->handleAlarmStatus(GET, view);
    EXPECT_EQ(1, view.length());
    view.restart();
    // Deleted holding an alarm: the deletion builder takes the states.
    ASSERT_EQ(3, _rootName.deleteInstance(GetDN(v)));
    sent += "-- deleted\n" + flush();
    expectGolden(GTM_GOLDEN_DIR, "record_states.print", sent);
    EXPECT_EQ("", joined(reports.take()));
}

// A graph's members' rows, their additional information and the
// additional graph information through the graph's handlers: each change
// is one entry, the members follow the index, and a member that goes
// leaves its row.
TEST_F(Recording, GraphListsThroughTheirHandlers) {
    Top* g = graph("G");
    Top* v1 = vertex("v1");
    Top* v2 = vertex("v2");
    Top* v3 = vertex("v3");
    ASSERT_TRUE(g && v1 && v2 && v3);
    flush();
    auto* graphObj = dynamic_cast<Graph7603*>(g);
    auto member = [](int id, Top* v) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = GetDN(v);
        e->flags = INDEX_ID | INDEX_DN;
        return e;
    };
    auto apply = [&](handlerReturnCode (Graph7603::*h)(operationType, ObjectLstSet&), operationType op, void* e) {
        ObjectLstSet list;
        list.append(e);
        handlerReturnCode rc = (graphObj->*h)(op, list);
        EXPECT_EQ(0, list.length());
        return rc;
    };
    auto holders = [](Top* v) {
        ObjectLstSet view;
        dynamic_cast<Vertex*>(v)->handleLocalIsVertexOf(GET, view);
        int n = view.length();
        view.restart();
        return n;
    };
    std::string sent;
    // Two members in one request: two entries.
    EXPECT_EQ(0, apply(&Graph7603::handleIndexMembers, LOCAL_ADD, member(1, v1)));
    EXPECT_EQ(0, apply(&Graph7603::handleIndexMembers, LOCAL_ADD, member(2, v2)));
    EXPECT_EQ(1, pendingCount(NOTIF_GRAPH_ROW * 4 + NOTIF_AVC));
    EXPECT_EQ(2, graphObj->collection.length());
    EXPECT_EQ(1, holders(v1));
    sent += "-- two members\n" + flush();
    // Row 1 now names v3: v1 leaves, v3 joins.
    EXPECT_EQ(0, apply(&Graph7603::handleIndexMembers, LOCAL_REPLACE, member(1, v3)));
    EXPECT_EQ(0, holders(v1));
    EXPECT_EQ(1, holders(v3));
    sent += "-- row 1 replaced\n" + flush();
    // Additional information of v2 and of the graph.
    IndexElement* where = member(2, v2);
    where->xCoordinate = 10;
    where->yCoordinate = 20;
    where->flags |= INDEX_X | INDEX_Y;
    EXPECT_EQ(0, apply(&Graph7603::handleMemberAddInfo, LOCAL_ADD, where));
    auto* info = new AddInfoElement;
    info->indexId = 5;
    info->flags = ADDINFO_INDEX | ADDINFO_DESCRIPTION;
    info->description = "overview";
    EXPECT_EQ(0, apply(&Graph7603::handleGraphAddInfo, LOCAL_ADD, info));
    sent += "-- additional information\n" + flush();
    info = new AddInfoElement;
    info->indexId = 5;
    info->flags = ADDINFO_INDEX | ADDINFO_DESCRIPTION;
    info->description = "detail";
    EXPECT_EQ(0, apply(&Graph7603::handleGraphAddInfo, LOCAL_REPLACE, info));
    sent += "-- graph information replaced\n" + flush();
    // v2 goes: its row and its additional row go with it.
    ASSERT_EQ(3, _rootName.deleteInstance(GetDN(v2)));
    EXPECT_EQ(1, graphObj->collection.length());
    sent += "-- member deleted\n" + flush();
    info = new AddInfoElement;
    info->indexId = 5;
    info->flags = ADDINFO_INDEX;
    EXPECT_EQ(0, apply(&Graph7603::handleGraphAddInfo, LOCAL_REMOVE, info));
    sent += "-- graph information removed\n" + flush();
    ObjectLstSet two;
    two.append(new AddInfoElement);
    two.append(new AddInfoElement);
    EXPECT_EQ(HANDLER_INVALID_VALUE, graphObj->handleGraphAddInfo(LOCAL_ADD, two));
    for (ObjectListElement* c = two.firstCell(); c != nullptr; c = c->next) delete static_cast<AddInfoElement*>(c->elementPtr);
    expectGolden(GTM_GOLDEN_DIR, "record_graph_lists.print", sent);
    EXPECT_EQ("", joined(reports.take()));
}

// A connection's underlying connections and an arc's components through
// their index handlers: each row is an entry, the names follow on both
// sides, and a row goes when the connection or arc it names is deleted.
TEST_F(Recording, UnderlyingRowsThroughTheirHandlers) {
    Top* v = vertex("V");
    Top* w = vertex("W");
    Top* c1 = make(_rootName, connOfVertexDn(6, "V", 1));
    Top* c2 = make(_rootName, connOfVertexDn(6, "V", 2));
    Top* a1 = make(_rootName, arcVVDn(6, "V", 6, "W", 1));
    Top* a2 = make(_rootName, arcVVDn(6, "V", 6, "W", 2));
    ASSERT_TRUE(v && w && c1 && c2 && a1 && a2);
    flush();
    auto row = [](int id, Top* t, int kind) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = GetDN(t);
        e->kind = kind;
        e->flags = INDEX_ID | INDEX_DN | INDEX_KIND;
        return e;
    };
    auto supported = [](Top* t) {
        ObjectLstSet view;
        dynamic_cast<SinglePeerConnection*>(t)->handleSupportedConnectionNames(GET, view);
        int n = view.length();
        view.restart();
        return n;
    };
    auto* conn = dynamic_cast<SimpleConnection7603*>(c1);
    auto* arc = dynamic_cast<Arc7603*>(a1);
    ObjectLstSet list;
    list.append(row(1, c2, 1));
    EXPECT_EQ(0, conn->handleIndexUnderlyingConnection(LOCAL_ADD, list));
    list.clearList();
    list.append(row(1, a2, 2));
    EXPECT_EQ(0, arc->handleIndexComponentNames(LOCAL_ADD, list));
    list.clearList();
    EXPECT_EQ(1, dynamic_cast<SinglePeerConnection*>(c1)->underlyingConnectionNames.length());
    EXPECT_EQ(1, supported(c2));
    EXPECT_EQ(1, arc->componentNames.names.length());
    EXPECT_EQ(1, supported(a2));
    std::string sent = "-- added\n" + flush();
    // The underlying connection and the component go: their rows with them.
    ASSERT_EQ(3, _rootName.deleteInstance(GetDN(c2)));
    ASSERT_EQ(3, _rootName.deleteInstance(GetDN(a2)));
    EXPECT_EQ(0, dynamic_cast<SinglePeerConnection*>(c1)->underlyingConnectionNames.length());
    EXPECT_EQ(0, arc->componentNames.names.length());
    ObjectLstSet view;
    conn->handleIndexUnderlyingConnection(GET, view);
    EXPECT_EQ(0, view.length());
    view.restart();
    sent += "-- deleted\n" + flush();
    expectGolden(GTM_GOLDEN_DIR, "record_underlying.print", sent);
    EXPECT_EQ("", joined(reports.take()));
}

}  // namespace

namespace {

// A deleted object's deletion builder, which holds its name, takes its
// type and texts over until the flush frees them.
TEST_F(Recording, ADeletedObjectHandsItsTextsToItsDeletionBuilder) {
    struct Case {
        const char* name;
        Top* (*make)();
        int row;
        Common7603Values* (*common)(NotifBuilder*);
    } cases[] = {
        {"vertex", [] { return make(_rootName, vertexDn(6, "gone")); }, NOTIF_VERTEX_ROW,
         [](NotifBuilder* b) { return &dynamic_cast<Vertex7603OD*>(b)->common; }},
        {"graph", [] { return make(_rootName, graphDn("1.3.6.1.4.1.2.1", "gone")); }, NOTIF_GRAPH_ROW,
         [](NotifBuilder* b) { return &dynamic_cast<Graph7603OD*>(b)->common; }},
        {"arc",
         [] {
             make(_rootName, vertexDn(6, "a"));
             return make(_rootName, arcVVDn(6, "a", 6, "b", 3));
         },
         NOTIF_ARC_ROW, [](NotifBuilder* b) { return &dynamic_cast<Arc7603OD*>(b)->common; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Top* t = c.make();
        ASSERT_NE(nullptr, t);
        setLabel(t, INITIALIZE, "last words");
        int type = 2;
        common(t)->handleType(INITIALIZE, type);
        flush();
        Dn* name = GetDN(t);
        ASSERT_EQ(3, _rootName.deleteInstance(name));
        NotifBuilder* od = _notifTable[c.row * 4 + NOTIF_OD];
        ASSERT_NE(nullptr, od);
        EXPECT_EQ(name, od->builderLink) << "the builder holds the name";
        Common7603Values* v = c.common(od);
        ASSERT_NE(nullptr, v->label);
        EXPECT_EQ("last words", std::string(v->label->getStrPtr(), v->label->getLen()));
        EXPECT_EQ(2, v->type);
        EXPECT_EQ(nullptr, v->icon) << "an empty text stays out";
        EXPECT_NE(std::string::npos, flush().find("Delete Notification"));
    }
    EXPECT_EQ("", joined(reports.take()));
}

}  // namespace
