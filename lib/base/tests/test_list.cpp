// The circular list, its cursor, the ordered list and the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qzcontainers.h"

namespace {

// K(0) is a null pointer, which the cursor also gives at the end of a list, so elements that are
// walked start at 1.
void* K(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Elements are small integers stored in the pointers themselves.
std::vector<intptr_t> contents(_List& l) {
    std::vector<intptr_t> out;
    _ListIter it(l);
    // The walk is bounded by size() rather than by the first null, so a count that disagrees with
    // the ring shows up: too few items give zeros in the result, too many fail the check after the
    // loop.
    for (int i = 0; i < l.size(); i++)
        out.push_back(V(it++));
    EXPECT_EQ(nullptr, it()) << "the walk must end after size() elements";
    return out;
}

_List listOf(std::initializer_list<intptr_t> vals) {
    _List l;
    for (intptr_t v : vals)
        l.insert(K(v));
    return l;
}

// A list also exposes its ring, to check both directions stay linked.
struct ProbeList : public _List {
    // Follows the forward links from the head and checks that each next item points back. The head
    // is counted too, so a list of three is sound when the walk is back at the head with n at 4,
    // and an empty one with n at 1. The bound on n ends a walk that never comes back to the head.
    bool ringIsSound() const {
        int n = 0;
        const _ListItem* i = &head;
        do {
            if (i->forw->back != i)
                return false;
            i = i->forw;
            n++;
        } while (i != &head && n <= count + 1);
        return i == &head && n == count + 1;
    }
};

}  // namespace

// ---- _List -----------------------------------------------------------------

TEST(List, EmptyListAnswersNothing) {
    _List l;
    EXPECT_EQ(1, l.isEmpty());
    EXPECT_EQ(0, l.size());
    EXPECT_EQ(0, l.isIn(K(1)));
    _ListIter it(l);
    EXPECT_EQ(nullptr, it());
    EXPECT_EQ(nullptr, it++);
    EXPECT_EQ(nullptr, it[0]);
    // With nothing returned by the cursor there is no last item, and the call must leave the list
    // alone.
    it.removeLastItem();
    EXPECT_EQ(0, l.size());
}

struct InsertCase {
    const char* name;
    std::function<int(_List&)> op;
    // What insert answers: 0 when the element was placed, -1 when it was refused and the list left
    // as it was.
    int rc;
    std::vector<intptr_t> after;
};

// The type of the second argument picks the form: a pointer names the element to insert after, an
// int is a position. A literal 0 is an int and so a position, while nullptr is a predecessor.
// Positions count from 1 and are taken modulo count + 1, with 0 meaning the end: on three elements
// 4 gives 0 and appends, 5 gives 1 and prepends, and 4000002 gives 2, the second place.
TEST(List, InsertFormsPlaceTheElement) {
    // Every case starts from the list 1, 2, 3.
    const std::vector<InsertCase> cases = {
        {"append", [](_List& l) { return l.insert(K(9)); }, 0, {1, 2, 3, 9}},
        {"after present pred", [](_List& l) { return l.insert(K(9), K(2)); }, 0, {1, 2, 9, 3}},
        {"after absent pred appends", [](_List& l) { return l.insert(K(9), K(7)); }, 0, {1, 2, 3, 9}},
        {"strict after present", [](_List& l) { return l.insert(K(9), K(1), 1); }, 0, {1, 9, 2, 3}},
        {"strict null pred prepends", [](_List& l) { return l.insert(K(9), nullptr, 1); }, 0, {9, 1, 2, 3}},
        {"strict absent pred refused", [](_List& l) { return l.insert(K(9), K(7), 1); }, -1, {1, 2, 3}},
        {"non-strict absent appends", [](_List& l) { return l.insert(K(9), K(7), 0); }, 0, {1, 2, 3, 9}},
        {"pos 0 appends", [](_List& l) { return l.insert(K(9), 0); }, 0, {1, 2, 3, 9}},
        {"pos 1 prepends", [](_List& l) { return l.insert(K(9), 1); }, 0, {9, 1, 2, 3}},
        {"pos 2 second", [](_List& l) { return l.insert(K(9), 2); }, 0, {1, 9, 2, 3}},
        {"pos count+1 appends", [](_List& l) { return l.insert(K(9), 4); }, 0, {1, 2, 3, 9}},
        {"pos count+2 wraps to front", [](_List& l) { return l.insert(K(9), 5); }, 0, {9, 1, 2, 3}},
        {"huge pos wraps", [](_List& l) { return l.insert(K(9), 4 * 1000000 + 2); }, 0, {1, 9, 2, 3}},
    };
    for (const auto& c : cases) {
        _List l = listOf({1, 2, 3});
        EXPECT_EQ(c.rc, c.op(l)) << c.name;
        EXPECT_EQ(c.after, contents(l)) << c.name;
        EXPECT_EQ(static_cast<int>(c.after.size()), l.size()) << c.name;
    }
}

TEST(List, PositionalInsertIntoEmptyListGivesTheOnlyItem) {
    // With count 0 every position is taken modulo 1 and so becomes 0, an append.
    for (int pos : {0, 1, 2, 7}) {
        _List l;
        EXPECT_EQ(0, l.insert(K(5), pos));
        EXPECT_EQ(std::vector<intptr_t>{5}, contents(l)) << pos;
    }
}

TEST(List, RemoveTakesOnlyTheFirstOfRepeatedPointers) {
    ProbeList l;
    for (intptr_t v : {4, 5, 4, 6})
        l.insert(K(v));
    l.remove(K(4));
    EXPECT_EQ((std::vector<intptr_t>{5, 4, 6}), contents(l));
    EXPECT_EQ(1, l.isIn(K(4)));
    l.remove(K(4));
    EXPECT_EQ(0, l.isIn(K(4)));
    l.remove(K(42));  // absent: nothing happens
    EXPECT_EQ((std::vector<intptr_t>{5, 6}), contents(l));
    EXPECT_TRUE(l.ringIsSound());
    // Clearing must link the head back to itself, or a later insert or walk would follow freed
    // items.
    l.clear();
    EXPECT_EQ(1, l.isEmpty());
    EXPECT_TRUE(l.ringIsSound());
}

TEST(List, CopiesShareElementsButNotHolders) {
    _List src = listOf({1, 2, 3});
    _List copy(src);
    EXPECT_EQ(contents(src), contents(copy));
    // Clearing the copy frees the copy's own items; were they shared, the source would lose its
    // content as well.
    copy.clear();
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), contents(src));

    // The target starts with an element of its own, to show that assignment replaces the old
    // content rather than adding to it.
    _List assigned = listOf({8});
    assigned = src;
    src.remove(K(2));
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), contents(assigned));
    // An assignment that cleared its target before copying would end up with an empty list here.
    assigned = assigned;  // self-assignment keeps the content
    EXPECT_EQ(3, assigned.size());
}

