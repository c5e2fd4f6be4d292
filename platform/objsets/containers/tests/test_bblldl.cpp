// The linked-list engine against an int-valued operations object that counts
// its live nodes and can be told to run out of memory, so that every case
// also checks the links both ways, the count, the cursor and the ownership of
// nodes.
#include "bblldl.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The payload sits behind the link fields of BBlLdlElm, so a node can be cast from the base to
// IntNode to reach v. Tests also put one on the stack as a stranger, a node that was never linked;
// there just its address matters, so v is left unset.
struct IntNode : BBlLdlElm {
    int v;
};

// The list keeps its two ends in this object (ivFirst and ivLast), which lets the tests inspect
// the chain without asking the list. One object serves one list at a time, because the ends and
// the live count belong to that list alone.
class IntOps : public BBlLdlOps {
public:
    // Each test declares the operations object before its list, so the list is destroyed first and
    // must have handed back its nodes by the time this check runs.
    ~IntOps() { EXPECT_EQ(0, live) << "nodes left behind"; }

    // Failure is decided before anything is allocated or counted, so a refused call leaves live
    // unchanged. With failIn at 2, two calls succeed (2, 1, 0) and the third returns null; -1
    // passes both tests and is never counted down.
    BBlLdlElm* NewNode(const void* data) override {
        if (failIn == 0) return nullptr;
        if (failIn > 0) --failIn;
        IntNode* n = new (std::nothrow) IntNode;
        if (!n) return nullptr;
        n->v = *static_cast<const int*>(data);
        ++live;
        return n;
    }
    // The cast back to IntNode makes the delete match the type that NewNode allocated. The count
    // drops here and nowhere else, so a node that is unlinked but not passed in stays visible in
    // live.
    void DeleteNode(BBlLdlElm* node) override {
        --live;
        delete static_cast<IntNode*>(node);
    }
    // The address lies inside the node, not in a copy, so a write through it changes the stored
    // element.
    void* GetDataPtr(BBlLdlElm* node) override { return &N(node)->v; }
    const void* GetCDataPtr(const BBlLdlElm* node) const override { return &N(node)->v; }
    void CopyTo(const BBlLdlElm* node, void* out) const override { *static_cast<int*>(out) = N(node)->v; }
    // A swap instead of a plain store lets the caller's buffer receive the old value: with 2 in
    // the node and 9 in the buffer, the node ends with 9 and the buffer with 2.
    void SwapData(BBlLdlElm* node, void* data) override { std::swap(N(node)->v, *static_cast<int*>(data)); }
    // Exchanges the values and leaves the links alone, so a cursor on node a still points to a,
    // now holding b's value.
    void SwapNodeData(BBlLdlElm* a, BBlLdlElm* b) override { std::swap(N(a)->v, N(b)->v); }
    // Equality looks at the whole value even when byTens is set, while the less-than methods look
    // at Key. With byTens on, 21 and 22 are therefore unequal although neither is less than the
    // other.
    BB_BOOL IsEqualToData(const BBlLdlElm* n, const void* d) const override {
        return N(n)->v == *static_cast<const int*>(d);
    }
    BB_BOOL IsLessThanData(const BBlLdlElm* n, const void* d) const override {
        return Key(N(n)->v) < Key(*static_cast<const int*>(d));
    }
    BB_BOOL IsEqualToNode(const BBlLdlElm* a, const BBlLdlElm* b) const override { return N(a)->v == N(b)->v; }
    BB_BOOL IsLessThanNode(const BBlLdlElm* a, const BBlLdlElm* b) const override {
        return Key(N(a)->v) < Key(N(b)->v);
    }

    // Signed, so that deleting more nodes than were created shows as a negative number instead of
    // wrapping round.
    int live = 0;
    int failIn = -1;      // successful NewNode calls left before it fails; -1: never
    bool byTens = false;  // order by v / 10 only, to see whether sorting is stable

private:
    static IntNode* N(BBlLdlElm* n) { return static_cast<IntNode*>(n); }
    static const IntNode* N(const BBlLdlElm* n) { return static_cast<const IntNode*>(n); }
    // Integer division drops the last digit: 21, 22 and 23 all give 2, while 10, 11 and 12 give 1.
    // The last digit then records the original order of elements that compare as equal.
    int Key(int v) const { return byTens ? v / 10 : v; }
};

// Positions count from 0, so -1 cannot be mistaken for a node.
constexpr int kNull = -1;

