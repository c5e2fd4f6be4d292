// BBlLdl: the ordered-sequence engine under the BB list collections. A doubly
// linked list of untyped elements with a cursor. The list only links nodes;
// the typed layer supplies an operations object that makes and frees nodes,
// reaches their data, and compares and exchanges data, so the list never
// learns the element type.
//
// Data arguments are the address of the element's data as the typed layer
// defines it (for the output lists, the address of an element pointer).
// Outcomes are recorded in the status word, as in every BB collection; the
// cursor moves even through const operations, like the status.
#pragma once

#include "bbbase.h"

// A node's links. The operations object derives its node type from this,
// decides the full size, and is the only one to create or free nodes.
class BBlLdlElm {
public:
    BBlLdlElm() : ivNext(nullptr), ivPrev(nullptr) {}

    BBlLdlElm* ivNext;   // null at the last node
    BBlLdlElm* ivPrev;   // null at the first node
};

class BBlLdlOps {
public:
    BBlLdlOps() : ivFirst(nullptr), ivLast(nullptr) {}

    // Allocates a node holding a copy of the data, links cleared; null when
    // no memory is available.
    virtual BBlLdlElm* NewNode(const void* data) = 0;
    // Frees the node; whether the data it refers to dies too is the typed
    // layer's business.
    virtual void DeleteNode(BBlLdlElm* node) = 0;
    virtual void* GetDataPtr(BBlLdlElm* node) = 0;
    virtual const void* GetCDataPtr(const BBlLdlElm* node) const = 0;
    virtual void CopyTo(const BBlLdlElm* node, void* out) const = 0;
    virtual void SwapData(BBlLdlElm* node, void* data) = 0;
    virtual void SwapNodeData(BBlLdlElm* a, BBlLdlElm* b) = 0;
    virtual BB_BOOL IsEqualToData(const BBlLdlElm* node, const void* data) const = 0;
    virtual BB_BOOL IsLessThanData(const BBlLdlElm* node, const void* data) const = 0;
    virtual BB_BOOL IsEqualToNode(const BBlLdlElm* a, const BBlLdlElm* b) const = 0;
    virtual BB_BOOL IsLessThanNode(const BBlLdlElm* a, const BBlLdlElm* b) const = 0;

    // The anchor lives with the typed layer's operations object, which sits
    // next to the list; the list owns the nodes hanging from it.
    BBlLdlElm* ivFirst;
    BBlLdlElm* ivLast;

protected:
    BBlLdlOps(const BBlLdlOps&) : ivFirst(nullptr), ivLast(nullptr) {}
    BBlLdlOps& operator=(const BBlLdlOps&) { return *this; }
    ~BBlLdlOps() {}
};

// The per-element function of AllElementsDo: element data address, argument.
typedef BB_BOOL (*BB_PLDLFUNC)(void*, void*);

class BBlLdl : public BBlCol {
public:
    explicit BBlLdl(BBlLdlOps& ops);
    BBlLdl(const BBlLdl& other, BBlLdlOps& ops);
    ~BBlLdl() override;
    BBlLdl& operator=(const BBlLdl& other);

    BB_BOOL AddAsFirst(const void* data);
    BB_BOOL AddAsLast(const void* data);
    BB_BOOL AddAfterCurrent(const void* data);
    BB_BOOL AddBeforeCurrent(const void* data);

    BB_BOOL DeleteFirst();
    BB_BOOL DeleteLast();
    BB_BOOL DeleteCurrent();
    BB_BOOL Reset();

    BB_BOOL GetCurrent(void* out) const;
    BB_BOOL GetFirst(void* out) const;
    BB_BOOL GetLast(void* out) const;
    // outPtr is the address of a data pointer, which receives the address of
    // the element's data.
    BB_BOOL PointToCurrent(void* outPtr) const;
    BB_BOOL PointToFirst(void* outPtr) const;
    BB_BOOL PointToLast(void* outPtr) const;
    // Exchanges: the caller gets the old data back in place of its own.
    BB_BOOL ReplaceCurrent(void* data);
    BB_BOOL IsCurrentEqualTo(const void* data) const;

    BB_BOOL SetCursorToFirst() const;
    BB_BOOL SetCursorToLast() const;
    BB_BOOL SetCursorToNext() const;
    BB_BOOL SetCursorToPrev() const;
    // Unverified: the caller vouches that the value is a node of this list.
    BB_BOOL SetCursorTo(const BB_CURSOR& c) const;
    BB_BOOL SetCursorCheckedTo(const BB_CURSOR& c) const;
    BB_CURSOR Cursor() const { return BB_CURSOR(*pivCurrent); }
    BB_BOOL FirstElementTheCurrent() const { return ivNumberOfElements && *pivCurrent == ivOps->ivFirst; }
    BB_BOOL LastElementTheCurrent() const { return ivNumberOfElements && *pivCurrent == ivOps->ivLast; }

    // Start at the cursor itself; on a miss the cursor stays where it was.
    BB_BOOL LocateElementFwd(const void* data) const;
    BB_BOOL LocateElementBwd(const void* data) const;

    BB_BOOL Empty() const { return ivNumberOfElements == 0; }
    BB_ULONG NumberOfElements() const { return ivNumberOfElements; }
    BB_BOOL Full() const { return 0; }
    BB_ULONG Capacity() const { return 0; }

    // First to last; stops at the first call that does not return exactly 1
    // and leaves the cursor on that element.
    BB_BOOL AllElementsDo(BB_PLDLFUNC fn, void* arg);

    // Stable: equal elements keep their order. Data move, nodes stay put.
    BB_BOOL SortAscending();
    BB_BOOL SortDescending();

    // Element-wise; < and > order lexicographically.
    BB_BOOL operator==(const BBlLdl& other) const;
    BB_BOOL operator!=(const BBlLdl& other) const { return !(*this == other); }
    BB_BOOL operator<(const BBlLdl& other) const;
    BB_BOOL operator>(const BBlLdl& other) const;
    BB_BOOL operator>=(const BBlLdl& other) const { return !(*this < other); }
    BB_BOOL operator<=(const BBlLdl& other) const { return !(*this > other); }

private:
    BBlLdl(const BBlLdl&);
    BB_BOOL Need() const;
    BB_BOOL Link(BBlLdlElm* after, const void* data);
    void Unlink(BBlLdlElm* n);
    BB_BOOL Sort(bool ascending);
    static BB_BOOL Less(const BBlLdl& a, const BBlLdl& b);

    BBlLdlOps* ivOps;
    BBlLdlElm* ivCurrent;
    BBlLdlElm** pivCurrent;
    BB_ULONG ivNumberOfElements;
};