// ---- _ListIter -------------------------------------------------------------

TEST(ListIter, IndexedAccessRestartsAndLeavesCursorAfterElement) {
    struct Case {
        int index;
        intptr_t expect;     // 0 for null
        intptr_t nextAfter;  // what the cursor gives next, 0 for null
    };
    // An index past the end gives null and leaves the cursor at the end, so nothing follows; -1
    // gives null but leaves it at the first element, so 1 follows. Unlike the positions of insert,
    // a huge index does not wrap round.
    const Case cases[] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 0}, {3, 0, 0}, {-1, 0, 1}, {1 << 30, 0, 0}};
    _List l = listOf({1, 2, 3});
    _ListIter it(l);
    for (const Case& c : cases) {
        it++;  // move away, so the restart is visible
        EXPECT_EQ(c.expect, V(it[c.index])) << c.index;
        EXPECT_EQ(c.nextAfter, V(it())) << c.index;
    }
}

TEST(ListIter, NullListYieldsNothing) {
    // The cast picks the constructor that takes a pointer. A cursor without a list must behave
    // like one on an empty list in each of these calls.
    _ListIter it(static_cast<_List*>(nullptr));
    EXPECT_EQ(nullptr, it());
    EXPECT_EQ(nullptr, ++it);
    EXPECT_EQ(nullptr, it[0]);
    it.removeLastItem();
    it.reset();
    EXPECT_EQ(nullptr, it());
}

TEST(ListIter, RemoveLastItemAfterEachStepEmptiesTheList) {
    ProbeList l;
    for (intptr_t v : {1, 2, 3, 4})
        l.insert(K(v));
    _ListIter it(l);
    it.removeLastItem();  // nothing returned yet: nothing removed
    EXPECT_EQ(4, l.size());
    std::vector<intptr_t> seen;
    // The postfix step returns an element and has already moved on to the next item, so removing
    // the returned one does not cut the walk short.
    while (void* e = it++) {
        seen.push_back(V(e));
        it.removeLastItem();
        EXPECT_TRUE(l.ringIsSound());
    }
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 4}), seen);
    EXPECT_EQ(0, l.size());
    EXPECT_EQ(1, l.isEmpty());
    EXPECT_EQ(nullptr, it++);
}

