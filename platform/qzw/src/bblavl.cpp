// The AVL engine and the process-wide instances of the BB collections.
#include "bblavl.h"

// Keeps elements in a key-ordered AVL tree whose nodes are created and freed through a BBlAvlOps
// object, so the tree code works on untyped pointers. Changes go through the recursive Insert and
// Remove, which return the new subtree root for the caller to store, rebalancing on the way back
// up. Ordered walks follow the parent links that Fix maintains, and they rely on the root's parent
// being null. Each collection carries one cursor, which successful lookups move and the
// current-element calls require. An empty tree or a missing key is reported as 0 plus a status.
BB_MemoryManager BB_MemoryManagerObject;
BB_USHORT BBlCol::cvStatus = 0;

// pivCurrent points at this object's own ivCurrent, so const methods can move the cursor by
// writing through the pointer.
BBlAvl::BBlAvl(BBlAvlOps* ops)
    : ivOps(ops), ivRoot(nullptr), ivCurrent(nullptr), pivCurrent(&ivCurrent), ivCount(0) {
    SetStatus(StatusOK());
}

// The caller supplies ops because assignment copies elements but not ivOps. The members must start
// as an empty tree, since operator= begins with a Reset that frees whatever ivRoot holds.
BBlAvl::BBlAvl(const BBlAvl& other, BBlAvlOps* ops)
    : BBlCol(), ivOps(ops), ivRoot(nullptr), ivCurrent(nullptr), pivCurrent(&ivCurrent), ivCount(0) {
    *this = other;
}

BBlAvl::~BBlAvl() { DeleteAll(ivRoot); }

// The old contents go before copying starts, so a failed copy leaves this collection empty rather
// than restored.
BBlAvl& BBlAvl::operator=(const BBlAvl& other) {
    SetStatus(StatusOK());
    if (&other == this) return *this;
    Reset();
    if (!CopyFrom(other)) {
        Reset();
        // Must follow Reset, which sets the status to OK itself.
        SetStatus(StatusPoolExhausted());
    }
    return *this;
}

// Inserts a clone of each source node in key order. The source's keys are unique, so dup needs no
// check here.
bool BBlAvl::CopyFrom(const BBlAvl& other) {
    for (BBlAvlElm* n = other.First(); n; n = Next(n)) {
        BBlAvlElm* c = ivOps->NewNode(n);
        if (!c) return false;
        bool dup = false;
        ivRoot = Insert(ivRoot, c, dup);
        ivRoot->ivParent = nullptr;
        ++ivCount;
        // The copy's cursor lands on the clone of the source's current element, or stays null if
        // the source had none.
        if (n == other.ivCurrent) ivCurrent = c;
    }
    return true;
}

// Children go first, because their links are read from the node that is about to be freed.
void BBlAvl::DeleteAll(BBlAvlElm* n) {
    if (!n) return;
    DeleteAll(n->ivLeft);
    DeleteAll(n->ivRight);
    ivOps->DeleteNode(n);
}

BB_BOOL BBlAvl::Reset() {
    DeleteAll(ivRoot);
    ivRoot = nullptr;
    *pivCurrent = nullptr;
    ivCount = 0;
    SetStatus(StatusOK());
    return 1;
}

// Recomputes a node from its children and points them back at it. ivBalanced holds one more than
// the larger child value, not a left-right difference. The node's own parent link is left to
// whoever attaches it.
void BBlAvl::Fix(BBlAvlElm* n) {
    int l = H(n->ivLeft), r = H(n->ivRight);
    n->ivBalanced = static_cast<BB_SHORT>((l > r ? l : r) + 1);
    if (n->ivLeft) n->ivLeft->ivParent = n;
    if (n->ivRight) n->ivRight->ivParent = n;
}

BBlAvlElm* BBlAvl::RotL(BBlAvlElm* n) {
    BBlAvlElm* r = n->ivRight;
    n->ivRight = r->ivLeft;
    r->ivLeft = n;
    // n is now below r, so it must be recomputed first; r's value is built from it.
    Fix(n);
    Fix(r);
    return r;
}

