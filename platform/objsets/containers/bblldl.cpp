// The doubly linked list engine. Nodes and their data belong to the typed
// layer's operations object; the list keeps the links, the cursor and the
// count, and records each outcome in its status word.
#include "bblldl.h"

BBlLdl::BBlLdl(BBlLdlOps& ops)
    : ivOps(&ops), ivCurrent(nullptr), pivCurrent(&ivCurrent), ivNumberOfElements(0) {
    ivOps->ivFirst = nullptr;
    ivOps->ivLast = nullptr;
    SetStatus(StatusOK());
}

BBlLdl::BBlLdl(const BBlLdl& other, BBlLdlOps& ops)
    : BBlCol(), ivOps(&ops), ivCurrent(nullptr), pivCurrent(&ivCurrent), ivNumberOfElements(0) {
    ivOps->ivFirst = nullptr;
    ivOps->ivLast = nullptr;
    *this = other;
}

BBlLdl::~BBlLdl() {
    for (BBlLdlElm* n = ivOps->ivFirst; n;) {
        BBlLdlElm* next = n->ivNext;
        ivOps->DeleteNode(n);
        n = next;
    }
    // The operations object may outlive the list; leave it no dangling anchor.
    ivOps->ivFirst = nullptr;
    ivOps->ivLast = nullptr;
}

BBlLdl& BBlLdl::operator=(const BBlLdl& other) {
    SetStatus(StatusOK());
    if (&other == this) return *this;
    Reset();
    // Walk the other list's links directly, so its cursor and status stay
    // exactly as they were.
    BBlLdlElm* mark = nullptr;
    for (BBlLdlElm* n = other.ivOps->ivFirst; n; n = n->ivNext) {
        if (!Link(ivOps->ivLast, other.ivOps->GetCDataPtr(n))) {
            Reset();
            SetStatus(StatusPoolExhausted());
            return *this;
        }
        if (n == *other.pivCurrent) mark = *pivCurrent;
    }
    // A source whose cursor was set (unverified) to something that is not one
    // of its nodes still yields a copy whose cursor is on a node.
    *pivCurrent = mark ? mark : ivOps->ivFirst;
    SetStatus(StatusOK());
    return *this;
}

// An operation on the current element needs a non-empty list and a cursor;
// a null cursor in a non-empty list can only come from SetCursorTo.
BB_BOOL BBlLdl::Need() const {
    if (ivNumberOfElements && *pivCurrent) return 1;
    SetStatus(ivNumberOfElements ? StatusCursorValueInvalid() : StatusEmpty());
    return 0;
}

// Links a new node after `after`, or as the first node when `after` is null.
BB_BOOL BBlLdl::Link(BBlLdlElm* after, const void* data) {
    BBlLdlElm* n = ivOps->NewNode(data);
    if (!n) return SetStatus(StatusPoolExhausted()), 0;
    BBlLdlElm* before = after ? after->ivNext : ivOps->ivFirst;
    n->ivPrev = after;
    n->ivNext = before;
    if (after) after->ivNext = n;
    else ivOps->ivFirst = n;
    if (before) before->ivPrev = n;
    else ivOps->ivLast = n;
    ++ivNumberOfElements;
    *pivCurrent = n;
    SetStatus(StatusOK());
    return 1;
}

void BBlLdl::Unlink(BBlLdlElm* n) {
    if (n->ivPrev) n->ivPrev->ivNext = n->ivNext;
    else ivOps->ivFirst = n->ivNext;
    if (n->ivNext) n->ivNext->ivPrev = n->ivPrev;
    else ivOps->ivLast = n->ivPrev;
    --ivNumberOfElements;
    ivOps->DeleteNode(n);
}

BB_BOOL BBlLdl::AddAsFirst(const void* data) { return Link(nullptr, data); }
BB_BOOL BBlLdl::AddAsLast(const void* data) { return Link(ivOps->ivLast, data); }

