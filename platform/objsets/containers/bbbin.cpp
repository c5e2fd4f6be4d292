// The binary-tree library collection.
#include "bbbin.h"

// Keeps a binary tree of nodes linked by left, right and parent pointers, with a cursor naming the
// current node. Adding, attaching and detaching work relative to the cursor, while the operations
// object makes and frees the nodes. The cursor steps find their way by the parent links, without a
// stack. Searches, the checked cursor move and AllElementsDo repeat those steps, so they move the
// real cursor and overwrite the status as they go.
BBlBin::BBlBin(BBlBinOps* ops) : ivOps(ops), ivRoot(nullptr), ivCurrent(nullptr), pivCurrent(&ivCurrent) {
    SetStatus(StatusOK());
}

// The members form an empty tree first, because the assignment calls Reset, which frees whatever
// ivRoot points to.
BBlBin::BBlBin(const BBlBin& other, BBlBinOps* ops)
    : BBlCol(), ivOps(ops), ivRoot(nullptr), ivCurrent(nullptr), pivCurrent(&ivCurrent) {
    *this = other;
}

BBlBin::~BBlBin() { Delete(ivRoot); }

void BBlBin::Delete(BBlBinElm* n) {
    if (!n) return;
    Delete(n->ivLeft);
    n->ivLeft = nullptr;
    Delete(n->ivRight);
    n->ivRight = nullptr;
    ivOps->DeleteNode(n);
}

// Clones the node before its children and hands back in newCur the clone of cur. After a failed
// allocation ok is false and further calls return null, so the partial tree comes back with null
// in its uncopied slots and the caller can free it with Delete.
BBlBinElm* BBlBin::Copy(const BBlBinElm* n, const BBlBinElm* cur, BBlBinElm*& newCur, bool& ok) {
    if (!n || !ok) return nullptr;
    BBlBinElm* c = ivOps->NewNode(n);
    if (!c) {
        ok = false;
        return nullptr;
    }
    if (n == cur) newCur = c;
    c->ivLeft = Copy(n->ivLeft, cur, newCur, ok);
    if (c->ivLeft) c->ivLeft->ivParent = c;
    c->ivRight = Copy(n->ivRight, cur, newCur, ok);
    if (c->ivRight) c->ivRight->ivParent = c;
    return c;
}

BBlBin& BBlBin::operator=(const BBlBin& other) {
    SetStatus(StatusOK());
    if (&other == this) return *this;
    // The old nodes go before the copy starts, so a failed copy leaves this tree empty.
    Reset();
    bool ok = true;
    BBlBinElm* cur = nullptr;
    BBlBinElm* root = Copy(other.ivRoot, other.ivCurrent, cur, ok);
    if (!ok) {
        Delete(root);
        SetStatus(StatusPoolExhausted());
        return *this;
    }
    ivRoot = root;
    *pivCurrent = cur;
    return *this;
}

BB_BOOL BBlBin::Reset() {
    Delete(ivRoot);
    ivRoot = nullptr;
    *pivCurrent = nullptr;
    SetStatus(StatusOK());
    return 1;
}

BB_ULONG BBlBin::Count(const BBlBinElm* n, bool leaves) {
    if (!n) return 0;
    BB_ULONG self = (!leaves || (!n->ivLeft && !n->ivRight)) ? 1 : 0;
    return self + Count(n->ivLeft, leaves) + Count(n->ivRight, leaves);
}

// Compares shape as well as data: a root with one left child differs from the same two elements
// with the child on the right.
BB_BOOL BBlBin::Same(const BBlBinElm* a, const BBlBinElm* b) {
    if (!a || !b) return a == b;
    return a->IsEqualTo(b) && Same(a->ivLeft, b->ivLeft) && Same(a->ivRight, b->ivRight);
}

// For a root B with children A and C, order 0 visits B A C, 1 visits A B C and 2 visits A C B. A
// zero from apply passes up through the recursion and ends the whole walk.
BB_BOOL BBlBin::Walk(BBlBinElm* n, BBlBinIte& ite, int order) {
    if (!n) return 1;
    if (order == 0 && !ite.apply(n)) return 0;
    if (!Walk(n->ivLeft, ite, order)) return 0;
    if (order == 1 && !ite.apply(n)) return 0;
    if (!Walk(n->ivRight, ite, order)) return 0;
    if (order == 2 && !ite.apply(n)) return 0;
    return 1;
}