// Reads the list through the links in both directions and fails the test
// when they disagree with each other, the count or the live nodes.
std::vector<int> Contents(const BBlLdl& l, const IntOps& ops) {
    std::vector<int> fwd, bwd;
    const BBlLdlElm* prev = nullptr;
    for (const BBlLdlElm* n = ops.ivFirst; n; n = n->ivNext) {
        // prev is null on the first round, so this also demands that the first node has no
        // predecessor.
        EXPECT_EQ(prev, n->ivPrev);
        fwd.push_back(static_cast<const IntNode*>(n)->v);
        prev = n;
        // Links that form a ring would keep this loop going forever; the cap ends it, and the
        // comparisons below then report the damage.
        if (fwd.size() > 10000) break;
    }
    // prev is now the last node reached, or null if the list is empty, so an empty list must have
    // both ends null.
    EXPECT_EQ(prev, ops.ivLast);
    for (const BBlLdlElm* n = ops.ivLast; n; n = n->ivPrev) {
        // Inserting at the front turns the backward walk into forward order, so the two vectors
        // can be compared directly.
        bwd.insert(bwd.begin(), static_cast<const IntNode*>(n)->v);
        if (bwd.size() > 10000) break;
    }
    EXPECT_EQ(fwd, bwd);
    EXPECT_EQ(fwd.size(), l.NumberOfElements());
    // Catches nodes that were taken out of the chain but not deleted, which a walk over the links
    // cannot see.
    EXPECT_EQ(static_cast<int>(fwd.size()), ops.live);
    EXPECT_EQ(fwd.empty(), l.Empty() != 0);
    return fwd;
}

// Position of the cursor node counted from the first node; kNull when the
// cursor is null, -2 when it is not a node of the list.
int CursorIndex(const BBlLdl& l, const IntOps& ops) {
    // The cursor pointer is compared with node addresses but not followed, so a cursor that
    // belongs to no node of the list ends in -2 instead of a read through it.
    void* c = l.Cursor().ptr;
    if (!c) return kNull;
    int i = 0;
    for (BBlLdlElm* n = ops.ivFirst; n; n = n->ivNext, ++i)
        if (n == c) return i;
    return -2;
}

// Leaves the cursor on the last element added, since adding moves it. ASSERT_TRUE returns from
// this helper alone, which is why it is void and why the calling test carries on after a failure.
void Fill(BBlLdl& l, const std::vector<int>& vs) {
    for (int v : vs) ASSERT_TRUE(l.AddAsLast(&v));
}

// Walks from the first node, so the result does not depend on where Fill left the cursor. Given
// kNull it does nothing, and the cursor stays where it was.
void PlaceCursor(BBlLdl& l, int index) {
    if (index == kNull) return;
    ASSERT_TRUE(l.SetCursorToFirst());
    for (int i = 0; i < index; ++i) ASSERT_TRUE(l.SetCursorToNext());
}

const BB_USHORT OK = BBlCol::StatusOK();
const BB_USHORT EMPTY = BBlCol::StatusEmpty();
const BB_USHORT NOTFOUND = BBlCol::StatusNotFound();
const BB_USHORT INVALID = BBlCol::StatusInvalidRequest();
const BB_USHORT BADCURSOR = BBlCol::StatusCursorValueInvalid();
const BB_USHORT NOMEM = BBlCol::StatusPoolExhausted();

// Puts -99 into the result first, so a getter that fails without writing can be told from one that
// writes something. The member pointer lets GetCurrent, GetFirst and GetLast share this helper.
int Out(BBlLdl& l, BB_BOOL (BBlLdl::*get)(void*) const, int* out) {
    *out = -99;
    return (l.*get)(out);
}

struct Case {
    std::string name;
    std::vector<int> start;  // built with AddAsLast
    int cursor;              // index the cursor is put on before the operation
    // Receives the operations object as well, so a case can set failIn or byTens after the list
    // has been built; setting them earlier would affect the construction too.
    std::function<BB_BOOL(BBlLdl&, IntOps&)> op;
    BB_BOOL ret;
    // The list's status once op has returned. When op makes several calls, the last one that sets
    // a status decides this value.
    BB_USHORT status;
    std::vector<int> after;
    int cursorAfter;  // index in `after`, or kNull
};

// Taking v by value gives a literal an address to pass on. That address is gone when the call
// returns, so the element has to be copied into its node during the add, as NewNode does.
BB_BOOL Add(BBlLdl& l, BB_BOOL (BBlLdl::*add)(const void*), int v) { return (l.*add)(&v); }