BB_BOOL BBlLdl::AddAfterCurrent(const void* data) {
    if (!ivNumberOfElements) return AddAsLast(data);
    if (!Need()) return 0;
    return Link(*pivCurrent, data);
}

BB_BOOL BBlLdl::AddBeforeCurrent(const void* data) {
    if (!ivNumberOfElements) return AddAsLast(data);
    if (!Need()) return 0;
    return Link((*pivCurrent)->ivPrev, data);
}

BB_BOOL BBlLdl::DeleteFirst() {
    if (!ivNumberOfElements) return SetStatus(StatusEmpty()), 0;
    Unlink(ivOps->ivFirst);
    *pivCurrent = ivOps->ivFirst;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::DeleteLast() {
    if (!ivNumberOfElements) return SetStatus(StatusEmpty()), 0;
    Unlink(ivOps->ivLast);
    *pivCurrent = ivOps->ivLast;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::DeleteCurrent() {
    if (!Need()) return 0;
    BBlLdlElm* n = *pivCurrent;
    if (n == ivOps->ivFirst) return DeleteFirst();
    if (n == ivOps->ivLast) return DeleteLast();
    *pivCurrent = n->ivNext;
    Unlink(n);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::Reset() {
    while (ivOps->ivFirst) Unlink(ivOps->ivFirst);
    *pivCurrent = nullptr;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::GetCurrent(void* out) const {
    if (!Need()) return 0;
    ivOps->CopyTo(*pivCurrent, out);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::GetFirst(void* out) const { return SetCursorToFirst() && GetCurrent(out); }
BB_BOOL BBlLdl::GetLast(void* out) const { return SetCursorToLast() && GetCurrent(out); }

BB_BOOL BBlLdl::PointToCurrent(void* outPtr) const {
    if (!Need()) return 0;
    *static_cast<const void**>(outPtr) = ivOps->GetCDataPtr(*pivCurrent);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::PointToFirst(void* outPtr) const { return SetCursorToFirst() && PointToCurrent(outPtr); }
BB_BOOL BBlLdl::PointToLast(void* outPtr) const { return SetCursorToLast() && PointToCurrent(outPtr); }

BB_BOOL BBlLdl::ReplaceCurrent(void* data) {
    if (!Need()) return 0;
    ivOps->SwapData(*pivCurrent, data);
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::IsCurrentEqualTo(const void* data) const {
    return ivNumberOfElements && *pivCurrent && ivOps->IsEqualToData(*pivCurrent, data);
}

BB_BOOL BBlLdl::SetCursorToFirst() const {
    if (!ivNumberOfElements) return SetStatus(StatusEmpty()), 0;
    *pivCurrent = ivOps->ivFirst;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::SetCursorToLast() const {
    if (!ivNumberOfElements) return SetStatus(StatusEmpty()), 0;
    *pivCurrent = ivOps->ivLast;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::SetCursorToNext() const {
    if (!Need()) return 0;
    if (!(*pivCurrent)->ivNext) return SetStatus(StatusInvalidRequest()), 0;
    *pivCurrent = (*pivCurrent)->ivNext;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::SetCursorToPrev() const {
    if (!Need()) return 0;
    if (!(*pivCurrent)->ivPrev) return SetStatus(StatusInvalidRequest()), 0;
    *pivCurrent = (*pivCurrent)->ivPrev;
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::SetCursorTo(const BB_CURSOR& c) const {
    if (!ivNumberOfElements) return SetStatus(StatusEmpty()), 0;
    *pivCurrent = static_cast<BBlLdlElm*>(c.ptr);
    SetStatus(StatusOK());
    return 1;
}

// Node identity is the only test, so a value kept from a node that has since
// been deleted is refused rather than followed.
BB_BOOL BBlLdl::SetCursorCheckedTo(const BB_CURSOR& c) const {
    if (!ivNumberOfElements) return SetStatus(StatusEmpty()), 0;
    for (BBlLdlElm* n = ivOps->ivFirst; n; n = n->ivNext)
        if (n == c.ptr) {
            *pivCurrent = n;
            SetStatus(StatusOK());
            return 1;
        }
    SetStatus(StatusCursorValueInvalid());
    return 0;
}

BB_BOOL BBlLdl::LocateElementFwd(const void* data) const {
    if (!Need()) return 0;
    for (BBlLdlElm* n = *pivCurrent; n; n = n->ivNext)
        if (ivOps->IsEqualToData(n, data)) return *pivCurrent = n, SetStatus(StatusOK()), 1;
    SetStatus(StatusNotFound());
    return 0;
}

BB_BOOL BBlLdl::LocateElementBwd(const void* data) const {
    if (!Need()) return 0;
    for (BBlLdlElm* n = *pivCurrent; n; n = n->ivPrev)
        if (ivOps->IsEqualToData(n, data)) return *pivCurrent = n, SetStatus(StatusOK()), 1;
    SetStatus(StatusNotFound());
    return 0;
}

// The cursor follows the walk so that the called function can read or
// replace the current element through the list; a walk that ends early
// leaves it on the element that ended it.
BB_BOOL BBlLdl::AllElementsDo(BB_PLDLFUNC fn, void* arg) {
    BBlLdlElm* saved = *pivCurrent;
    BB_USHORT status = GetStatus();
    BB_BOOL complete = 1;
    for (BBlLdlElm* n = ivOps->ivFirst; n;) {
        BBlLdlElm* next = n->ivNext;
        *pivCurrent = n;
        if (fn(ivOps->GetDataPtr(n), arg) != 1) {
            complete = 0;
            break;
        }
        n = next;
    }
    RestoreStatus(status);
    if (complete) *pivCurrent = saved;
    return complete;
}

// Bubble sort over the data: the nodes, and so every cursor value callers
// hold, keep their places. Only strict order exchanges, so it is stable.
BB_BOOL BBlLdl::Sort(bool ascending) {
    if (ivNumberOfElements) {
        for (BBlLdlElm* end = ivOps->ivLast; end != ivOps->ivFirst; end = end->ivPrev)
            for (BBlLdlElm* a = ivOps->ivFirst; a != end; a = a->ivNext) {
                BBlLdlElm* b = a->ivNext;
                if (ascending ? ivOps->IsLessThanNode(b, a) : ivOps->IsLessThanNode(a, b))
                    ivOps->SwapNodeData(a, b);
            }
        *pivCurrent = ivOps->ivFirst;
    }
    SetStatus(StatusOK());
    return 1;
}

BB_BOOL BBlLdl::SortAscending() { return Sort(true); }
BB_BOOL BBlLdl::SortDescending() { return Sort(false); }

// The comparisons walk both lists' links directly: cursors and statuses of
// both stay as they were.
BB_BOOL BBlLdl::operator==(const BBlLdl& other) const {
    if (ivNumberOfElements != other.ivNumberOfElements) return 0;
    for (BBlLdlElm *a = ivOps->ivFirst, *b = other.ivOps->ivFirst; a && b; a = a->ivNext, b = b->ivNext)
        if (!ivOps->IsEqualToData(a, other.ivOps->GetCDataPtr(b))) return 0;
    return 1;
}

// Lexicographic a < b, judged by a's operations object; a proper prefix is less.
BB_BOOL BBlLdl::Less(const BBlLdl& a, const BBlLdl& b) {
    BBlLdlElm* x = a.ivOps->ivFirst;
    BBlLdlElm* y = b.ivOps->ivFirst;
    for (; x && y; x = x->ivNext, y = y->ivNext) {
        const void* d = b.ivOps->GetCDataPtr(y);
        if (a.ivOps->IsLessThanData(x, d)) return 1;
        if (!a.ivOps->IsEqualToData(x, d)) return 0;
    }
    return !x && y;
}

BB_BOOL BBlLdl::operator<(const BBlLdl& other) const { return Less(*this, other); }
BB_BOOL BBlLdl::operator>(const BBlLdl& other) const { return Less(other, *this); }
