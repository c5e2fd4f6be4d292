// The naming tree and the model's lists when the system's operator new has
// no memory left: this program replaces operator new so that a test can
// make the n-th allocation from now fail, as the system's operator new
// does, with null (or bad_alloc).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "gtmreports.h"
#include "nametreefixture.h"
#include "notifqueue.h"

namespace {

std::atomic<long> g_countdown{-1};  // allocations left before one fails; -1 none fails

void* tryAlloc(std::size_t n) {
    long left = g_countdown.load();
    if (left == 0) {
        g_countdown = -1;
        return nullptr;
    }
    if (left > 0) g_countdown = left - 1;
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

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
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace gtmtest;

namespace {

// A create made to fail at each of its allocations in turn: every failure is
// reported and gives 5, what earlier steps added stays and is found by the
// next search, and nothing leaks (LeakSanitizer checks at exit).
TEST(NameTreeNoMemory, EachAllocationOfACreateFailsInTurn) {
    struct Case {
        const char* what;
        Dn* (*name)();
        void (*owners)(NameTree&);
    } cases[] = {
        {"graph", [] { return graphDn("1.3.6.1", "G"); }, [](NameTree&) {}},
        {"vertex", [] { return vertexDn(6, "V"); }, [](NameTree&) {}},
        {"sap", [] { return sapDn(6, "addr"); }, [](NameTree&) {}},
        {"connection", [] { return connOfVertexDn(6, "V", 1); }, [](NameTree& t) { make(t, vertexDn(6, "V")); }},
        {"arc", [] { return arcVGDn(6, "V", "1.3", "Z", 1); }, [](NameTree& t) { make(t, vertexDn(6, "V")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GtmReports reports;
        bool made = false;
        for (long fail = 0; fail < 40 && !made; ++fail) {
            SCOPED_TRACE("allocation " + std::to_string(fail));
            NameTree tree;
            c.owners(tree);
            // Intermediate nodes a failed attempt left must be reused, not
            // duplicated: run each failing count, then the create again.
            Dn* dn = c.name();
            reports.take();
            GtmError(0, "");
            g_countdown = fail;
            Top* out = nullptr;
            int rc = tree.createOrGetInstance(dn, out);
            bool failed = g_countdown.load() == -1;
            g_countdown = -1;
            if (!failed) {
                EXPECT_EQ(2, rc);
                made = true;
                continue;
            }
            if (rc == 2) {
                // The failure hit a list of the new object itself (its class
                // set): the object is made all the same.
                EXPECT_NE(nullptr, out);
                continue;
            }
            EXPECT_EQ(5, rc);
            EXPECT_EQ(nullptr, out);
            std::vector<std::string> r = reports.take();
            ASSERT_FALSE(r.empty());
            const std::string& last = r.back();
            EXPECT_TRUE(last == "NameTree::searchRdnInSchemeLst:  Memory Allocation Error" ||
                        last == "NameTree::searchRdnInAvaLst:  Memory Allocation Error" ||
                        last == "NameTree:: allocInstance:  Instance allocation error" ||
                        last == "NameTree:: createOrGetInstance:  GTM Internal Error" ||
                        last == "Dn::Dn:  Memory Allocation Error")
                << joined(r);
            int left = nodesBelow(&tree);
            GtmError(0, "");
            Top* again = nullptr;
            EXPECT_EQ(2, tree.createOrGetInstance(c.name(), again));
            EXPECT_NE(nullptr, again);
            int nodes = nodesBelow(&tree);
            // A second attempt adds at most the nodes the first could not.
            NameTree fresh;
            c.owners(fresh);
            Top* ref = nullptr;
            fresh.createOrGetInstance(c.name(), ref);
            EXPECT_EQ(nodesBelow(&fresh), nodes) << "left " << left;
        }
        EXPECT_TRUE(made);
    }
}

// An instance that cannot be made takes its node and the fathers it leaves
// empty with it.
TEST(NameTreeNoMemory, AnInstanceThatCannotBeMadeTakesItsNode) {
    GtmReports reports;
    NameTree tree;
    make(tree, vertexDn(6, "W"));
    int nodes = nodesBelow(&tree);
    // Count the allocations of a create of the same shape to hit the instance.
    long count = 0;
    for (long fail = 0; fail < 40; ++fail) {
        NameTree probe;
        make(probe, vertexDn(6, "W"));
        Dn* dn = vertexDn(6, "V");
        reports.take();
        g_countdown = fail;
        Top* out = nullptr;
        probe.createOrGetInstance(dn, out);
        g_countdown = -1;
        std::vector<std::string> r = reports.take();
        if (!r.empty() && r.back() == "NameTree:: allocInstance:  Instance allocation error") {
            count = fail;
            break;
        }
    }
    ASSERT_GT(count, 0);
    Dn* dn = vertexDn(6, "V");
    g_countdown = count;
    Top* out = nullptr;
    EXPECT_EQ(5, tree.createOrGetInstance(dn, out));
    g_countdown = -1;
    EXPECT_EQ(nodes, nodesBelow(&tree)) << "the value node went, the protocol node stays with W";
    GtmError(0, "");
}

// The model's deletions and changes made to fail at each allocation in
// turn, on lists long enough to keep their look-up: whatever fails, no row
// or set is left naming what was deleted (the sanitizer would see it
// followed at the teardown), nothing leaks, and a later search finds what
// a walk finds (debug builds check every answer against the walk).
class ModelNoMemory : public ::testing::Test {
protected:
    void SetUp() override { InitNotifTable(); }
    void TearDown() override {
        g_countdown = -1;
        _rootName.removeSubtree();
        SendNotif();
        resetNotifQueue();
        GtmError(0, "");
    }
    static Graph7603* graph(const char* name) {
        return dynamic_cast<Graph7603*>(make(_rootName, graphDn("1.3.6.1.4.1.9", name)));
    }
    static Arc7603* arc(int i) {
        Top* t = nullptr;
        _rootName.createOrGetInstance(arcVVDn(6, "a", 6, "b", i), t);
        return dynamic_cast<Arc7603*>(t);
    }
    static IndexElement* row(int id, Dn* dn) { return indexRow(id, dn); }
    static void add(Graph7603* g, handlerReturnCode (Graph7603::*h)(operationType, ObjectLstSet&), int id, Dn* dn) {
        ObjectLstSet one;
        one.append(row(id, dn));
        EXPECT_EQ(0, (g->*h)(LOCAL_ADD, one));
        SendNotif();
    }
    static int rows(Graph7603* g, handlerReturnCode (Graph7603::*h)(operationType, ObjectLstSet&), Dn* named) {
        ObjectLstSet view;
        (g->*h)(GET, view);
        int n = static_cast<ObjectLstIndex&>(view).findByDn(named) != nullptr;
        view.restart();
        return n;
    }
    static int holders(Arc7603* a) {
        ObjectLstSet view;
        a->handleLocalIsArcMemberOf(GET, view);
        int n = view.length();
        view.restart();
        a->handleLocalIsArcAttachedGraphOf(GET, view);
        n += view.length();
        view.restart();
        return n;
    }
    GtmReports reports;
};

TEST_F(ModelNoMemory, EachAllocationOfADrawnArcsDeleteFailsInTurn) {
    make(_rootName, vertexDn(6, "a"));
    make(_rootName, vertexDn(6, "b"));
    bool done = false;
    for (long fail = 0; fail < 200 && !done; ++fail) {
        SCOPED_TRACE("allocation " + std::to_string(fail));
        Graph7603* g = graph("G");
        Graph7603* h = graph("H");
        ASSERT_TRUE(g && h);
        for (int i = 1; i <= 20; ++i) {
            Arc7603* a = arc(i);
            add(g, &Graph7603::handleIndexMemberArcs, i, GetDN(static_cast<CTop*>(a)));
            add(h, &Graph7603::handleIndexAttachedArcs, i, GetDN(static_cast<CTop*>(a)));
        }
        Dn* gone = GetDN(static_cast<CTop*>(arc(7)));
        g_countdown = fail;
        int rc = _rootName.deleteInstance(gone);
        done = g_countdown.load() != -1;
        g_countdown = -1;
        EXPECT_EQ(3, rc);
        SendNotif();
        // The freed name is only compared, never followed.
        EXPECT_EQ(0, rows(g, &Graph7603::handleIndexMemberArcs, gone));
        EXPECT_EQ(0, rows(h, &Graph7603::handleIndexAttachedArcs, gone));
        ObjectLstSet view;
        g->handleMemberArcs(GET, view);
        EXPECT_FALSE(view.isIn(gone));
        view.restart();
        _rootName.deleteInstance(GetDN(static_cast<Top*>(g)));
        _rootName.deleteInstance(GetDN(static_cast<Top*>(h)));
        SendNotif();
        for (int i = 1; i <= 20; ++i) {
            if (i == 7) continue;
            EXPECT_EQ(0, holders(arc(i))) << i;
        }
        GtmError(0, "");
        reports.take();
    }
    EXPECT_TRUE(done);
}

TEST_F(ModelNoMemory, EachAllocationOfADrawingGraphsDeleteFailsInTurn) {
    make(_rootName, vertexDn(6, "a"));
    make(_rootName, vertexDn(6, "b"));
    std::vector<Top*> members;
    for (int i = 0; i < 20; ++i) members.push_back(make(_rootName, vertexDn(6, ("m" + std::to_string(i)).c_str())));
    bool done = false;
    for (long fail = 0; fail < 400 && !done; ++fail) {
        SCOPED_TRACE("allocation " + std::to_string(fail));
        Graph7603* g = graph("G");
        ASSERT_NE(nullptr, g);
        std::vector<Arc7603*> arcs;
        for (int i = 1; i <= 20; ++i) {
            arcs.push_back(arc(i));
            add(g, &Graph7603::handleIndexMemberArcs, i, GetDN(static_cast<CTop*>(arcs.back())));
            add(g, &Graph7603::handleIndexMembers, i, GetDN(members[i - 1]));
        }
        g_countdown = fail;
        int rc = _rootName.deleteInstance(GetDN(static_cast<Top*>(g)));
        done = g_countdown.load() != -1;
        g_countdown = -1;
        EXPECT_EQ(3, rc);
        SendNotif();
        for (Arc7603* a : arcs) EXPECT_EQ(0, holders(a));
        for (Top* m : members) {
            ObjectLstSet view;
            dynamic_cast<Vertex*>(m)->handleLocalIsVertexOf(GET, view);
            EXPECT_EQ(0, view.length());
            view.restart();
        }
        GtmError(0, "");
        reports.take();
    }
    EXPECT_TRUE(done);
}

TEST_F(ModelNoMemory, EachAllocationOfAGraphTextChangeFailsInTurn) {
    Graph7603* g = graph("G");
    ASSERT_NE(nullptr, g);
    OctetString first = S("first");
    g->handleLocation(INITIALIZE, first);
    SendNotif();
    bool done = false;
    for (long fail = 0; fail < 20 && !done; ++fail) {
        SCOPED_TRACE("allocation " + std::to_string(fail));
        std::string text = "location " + std::to_string(fail);
        OctetString v(text.c_str(), static_cast<unsigned int>(text.size()));
        g_countdown = fail;
        EXPECT_EQ(0, g->handleLocation(LOCAL_REPLACE, v));
        done = g_countdown.load() != -1;
        g_countdown = -1;
        // Recorded or not, the flush reads only live bytes.
        SendNotif();
        OctetString now;
        g->handleLocation(GET, now);
        EXPECT_EQ(text, std::string(now.getStrPtr(), now.getLen()));
        now.restart();
        GtmError(0, "");
        reports.take();
    }
    EXPECT_TRUE(done);
}

}  // namespace