const std::vector<Case>& Cases() {
    using L = BBlLdl;
    // Built on the first call, which comes from a running test, so the status constants above
    // already have their values when the table copies them.
    static const std::vector<Case> cases = {
        // adding: the new node becomes the cursor
        {"AddAsFirst into empty", {}, kNull, [](L& l, IntOps&) { return Add(l, &L::AddAsFirst, 7); }, 1, OK, {7}, 0},
        {"AddAsFirst", {1, 2}, 1, [](L& l, IntOps&) { return Add(l, &L::AddAsFirst, 7); }, 1, OK, {7, 1, 2}, 0},
        {"AddAsLast", {1, 2}, 0, [](L& l, IntOps&) { return Add(l, &L::AddAsLast, 7); }, 1, OK, {1, 2, 7}, 2},
        {"AddAfterCurrent in the middle", {1, 2, 3}, 0, [](L& l, IntOps&) { return Add(l, &L::AddAfterCurrent, 7); }, 1, OK, {1, 7, 2, 3}, 1},
        {"AddAfterCurrent at the last", {1, 2, 3}, 2, [](L& l, IntOps&) { return Add(l, &L::AddAfterCurrent, 7); }, 1, OK, {1, 2, 3, 7}, 3},
        {"AddAfterCurrent into empty", {}, kNull, [](L& l, IntOps&) { return Add(l, &L::AddAfterCurrent, 7); }, 1, OK, {7}, 0},
        {"AddBeforeCurrent in the middle", {1, 2, 3}, 1, [](L& l, IntOps&) { return Add(l, &L::AddBeforeCurrent, 7); }, 1, OK, {1, 7, 2, 3}, 1},
        {"AddBeforeCurrent at the first", {1, 2, 3}, 0, [](L& l, IntOps&) { return Add(l, &L::AddBeforeCurrent, 7); }, 1, OK, {7, 1, 2, 3}, 0},
        {"AddBeforeCurrent into empty", {}, kNull, [](L& l, IntOps&) { return Add(l, &L::AddBeforeCurrent, 7); }, 1, OK, {7}, 0},
        {"add without memory leaves the list alone", {1, 2}, 0,
         [](L& l, IntOps& o) { o.failIn = 0; return Add(l, &L::AddAfterCurrent, 7); }, 0, NOMEM, {1, 2}, 0},
        {"add without memory into empty", {}, kNull,
         [](L& l, IntOps& o) { o.failIn = 0; return Add(l, &L::AddAsFirst, 7); }, 0, NOMEM, {}, kNull},

        // deleting
        {"DeleteFirst moves the cursor to the new first", {1, 2, 3}, 2, [](L& l, IntOps&) { return l.DeleteFirst(); }, 1, OK, {2, 3}, 0},
        {"DeleteFirst of the only element", {1}, 0, [](L& l, IntOps&) { return l.DeleteFirst(); }, 1, OK, {}, kNull},
        {"DeleteFirst on empty", {}, kNull, [](L& l, IntOps&) { return l.DeleteFirst(); }, 0, EMPTY, {}, kNull},
        {"DeleteLast moves the cursor to the new last", {1, 2, 3}, 0, [](L& l, IntOps&) { return l.DeleteLast(); }, 1, OK, {1, 2}, 1},
        {"DeleteLast of the only element", {1}, 0, [](L& l, IntOps&) { return l.DeleteLast(); }, 1, OK, {}, kNull},
        {"DeleteLast on empty", {}, kNull, [](L& l, IntOps&) { return l.DeleteLast(); }, 0, EMPTY, {}, kNull},
        {"DeleteCurrent in the middle goes to the next", {1, 2, 3}, 1, [](L& l, IntOps&) { return l.DeleteCurrent(); }, 1, OK, {1, 3}, 1},
        {"DeleteCurrent at the first", {1, 2, 3}, 0, [](L& l, IntOps&) { return l.DeleteCurrent(); }, 1, OK, {2, 3}, 0},
        {"DeleteCurrent at the last goes back", {1, 2, 3}, 2, [](L& l, IntOps&) { return l.DeleteCurrent(); }, 1, OK, {1, 2}, 1},
        {"DeleteCurrent on empty", {}, kNull, [](L& l, IntOps&) { return l.DeleteCurrent(); }, 0, EMPTY, {}, kNull},
        {"Reset", {1, 2, 3}, 1, [](L& l, IntOps&) { return l.Reset(); }, 1, OK, {}, kNull},
        {"Reset on empty", {}, kNull, [](L& l, IntOps&) { return l.Reset(); }, 1, OK, {}, kNull},

        // reading and replacing
        {"GetCurrent", {1, 2, 3}, 1, [](L& l, IntOps&) { int v; BB_BOOL r = Out(l, &L::GetCurrent, &v); EXPECT_EQ(2, v); return r; }, 1, OK, {1, 2, 3}, 1},
        {"GetFirst moves the cursor", {1, 2, 3}, 2, [](L& l, IntOps&) { int v; BB_BOOL r = Out(l, &L::GetFirst, &v); EXPECT_EQ(1, v); return r; }, 1, OK, {1, 2, 3}, 0},
        {"GetLast moves the cursor", {1, 2, 3}, 0, [](L& l, IntOps&) { int v; BB_BOOL r = Out(l, &L::GetLast, &v); EXPECT_EQ(3, v); return r; }, 1, OK, {1, 2, 3}, 2},
        {"GetCurrent on empty", {}, kNull, [](L& l, IntOps&) { int v; BB_BOOL r = Out(l, &L::GetCurrent, &v); EXPECT_EQ(-99, v); return r; }, 0, EMPTY, {}, kNull},
        {"GetFirst on empty", {}, kNull, [](L& l, IntOps&) { int v; return Out(l, &L::GetFirst, &v); }, 0, EMPTY, {}, kNull},
        {"PointToCurrent gives the node's own data", {1, 2, 3}, 1,
         [](L& l, IntOps& o) {
             const int* p = nullptr;
             BB_BOOL r = l.PointToCurrent(&p);
             // Compares addresses, not values: a pointer to a copy holding the same 2 would fail
             // here.
             EXPECT_EQ(o.GetCDataPtr(static_cast<BBlLdlElm*>(l.Cursor().ptr)), p);
             return r;
         }, 1, OK, {1, 2, 3}, 1},
        {"PointToFirst", {1, 2, 3}, 2, [](L& l, IntOps&) { const int* p = nullptr; BB_BOOL r = l.PointToFirst(&p); EXPECT_TRUE(p && *p == 1); return r; }, 1, OK, {1, 2, 3}, 0},
        {"PointToLast", {1, 2, 3}, 0, [](L& l, IntOps&) { const int* p = nullptr; BB_BOOL r = l.PointToLast(&p); EXPECT_TRUE(p && *p == 3); return r; }, 1, OK, {1, 2, 3}, 2},
        {"PointToCurrent on empty", {}, kNull, [](L& l, IntOps&) { const int* p = nullptr; return l.PointToCurrent(&p); }, 0, EMPTY, {}, kNull},
        {"ReplaceCurrent hands the old data back", {1, 2, 3}, 1,
         [](L& l, IntOps&) { int v = 9; BB_BOOL r = l.ReplaceCurrent(&v); EXPECT_EQ(2, v); return r; }, 1, OK, {1, 9, 3}, 1},
        {"ReplaceCurrent on empty", {}, kNull, [](L& l, IntOps&) { int v = 9; return l.ReplaceCurrent(&v); }, 0, EMPTY, {}, kNull},
        {"IsCurrentEqualTo sets no status", {1, 2, 3}, 2,
         [](L& l, IntOps&) {
             int three = 3, two = 2;
             l.SetCursorToNext();  // fails at the last: InvalidRequest stays put
             EXPECT_FALSE(l.IsCurrentEqualTo(&two));
             // The refused step left the cursor on 3, so comparing with 2 is false and with 3 is
             // true. The expected INVALID then shows that neither comparison replaced the status.
             return l.IsCurrentEqualTo(&three);
         }, 1, INVALID, {1, 2, 3}, 2},
        {"IsCurrentEqualTo on empty", {}, kNull, [](L& l, IntOps&) { int v = 0; return l.IsCurrentEqualTo(&v); }, 0, OK, {}, kNull},

        // cursor walks
        {"SetCursorToNext", {1, 2, 3}, 0, [](L& l, IntOps&) { return l.SetCursorToNext(); }, 1, OK, {1, 2, 3}, 1},
        {"SetCursorToNext at the last", {1, 2, 3}, 2, [](L& l, IntOps&) { return l.SetCursorToNext(); }, 0, INVALID, {1, 2, 3}, 2},
        {"SetCursorToPrev", {1, 2, 3}, 2, [](L& l, IntOps&) { return l.SetCursorToPrev(); }, 1, OK, {1, 2, 3}, 1},
        {"SetCursorToPrev at the first", {1, 2, 3}, 0, [](L& l, IntOps&) { return l.SetCursorToPrev(); }, 0, INVALID, {1, 2, 3}, 0},
        {"SetCursorToNext on empty", {}, kNull, [](L& l, IntOps&) { return l.SetCursorToNext(); }, 0, EMPTY, {}, kNull},
        {"SetCursorToPrev on empty", {}, kNull, [](L& l, IntOps&) { return l.SetCursorToPrev(); }, 0, EMPTY, {}, kNull},
        {"SetCursorToFirst on empty", {}, kNull, [](L& l, IntOps&) { return l.SetCursorToFirst(); }, 0, EMPTY, {}, kNull},
        {"SetCursorToLast on empty", {}, kNull, [](L& l, IntOps&) { return l.SetCursorToLast(); }, 0, EMPTY, {}, kNull},
        {"full walk forward and back", {1, 2, 3, 4}, 0,
         [](L& l, IntOps&) {
             int steps = 0;
             while (l.SetCursorToNext()) ++steps;
             while (l.SetCursorToPrev()) ++steps;
             // Four elements allow three successful steps each way. The failing step that ends
             // each loop is not counted, and the status it leaves is replaced by the successful
             // SetCursorToLast below.
             EXPECT_EQ(6, steps);
             EXPECT_TRUE(l.FirstElementTheCurrent());
             return l.SetCursorToLast() && l.LastElementTheCurrent() && !l.FirstElementTheCurrent();
         }, 1, OK, {1, 2, 3, 4}, 3},
        {"First/LastElementTheCurrent on empty", {}, kNull,
         [](L& l, IntOps&) { return BB_BOOL(l.FirstElementTheCurrent() || l.LastElementTheCurrent()); }, 0, OK, {}, kNull},
        {"SetCursorCheckedTo a node of the list", {1, 2, 3}, 2,
         [](L& l, IntOps&) { BB_CURSOR c = l.Cursor(); l.SetCursorToFirst(); return l.SetCursorCheckedTo(c); }, 1, OK, {1, 2, 3}, 2},
        {"SetCursorCheckedTo a foreign node", {1, 2, 3}, 1,
         [](L& l, IntOps&) { IntNode stranger; return l.SetCursorCheckedTo(BB_CURSOR(&stranger)); }, 0, BADCURSOR, {1, 2, 3}, 1},
        {"SetCursorCheckedTo a deleted node", {1, 2, 3}, 1,
         [](L& l, IntOps&) { BB_CURSOR c = l.Cursor(); l.DeleteCurrent(); return l.SetCursorCheckedTo(c); }, 0, BADCURSOR, {1, 3}, 1},
        {"SetCursorCheckedTo on empty", {}, kNull, [](L& l, IntOps&) { return l.SetCursorCheckedTo(BB_CURSOR()); }, 0, EMPTY, {}, kNull},
        {"SetCursorTo a node of the list", {1, 2, 3}, 0,
         [](L& l, IntOps&) { l.SetCursorToLast(); BB_CURSOR c = l.Cursor(); l.SetCursorToFirst(); return l.SetCursorTo(c); }, 1, OK, {1, 2, 3}, 2},
        // A null cursor in a non-empty list is refused instead of followed.
        {"null cursor from SetCursorTo is refused", {1, 2, 3}, 0,
         [](L& l, IntOps&) {
             int v = 0;
             // SetCursorTo accepts the null cursor and reports success, unlike SetCursorCheckedTo,
             // so the refusal has to come from the calls that use the cursor. The unchanged {1, 2,
             // 3} shows that neither the delete nor the add took effect.
             EXPECT_TRUE(l.SetCursorTo(BB_CURSOR()));
             EXPECT_FALSE(l.SetCursorToNext());
             EXPECT_FALSE(l.DeleteCurrent());
             EXPECT_FALSE(l.AddAfterCurrent(&v));
             return l.GetCurrent(&v);
         }, 0, BADCURSOR, {1, 2, 3}, kNull},

        // searching starts at the cursor itself
        {"LocateElementFwd finds the next match", {1, 2, 3, 2}, 0, [](L& l, IntOps&) { int v = 2; return l.LocateElementFwd(&v); }, 1, OK, {1, 2, 3, 2}, 1},
        {"LocateElementFwd skips matches behind", {1, 2, 3, 2}, 2, [](L& l, IntOps&) { int v = 2; return l.LocateElementFwd(&v); }, 1, OK, {1, 2, 3, 2}, 3},
        {"LocateElementFwd matches the cursor itself", {1, 2, 3, 2}, 1, [](L& l, IntOps&) { int v = 2; return l.LocateElementFwd(&v); }, 1, OK, {1, 2, 3, 2}, 1},
        {"LocateElementFwd miss keeps the cursor", {1, 2, 3}, 1, [](L& l, IntOps&) { int v = 1; return l.LocateElementFwd(&v); }, 0, NOTFOUND, {1, 2, 3}, 1},
        {"LocateElementBwd finds the previous match", {2, 1, 2, 3}, 3, [](L& l, IntOps&) { int v = 2; return l.LocateElementBwd(&v); }, 1, OK, {2, 1, 2, 3}, 2},
        {"LocateElementBwd matches the cursor itself", {2, 1, 2, 3}, 2, [](L& l, IntOps&) { int v = 2; return l.LocateElementBwd(&v); }, 1, OK, {2, 1, 2, 3}, 2},
        {"LocateElementBwd skips matches ahead", {2, 1, 2, 3}, 1, [](L& l, IntOps&) { int v = 2; return l.LocateElementBwd(&v); }, 1, OK, {2, 1, 2, 3}, 0},
        {"LocateElementBwd miss keeps the cursor", {1, 2, 3}, 1, [](L& l, IntOps&) { int v = 3; return l.LocateElementBwd(&v); }, 0, NOTFOUND, {1, 2, 3}, 1},
        {"LocateElementFwd on empty", {}, kNull, [](L& l, IntOps&) { int v = 3; return l.LocateElementFwd(&v); }, 0, EMPTY, {}, kNull},
        {"LocateElementBwd on empty", {}, kNull, [](L& l, IntOps&) { int v = 3; return l.LocateElementBwd(&v); }, 0, EMPTY, {}, kNull},

        // sorting: data move, the cursor goes to the first node
        {"SortAscending", {3, 1, 4, 1, 5, 9, 2, 6}, 4, [](L& l, IntOps&) { return l.SortAscending(); }, 1, OK, {1, 1, 2, 3, 4, 5, 6, 9}, 0},
        {"SortDescending", {3, 1, 4, 1, 5, 9, 2, 6}, 4, [](L& l, IntOps&) { return l.SortDescending(); }, 1, OK, {9, 6, 5, 4, 3, 2, 1, 1}, 0},
        {"SortAscending of one", {5}, 0, [](L& l, IntOps&) { return l.SortAscending(); }, 1, OK, {5}, 0},
        {"SortAscending on empty", {}, kNull, [](L& l, IntOps&) { return l.SortAscending(); }, 1, OK, {}, kNull},
        {"SortAscending keeps equal elements in order", {21, 10, 22, 11, 23, 12}, 0,
         [](L& l, IntOps& o) { o.byTens = true; BB_BOOL r = l.SortAscending(); o.byTens = false; return r; }, 1, OK, {10, 11, 12, 21, 22, 23}, 0},
        {"SortDescending keeps equal elements in order", {11, 20, 12, 21, 10}, 0,
         [](L& l, IntOps& o) { o.byTens = true; BB_BOOL r = l.SortDescending(); o.byTens = false; return r; }, 1, OK, {20, 21, 11, 12, 10}, 0},
        {"sorting keeps the nodes in place", {3, 2, 1}, 0,
         [](L& l, IntOps&) {
             // Remembers the node that holds 3. After sorting, that same node must hold 1 and
             // still be at index 0; had the nodes been relinked instead, it would be found at
             // index 2.
             BB_CURSOR firstNode = l.Cursor();
             l.SortAscending();
             // Moves the cursor off the first node, so that ending at index 0 proves the checked
             // call below moved it there.
             l.SetCursorToLast();
             return l.SetCursorCheckedTo(firstNode);
         }, 1, OK, {1, 2, 3}, 0},
    };
    return cases;
}