TEST(ListIter, RemoveLastItemOfSelectedElementsKeepsTheWalkGoing) {
    _List l = listOf({1, 2, 3, 4, 5, 6});
    _ListIter it(l);
    std::vector<intptr_t> seen;
    while (void* e = it++) {
        seen.push_back(V(e));
        // Takes out 2, 4 and 6, so the walk has to survive a removal in the middle as well as that
        // of the last item.
        if (V(e) % 2 == 0)
            it.removeLastItem();
    }
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 4, 5, 6}), seen);
    EXPECT_EQ((std::vector<intptr_t>{1, 3, 5}), contents(l));
}

TEST(ListIter, ListRemoveOfReturnedElementsAfterTheCursorMoved) {
    // Removing what the cursor already passed is safe: the cursor holds the
    // next item, not the returned one.
    _List l = listOf({1, 2, 3, 4});
    _ListIter it(l);
    std::vector<intptr_t> seen;
    while (void* e = it++) {
        seen.push_back(V(e));
        // Removal goes by pointer and takes the first item that holds it; as the four values
        // differ, that is the item just returned.
        l.remove(e);
    }
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 4}), seen);
    EXPECT_EQ(0, l.size());
}

// ---- _OrderList ------------------------------------------------------------

namespace {

// Elements are the order of insertion, keys the given values.
std::vector<intptr_t> orderedKeys(_OrderList& l, const std::vector<intptr_t>& keys) {
    // The elements are positions counted from 1, hence the - 1 on the index. Counted from 0, the
    // first element would be a null pointer and end the loop below at once.
    std::vector<intptr_t> out;
    _ListIter it(l);
    while (void* e = it++)
        out.push_back(keys[V(e) - 1]);
    return out;
}

}  // namespace

// The keys are chosen so that a difference cut to 32 bits gives a wrong order: 2^32 - 0 becomes 0,
// making the two keys look equal, and 2^31 - 0 becomes negative, putting the larger key first.
TEST(OrderList, DefaultOrderIsByKeyValueEvenWhenDifferencesOverflowInt) {
    const intptr_t big = intptr_t(1) << 32;
    const intptr_t half = intptr_t(1) << 31;
    struct Case {
        const char* name;
        std::vector<intptr_t> keys;
        std::vector<intptr_t> sorted;
    };
    const std::vector<Case> cases = {
        {"small", {5, 3, 5, 1}, {1, 3, 5, 5}},
        {"2^32 apart", {big, 0}, {0, big}},
        {"2^31 apart", {half, 0}, {0, half}},
        {"both ways past 2^31", {half + 5, 3, -half - 5}, {-half - 5, 3, half + 5}},
        {"negative before positive", {1, -1, 0}, {-1, 0, 1}},
        {"2^32 plus and minus", {big + 1, big - 1, big}, {big - 1, big, big + 1}},
    };
    for (const auto& c : cases) {
        _OrderList l;
        for (size_t i = 0; i < c.keys.size(); i++)
            ASSERT_EQ(0, l.insert(K(c.keys[i]), K(i + 1)));
        EXPECT_EQ(c.sorted, orderedKeys(l, c.keys)) << c.name;
        // Repeated keys are looked up as well: in the case "small" the key 5 stands at indexes 0
        // and 2, and both lookups must give element 1, the one inserted first.
        for (size_t i = 0; i < c.keys.size(); i++) {
            // find must give the first item with exactly that key.
            size_t first = 0;
            while (c.keys[first] != c.keys[i])
                first++;
            EXPECT_EQ(intptr_t(first + 1), V(l.find(K(c.keys[i])))) << c.name << " key " << c.keys[i];
        }
    }
}

TEST(OrderList, KeyCmpAnswersSignNotDifference) {
    _OrderList l;
    const intptr_t big = intptr_t(1) << 32;
    struct Case {
        intptr_t a, b;
        int sign;
    };
    // For INTPTR_MIN against INTPTR_MAX even a 64-bit difference is no help: it overflows, and
    // wrapped round it would be 1, the wrong sign.
    const Case cases[] = {{0, big, -1}, {big, 0, 1}, {big, big, 0}, {INTPTR_MIN, INTPTR_MAX, -1}, {7, 3, 1}};
    for (const Case& c : cases) {
        int r = l.keyCmp(K(c.a), K(c.b));
        // Reduces the answer to -1, 0 or 1, as only its sign matters and not its size.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
    }
}