BBlAvlElm* BBlAvl::RotR(BBlAvlElm* n) {
    BBlAvlElm* l = n->ivLeft;
    n->ivLeft = l->ivRight;
    l->ivRight = n;
    Fix(n);
    Fix(l);
    return l;
}

// Restores the AVL rule at n, assuming both subtrees already obey it, and returns the node that
// now heads the subtree. Inserting 1, 2, 3 gives a difference of -2 at node 1, and one left
// rotation lifts 2 to the top.
BBlAvlElm* BBlAvl::Balance(BBlAvlElm* n) {
    Fix(n);
    int bf = H(n->ivLeft) - H(n->ivRight);
    if (bf > 1) {
        if (H(n->ivLeft->ivLeft) < H(n->ivLeft->ivRight)) n->ivLeft = RotL(n->ivLeft);
        n = RotR(n);
    } else if (bf < -1) {
        // An inner grandchild that is higher needs two rotations. With 1, 3, 2 inserted, 3 is
        // first rotated right so that 2 stands above it, then 1 is rotated left and 2 becomes the
        // head.
        if (H(n->ivRight->ivRight) < H(n->ivRight->ivLeft)) n->ivRight = RotR(n->ivRight);
        n = RotL(n);
    }
    return n;
}

// Returns the subtree's new root. On an equal key it sets dup and leaves the tree unchanged, so nn
// still belongs to the caller, who must free it.
BBlAvlElm* BBlAvl::Insert(BBlAvlElm* n, BBlAvlElm* nn, bool& dup) {
    if (!n) return nn;
    BB_INT c = nn->CompareKeyTo(n);
    if (c == 0) {
        dup = true;
        return n;
    }
    if (c < 0)
        n->ivLeft = Insert(n->ivLeft, nn, dup);
    else
        n->ivRight = Insert(n->ivRight, nn, dup);
    return dup ? n : Balance(n);
}

// Detaches the leftmost node of a non-null subtree and hands it back in min, rebalancing each
// ancestor on the way up.
BBlAvlElm* BBlAvl::RemoveMin(BBlAvlElm* n, BBlAvlElm*& min) {
    if (!n->ivLeft) {
        min = n;
        return n->ivRight;
    }
    n->ivLeft = RemoveMin(n->ivLeft, min);
    return Balance(n);
}

// Unlinks target (found by key; keys are unique) without touching its data.
BBlAvlElm* BBlAvl::Remove(BBlAvlElm* n, const BBlAvlElm* target) {
    if (!n) return nullptr;
    // The match is by address; the key comparison just picks the direction to descend.
    if (n != target) {
        if (target->CompareKeyTo(n) < 0)
            n->ivLeft = Remove(n->ivLeft, target);
        else
            n->ivRight = Remove(n->ivRight, target);
        return Balance(n);
    }
    if (!n->ivLeft) return n->ivRight;
    if (!n->ivRight) return n->ivLeft;
    BBlAvlElm* m = nullptr;
    // The successor m is moved into the target's place instead of having its data copied. Pointers
    // to surviving nodes, such as the next node saved in DeleteCurrent, therefore stay valid.
    // RemoveMin must finish before m's links are overwritten, as it reads m's right child.
    BBlAvlElm* right = RemoveMin(n->ivRight, m);
    m->ivLeft = n->ivLeft;
    m->ivRight = right;
    return Balance(m);
}

// Frees n after unlinking it. Callers must move or clear a cursor that points at n, and fetch its
// neighbours beforehand.
void BBlAvl::Unlink(BBlAvlElm* n) {
    ivRoot = Remove(ivRoot, n);
    if (ivRoot) ivRoot->ivParent = nullptr;
    --ivCount;
    ivOps->DeleteNode(n);
}

BBlAvlElm* BBlAvl::Find(const void* key) const {
    BBlAvlElm* n = ivRoot;
    while (n) {
        BB_INT c = n->CompareKeyToKey(key);
        if (c == 0) return n;
        // The node is the left operand here, so a positive result means the key lies to the left,
        // the reverse of the sign test in Insert.
        n = c > 0 ? n->ivLeft : n->ivRight;
    }
    return nullptr;
}