TEST(BBlLdl, Operations) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        IntOps ops;
        {
            // The inner block ends the list's life while ops still exists, so the two ends can be
            // examined after the destructor has run.
            BBlLdl l(ops);
            Fill(l, c.start);
            PlaceCursor(l, c.cursor);
            // Comes after the list is built, so the class status checked below reflects the
            // operation alone.
            BBlCol::ResetClassStatus();
            EXPECT_EQ(c.ret, c.op(l, ops));
            // Read straight after the operation, before the helpers make further calls on the
            // list.
            EXPECT_EQ(c.status, l.GetStatus());
            EXPECT_EQ(c.after, Contents(l, ops));
            EXPECT_EQ(c.cursorAfter, CursorIndex(l, ops));
            // Only running out of memory marks the class status.
            EXPECT_EQ(c.status == NOMEM ? NOMEM : OK, BBlCol::GetClassStatus());
        }
        // The destructor must clear the ends as well as delete the nodes, or ops would keep
        // pointers to freed memory.
        EXPECT_EQ(nullptr, ops.ivFirst);
        EXPECT_EQ(nullptr, ops.ivLast);
    }
    BBlCol::ResetClassStatus();
}

TEST(BBlLdl, EmptyListStartsClean) {
    IntOps ops;
    int stale = 0;
    // Both ends now hold an address that is no node, so the constructor has to overwrite them
    // without following them.
    ops.ivFirst = ops.ivLast = reinterpret_cast<BBlLdlElm*>(&stale);  // a reused operations object
    BBlLdl l(ops);
    EXPECT_EQ(nullptr, ops.ivFirst);
    EXPECT_EQ(nullptr, ops.ivLast);
    EXPECT_TRUE(l.Empty());
    EXPECT_EQ(0u, l.NumberOfElements());
    EXPECT_EQ(nullptr, l.Cursor().ptr);
    EXPECT_EQ(9999u, l.Cursor().index);
    EXPECT_EQ(OK, l.GetStatus());
    EXPECT_FALSE(l.Full());
    // Capacity is 0 while Full is false, so callers must not read this 0 as having no room.
    EXPECT_EQ(0u, l.Capacity());
}

