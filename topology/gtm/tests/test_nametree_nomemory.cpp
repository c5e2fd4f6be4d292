// The naming tree when the system's operator new has no memory left: this
// program replaces operator new so that a test can make the n-th allocation
// from now fail, as the system's operator new does, with null.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gtmreports.h"
#include "nametreefixture.h"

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

}  // namespace