// The first argument of insert is the key, the second the element. After the four inserts the
// elements stand as 400, 200, 100, 300, the two under key 5 in the order they came. Removing key 5
// takes 100 only, so the next find gives 300.
TEST(OrderList, EqualKeysKeepInsertionOrderAndFindRemoveTakeTheFirst) {
    _OrderList l;
    l.insert(K(5), K(100));
    l.insert(K(3), K(200));
    l.insert(K(5), K(300));
    l.insert(K(1), K(400));
    EXPECT_EQ(100, V(l.find(K(5))));
    l.remove(K(5));
    EXPECT_EQ(300, V(l.find(K(5))));
    EXPECT_EQ(1, l.isIn(K(5)));
    EXPECT_EQ(0, l.isIn(K(4)));
    EXPECT_EQ(nullptr, l.find(K(4)));
    l.remove(K(4));  // absent: nothing happens
    EXPECT_EQ(3, l.size());
    l.insert(K(9), nullptr);
    // isIn cannot tell a null element from a failed find, so an item that must be found by its key
    // needs an element that is not null.
    EXPECT_EQ(0, l.isIn(K(9))) << "an item with a null element counts as absent";
}

TEST(OrderList, CopyKeepsKeys) {
    _OrderList src;
    src.insert(K(2), K(20));
    src.insert(K(1), K(10));
    _OrderList copy(src);
    EXPECT_EQ(10, V(copy.find(K(1))));
    EXPECT_EQ(20, V(copy.find(K(2))));
    // A new smallest key must land at the front, which shows that the copy holds the keys
    // themselves and still sorts by them. The source keeps its two items, as the last check says.
    copy.insert(K(0), K(5));
    EXPECT_EQ(5, V(_ListIter(copy)[0]));
    _OrderList assigned;
    assigned = src;
    EXPECT_EQ(20, V(assigned.find(K(2))));
    EXPECT_EQ(2, src.size());
}

namespace {

// A precedence order never answers 0: nothing is ever found.
struct PrecedenceList : public _OrderList {
    // A negative answer leaves the listed item ahead of the new one, and a positive one puts the
    // new item before it. Equal keys answer -1, so a later equal goes behind the earlier ones.
    // Inserting 2, 9, 5, 9 gives 2, then 9 2, then 9 5 2, then 9 9 5 2.
    int keyCmp(const void* listKey, const void* searchKey) override {
        return V(listKey) >= V(searchKey) ? -1 : 1;  // higher precedence first
    }
};

}  // namespace

TEST(OrderList, SubclassOrderThatNeverMatches) {
    PrecedenceList l;
    for (intptr_t p : {2, 9, 5, 9})
        l.insert(K(p), K(p));
    EXPECT_EQ((std::vector<intptr_t>{9, 9, 5, 2}), contents(l));
    EXPECT_EQ(nullptr, l.find(K(9)));
    // remove looks for an answer of 0 just as find does, so with this order it takes nothing out
    // even though two items have the key 9.
    l.remove(K(9));
    EXPECT_EQ(4, l.size());
}

// ---- _Stack ----------------------------------------------------------------

TEST(Stack, PopsInReverseOrderAndAnswersNullWhenEmpty) {
    _Stack s;
    EXPECT_EQ(nullptr, s.pop());
    EXPECT_EQ(nullptr, s.top());
    EXPECT_EQ(1, s.isEmpty());
    for (intptr_t v : {1, 2, 3})
        EXPECT_EQ(0, s.push(K(v)));
    EXPECT_EQ(3, V(s.top()));
    EXPECT_EQ(3, V(s.pop()));
    EXPECT_EQ(2, V(s.pop()));
    // A null from pop can thus mean an empty stack or a pushed null; only isEmpty tells the two
    // apart.
    s.push(nullptr);
    EXPECT_EQ(0, s.isEmpty()) << "a pushed null is still an item";
    EXPECT_EQ(nullptr, s.pop());
    EXPECT_EQ(1, V(s.pop()));
    EXPECT_EQ(1, s.isEmpty());
    s.push(K(4));  // left on the stack: the destructor frees the holder
}