// ---- walking -----------------------------------------------------------------

struct Walk {
    std::vector<int> seen;
    // An element value, not a position. The tables use -1 where no stop is wanted, because no
    // element has that value.
    int stopAt;
    BB_BOOL stopResult;
    BBlLdl* list;
};

// Reads the element a second time through the list: the cursor must follow
// the walk, and the status this sets must not outlive the walk.
BB_BOOL Visit(void* data, void* arg) {
    Walk* w = static_cast<Walk*>(arg);
    int v = *static_cast<int*>(data);
    int viaCursor = -1;
    EXPECT_TRUE(w->list->GetCurrent(&viaCursor));
    EXPECT_EQ(v, viaCursor);
    w->seen.push_back(v);
    // The element is recorded before the decision to stop, so the one that stops the walk is in
    // seen as well: stopping at 6 in {4, 5, 6, 7} gives {4, 5, 6}.
    return v == w->stopAt ? w->stopResult : 1;
}

TEST(BBlLdl, AllElementsDo) {
    struct W {
        const char* name;
        std::vector<int> start;
        int stopAt;
        BB_BOOL stopResult;  // what the function returns at stopAt
        BB_BOOL ret;
        std::vector<int> seen;
        int cursorAfter;     // the cursor starts on index 1 (kNull when empty)
    } table[] = {
        {"complete walk puts the cursor back", {4, 5, 6}, -1, 0, 1, {4, 5, 6}, 1},
        {"stops at a false result", {4, 5, 6, 7}, 6, 0, 0, {4, 5, 6}, 2},
        {"stops on the first element", {4, 5, 6}, 4, 0, 0, {4}, 0},
        {"anything but 1 stops", {4, 5, 6}, 6, 2, 0, {4, 5, 6}, 2},
        {"empty list", {}, -1, 0, 1, {}, kNull},
    };
    for (const W& w : table) {
        SCOPED_TRACE(w.name);
        IntOps ops;
        BBlLdl l(ops);
        IntNode stranger;
        Fill(l, w.start);
        if (!w.start.empty()) PlaceCursor(l, 1);
        // A non-empty list refuses the stranger as a bad cursor, an empty one reports that it is
        // empty. Either way the status is not OK and the cursor stays where it was.
        l.SetCursorCheckedTo(BB_CURSOR(&stranger));  // a failure status the walk must put back
        BB_USHORT before = l.GetStatus();
        ASSERT_NE(OK, before);
        Walk walk{{}, w.stopAt, w.stopResult, &l};
        EXPECT_EQ(w.ret, l.AllElementsDo(Visit, &walk));
        EXPECT_EQ(w.seen, walk.seen);
        EXPECT_EQ(before, l.GetStatus());
        // A complete walk returns to index 1, while a stopped one stays on the stopping element.
        // That distinguishes stopping on the last element from finishing: index 2 with result 0
        // against index 1 with result 1.
        EXPECT_EQ(w.cursorAfter, CursorIndex(l, ops));
    }
}

