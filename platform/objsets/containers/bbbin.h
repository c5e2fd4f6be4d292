// BBlBin: the binary-tree library collection (untyped nodes with a cursor).
// Nodes and their data come from an operations object of the typed layer.
#pragma once

#include "bbbase.h"

// Declares an untyped binary tree with a cursor, and the interfaces it works through: nodes that
// copy out, swap and compare their data, an operations object that makes and frees nodes, and a
// visitor for the recursive walks. The tree itself handles just the links, the cursor and the
// status. Const methods can move the cursor, so a lookup through a const reference can change
// where the next add or delete acts.
class BBlBinElm {
public:
    BBlBinElm() : ivLeft(nullptr), ivRight(nullptr), ivParent(nullptr) {}
    virtual ~BBlBinElm() {}
    virtual void CopyTo(void* out) const = 0;
    virtual void SwapData(void* data) = 0;
    virtual BB_BOOL IsEqualTo(const BBlBinElm* other) const = 0;
    virtual BB_BOOL IsEqualTo(const void* data) const = 0;
    virtual void* GetDataPtr() = 0;

    BBlBinElm* ivLeft;
    BBlBinElm* ivRight;
    // Null at the root; elsewhere the parent's left or right link must point back to this node,
    // since the steps compare the two to tell which side they came from.
    BBlBinElm* ivParent;
};

class BBlBinOps {
public:
    // The argument's static type picks the overload: a node pointer clones a node, a void pointer
    // wraps data. Both must return null links, because the add methods set only the ones they
    // change, and null when allocation fails.
    virtual BBlBinElm* NewNode(const BBlBinElm* node) = 0;
    virtual BBlBinElm* NewNode(const void* data) = 0;
    virtual void DeleteNode(BBlBinElm* node) = 0;
};

class BBlBinIte {
public:
    // Nonzero continues the walk, zero ends it.
    virtual BB_BOOL apply(BBlBinElm* node) = 0;
};

class BBlBin : public BBlCol {
public:
    explicit BBlBin(BBlBinOps* ops);
    BBlBin(const BBlBin& other, BBlBinOps* ops);
    ~BBlBin() override;
    BBlBin& operator=(const BBlBin& other);

    BB_BOOL Reset();
    BB_BOOL IsEmpty() const { return ivRoot == nullptr; }
    BB_ULONG NumberOfElements() const { return Count(ivRoot, false); }
    BB_ULONG NumberOfLeaves() const { return Count(ivRoot, true); }
    BB_BOOL operator==(const BBlBin& other) const { return Same(ivRoot, other.ivRoot); }
    BB_BOOL operator!=(const BBlBin& other) const { return !(*this == other); }

    BB_BOOL AddAsRoot(const void* data);
    BB_BOOL AddAsLeftChild(const void* data);
    BB_BOOL AddAsRightChild(const void* data);
    BB_BOOL AddAsLeftSibling(const void* data);
    BB_BOOL AddAsRightSibling(const void* data);

    BB_BOOL AttachAsRoot(BBlBin& other);
    BB_BOOL AttachAsLeftChild(BBlBin& other);
    BB_BOOL AttachAsRightChild(BBlBin& other);
    BB_BOOL AttachAsLeftSibling(BBlBin& other);
    BB_BOOL AttachAsRightSibling(BBlBin& other);
    BB_BOOL DetachCurrent(BBlBin& other);
    BB_BOOL DeleteCurrent();

    BB_BOOL GetCurrent(void* out) const;
    BB_BOOL PointToCurrent(void* outPtr) const;
    BB_BOOL ReplaceCurrent(void* data);

