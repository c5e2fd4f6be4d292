// Traps and get replies when memory runs out: this program replaces
// operator new so that the n-th allocation from now fails. Each allocation
// of a trap method and of a reply fails in turn: the result is a failure's
// code or the whole change, and nothing leaks (LeakSanitizer checks at
// exit).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <memory>
#include <string>

#include "gtmgetreply.h"
#include "gtmtrapmethod.h"
#include "nametreefixture.h"

namespace {

// A value n lets n allocations through and fails the next one. With 2, two allocations take it to
// 1 and then 0, and the third gets nullptr and sets it back to -1. If the armed call makes only
// two allocations the value stays at 0, so after the call -1 means that the failure was really
// injected and anything else means that the call ran to its end untouched.
std::atomic<long> g_countdown{-1};  // allocations left before one fails; -1 none fails

void* tryAlloc(std::size_t n) {
    long left = g_countdown.load();
    if (left == 0) {
        // Disarming before the failure is returned makes it a single one: whatever the code under
        // test allocates while it unwinds or reports the error succeeds again.
        g_countdown = -1;
        return nullptr;
    }
    if (left > 0) g_countdown = left - 1;
    // malloc(0) may return nullptr, which the callers below would take for an injected failure, so
    // an empty request asks for one byte.
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

// The throwing form must not return nullptr, so the failure becomes std::bad_alloc here.
// Allocations made inside the library's own containers and strings through the standard allocator
// come this way too and are counted with the rest.
void* operator new(std::size_t n) {
    void* p = tryAlloc(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) {
    void* p = tryAlloc(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
// The nothrow forms draw on the same countdown, so code that tests for nullptr and code that
// catches bad_alloc are both reached by one numbering of the allocations.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
// The replaced allocation functions take their memory from malloc, so free
// is their match; GCC at -O2 sees only the free inside an operator delete
// and calls it mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The array, sized and nothrow forms are replaced as well, so that each block goes back to free()
// whichever form the compiler picks. The nothrow ones run when a constructor throws inside a new
// (std::nothrow) expression.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace gtmtest;

namespace {

// The length leaves out the terminating zero. The string is a heap object that the row receives as
// a plain pointer; the tests build their traps while the countdown is -1, so these allocations are
// not numbered.
OctetString* str(const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); }

// The binding makes the A end a vertex, with a number as its protocol, and the Z end a graph, with
// a string as its protocol. The five bits of 0x1F are enough to name the arc: the delete and get
// tests keep just these after they drop the label. The lookups through arcVGDn() repeat the values
// set here, so a change of one must be made in both.
std::unique_ptr<Entry> arcTrap() {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(arcTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(ARC_VERTEX_GRAPH_NAME_BINDING);
    e->setValidAttributes(0x1F | 0x40 | 0x80);
    arcEntryType& r = e->getRow().arcEntry;
    r.aEndpointProtocol.vertex = 6;
    r.aEndpointName = str("router-1");
    r.zEndpointProtocol.graph = str("1.3.6");
    r.zEndpointName = str("campus");
    r.arcIndexId = 0;
    r.label = str("uplink");
    r.aDetailsIndexId = 0;
    return e;
}

// A vertex and a connection of it.
std::unique_ptr<Entry> connTrap() {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(simpleConnTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(SIMPLE_CONN_VERTEX_NAME_BINDING);
    e->setValidAttributes(0x7 | 0x10 | 0x100);
    simpleConnectionEntryType& r = e->getRow().simpleConnectionEntry;
    r.localEndpointProtocol.vertex = 6;
    r.localEndpointName = str("router-1");
    r.simpleConnIndexId = 4;
    r.label = str("port 4");
    r.managementExtension = str("1.3.6.1");
    return e;
}

// Each round starts from an empty tree and fails one allocation later than the round before, until
// a round returns 0 with nothing injected. The bound of 400 only stops a loop that never gets
// there: a method that keeps returning an error leaves whole false, and the check after the loop
// reports it.
TEST(TrapMethodNoMemory, EachAllocationOfACreateFailsInTurn) {
    bool whole = false;
    int failures = 0;
    for (long n = 0; !whole && n < 400; n++) {
        _rootName.removeSubtree();
        auto e = connTrap();
        GtmError(0, "");
        // Arming comes last, after the tree is emptied, the trap built and the error cleared, so
        // that allocation 0 is the first one made by TrapToMethod().
        g_countdown = n;
        int rc = TrapToMethod(*e);
        // This has to be read before the next line, which sets -1 in either case. That reset
        // matters when the method made no more than n allocations: the count left over would
        // otherwise fail an allocation of the test itself.
        bool injected = g_countdown.load() == -1;
        g_countdown = -1;
        if (rc != 0) {
            failures++;
            continue;
        }
        // The method returned 0 although an allocation failed, so the change may lack something
        // optional. Such a round is neither a failure nor proof of the whole change, and the next
        // n is tried.
        if (injected) continue;
        Dn* dn = connOfVertexDn(6, "router-1", 4);
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        Common7603* c = t != nullptr ? dynamic_cast<Common7603*>(t) : nullptr;
        ASSERT_NE(nullptr, c) << n;
        OctetString label;
        c->handleLabel(GET, label);
        EXPECT_EQ(std::string("port 4"), std::string(label.getStrPtr(), label.getLen())) << n;
        label.restart();
        whole = true;
    }
    EXPECT_TRUE(whole);
    // This keeps the test from passing without having tested anything. If the replaced operators
    // were not in use, round 0 would find the countdown still at 0, count as a whole run and leave
    // failures at 0.
    EXPECT_GT(failures, 3);
    // The tree hangs from the global _rootName that the other tests use too, so it is emptied
    // before the next one runs.
    _rootName.removeSubtree();
}

// An arc whose end could not list it keeps no name of that end: taking the
// tree down after each failure must not follow a freed vertex's name
// (AddressSanitizer reports it if it does).
TEST(TrapMethodNoMemory, EachAllocationOfAnArcCreateFailsInTurn) {
    bool whole = false;
    int failures = 0;
    for (long n = 0; !whole && n < 600; n++) {
        _rootName.removeSubtree();
        auto e = arcTrap();
        GtmError(0, "");
        g_countdown = n;
        int rc = TrapToMethod(*e);
        bool injected = g_countdown.load() == -1;
        g_countdown = -1;
        // The arc is looked up before rc is examined, because the rule about its ends must hold
        // after a failed create as well. A failure may leave no arc, which is accepted, or an arc
        // that knows one end or none.
        Dn* dn = arcVGDn(6, "router-1", "1.3.6", "campus", 0);
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        Arc* arc = t != nullptr ? dynamic_cast<Arc*>(t) : nullptr;
        if (arc != nullptr) {
            // Whatever end the arc names lists the arc.
            Dn* ends[2] = {nullptr, nullptr};
            arc->handleAEndpointName(GET, ends[0]);
            arc->handleZEndpointName(GET, ends[1]);
            Dn* me = GetDN(t);
            for (Dn* end : ends) {
                // An end that stayed null is allowed: it is how an arc appears when that end could
                // not list it. An end that is named must resolve to a vertex object in the tree,
                // and seek() must find the arc's own name in that vertex's list.
                if (end == nullptr) continue;
                Top* v = _rootName.getInstance(end);
                Vertex* vx = v != nullptr ? dynamic_cast<Vertex*>(v) : nullptr;
                ASSERT_NE(nullptr, vx) << n;
                ObjectLstSet arcs;
                vx->handleAttachedArcs(GET, arcs);
                EXPECT_GE(arcs.seek(me), 0) << n;
                arcs.restart();
            }
        }
        if (rc != 0) {
            failures++;
            continue;
        }
        if (injected) continue;
        // Only a round with no injected failure has to have produced the arc; in the earlier
        // rounds a missing one is no error.
        ASSERT_NE(nullptr, arc) << n;
        whole = true;
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(failures, 3);
    _rootName.removeSubtree();
}

// The same of an arc's deletion: a vertex never goes on listing an arc that
// is gone.
TEST(TrapMethodNoMemory, EachAllocationOfAnArcDeleteFailsInTurn) {
    bool whole = false;
    for (long n = 0; !whole && n < 600; n++) {
        _rootName.removeSubtree();
        auto e = arcTrap();
        // The arc is created afresh in each round with the countdown off, so every deletion starts
        // from the same complete arc and its allocations keep the same numbers.
        ASSERT_EQ(0, TrapToMethod(*e)) << n;
        auto d = arcTrap();
        d->setNotifId(gtmDelete);
        // The request to delete carries only the naming fields. The label is freed here and its
        // pointer cleared, so that the entry no longer refers to freed memory, and the mask is cut
        // to 0x1F to match.
        delete d->getRow().arcEntry.label;
        d->getRow().arcEntry.label = nullptr;
        d->setValidAttributes(0x1F);
        GtmError(0, "");
        g_countdown = n;
        int rc = TrapToMethod(*d);
        bool injected = g_countdown.load() == -1;
        g_countdown = -1;
        Dn* dn = arcVGDn(6, "router-1", "1.3.6", "campus", 0);
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        Dn* vdn = vertexDn(6, "router-1");
        Top* v = _rootName.getInstance(vdn);
        releaseDn(vdn);
        Vertex* vx = v != nullptr ? dynamic_cast<Vertex*>(v) : nullptr;
        // The vertex must still be there in every round, including the one in which the arc is
        // fully deleted: removing an arc does not remove its end.
        ASSERT_NE(nullptr, vx) << n;
        ObjectLstSet arcs;
        vx->handleAttachedArcs(GET, arcs);
        // The two sides must agree whatever rc says: either the arc is still in the tree and
        // listed once, or it is gone and the list is empty. An arc removed from the tree but still
        // listed would give 0 against 1.
        EXPECT_EQ(t != nullptr ? 1 : 0, arcs.length()) << n;
        arcs.restart();
        if (rc == 0 && !injected) {
            EXPECT_EQ(nullptr, t) << n;
            whole = true;
        }
    }
    EXPECT_TRUE(whole);
    _rootName.removeSubtree();
}

// The mask has one bit for each field set: 0x7F for the seven from memberProtocol to
// memberComponentName, and 0x180 more for the label and icon, which makes 0x1FF on a create. A
// delete leaves both texts out of the row and out of the mask.
std::unique_ptr<Entry> memberTrap(gtmNotification n) {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(membersTableId);
    e->setNotifId(n);
    e->setNameBinding(INVALID_NAME_BINDING);
    membersEntryType& r = e->getRow().membersEntry;
    r.memberProtocol = str("1.3");
    r.memberName = str("campus");
    r.memberIndexId = 3;
    r.memberType = 1;
    r.memberNameBinding = VERTEX_NAME_BINDING;
    r.memberComponentProtocol.vertex = 6;
    r.memberComponentName = str("router-1");
    attributeBitmap mask = 0x7F;
    if (n == gtmCreate) {
        r.memberLabel = str("core");
        r.memberIcon = str("1.3.6.1");
        mask |= 0x180;
    }
    e->setValidAttributes(mask);
    return e;
}

// A member's create and delete with each allocation failing in turn: every
// string of the trap ends in the model or is freed, the vertex lists the
// graph exactly when the graph lists the vertex, and the tree comes down
// cleanly.
TEST(TrapMethodNoMemory, EachAllocationOfAMemberCreateAndDeleteFailsInTurn) {
    for (gtmNotification n : {gtmCreate, gtmDelete}) {
        bool whole = false;
        int failures = 0;
        for (long k = 0; !whole && k < 600; k++) {
            _rootName.removeSubtree();
            // The tree has just been emptied, so a delete needs its member put back first, with no
            // failure injected.
            if (n == gtmDelete) {
                auto c = memberTrap(gtmCreate);
                ASSERT_EQ(0, TrapToMethod(*c)) << k;
            }
            auto e = memberTrap(n);
            GtmError(0, "");
            g_countdown = k;
            int rc = TrapToMethod(*e);
            bool injected = g_countdown.load() == -1;
            g_countdown = -1;
            Dn* gdn = graphDn("1.3", "campus");
            Top* g = _rootName.getInstance(gdn);
            releaseDn(gdn);
            Dn* vdn = vertexDn(6, "router-1");
            Top* v = _rootName.getInstance(vdn);
            releaseDn(vdn);
            // Both counts start at 0 and stay there when the graph or the vertex does not exist. A
            // create that got as far as the graph but not the vertex therefore passes only if the
            // graph lists no member.
            int listed = 0, holders = 0;
            if (auto* graph = g != nullptr ? dynamic_cast<Graph7603*>(g) : nullptr) {
                ObjectLstSet members;
                graph->handleIndexMembers(GET, members);
                listed = members.length();
                members.restart();
            }
            if (auto* vertex = v != nullptr ? dynamic_cast<Vertex*>(v) : nullptr) {
                ObjectLstSet graphs;
                vertex->handleLocalIsVertexOf(GET, graphs);
                holders = graphs.length();
                graphs.restart();
            }
            EXPECT_EQ(listed, holders) << k;
            if (rc != 0) failures++;
            if (rc == 0 && !injected) {
                // Equal counts alone would also hold if nothing had been done, so the complete
                // round checks the number itself: 1 after a create, 0 after a delete.
                EXPECT_EQ(n == gtmCreate ? 1 : 0, listed) << k;
                whole = true;
            }
        }
        EXPECT_TRUE(whole) << n;
        // Only the create is held to a minimum number of failure codes; the delete just has to
        // reach a complete round.
        if (n == gtmCreate) {
            EXPECT_GT(failures, 3);
        }
    }
    _rootName.removeSubtree();
}

// Rows of the index tables: a SAP of a vertex, an underlying connection
// of a connection, a component of an arc, a graph's member or attached
// arc, each with its strings.
std::unique_ptr<Entry> sapTrap() {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(sapTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(INVALID_NAME_BINDING);
    sapEntryType& r = e->getRow().sapEntry;
    r.sapVertexProtocol = 6;
    r.sapVertexName = str("router-1");
    r.sapVertexIndexId = 1;
    r.sapProtocol = 9;
    r.sapAddress = str("a-1");
    r.sapServiceType = USED_7603;
    r.sapType = VALID_7603;
    e->setValidAttributes(0x7F);
    return e;
}

// The owner is connection 1 of the vertex, the same one that indexLength() looks up, and the row
// refers to connection 2 of a graph. The mask has twelve bits for the twelve fields set.
std::unique_ptr<Entry> ulcTrap() {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(ulConnectionTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(SIMPLE_CONN_VERTEX_NAME_BINDING);
    ulConnectionEntryType& r = e->getRow().ulConnectionEntry;
    r.ulcEndpointProtocol.vertex = 6;
    r.ulcEndpointName = str("router-1");
    r.ulcEndpointId = 1;
    r.ulcIndexId = 1;
    r.ulcType = VALID_7603;
    r.underlyingConnectionKind = SERIAL_7603;
    r.uconnNameBinding = SIMPLE_CONN_GRAPH_NAME_BINDING;
    r.uconnEndpointProtocol.graph = str("1.3.6");
    r.uconnEndpointName = str("campus");
    r.uconnSimpleConnId = 2;
    r.ulcLabel = str("trunk");
    r.ulcIcon = str("1.3.6.7");
    e->setValidAttributes(0x7 | 0x8 | 0x10 | 0x20 | 0x3C0 | 0x18000);
    return e;
}

// The two arcs run in opposite directions, so the bindings differ and the number and string
// protocols change sides: the owner goes from vertex to graph, the underlying arc from graph to
// vertex. The graph "campus" is an end of both.
std::unique_ptr<Entry> ulaTrap() {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(ulArcTableId);
    e->setNotifId(gtmCreate);
    e->setNameBinding(ARC_VERTEX_GRAPH_NAME_BINDING);
    ulArcEntryType& r = e->getRow().ulArcEntry;
    r.ulaAendpointProtocol.vertex = 6;
    r.ulaAendpointName = str("router-1");
    r.ulaZendpointProtocol.graph = str("1.3.6");
    r.ulaZendpointName = str("campus");
    r.ulaIndexId = 1;
    r.uconnNameBinding = ARC_GRAPH_VERTEX_NAME_BINDING;
    r.uconnAendpointProtocol.graph = str("1.3.6");
    r.uconnAendpointName = str("campus");
    r.uconnZendpointProtocol.vertex = 6;
    r.uconnZendpointName = str("router-2");
    r.ulaType = VALID_7603;
    r.underlyingArcKind = SERIAL_7603;
    r.ulaLabel = str("leg");
    r.ulaIcon = str("1.3.6.8");
    e->setValidAttributes(0x1F | 0x20 | 0x39C0 | 0x600 | 0x600000);
    return e;
}

std::unique_ptr<Entry> graphArcTrap(tableIds table) {
    std::unique_ptr<Entry> e(new Entry());
    e->setTableId(table);
    e->setNotifId(gtmCreate);
    e->setNameBinding(INVALID_NAME_BINDING);
    // The two rows share their layout up to the member arc's texts.
    maGraphEntryType& r = e->getRow().maGraphEntry;
    r.maGraphProtocol = str("1.3");
    r.maGraphName = str("campus");
    r.maIndexId = 1;
    r.maType = VALID_7603;
    r.maNameBinding = ARC_VERTEX_GRAPH_NAME_BINDING;
    r.maAendpointProtocol.vertex = 6;
    r.maAendpointName = str("router-1");
    r.maZendpointProtocol.graph = str("1.3.6");
    r.maZendpointName = str("core");
    r.maArcIndexId = 0;
    // Ten bits for the ten fields from maGraphProtocol to maArcIndexId. The label and icon add
    // 0xC00, giving 0xFFF, and are set for the member arc only, since the attached arc's row does
    // not share the layout beyond this point.
    attributeBitmap mask = 0x3FF;
    if (table == maGraphTableId) {
        r.maLabel = str("drawn");
        r.maIcon = str("1.3.6.9");
        mask |= 0xC00;
    }
    e->setValidAttributes(mask);
    return e;
}
std::unique_ptr<Entry> maTrap() { return graphArcTrap(maGraphTableId); }
std::unique_ptr<Entry> aaTrap() { return graphArcTrap(aaGraphTableId); }

// How many rows the index of the row's owner holds, -1 without the owner.
int indexLength(tableIds table) {
    // The names must stay equal to those in the trap builders above. A mismatch would give -1,
    // which is neither the 1 expected after a complete create nor the 0 expected after a complete
    // delete.
    Dn* dn = table == sapTableId            ? vertexDn(6, "router-1")
             : table == ulConnectionTableId ? connOfVertexDn(6, "router-1", 1)
             : table == ulArcTableId        ? arcVGDn(6, "router-1", "1.3.6", "campus", 0)
                                            : graphDn("1.3", "campus");
    Top* t = _rootName.getInstance(dn);
    releaseDn(dn);
    if (t == nullptr) return -1;
    ObjectLstSet lent;
    if (table == sapTableId) dynamic_cast<Vertex7603*>(t)->handleIndexLocalSapNames(GET, lent);
    else if (table == ulConnectionTableId) dynamic_cast<SimpleConnection7603*>(t)->handleIndexUnderlyingConnection(GET, lent);
    else if (table == ulArcTableId) dynamic_cast<Arc7603*>(t)->handleIndexComponentNames(GET, lent);
    else if (table == maGraphTableId) dynamic_cast<Graph7603*>(t)->handleIndexMemberArcs(GET, lent);
    else dynamic_cast<Graph7603*>(t)->handleIndexAttachedArcs(GET, lent);
    int n = lent.length();
    lent.restart();
    return n;
}

// A create and then a delete of each, with each allocation failing in
// turn: every string of the trap ends in the model or is freed
// (LeakSanitizer), a failure is a code or a row left out, and the tree
// comes down cleanly.
TEST(TrapMethodNoMemory, EachAllocationOfAnIndexRowCreateAndDeleteFailsInTurn) {
    // No trap creates the owner beforehand. The tree is empty before each create, yet a complete
    // round must find the owner with one row, so the create of a row also has to bring in the
    // vertex, connection, arc or graph that holds it.
    struct Case {
        const char* name;
        std::unique_ptr<Entry> (*make)();
    } cases[] = {{"SAP", sapTrap},      {"underlying connection", ulcTrap}, {"underlying arc", ulaTrap},
                 {"member arc", maTrap}, {"attached arc", aaTrap}};
    for (const Case& c : cases) {
        for (gtmNotification n : {gtmCreate, gtmDelete}) {
            bool whole = false;
            int failures = 0;
            for (long k = 0; !whole && k < 800; k++) {
                _rootName.removeSubtree();
                if (n == gtmDelete) {
                    auto made = c.make();
                    ASSERT_EQ(0, TrapToMethod(*made)) << c.name << " " << k;
                }
                auto e = c.make();
                // The delete reuses the create's entry with all its strings and its full mask, so
                // the method also has to dispose of texts that a deletion has no use for.
                e->setNotifId(n);
                GtmError(0, "");
                g_countdown = k;
                int rc = TrapToMethod(*e);
                bool injected = g_countdown.load() == -1;
                g_countdown = -1;
                // The table id is taken first because e.reset() destroys the entry. The index is
                // then read with the trap already gone. After a failure any row count is accepted,
                // -1 for a missing owner included.
                tableIds table = e->getTableId();
                e.reset();
                int rows = indexLength(table);
                if (rc != 0) failures++;
                if (rc == 0 && !injected) {
                    EXPECT_EQ(n == gtmCreate ? 1 : 0, rows) << c.name << " " << k;
                    whole = true;
                }
            }
            EXPECT_TRUE(whole) << c.name << " " << n;
            if (n == gtmCreate) {
                EXPECT_GT(failures, 3) << c.name;
            }
        }
    }
    _rootName.removeSubtree();
}

// The replies of each index table's row with each allocation failing in
// turn: no list and the lack of memory current, or the whole reply; no
// reply or string leaks (LeakSanitizer).
TEST(TrapMethodNoMemory, EachAllocationOfAnIndexRowsReplyFailsInTurn) {
    struct Case {
        const char* name;
        std::unique_ptr<Entry> (*make)();
        EntryLst* (*get)(Entry&, Top*);
    } cases[] = {{"SAP", sapTrap, GetSap},
                 {"underlying connection", ulcTrap, GetUnderlyingConnection},
                 {"underlying arc", ulaTrap, GetUlArc},
                 {"member arc", maTrap, GetMemberArc},
                 {"attached arc", aaTrap, GetAttachedArc}};
    for (const Case& c : cases) {
        _rootName.removeSubtree();
        auto made = c.make();
        GtmError(0, "");
        ASSERT_EQ(0, TrapToMethod(*made)) << c.name;
        // The request names the row by its index.
        auto q = c.make();
        tableIds table = q->getTableId();
        q->setNotifId(gtmGet);
        Dn* dn = table == sapTableId            ? vertexDn(6, "router-1")
                 : table == ulConnectionTableId ? connOfVertexDn(6, "router-1", 1)
                 : table == ulArcTableId        ? arcVGDn(6, "router-1", "1.3.6", "campus", 0)
                                                : graphDn("1.3", "campus");
        Top* owner = _rootName.getInstance(dn);
        releaseDn(dn);
        ASSERT_NE(nullptr, owner) << c.name;
        bool whole = false;
        int failures = 0;
        // The model is filled once and the same owner is asked in each round, unlike in the trap
        // tests, which rebuild the tree each time. Clearing the error in each round ensures that a
        // memory error seen below was set by this call.
        for (long n = 0; !whole && n < 100; n++) {
            GtmError(0, "");
            g_countdown = n;
            EntryLst* l = c.get(*q, owner);
            bool injected = g_countdown.load() == -1;
            g_countdown = -1;
            if (l == nullptr) {
                EXPECT_EQ(gtmCode(GTM_MEMORY_ERROR), GtmGetError()) << c.name << " " << n;
                failures++;
                continue;
            }
            // A list can come back although an allocation failed. Its length is then not checked,
            // but it is still released below, as the caller has to free each reply it gets.
            if (!injected) {
                EXPECT_EQ(1, l->length()) << c.name;
                whole = true;
            }
            CleanEntryLst(l);
        }
        EXPECT_TRUE(whole) << c.name;
        EXPECT_GT(failures, 0) << c.name;
    }
    _rootName.removeSubtree();
}

// An arc drawn in a graph takes a new label with each allocation failing
// in turn: the graph's row keeps its old label or shows the new one, the
// new one when the whole change went through, and nothing leaks.
TEST(TrapMethodNoMemory, EachAllocationOfALabelCarriedToADrawingGraphFailsInTurn) {
    bool whole = false;
    for (long n = 0; !whole && n < 400; n++) {
        _rootName.removeSubtree();
        auto drawn = maTrap();
        GtmError(0, "");
        ASSERT_EQ(0, TrapToMethod(*drawn)) << n;
        // arcTrap() cannot serve here, as its Z end is "campus". This change names the arc that
        // maTrap() drew, from router-1 to "core", and carries only the label besides the naming
        // fields.
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(arcTableId);
        e->setNotifId(gtmAVC);
        e->setNameBinding(ARC_VERTEX_GRAPH_NAME_BINDING);
        arcEntryType& r = e->getRow().arcEntry;
        r.aEndpointProtocol.vertex = 6;
        r.aEndpointName = str("router-1");
        r.zEndpointProtocol.graph = str("1.3.6");
        r.zEndpointName = str("core");
        r.label = str("relabelled");
        e->setValidAttributes(0x1F | 0x40);
        GtmError(0, "");
        g_countdown = n;
        int rc = TrapToMethod(*e);
        bool injected = g_countdown.load() == -1;
        g_countdown = -1;
        e.reset();
        Dn* gdn = graphDn("1.3", "campus");
        Top* g = _rootName.getInstance(gdn);
        releaseDn(gdn);
        ASSERT_NE(nullptr, g) << n;
        ObjectLstSet lent;
        dynamic_cast<Graph7603*>(g)->handleIndexMemberArcs(GET, lent);
        ASSERT_EQ(1, lent.length()) << n;
        const IndexElement* row = static_cast<const IndexElement*>(lent.getFirst());
        // The text is copied into a std::string before the list is restarted, so the checks below
        // do not depend on the row. A null pointer is replaced by "", because std::string must not
        // be built from null; an empty label then fails both comparisons.
        std::string label(row->label.getStrPtr() != nullptr ? row->label.getStrPtr() : "", row->label.getLen());
        lent.restart();
        if (rc == 0 && !injected) {
            EXPECT_EQ("relabelled", label) << n;
            whole = true;
        } else {
            // The old label or the new one, never none.
            EXPECT_TRUE(label == "relabelled" || label == "drawn") << n << " [" << label << "]";
        }
    }
    EXPECT_TRUE(whole);
    _rootName.removeSubtree();
}

// A graph's additional row takes a new description with each allocation
// failing in turn: the old description or the new one, never none.
TEST(TrapMethodNoMemory, EachAllocationOfADescriptionChangeFailsInTurn) {
    // Create and change share this builder so that both name row 1 of the same graph; only the
    // notification and the text differ. The five mask bits stand for the five fields set.
    auto row = [](gtmNotification n, const char* description) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(addGraphTableId);
        e->setNotifId(n);
        e->setNameBinding(INVALID_NAME_BINDING);
        addGraphEntryType& r = e->getRow().addGraphEntry;
        r.addGraphProtocol = str("1.3");
        r.addGraphName = str("campus");
        r.addGraphIndexId = 1;
        r.addGraphType = 1;
        r.graphDesc1 = str(description);
        e->setValidAttributes(0x7 | 0x8 | 0x20);
        return e;
    };
    bool whole = false;
    for (long n = 0; !whole && n < 400; n++) {
        _rootName.removeSubtree();
        auto made = row(gtmCreate, "first");
        GtmError(0, "");
        ASSERT_EQ(0, TrapToMethod(*made)) << n;
        auto e = row(gtmAVC, "second");
        GtmError(0, "");
        g_countdown = n;
        int rc = TrapToMethod(*e);
        bool injected = g_countdown.load() == -1;
        g_countdown = -1;
        e.reset();
        Dn* gdn = graphDn("1.3", "campus");
        Top* g = _rootName.getInstance(gdn);
        releaseDn(gdn);
        ASSERT_NE(nullptr, g) << n;
        ObjectLstSet lent;
        dynamic_cast<Graph7603*>(g)->handleGraphAddInfo(GET, lent);
        // The count must stay at 1 in each round: the change has to alter the existing row, not
        // add a second one or lose the first.
        ASSERT_EQ(1, lent.length()) << n;
        const auto* info = static_cast<const AddInfoElement*>(lent.getFirst());
        std::string text(info->description.getStrPtr() != nullptr ? info->description.getStrPtr() : "",
                         info->description.getLen());
        lent.restart();
        if (rc == 0 && !injected) {
            EXPECT_EQ("second", text) << n;
            whole = true;
        } else {
            EXPECT_TRUE(text == "first" || text == "second") << n << " [" << text << "]";
        }
    }
    EXPECT_TRUE(whole);
    _rootName.removeSubtree();
}

TEST(TrapMethodNoMemory, EachAllocationOfAReplyFailsInTurn) {
    auto e = arcTrap();
    ASSERT_EQ(0, TrapToMethod(*e));
    auto q = arcTrap();
    q->setNotifId(gtmGet);
    // With the label removed from the request, the "uplink" expected below can only have come from
    // the stored arc.
    delete q->getRow().arcEntry.label;
    q->getRow().arcEntry.label = nullptr;
    q->setValidAttributes(0x1F);
    Dn* dn = arcVGDn(6, "router-1", "1.3.6", "campus", 0);
    Top* t = _rootName.getInstance(dn);
    releaseDn(dn);
    ASSERT_NE(nullptr, t);
    bool whole = false;
    int failures = 0;
    for (long n = 0; !whole && n < 100; n++) {
        GtmError(0, "");
        g_countdown = n;
        EntryLst* l = GetArc(*q, t);
        bool injected = g_countdown.load() == -1;
        g_countdown = -1;
        if (l == nullptr) {
            EXPECT_EQ(gtmCode(GTM_MEMORY_ERROR), GtmGetError()) << n;
            failures++;
            continue;
        }
        // reset() puts the list at its start and the call operator then yields the first entry. An
        // entry is required even when a failure was injected, while its label is compared only in
        // the complete round.
        l->reset();
        Entry* r = (*l)();
        ASSERT_NE(nullptr, r);
        if (!injected) {
            EXPECT_EQ(std::string("uplink"), std::string(r->getRow().arcEntry.label->getStrPtr(),
                                                         r->getRow().arcEntry.label->getLen()));
            whole = true;
        }
        CleanEntryLst(l);
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(failures, 2);
    _rootName.removeSubtree();
}

}  // namespace