BB_BOOL Double(void* data, void*) {
    *static_cast<int*>(data) *= 2;
    // The walk goes on while the function returns 1, so all three elements get doubled.
    return 1;
}

TEST(BBlLdl, AllElementsDoReachesTheStoredData) {
    IntOps ops;
    BBlLdl l(ops);
    Fill(l, {1, 2, 3});
    EXPECT_TRUE(l.AllElementsDo(Double, nullptr));
    EXPECT_EQ((std::vector<int>{2, 4, 6}), Contents(l, ops));
}

// ---- comparisons ---------------------------------------------------------------

TEST(BBlLdl, Comparisons) {
    // The first differing element decides, and length matters when one list is a prefix of the
    // other: {2} is greater than {1, 9}, and {1, 2} is less than {1, 2, 0}. The remaining
    // operators are derived from these three results.
    struct C {
        std::vector<int> a, b;
        bool eq, lt, gt;
    } table[] = {
        {{}, {}, true, false, false},
        {{}, {1}, false, true, false},
        {{1}, {}, false, false, true},
        {{1, 2}, {1, 2}, true, false, false},
        {{1, 2}, {1, 3}, false, true, false},
        {{1, 3}, {1, 2}, false, false, true},
        {{1, 2}, {1, 2, 0}, false, true, false},
        {{1, 2, 0}, {1, 2}, false, false, true},
        {{2}, {1, 9}, false, false, true},
        {{1, 9}, {2}, false, true, false},
    };
    for (const C& c : table) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " vs " + ::testing::PrintToString(c.b));
        IntOps oa, ob;
        BBlLdl a(oa), b(ob);
        Fill(a, c.a);
        Fill(b, c.b);
        // Cursors off the ends and statuses left by failures: neither may move.
        a.SetCursorToNext();
        // Fill left a on its last element, so the step above fails and leaves an error status
        // there, while b is moved to its first. Comparing must preserve both cursors and both
        // statuses.
        b.SetCursorToFirst();
        BB_USHORT sa = a.GetStatus(), sb = b.GetStatus();
        int ca = CursorIndex(a, oa), cb = CursorIndex(b, ob);
        EXPECT_EQ(c.eq, (a == b) != 0);
        EXPECT_EQ(!c.eq, (a != b) != 0);
        EXPECT_EQ(c.lt, (a < b) != 0);
        EXPECT_EQ(c.gt, (a > b) != 0);
        EXPECT_EQ(!c.lt, (a >= b) != 0);
        EXPECT_EQ(!c.gt, (a <= b) != 0);
        // The same comparison with the operands exchanged, so an operator that treats its two
        // sides differently is noticed.
        EXPECT_EQ(c.lt, (b > a) != 0);
        EXPECT_EQ(c.gt, (b < a) != 0);
        EXPECT_EQ(sa, a.GetStatus());
        EXPECT_EQ(sb, b.GetStatus());
        EXPECT_EQ(ca, CursorIndex(a, oa));
        EXPECT_EQ(cb, CursorIndex(b, ob));
    }
}

