// The pointer list of menu descriptions: order, removal, cursors.
#include <gtest/gtest.h>

#include <vector>

#include "classes/PtrList.h"

namespace {

// Only the addresses of these matter: three distinct pointers to put into lists. They are not heap
// memory, so the list must free its nodes and leave the data alone.
char a, b, c;

std::vector<void*> forward(PtrList* l) {
    std::vector<void*> out;
    for (PtrListNode* n = l->first; n; n = n->next) out.push_back(n->data);
    return out;
}

// Walks from the end but inserts each element at the front, so a correctly linked list gives the
// same vector as forward().
std::vector<void*> backward(PtrList* l) {
    std::vector<void*> out;
    for (PtrListNode* n = l->last; n; n = n->previous) out.insert(out.begin(), n->data);
    return out;
}

struct List : ::testing::Test {
    PtrList* l = ptrListCreate();
    ~List() override { ptrListDestroy(l); }
    // Checks the next links, the previous links, the count and both ends against one expected
    // order. The empty case is handled apart because front() and back() are undefined on an empty
    // vector.
    void expectLinked(std::vector<void*> want) {
        EXPECT_EQ(want, forward(l));
        EXPECT_EQ(want, backward(l));
        EXPECT_EQ(static_cast<int>(want.size()), ptrListCount(l));
        EXPECT_EQ(want.empty() ? nullptr : want.front(), ptrListFirst(l));
        EXPECT_EQ(want.empty() ? nullptr : want.back(), ptrListLast(l));
    }
};

TEST_F(List, AppendAndPrependKeepBothDirectionsLinked) {
    ptrListAppend(l, &a);
    ptrListAppend(l, &b);
    ptrListAppend(l, &c);
    expectLinked({&a, &b, &c});
    PtrList* p = ptrListCreate();
    ptrListPrepend(p, &a);
    ptrListPrepend(p, &b);
    EXPECT_EQ(&b, ptrListFirst(p));
    EXPECT_EQ(&a, ptrListLast(p));
    EXPECT_EQ((std::vector<void*>{&b, &a}), backward(p));
    ptrListDestroy(p);
}

// An answer of 0 means removed, 5 means not found with the list unchanged. Of two equal pointers
// only the earlier goes: a, b, a without a leaves b, a.
TEST_F(List, RemoveUnlinksTheFirstMatchOnly) {
    struct Case {
        std::vector<void*> start;
        void* remove;
        int answer;
        std::vector<void*> left;
    } cases[] = {
        {{&a, &b, &c}, &b, 0, {&a, &c}},
        {{&a, &b, &c}, &a, 0, {&b, &c}},
        {{&a, &b, &c}, &c, 0, {&a, &b}},
        {{&a}, &a, 0, {}},
        {{&a, &b, &a}, &a, 0, {&b, &a}},
        {{&a, &b}, &c, 5, {&a, &b}},
        {{}, &a, 5, {}},
    };
    for (const Case& t : cases) {
        // One list serves all the cases, so what the previous case left has to go first.
        ptrListClear(l);
        for (void* p : t.start) ptrListAppend(l, p);
        EXPECT_EQ(t.answer, ptrListRemove(l, t.remove));
        expectLinked(t.left);
        if (t.left.empty()) {
            EXPECT_EQ(nullptr, l->first);
            EXPECT_EQ(nullptr, l->last);
        }
    }
}

TEST_F(List, ContainsAndFindCompareThePointers) {
    ptrListAppend(l, &a);
    ptrListAppend(l, &b);
    EXPECT_EQ(1, ptrListContains(l, &b));
    EXPECT_EQ(0, ptrListContains(l, &c));
    EXPECT_EQ(l->first, ptrListFind(l, &a));
    EXPECT_EQ(nullptr, ptrListFind(l, &c));
}

// Next and previous both return the element the cursor stands on and then move. A cursor made on
// an empty list needs a reset after elements are appended. Once it has run past the end, previous
// gives null as well.
TEST_F(List, ACursorWalksBothWaysAndStopsAtTheEnds) {
    PtrListIter* it = ptrListIterCreate(l);
    EXPECT_EQ(nullptr, ptrListIterCurrent(it));
    EXPECT_EQ(nullptr, ptrListIterNext(it));
    ptrListAppend(l, &a);
    ptrListAppend(l, &b);
    ptrListAppend(l, &c);
    ptrListIterReset(it);
    EXPECT_EQ(&a, ptrListIterCurrent(it));
    EXPECT_EQ(&a, ptrListIterNext(it));
    EXPECT_EQ(&b, ptrListIterNext(it));
    EXPECT_EQ(&c, ptrListIterPrevious(it));   // returns where it stood, then steps back
    EXPECT_EQ(&b, ptrListIterNext(it));
    EXPECT_EQ(&c, ptrListIterNext(it));
    EXPECT_EQ(nullptr, ptrListIterNext(it));
    EXPECT_EQ(nullptr, ptrListIterPrevious(it));
    ptrListIterDestroy(it);
}

// All hundred nodes carry the same pointer, so clearing has to go by nodes and not by data. The
// list itself stays usable for further appends.
TEST_F(List, ClearFreesTheNodesAndLeavesAnEmptyList) {
    for (int i = 0; i < 100; ++i) ptrListAppend(l, &a);
    ptrListClear(l);
    expectLinked({});
    ptrListAppend(l, &b);
    expectLinked({&b});
}

}  // namespace
