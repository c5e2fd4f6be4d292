// The containers when the system's operator new has no memory left.
//
// This program replaces operator new so that a test can make a chosen run of
// allocations fail: the plain forms fail as the system's operator new does
// (with null), the nothrow forms answer null.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "qzcontainers.h"

namespace {

std::atomic<long> g_skip{0};  // allocations that still succeed before the failures
std::atomic<long> g_fail{0};  // allocations that then fail

void* tryAlloc(std::size_t n) {
    if (g_fail.load() > 0) {
        if (g_skip.load() > 0)
            g_skip--;
        else {
            g_fail--;
            return nullptr;
        }
    }
    return std::malloc(n != 0 ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = tryAlloc(n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) {
    void* p = tryAlloc(n);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tryAlloc(n); }
// The replaced allocation functions take their memory from malloc, so free
// is their match; GCC at -O2 sees only the free inside an operator delete
// and calls it mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void* K(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Runs f with `fail` allocations failing after `skip` good ones; the test's
// own checks run afterwards, with memory back.
template <class F>
auto starved(long fail, long skip, F f) {
    g_skip = skip;
    g_fail = fail;
    auto r = f();
    g_fail = 0;
    g_skip = 0;
    return r;
}

std::vector<intptr_t> contents(_List& l) {
    std::vector<intptr_t> out;
    _ListIter it(l);
    while (void* e = it++)
        out.push_back(V(e));
    return out;
}

}  // namespace

TEST(ContainersNoMemory, ListInsertsReportWhatTheyCouldNotAdd) {
    _List l;
    l.insert(K(1));
    l.insert(K(2));
    EXPECT_EQ(-1, starved(1, 0, [&] { return l.insert(K(9)); }));
    EXPECT_EQ(-1, starved(1, 0, [&] { return l.insert(K(9), K(1)); }));
    EXPECT_EQ(-1, starved(1, 0, [&] { return l.insert(K(9), 1); }));
    EXPECT_EQ(-1, starved(1, 0, [&] { return l.insert(K(9), K(1), 1); }));
    EXPECT_EQ(-1, starved(1, 0, [&] { return l.insert(K(9), nullptr, 1); }));
    EXPECT_EQ(-1, starved(1, 0, [&] { return l.insert(K(9), K(1), 0); }));
    EXPECT_EQ((std::vector<intptr_t>{1, 2}), contents(l));
    EXPECT_EQ(2, l.size());

    // A copy made short of memory is a shorter list: the first elements, in
    // order, even when memory comes back half-way.
    l.insert(K(3));
    _List* copy = starved(1, 2, [&] { return new _List(l); });  // the list, 1, then none for 2
    EXPECT_EQ((std::vector<intptr_t>{1}), contents(*copy));
    EXPECT_EQ(1, copy->size());
    delete copy;
}

TEST(ContainersNoMemory, OrderListAndStackReportFailure) {
    _OrderList o;
    o.insert(K(5), K(50));
    EXPECT_EQ(-1, starved(1, 0, [&] { return o.insert(K(1), K(10)); }));
    EXPECT_EQ(1, o.size());
    EXPECT_EQ(nullptr, o.find(K(1)));

    _Stack s;
    EXPECT_EQ(-1, starved(1, 0, [&] { return s.push(K(1)); }));
    EXPECT_EQ(1, s.isEmpty());
}

TEST(ContainersNoMemory, HashInsertAnswersNullAndKeepsItsEntries) {
    _Hash h(10, 3, 3, 0.333f);
    h.insert(K(1), K(10));
    // Entries come in blocks: the inserts that find room in one need no
    // memory; the first that needs a new block answers null.
    intptr_t refused = 0;
    for (intptr_t k = 2; k <= 2000 && refused == 0; k++)
        if (starved(1, 0, [&] { return h.insert(K(k), K(10 * k)); }) == nullptr)
            refused = k;
    ASSERT_NE(0, refused);
    EXPECT_EQ(refused - 1, h.size());
    EXPECT_EQ(0, h.isIn(K(refused)));
    for (intptr_t k = 1; k < refused; k++)
        EXPECT_EQ(10 * k, V(h.find(K(k))->data())) << k;
    // A duplicate needs no memory: it is found, not added.
    EXPECT_EQ(h.find(K(1)), starved(5, 0, [&] { return h.insert(K(1), K(11)); }));
}

TEST(ContainersNoMemory, GrowthWithoutMemoryKeepsTheOldBuckets) {
    const intptr_t sameBucket = 100 * 167;
    _Hash h(50, 3, 3, 0.333f);
    for (intptr_t i = 1; i <= 16; i++)
        h.insert(K(i * sameBucket), K(i));
    // The next insert grows first: the new bucket array fails, the entry's
    // holder does not.
    _HashItem* e = starved(1, 0, [&] { return h.insert(K(17 * sameBucket), K(17)); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(50, h.capacity());
    EXPECT_EQ(17, h.size());
    for (intptr_t i = 1; i <= 17; i++)
        EXPECT_EQ(i, V(h.find(K(i * sameBucket))->data())) << i;
    h.insert(K(18 * sameBucket), K(18));
    EXPECT_EQ(100, h.capacity());
    EXPECT_EQ(18, h.size());
}

TEST(ContainersNoMemory, HashBuiltWithoutBucketsGetsThemLater) {
    _Hash* h = starved(1, 1, [] { return new _Hash(10, 3, 3, 0.333f); });
    EXPECT_EQ(nullptr, h->find(K(3)));
    {
        _HashIter it(h);
        EXPECT_EQ(nullptr, it());
    }
    ASSERT_NE(nullptr, h->insert(K(3), K(30)));
    EXPECT_EQ(30, V(h->find(K(3))->data()));
    delete h;
}

TEST(ContainersNoMemory, TreeInsertAnswersNullAndWalksEndCleanly) {
    _Tree t;
    for (intptr_t k : {2, 1, 3})
        t.insert(K(k), K(k));
    EXPECT_EQ(nullptr, starved(1, 0, [&] { return t.insert(K(4), K(4)); }));
    EXPECT_EQ(nullptr, t.find(K(4)));

    // Without a stack the walk has nothing to give, rather than a wrong order.
    _TreeIterator* it = starved(1, 1, [&] { return new _TreeIterator(t, InOrder); });
    EXPECT_EQ(nullptr, (*it)());
    EXPECT_EQ(nullptr, ++*it);
    delete it;

    // A push failing part-way ends the walk: the iterator, its stack, then the
    // push of 3 (the right child of 2), which fails.
    _TreeIterator* pre = starved(1, 2, [&] { return new _TreeIterator(t, PreOrder); });
    EXPECT_EQ(nullptr, (*pre)());
    EXPECT_EQ(nullptr, ++*pre);
    pre->reset();  // with memory back the walk is whole again
    std::vector<intptr_t> keys;
    for (_TreeNode* k = (*pre)(); k != nullptr; k = ++*pre)
        keys.push_back(V(k->key()));
    EXPECT_EQ((std::vector<intptr_t>{2, 1, 3}), keys);
    delete pre;
}

TEST(ContainersNoMemory, ObjectLstInsertsReportAndCarbonCopyStaysSound) {
    ObjectLst l;
    l.append(K(1));
    EXPECT_EQ(ObjectLstNoMemory, starved(1, 0, [&] { return l.insert(K(9)); }));
    EXPECT_EQ(ObjectLstNoMemory, starved(1, 0, [&] { return l.append(K(9)); }));
    EXPECT_EQ(ObjectLstNoMemory, starved(1, 0, [&] { return l.insert(K(1), K(9)); }));
    EXPECT_EQ(ObjectLstNotFound, starved(1, 0, [&] { return l.insert(K(7), K(9)); }));
    EXPECT_EQ(1, l.length());
    EXPECT_EQ(1, V(l.getLast()));

    ObjectLst source;
    for (intptr_t v : {10, 20, 30})
        source.append(K(v));
    struct Src : ObjectLst {
        static ObjectListElement* headOf(ObjectLst& o) { return static_cast<Src&>(o).head; }
    };
    // One more holder is needed; only the reused one is filled.
    starved(5, 0, [&] {
        l.carbonCopy(Src::headOf(source), 3, 1);
        return 0;
    });
    EXPECT_EQ(1, l.length());
    EXPECT_EQ(10, V(l.getFirst()));
    EXPECT_EQ(10, V(l.getLast()));
}

TEST(ContainersNoMemory, MTreeDestroyLeavesUnlistedNodesForALaterCall) {
    _MTree* root = new _MTree(K(10), nullptr);
    _MTree* child = new _MTree(K(5), nullptr, root);
    _List first;
    starved(1, 1, [&] { return root->Destroy(first); });  // root listed, child not
    ASSERT_EQ(1, first.size());
    _List second;
    root->Destroy(second);
    ASSERT_EQ(1, second.size());
    EXPECT_EQ(child, _ListIter(second)[0]);
    delete child;
    delete root;

    // A walk that cannot remember its way back stops instead of going astray.
    _MTree* top = new _MTree(K(10), nullptr);
    _MTree* below = new _MTree(K(5), nullptr, top);
    _MTree* found = starved(1, 0, [&] { return top->FindNode(K(5)); });
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(below, top->FindNode(K(5)));
    delete below;
    delete top;
}