// ---- copying -------------------------------------------------------------------

TEST(BBlLdl, Assignment) {
    struct A {
        const char* name;
        std::vector<int> src;
        int srcCursor;
        std::vector<int> dst;  // what the target held before
        int failIn;            // target's allocations before it runs out; -1 never
        BB_USHORT status;
        std::vector<int> after;
        int cursorAfter;
    } table[] = {
        {"into empty", {1, 2, 3}, 1, {}, -1, OK, {1, 2, 3}, 1},
        {"over old contents", {1, 2, 3}, 2, {7, 8}, -1, OK, {1, 2, 3}, 2},
        {"cursor on the first", {1, 2, 3}, 0, {7}, -1, OK, {1, 2, 3}, 0},
        {"from empty", {}, kNull, {7, 8}, -1, OK, {}, kNull},
        {"source cursor not a node", {1, 2, 3}, -3, {}, -1, OK, {1, 2, 3}, 0},
        {"out of memory halfway", {1, 2, 3}, 1, {7, 8}, 2, NOMEM, {}, kNull},
        {"out of memory at once", {1, 2, 3}, 1, {}, 0, NOMEM, {}, kNull},
    };
    for (const A& t : table) {
        SCOPED_TRACE(t.name);
        BBlCol::ResetClassStatus();
        IntOps os, od;
        BBlLdl src(os), dst(od);
        Fill(src, t.src);
        Fill(dst, t.dst);
        // The marker -3 gives the source a null cursor although it has elements; the copy is then
        // expected to have its cursor on the first element.
        if (t.srcCursor == -3) src.SetCursorTo(BB_CURSOR());
        else PlaceCursor(src, t.srcCursor);
        IntNode stranger;
        src.SetCursorCheckedTo(BB_CURSOR(&stranger));  // a status copying must not disturb
        BB_USHORT srcStatus = src.GetStatus();
        int srcCursor = CursorIndex(src, os);
        // Set after the target has been filled, or building its old contents would use up the
        // allowance. With 2, the copies of 1 and 2 succeed and 3 fails; the target must then be
        // empty, with neither the partial copy nor the old 7 and 8 left.
        od.failIn = t.failIn;
        dst = src;
        EXPECT_EQ(t.status, dst.GetStatus());
        EXPECT_EQ(t.after, Contents(dst, od));
        EXPECT_EQ(t.cursorAfter, CursorIndex(dst, od));
        EXPECT_EQ(t.src, Contents(src, os));
        EXPECT_EQ(srcStatus, src.GetStatus());
        EXPECT_EQ(srcCursor, CursorIndex(src, os));
        EXPECT_EQ(t.status == NOMEM ? NOMEM : OK, BBlCol::GetClassStatus());
        if (t.status == OK) {
            EXPECT_TRUE(dst == src);
        }
    }
    BBlCol::ResetClassStatus();
}

TEST(BBlLdl, CopiesAreIndependent) {
    IntOps os, oc;
    BBlLdl src(os);
    Fill(src, {1, 2, 3});
    PlaceCursor(src, 1);
    // The copy takes its nodes from oc, so each object's live count covers one list and shows
    // which of them a node belongs to.
    BBlLdl copy(src, oc);
    EXPECT_EQ(OK, copy.GetStatus());
    EXPECT_EQ(1, CursorIndex(copy, oc));
    int v = 9;
    // The copied cursor is on index 1, so this turns {1, 2, 3} into {1, 9, 3}, and deleting the
    // first leaves {9, 3}. The source must still have its own three nodes.
    copy.ReplaceCurrent(&v);
    copy.DeleteFirst();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Contents(src, os));
    EXPECT_EQ((std::vector<int>{9, 3}), Contents(copy, oc));
    EXPECT_EQ(3, os.live);
    EXPECT_EQ(2, oc.live);

    // Assignment discards the target's old elements, so without special care for this case the
    // source would be emptied before it could be read.
    src = src;  // self-assignment keeps everything
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Contents(src, os));
    EXPECT_EQ(1, CursorIndex(src, os));
}

}  // namespace