    BB_CURSOR Cursor() const { return BB_CURSOR(ivCurrent); }
    BB_BOOL SetCursorTo(const BB_CURSOR& c) const;
    BB_BOOL SetCursorCheckedTo(const BB_CURSOR& c) const;
    BB_BOOL SetCursorToRoot() const;
    // The root comes first in preorder and last in postorder, so neither end needs a walk.
    BB_BOOL SetCursorToFirstPreorder() const { return SetCursorToRoot(); }
    BB_BOOL SetCursorToLastPostorder() const { return SetCursorToRoot(); }
    BB_BOOL SetCursorToParent() const;
    BB_BOOL SetCursorToLeftChild() const;
    BB_BOOL SetCursorToRightChild() const;
    BB_BOOL SetCursorToNextPreorder() const;
    BB_BOOL SetCursorToNextInorder() const;
    BB_BOOL SetCursorToNextPostorder() const;
    BB_BOOL SetCursorToPrevPreorder() const;
    BB_BOOL SetCursorToPrevInorder() const;
    BB_BOOL SetCursorToPrevPostorder() const;
    BB_BOOL SetCursorToFirstInorder() const;
    BB_BOOL SetCursorToFirstPostorder() const;
    BB_BOOL SetCursorToLastPreorder() const;
    BB_BOOL SetCursorToLastInorder() const;

    BB_BOOL RootTheCurrent() const { return ivRoot && ivCurrent == ivRoot; }
    BB_BOOL FirstPreorderTheCurrent() const { return RootTheCurrent(); }
    // A null cursor, as in an empty tree, answers false here and in the tests below.
    BB_BOOL CurrentIsLeaf() const { return ivCurrent && !ivCurrent->ivLeft && !ivCurrent->ivRight; }
    BB_BOOL CurrentHasChildren() const { return ivCurrent && (ivCurrent->ivLeft || ivCurrent->ivRight); }
    BB_BOOL CurrentHasLeftChild() const { return ivCurrent && ivCurrent->ivLeft; }
    BB_BOOL CurrentHasRightChild() const { return ivCurrent && ivCurrent->ivRight; }
    BB_BOOL CurrentIsLeftChild() const {
        return ivCurrent && ivCurrent->ivParent && ivCurrent->ivParent->ivLeft == ivCurrent;
    }
    BB_BOOL CurrentIsRightChild() const {
        return ivCurrent && ivCurrent->ivParent && ivCurrent->ivParent->ivRight == ivCurrent;
    }

    BB_BOOL LocateElementPreorderFwd(const void* data) const;
    BB_BOOL LocateElementPostorderFwd(const void* data) const;
    BB_BOOL LocateElementInorderFwd(const void* data) const;

    BB_BOOL AllElementsDo(BB_BOOL (*fn)(void*)) const;
    // These walks recurse from the root and leave cursor and status alone, unlike AllElementsDo,
    // which steps the cursor.
    BB_BOOL PreorderDo(BBlBinIte& ite) const { return Walk(ivRoot, ite, 0); }
    BB_BOOL InorderDo(BBlBinIte& ite) const { return Walk(ivRoot, ite, 1); }
    BB_BOOL PostorderDo(BBlBinIte& ite) const { return Walk(ivRoot, ite, 2); }

private:
    typedef BB_BOOL (BBlBin::*Step)() const;
    BB_BOOL Need() const;
    BB_BOOL Move(BBlBinElm* to) const;
    BB_BOOL Locate(const void* data, Step step) const;
    BB_BOOL AttachAt(BBlBinElm* parent, bool left, BBlBin& other);
    static BB_ULONG Count(const BBlBinElm* n, bool leaves);
    static BB_BOOL Same(const BBlBinElm* a, const BBlBinElm* b);
    static BB_BOOL Walk(BBlBinElm* n, BBlBinIte& ite, int order);
    void Delete(BBlBinElm* n);
    BBlBinElm* Copy(const BBlBinElm* n, const BBlBinElm* cur, BBlBinElm*& newCur, bool& ok);

    // Not owned, but the destructor frees the nodes through it, so it must outlive the tree.
    BBlBinOps* ivOps;
    BBlBinElm* ivRoot;
    BBlBinElm* ivCurrent;
    // Points at this object's own ivCurrent. Const methods cannot assign ivCurrent directly but
    // can write through this pointer, and assignment between trees leaves it alone.
    BBlBinElm** pivCurrent;
};