BBlAvlElm* BBlAvl::First() const {
    BBlAvlElm* n = ivRoot;
    while (n && n->ivLeft) n = n->ivLeft;
    return n;
}

BBlAvlElm* BBlAvl::Last() const {
    BBlAvlElm* n = ivRoot;
    while (n && n->ivRight) n = n->ivRight;
    return n;
}

// In-order successor: the leftmost node of the right subtree, or else the first ancestor reached
// from its left side. In a tree of 1, 2, 3 rooted at 2, Next(1) is 2, while Next(3) climbs to the
// root and returns its null parent.
BBlAvlElm* BBlAvl::Next(BBlAvlElm* n) {
    if (n->ivRight) {
        n = n->ivRight;
        while (n->ivLeft) n = n->ivLeft;
        return n;
    }
    while (n->ivParent && n->ivParent->ivRight == n) n = n->ivParent;
    return n->ivParent;
}

BBlAvlElm* BBlAvl::Prev(BBlAvlElm* n) {
    if (n->ivLeft) {
        n = n->ivLeft;
        while (n->ivRight) n = n->ivRight;
        return n;
    }
    while (n->ivParent && n->ivParent->ivLeft == n) n = n->ivParent;
    return n->ivParent;
}

// Sets a status just on failure, telling an empty tree from a missing key; on success the caller
// sets it.
BBlAvlElm* BBlAvl::FindOrSay(const void* key) const {
    if (!ivRoot) return SetStatus(StatusEmpty()), nullptr;
    BBlAvlElm* n = Find(key);
    if (!n) SetStatus(StatusNotFound());
    return n;
}

// Guards the calls that use the cursor: an empty tree and an unset cursor give different statuses.
BB_BOOL BBlAvl::Need() const {
    if (ivRoot && *pivCurrent) return 1;
    SetStatus(ivRoot ? StatusInvalidRequest() : StatusEmpty());
    return 0;
}