// Tests the root, not the cursor. Callers then dereference ivCurrent, so a non-empty tree needs
// its cursor on a node.
BB_BOOL BBlBin::Need() const {
    if (ivRoot) return 1;
    SetStatus(StatusEmpty());
    return 0;
}

BB_BOOL BBlBin::AddAsRoot(const void* data) {
    BBlBinElm* n = ivOps->NewNode(data);
    if (!n) return SetStatus(StatusPoolExhausted()), 0;
    n->ivLeft = ivRoot;
    if (ivRoot) ivRoot->ivParent = n;
    ivRoot = n;
    *pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::AddAsLeftChild(const void* data) {
    if (!ivRoot) return AddAsRoot(data);
    if (ivCurrent->ivLeft) return SetStatus(StatusElementExist()), 0;
    BBlBinElm* n = ivOps->NewNode(data);
    if (!n) return SetStatus(StatusPoolExhausted()), 0;
    n->ivParent = ivCurrent;
    ivCurrent->ivLeft = n;
    *pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::AddAsRightChild(const void* data) {
    if (!data) return SetStatus(StatusPoolExhausted()), 0;
    if (!ivRoot) return AddAsRoot(data);
    if (ivCurrent->ivRight) return SetStatus(StatusElementExist()), 0;
    BBlBinElm* n = ivOps->NewNode(data);
    if (!n) return SetStatus(StatusPoolExhausted()), 0;
    n->ivParent = ivCurrent;
    ivCurrent->ivRight = n;
    *pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::AddAsLeftSibling(const void* data) {
    if (!ivRoot) return AddAsRoot(data);
    if (!ivCurrent->ivParent) return SetStatus(StatusInvalidRequest()), 0;
    *pivCurrent = ivCurrent->ivParent;
    if (AddAsLeftChild(data)) return 1;
    *pivCurrent = ivCurrent->ivLeft ? ivCurrent->ivLeft : ivCurrent;
    return 0;
}

BB_BOOL BBlBin::AddAsRightSibling(const void* data) {
    if (!ivRoot) return AddAsRoot(data);
    if (!ivCurrent->ivParent) return SetStatus(StatusInvalidRequest()), 0;
    // AddAsRightChild works at the cursor, which moves to the parent for the call; a failure
    // brings it back but keeps that call's status.
    BBlBinElm* was = ivCurrent;
    *pivCurrent = ivCurrent->ivParent;
    if (AddAsRightChild(data)) return 1;
    *pivCurrent = was;
    return 0;
}

// Takes the nodes over without copying and empties the other tree, so that its destructor does not
// free them too. From then on this tree's operations object frees them, so it must suit nodes the
// other one made.
BB_BOOL BBlBin::AttachAsRoot(BBlBin& other) {
    if (ivRoot) return SetStatus(StatusElementExist()), 0;
    ivRoot = other.ivRoot;
    *pivCurrent = ivRoot;
    other.ivRoot = nullptr;
    *other.pivCurrent = nullptr;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::AttachAt(BBlBinElm* parent, bool left, BBlBin& other) {
    BBlBinElm*& slot = left ? parent->ivLeft : parent->ivRight;
    if (slot) return SetStatus(StatusElementExist()), 0;
    slot = other.ivRoot;
    if (slot) slot->ivParent = parent;
    other.ivRoot = nullptr;
    *other.pivCurrent = nullptr;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::AttachAsLeftChild(BBlBin& other) {
    if (!ivRoot) return AttachAsRoot(other);
    return AttachAt(ivCurrent, true, other);
}

BB_BOOL BBlBin::AttachAsRightChild(BBlBin& other) {
    if (!ivRoot) return AttachAsRoot(other);
    return AttachAt(ivCurrent, false, other);
}

BB_BOOL BBlBin::AttachAsLeftSibling(BBlBin& other) {
    if (!ivRoot) return AttachAsRoot(other);
    if (!ivCurrent->ivParent) return SetStatus(StatusInvalidRequest()), 0;
    return AttachAt(ivCurrent->ivParent, true, other);
}

BB_BOOL BBlBin::AttachAsRightSibling(BBlBin& other) {
    if (!ivRoot) return AttachAsRoot(other);
    if (!ivCurrent->ivParent) return SetStatus(StatusInvalidRequest()), 0;
    return AttachAt(ivCurrent->ivParent, false, other);
}

BB_BOOL BBlBin::DetachCurrent(BBlBin& other) {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    BBlBinElm* p = n->ivParent;
    if (p) {
        (p->ivLeft == n ? p->ivLeft : p->ivRight) = nullptr;
    } else {
        ivRoot = nullptr;
    }
    *pivCurrent = p;
    // The steps climb until ivParent is null; a link left here would lead them out of the detached
    // tree into this one.
    n->ivParent = nullptr;
    other.Reset();
    other.ivRoot = n;
    *other.pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

// The current node and its descendants move into tmp, whose destructor frees them on return
// through the same operations object.
BB_BOOL BBlBin::DeleteCurrent() {
    BBlBin tmp(ivOps);
    return DetachCurrent(tmp);
}

BB_BOOL BBlBin::GetCurrent(void* out) const {
    if (!Need()) return 0;
    ivCurrent->CopyTo(out);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::PointToCurrent(void* outPtr) const {
    if (!Need()) return 0;
    *static_cast<void**>(outPtr) = ivCurrent->GetDataPtr();
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::ReplaceCurrent(void* data) {
    if (!Need()) return 0;
    ivCurrent->SwapData(data);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::SetCursorTo(const BB_CURSOR& c) const {
    if (!ivRoot && c.ptr) return SetStatus(StatusEmpty()), 0;
    *pivCurrent = static_cast<BBlBinElm*>(c.ptr);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::SetCursorCheckedTo(const BB_CURSOR& c) const {
    if (!ivRoot) return SetCursorTo(c);
    BBlBinElm* save = ivCurrent;
    // The search moves the real cursor and compares node addresses, hence the saved position for a
    // miss.
    SetCursorToFirstInorder();
    do {
        if (ivCurrent == c.ptr) return SetStatus(StatusOK()), 1;
    } while (SetCursorToNextInorder());
    *pivCurrent = save;
    SetStatus(StatusCursorValueInvalid());
    return 0;
}

BB_BOOL BBlBin::SetCursorToRoot() const {
    if (!Need()) return 0;
    *pivCurrent = ivRoot;
    SetStatus(StatusOK());
    return 1;
}

// A null target leaves the cursor in place and returns 0. Loops over the steps rely on this to
// stop on the last node reached.
BB_BOOL BBlBin::Move(BBlBinElm* to) const {
    if (!to) return SetStatus(StatusInvalidRequest()), 0;
    *pivCurrent = to;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlBin::SetCursorToParent() const { return Need() && Move(ivCurrent->ivParent); }
BB_BOOL BBlBin::SetCursorToLeftChild() const { return Need() && Move(ivCurrent->ivLeft); }
BB_BOOL BBlBin::SetCursorToRightChild() const { return Need() && Move(ivCurrent->ivRight); }

BB_BOOL BBlBin::SetCursorToNextPreorder() const {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    if (n->ivLeft) return Move(n->ivLeft);
    if (n->ivRight) return Move(n->ivRight);
    // Climbs to the nearest ancestor with an unvisited right subtree. With root B and children A
    // and C, A leads to C; from C the climb passes B, runs out of parents and fails.
    while (n->ivParent) {
        BBlBinElm* p = n->ivParent;
        if (p->ivRight && p->ivRight != n) return Move(p->ivRight);
        n = p;
    }
    return Move(nullptr);
}

// The successor is the leftmost node of the right subtree. Without one, the climb passes ancestors
// whose right subtree is finished, and ends at null after the last node.
BB_BOOL BBlBin::SetCursorToNextInorder() const {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    if (n->ivRight) {
        n = n->ivRight;
        while (n->ivLeft) n = n->ivLeft;
        return Move(n);
    }
    while (n->ivParent && n->ivParent->ivRight == n) n = n->ivParent;
    return Move(n->ivParent);
}

BB_BOOL BBlBin::SetCursorToNextPostorder() const {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    BBlBinElm* p = n->ivParent;
    if (!p) return Move(nullptr);
    if (p->ivRight == n || !p->ivRight) return Move(p);
    n = p->ivRight;
    // Enters the right sibling's subtree at its first postorder node, a leaf reached by going left
    // where possible, otherwise right.
    for (;;) {
        if (n->ivLeft)
            n = n->ivLeft;
        else if (n->ivRight)
            n = n->ivRight;
        else
            break;
    }
    return Move(n);
}

BB_BOOL BBlBin::SetCursorToPrevPreorder() const {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    BBlBinElm* p = n->ivParent;
    if (!p) return Move(nullptr);
    if (p->ivLeft == n || !p->ivLeft) return Move(p);
    n = p->ivLeft;
    for (;;) {
        if (n->ivRight)
            n = n->ivRight;
        else if (n->ivLeft)
            n = n->ivLeft;
        else
            break;
    }
    return Move(n);
}

BB_BOOL BBlBin::SetCursorToPrevInorder() const {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    if (n->ivLeft) {
        n = n->ivLeft;
        while (n->ivRight) n = n->ivRight;
        return Move(n);
    }
    while (n->ivParent && n->ivParent->ivLeft == n) n = n->ivParent;
    return Move(n->ivParent);
}

// Postorder backwards is node, right, left, so this mirrors SetCursorToNextPreorder with the sides
// exchanged.
BB_BOOL BBlBin::SetCursorToPrevPostorder() const {
    if (!Need()) return 0;
    BBlBinElm* n = ivCurrent;
    if (n->ivRight) return Move(n->ivRight);
    if (n->ivLeft) return Move(n->ivLeft);
    while (n->ivParent) {
        BBlBinElm* p = n->ivParent;
        if (p->ivLeft && p->ivLeft != n) return Move(p->ivLeft);
        n = p;
    }
    return Move(nullptr);
}

// Steps from the root until a step fails, which leaves the cursor on the end node. That failure
// set an invalid-request status, so StatusOK must follow the loop.
#define BB_REPEAT(name, step)                      \
    BB_BOOL BBlBin::name() const {                 \
        if (!SetCursorToRoot()) return 0;          \
        while (step()) {                           \
        }                                          \
        SetStatus(StatusOK());                     \
        return 1;                                  \
    }
BB_REPEAT(SetCursorToFirstInorder, SetCursorToPrevInorder)
BB_REPEAT(SetCursorToFirstPostorder, SetCursorToPrevPostorder)
BB_REPEAT(SetCursorToLastPreorder, SetCursorToNextPreorder)
BB_REPEAT(SetCursorToLastInorder, SetCursorToNextInorder)
#undef BB_REPEAT

BB_BOOL BBlBin::Locate(const void* data, Step step) const {
    if (!Need()) return 0;
    // The search begins with the current node and does not wrap round, so earlier nodes are not
    // tested.
    BBlBinElm* save = ivCurrent;
    do {
        if (ivCurrent->IsEqualTo(data)) return SetStatus(StatusOK()), 1;
    } while ((this->*step)());
    *pivCurrent = save;
    SetStatus(StatusNotFound());
    return 0;
}

BB_BOOL BBlBin::LocateElementPreorderFwd(const void* d) const { return Locate(d, &BBlBin::SetCursorToNextPreorder); }
BB_BOOL BBlBin::LocateElementPostorderFwd(const void* d) const { return Locate(d, &BBlBin::SetCursorToNextPostorder); }
BB_BOOL BBlBin::LocateElementInorderFwd(const void* d) const { return Locate(d, &BBlBin::SetCursorToNextInorder); }

BB_BOOL BBlBin::AllElementsDo(BB_BOOL (*fn)(void*)) const {
    if (!ivRoot) return 1;
    BB_USHORT st = GetStatus();
    BBlBinElm* save = ivCurrent;
    SetCursorToFirstInorder();
    do {
        // A zero from fn leaves the cursor on that element; a complete walk restores it. The next
        // step starts from the cursor, so fn must not move it or delete its node.
        if (!fn(ivCurrent->GetDataPtr())) return RestoreStatus(st), 0;
    } while (SetCursorToNextInorder());
    *pivCurrent = save;
    RestoreStatus(st);
    return 1;
}
