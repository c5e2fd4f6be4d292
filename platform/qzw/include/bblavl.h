// BBlAvl: the ordered-collection engine under the keyed BB collections. An
// AVL tree of untyped elements whose nodes and hooks a typed layer supplies:
// the engine only links nodes, keeps them balanced and in key order, and
// reaches data and keys through the node's virtual hooks. Keys are unique.
//
// Data arguments are the address of the element's data as the typed layer
// defines it (for the callback lists, the address of a record pointer); key
// arguments are the address of a key value.
#pragma once

#include "bbbase.h"

class BBlAvlElm {
public:
    BBlAvlElm() : ivLeft(nullptr), ivRight(nullptr), ivParent(nullptr), ivBalanced(1) {}
    // A copy starts unlinked; only the typed part is copied by the typed node.
    BBlAvlElm(const BBlAvlElm&) : ivLeft(nullptr), ivRight(nullptr), ivParent(nullptr), ivBalanced(1) {}
    virtual ~BBlAvlElm() {}

    virtual void CopyTo(BBlAvlElm* other) const = 0;
    virtual void CopyTo(void* data) const = 0;
    virtual void SwapData(void* data) = 0;
    virtual BB_BOOL IsEqualTo(const BBlAvlElm* other) const = 0;
    virtual BB_BOOL IsEqualTo(const void* data) const = 0;
    virtual void* GetDataPtr() = 0;
    virtual const void* GetCDataPtr() const = 0;
    virtual BB_INT CompareKeyTo(const BBlAvlElm* other) const = 0;
    virtual BB_INT CompareKeyToData(const void* data) const = 0;
    virtual BB_INT CompareKeyToKey(const void* key) const = 0;
    virtual BB_BOOL IsKeyEqualTo(const BBlAvlElm* other) const = 0;
    virtual BB_BOOL IsKeyLessThanData(const void* data) const = 0;
    virtual BB_BOOL IsKeyLessThanKey(const void* key) const = 0;
    // Takes the incoming data and hands the old back; false (and the key kept)
    // when the keys differ.
    virtual BB_BOOL ReplaceData(void* data) = 0;

    BBlAvlElm* ivLeft;
    BBlAvlElm* ivRight;
    BBlAvlElm* ivParent;
    BB_SHORT ivBalanced;   // height of the subtree rooted here
};

class BBlAvlOps {
public:
    virtual BBlAvlElm* NewNode(const BBlAvlElm* node) = 0;
    virtual BBlAvlElm* NewNode(const void* data) = 0;
    virtual void DeleteNode(BBlAvlElm* node) = 0;
    virtual void* NewBlock(BB_SIZE size) = 0;
    virtual void DeleteBlock(void* block, BB_SIZE size) = 0;

protected:
    ~BBlAvlOps() {}
};

class BBlAvlIte {
public:
    virtual BB_BOOL ApplyTo(BBlAvlElm* node) = 0;

protected:
    ~BBlAvlIte() {}
};

class BBlAvl : public BBlCol {
public:
    explicit BBlAvl(BBlAvlOps* ops);
    BBlAvl(const BBlAvl& other, BBlAvlOps* ops);
    ~BBlAvl() override;
    BBlAvl& operator=(const BBlAvl& other);

    BB_BOOL AddElement(const void* data);
    BB_BOOL DeleteElement(const void* key);
    BB_BOOL DeleteCurrent();
    BB_BOOL DeleteFirst();
    BB_BOOL DeleteLast();
    BB_BOOL Reset();

    BB_BOOL GetElement(const void* key, void* out) const;
    BB_BOOL GetCurrent(void* out) const;
    BB_BOOL GetFirst(void* out) const;
    BB_BOOL GetLast(void* out) const;
    BB_BOOL PointToElement(const void* key, void* outPtr) const;
    BB_BOOL PointToCurrent(void* outPtr) const;
    BB_BOOL PointToFirst(void* outPtr) const;
    BB_BOOL PointToLast(void* outPtr) const;
    BB_BOOL ReplaceElement(void* data);
    BB_BOOL ReplaceCurrent(void* data);

    BB_BOOL SetCursorToFirst() const;
    BB_BOOL SetCursorToLast() const;
    BB_BOOL SetCursorToNext() const;
    BB_BOOL SetCursorToPrev() const;
    BB_BOOL SetCursorCheckedTo(const BB_CURSOR& c) const;
    BB_CURSOR Cursor() const { return BB_CURSOR(ivCurrent); }

    BB_BOOL LocateElementFwd(const void* data) const;
    BB_BOOL LocateElementBwd(const void* data) const;
    BB_BOOL LocateElementFwdWithKey(const void* key) const;
    BB_BOOL LocateElementBwdWithKey(const void* key) const;

    BB_BOOL FirstElementTheCurrent() const { return ivRoot && ivCurrent == First(); }
    BB_BOOL LastElementTheCurrent() const { return ivRoot && ivCurrent == Last(); }
    BB_BOOL Empty() const { return ivCount == 0; }
    BB_BOOL Full() const { return 0; }
    BB_ULONG Capacity() const { return 0; }
    BB_ULONG NumberOfElements() const { return ivCount; }

    // In key order; stops at the first call that does not return 1.
    BB_BOOL AllElementsDo(BB_BOOL (*fn)(void*)) const;
    BB_BOOL AllElementsDo(BBlAvlIte& ite) const;

    BB_BOOL operator==(const BBlAvl& other) const;

    // Set operations by key; added elements are copies of the other's nodes.
    BBlAvl& Union(const BBlAvl& other);
    BBlAvl& Intersection(const BBlAvl& other);
    BBlAvl& Difference(const BBlAvl& other);

    // Height of the tree (for the balance tests).
    int Height() const { return H(ivRoot); }

private:
    static int H(const BBlAvlElm* n) { return n ? n->ivBalanced : 0; }
    static void Fix(BBlAvlElm* n);
    static BBlAvlElm* RotL(BBlAvlElm* n);
    static BBlAvlElm* RotR(BBlAvlElm* n);
    static BBlAvlElm* Balance(BBlAvlElm* n);
    BBlAvlElm* Insert(BBlAvlElm* n, BBlAvlElm* nn, bool& dup);
    BBlAvlElm* Remove(BBlAvlElm* n, const BBlAvlElm* target);
    static BBlAvlElm* RemoveMin(BBlAvlElm* n, BBlAvlElm*& min);
    BBlAvlElm* Find(const void* key) const;
    // Find, with the status set when there is no such element.
    BBlAvlElm* FindOrSay(const void* key) const;
    BBlAvlElm* First() const;
    BBlAvlElm* Last() const;
    static BBlAvlElm* Next(BBlAvlElm* n);
    static BBlAvlElm* Prev(BBlAvlElm* n);
    void Unlink(BBlAvlElm* n);
    void DeleteAll(BBlAvlElm* n);
    bool CopyFrom(const BBlAvl& other);
    BB_BOOL Need() const;
    // Moves the cursor to the first element from the current one on, in the
    // direction given, that equals what (or whose key is what).
    BB_BOOL Locate(const void* what, bool forward, bool byKey) const;

    BBlAvlOps* ivOps;
    BBlAvlElm* ivRoot;
    BBlAvlElm* ivCurrent;
    BBlAvlElm** pivCurrent;
    BB_ULONG ivCount;
};