// On success the cursor moves to the new element; on a duplicate key or failed allocation the tree
// and cursor stay as they were.
BB_BOOL BBlAvl::AddElement(const void* data) {
    BBlAvlElm* nn = ivOps->NewNode(data);
    if (!nn) {
        SetStatus(StatusPoolExhausted());
        return 0;
    }
    bool dup = false;
    BBlAvlElm* root = Insert(ivRoot, nn, dup);
    if (dup) {
        ivOps->DeleteNode(nn);
        SetStatus(StatusElementExist());
        return 0;
    }
    ivRoot = root;
    ivRoot->ivParent = nullptr;
    ++ivCount;
    *pivCurrent = nn;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::DeleteElement(const void* key) {
    BBlAvlElm* n = FindOrSay(key);
    if (!n) return 0;
    // Deleting by key clears a cursor on that element, whereas DeleteCurrent moves it to the
    // successor.
    if (*pivCurrent == n) *pivCurrent = nullptr;
    Unlink(n);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::DeleteCurrent() {
    if (!Need()) return 0;
    BBlAvlElm* n = *pivCurrent;
    // Taken before Unlink frees n. It is null when n was the last element, which leaves the cursor
    // unset.
    BBlAvlElm* next = Next(n);
    Unlink(n);
    *pivCurrent = next;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::DeleteFirst() {
    if (!ivRoot) return SetStatus(StatusEmpty()), 0;
    BBlAvlElm* n = First();
    bool wasCur = *pivCurrent == n;
    BBlAvlElm* next = Next(n);
    Unlink(n);
    if (wasCur) *pivCurrent = next;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::DeleteLast() {
    if (!ivRoot) return SetStatus(StatusEmpty()), 0;
    BBlAvlElm* n = Last();
    bool wasCur = *pivCurrent == n;
    BBlAvlElm* prev = Prev(n);
    Unlink(n);
    if (wasCur) *pivCurrent = prev;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::GetElement(const void* key, void* out) const {
    BBlAvlElm* n = FindOrSay(key);
    if (!n) return 0;
    *pivCurrent = n;
    n->CopyTo(out);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::GetCurrent(void* out) const {
    if (!Need()) return 0;
    (*pivCurrent)->CopyTo(out);
    SetStatus(StatusOK());
    return 1;
}

// Moves the cursor as a side effect. On an empty tree the second call is skipped and the Empty
// status stands.
BB_BOOL BBlAvl::GetFirst(void* out) const { return SetCursorToFirst() && GetCurrent(out); }
BB_BOOL BBlAvl::GetLast(void* out) const { return SetCursorToLast() && GetCurrent(out); }

// outPtr is really the address of a pointer, which receives the element's data pointer instead of
// a copy.
BB_BOOL BBlAvl::PointToElement(const void* key, void* outPtr) const {
    BBlAvlElm* n = FindOrSay(key);
    if (!n) return 0;
    *pivCurrent = n;
    *static_cast<const void**>(outPtr) = n->GetCDataPtr();
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::PointToCurrent(void* outPtr) const {
    if (!Need()) return 0;
    *static_cast<const void**>(outPtr) = (*pivCurrent)->GetCDataPtr();
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::PointToFirst(void* outPtr) const { return SetCursorToFirst() && PointToCurrent(outPtr); }
BB_BOOL BBlAvl::PointToLast(void* outPtr) const { return SetCursorToLast() && PointToCurrent(outPtr); }

BB_BOOL BBlAvl::ReplaceElement(void* data) {
    if (!ivRoot) return SetStatus(StatusEmpty()), 0;
    BBlAvlElm* n = ivRoot;
    while (n) {
        BB_INT c = n->CompareKeyToData(data);
        if (c == 0) break;
        n = c > 0 ? n->ivLeft : n->ivRight;
    }
    if (!n) return SetStatus(StatusNotFound()), 0;
    *pivCurrent = n;
    BB_BOOL same = n->ReplaceData(data);
    SetStatus(StatusOK());
    return same;
}

// A replacement that ReplaceData refuses is reported as a key mismatch, since a changed key would
// break the tree order.
BB_BOOL BBlAvl::ReplaceCurrent(void* data) {
    if (!Need()) return 0;
    BB_BOOL same = (*pivCurrent)->ReplaceData(data);
    SetStatus(same ? StatusOK() : StatusKeyMismatch());
    return same;
}

BB_BOOL BBlAvl::SetCursorToFirst() const {
    if (!ivRoot) return SetStatus(StatusEmpty()), 0;
    *pivCurrent = First();
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::SetCursorToLast() const {
    if (!ivRoot) return SetStatus(StatusEmpty()), 0;
    *pivCurrent = Last();
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::SetCursorToNext() const {
    if (!Need()) return 0;
    BBlAvlElm* n = Next(*pivCurrent);
    // Stepping past the end fails and leaves the cursor on the last element.
    if (!n) return SetStatus(StatusInvalidRequest()), 0;
    *pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlAvl::SetCursorToPrev() const {
    if (!Need()) return 0;
    BBlAvlElm* n = Prev(*pivCurrent);
    if (!n) return SetStatus(StatusInvalidRequest()), 0;
    *pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

// Walks the tree comparing addresses, so c.ptr is not dereferenced even when its element is gone.
// The cost grows with the element count.
BB_BOOL BBlAvl::SetCursorCheckedTo(const BB_CURSOR& c) const {
    if (!ivRoot) return SetStatus(StatusEmpty()), 0;
    for (BBlAvlElm* n = First(); n; n = Next(n))
        if (n == c.ptr) {
            *pivCurrent = n;
            SetStatus(StatusOK());
            return 1;
        }
    SetStatus(StatusCursorValueInvalid());
    return 0;
}

// The search begins at the current element itself, so repeating a successful call finds the same
// element until the cursor is stepped on. A miss leaves the cursor in place.
BB_BOOL BBlAvl::Locate(const void* what, bool forward, bool byKey) const {
    if (!Need()) return 0;
    for (BBlAvlElm* n = *pivCurrent; n; n = forward ? Next(n) : Prev(n))
        if (byKey ? n->CompareKeyToKey(what) == 0 : n->IsEqualTo(what) != 0)
            return *pivCurrent = n, SetStatus(StatusOK()), 1;
    SetStatus(StatusNotFound());
    return 0;
}

BB_BOOL BBlAvl::LocateElementFwd(const void* data) const { return Locate(data, true, false); }
BB_BOOL BBlAvl::LocateElementBwd(const void* data) const { return Locate(data, false, false); }
BB_BOOL BBlAvl::LocateElementFwdWithKey(const void* key) const { return Locate(key, true, true); }
BB_BOOL BBlAvl::LocateElementBwdWithKey(const void* key) const { return Locate(key, false, true); }

// Stops with 0 at the first result other than 1; an empty tree gives 1. The callback must not
// delete the element or change its key, because the walk continues from that node.
BB_BOOL BBlAvl::AllElementsDo(BB_BOOL (*fn)(void*)) const {
    for (BBlAvlElm* n = First(); n; n = Next(n))
        if (fn(n->GetDataPtr()) != 1) return 0;
    return 1;
}

BB_BOOL BBlAvl::AllElementsDo(BBlAvlIte& ite) const {
    for (BBlAvlElm* n = First(); n; n = Next(n))
        if (ite.ApplyTo(n) != 1) return 0;
    return 1;
}

// Compares both trees in key order, so their shapes and cursors don't matter.
BB_BOOL BBlAvl::operator==(const BBlAvl& other) const {
    if (ivCount != other.ivCount) return 0;
    for (BBlAvlElm *a = First(), *b = other.First(); a && b; a = Next(a), b = Next(b))
        if (!a->IsEqualTo(b)) return 0;
    return 1;
}

// On equal keys this collection's element is kept. If allocation fails, the elements merged so far
// remain.
BBlAvl& BBlAvl::Union(const BBlAvl& other) {
    SetStatus(StatusOK());
    if (&other == this) return *this;
    for (BBlAvlElm* n = other.First(); n; n = Next(n)) {
        BBlAvlElm* c = ivOps->NewNode(n);
        if (!c) {
            SetStatus(StatusPoolExhausted());
            return *this;
        }
        bool dup = false;
        BBlAvlElm* root = Insert(ivRoot, c, dup);
        if (dup) {
            ivOps->DeleteNode(c);
            continue;
        }
        ivRoot = root;
        ivRoot->ivParent = nullptr;
        ++ivCount;
    }
    return *this;
}

BBlAvl& BBlAvl::Intersection(const BBlAvl& other) {
    SetStatus(StatusOK());
    if (&other == this) return *this;
    for (BBlAvlElm* n = First(); n;) {
        // Saved first because Unlink may free n.
        BBlAvlElm* next = Next(n);
        bool found = false;
        // Searches the other tree directly, leaving its cursor alone.
        for (BBlAvlElm* o = other.ivRoot; o && !found;) {
            BB_INT c = n->CompareKeyTo(o);
            if (c == 0) found = true;
            o = c < 0 ? o->ivLeft : o->ivRight;
        }
        if (!found) {
            if (*pivCurrent == n) *pivCurrent = nullptr;
            Unlink(n);
        }
        n = next;
    }
    return *this;
}

BBlAvl& BBlAvl::Difference(const BBlAvl& other) {
    SetStatus(StatusOK());
    // A collection minus itself is empty; the loop would otherwise delete from the tree it is
    // searching.
    if (&other == this) return Reset(), *this;
    for (BBlAvlElm* n = First(); n;) {
        BBlAvlElm* next = Next(n);
        bool found = false;
        for (BBlAvlElm* o = other.ivRoot; o && !found;) {
            BB_INT c = n->CompareKeyTo(o);
            if (c == 0) found = true;
            o = c < 0 ? o->ivLeft : o->ivRight;
        }
        if (found) {
            if (*pivCurrent == n) *pivCurrent = nullptr;
            Unlink(n);
        }
        n = next;
    }
    return *this;
}
