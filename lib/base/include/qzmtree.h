// Multi-way tree of keyed nodes (_MTree), walked in pre-order by _MTreeIter.
//
// Every node is an _MTree: there is no separate tree object. Where a new node
// goes is decided by keyCmp, which here is a relation rather than an order: 0
// the same item, -1 beside the given node, 1 below it. An item met again can
// be entered as a duplicate that shares the children of its first occurrence,
// so a graph in which one item sits under several parents is held as a tree;
// walks do not descend into duplicates.
//
// Nodes are made by the caller with operator new and stay the caller's: a
// node's destructor frees that node only. Destroy collects a whole tree into
// a list, each node once, for the caller to delete.
#pragma once

#include "qzlist.h"

class _MTreeIter;

class _MTree {
public:
    // A root when `insertTree` is null. Otherwise placed by insertTree's
    // keyCmp of its key and `_key`: 0 a duplicate copying insertTree's links
    // (linked nowhere), -1 the last sibling of insertTree, 1 insertTree's last
    // child. When `searchTree` holds a node whose keyCmp gives 0, the new node
    // shares that node's children as a duplicate.
    _MTree(const void* _key, const void* _data, _MTree* insertTree = nullptr, _MTree* searchTree = nullptr);

    // 0 for the same item, -1 when the item with `iKey` belongs beside the
    // node with `tKey`, 1 when it belongs below it. The default compares the
    // keys as unsigned integers: -1 when tKey is lower, 1 when higher.
    virtual int keyCmp(const void* tKey, const void* iKey);

    // Frees this node only; it is not unlinked from its neighbours. Virtual
    // after keyCmp so that the nodes Destroy collects may be deleted as _MTree.
    virtual ~_MTree() {}

    // Appends every node of this node's subtree and of its following siblings
    // to `deletingList`, each once, and returns null.
    void* Destroy(_List& deletingList);
    // The first node of the walk from here whose key this node's keyCmp finds
    // equal (0) to `key`, or null.
    _MTree* FindNode(const void* key);
    // The data of FindNode's node, or null.
    void* Find(const void* key);

    void* Data() const { return data; }
    int Duplicate() const { return duplicate; }
    int Depth() const { return depth; }
    void* Key() const { return key; }
    _MTree* Parent() const { return parent; }
    _MTree* Child() const { return child; }
    _MTree* Sibling() const { return sibling; }

private:
    friend class _MTreeIter;

    _MTree* parent;
    _MTree* sibling;
    _MTree* child;  // for a duplicate, the first child of the node it duplicates
    void* key;
    void* data;
    int depth;
    int duplicate;
    int deleting;
};

class _MTreeStack : public _Stack {
public:
    _MTreeStack() {}
    virtual ~_MTreeStack() {}

    int push(_MTree* node) { return _Stack::push(node); }
    _MTree* pop() { return static_cast<_MTree*>(_Stack::pop()); }
    void clear() {
        while (!isEmpty())
            pop();
    }
};

class _MTreeIter {
public:
    _MTreeIter(_MTree* base);
    ~_MTreeIter();
    _MTreeIter(const _MTreeIter&) = delete;
    _MTreeIter& operator=(const _MTreeIter&) = delete;

    // Back to the node the iterator was made for, with a fresh walk.
    void reset();
    // A fresh walk from `new_root`; reset still returns to the first node.
    void SetRoot(_MTree* new_root);
    // Moves to the next node of the pre-order walk and returns it; null at
    // the end. The walk starts on its root, which current gives before the
    // first step, and goes on into the siblings that follow the root.
    _MTree* next();
    _MTree* operator++(int) { return next(); }
    _MTree* current() const { return current_node; }
    _MTree* operator()() const { return current_node; }

private:
    _MTree* real_root;
    _MTree* current_root;
    _MTree* current_node;
    _MTreeStack* stack;
};
