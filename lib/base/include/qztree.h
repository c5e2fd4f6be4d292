// Untyped binary search tree (_Tree) of _TreeNode, walked by _TreeIterator in
// order, pre-order or post-order with an explicit stack (_TreeNodeStack).
//
// Removing a node that has children only kills it: it keeps its place as a
// link, find and insert still meet it, and the walks skip it. Nodes are never
// rebalanced. Keys and data are never owned; the tree owns its nodes and frees
// those still in it when it is destroyed.
#pragma once

#include "qzlist.h"

enum TreeIterationOrder { InOrder = 0, PreOrder = 1, PostOrder = 2 };

class _TreeNode {
public:
    // Each given child gets this node as its parent.
    _TreeNode(const void* data, const void* key, _TreeNode* leftChild, _TreeNode* rightChild);
    _TreeNode(const void* data, _TreeNode* leftChild, _TreeNode* rightChild);
    // Frees the node only, not its children.
    ~_TreeNode() {}

    void* data() const { return _data; }
    void setData(const void* d) { _data = const_cast<void*>(d); }
    void* key() const { return _key; }
    void setKey(const void* k) { _key = const_cast<void*>(k); }
    _TreeNode* parent() const { return _parent; }
    void setParent(_TreeNode* p) { _parent = p; }
    _TreeNode* leftChild() const { return lchild; }
    void setLeftChild(_TreeNode* c) { lchild = c; }
    _TreeNode* rightChild() const { return rchild; }
    void setRightChild(_TreeNode* c) { rchild = c; }

    int isMarked() const { return flags & MarkedFlag; }
    void mark() { flags |= MarkedFlag; }
    void unmark() { flags &= ~MarkedFlag; }
    int isKilled() const { return flags & KilledFlag; }
    void kill() { flags |= KilledFlag; }

private:
    enum { MarkedFlag = 1, KilledFlag = 2 };

    void* _data;
    void* _key;
    _TreeNode* _parent;
    _TreeNode* lchild;  // keys that sort before this node's
    _TreeNode* rchild;  // keys that sort after it
    int flags;
};

class _Tree {
public:
    _Tree();
    _Tree(const _Tree&) = delete;
    _Tree& operator=(const _Tree&) = delete;

    // Negative, 0 or positive as `treeKey` sorts before, equal to or after
    // `searchKey`. The default orders the keys as signed integers.
    virtual int keyCmp(const void* treeKey, const void* searchKey);

    // Frees every node still in the tree, killed ones included (keys and data
    // are untouched). Virtual after keyCmp so that a subclass deleted through
    // a _Tree pointer is destroyed whole.
    virtual ~_Tree();

    _TreeNode* root() const { return _root; }
    int isEmpty() const { return _root == nullptr ? 1 : 0; }
    // Makes `node` the root without linking anything else.
    void newRoot(_TreeNode* node) { _root = node; }

    // The node whose key compares equal (unchanged, even when killed), or a
    // new leaf; null when no node could be allocated (the tree unchanged).
    _TreeNode* insert(const void* key, const void* data);
    // The node whose key compares equal, killed or not; null when none.
    _TreeNode* find(const void* key);
    // A leaf is unlinked and freed; a node with children is only killed.
    void remove(_TreeNode* node);
    void remove(const void* key) { remove(find(key)); }

private:
    _TreeNode* _root;
};

class _TreeNodeStack : public _Stack {
public:
    _TreeNodeStack() {}
    virtual ~_TreeNodeStack() {}

    int push(_TreeNode* node) { return _Stack::push(node); }
    _TreeNode* pop() { return static_cast<_TreeNode*>(_Stack::pop()); }
    _TreeNode* top() const { return static_cast<_TreeNode*>(_Stack::top()); }
    void clear() {
        while (!isEmpty())
            pop();
    }
};

class _TreeIterator {
public:
    _TreeIterator(_Tree& tree, TreeIterationOrder order);
    _TreeIterator(_Tree* tree, TreeIterationOrder order);
    ~_TreeIterator();
    _TreeIterator(const _TreeIterator&) = delete;
    _TreeIterator& operator=(const _TreeIterator&) = delete;

    // Restarts at the root and stands on the first live node of the walk.
    void reset();
    // Advances to the next live node and returns it; null once the walk is
    // over, and on every call after that.
    _TreeNode* operator++();
    _TreeNode* operator++(int);
    // The node the iterator stands on; null at the end.
    _TreeNode* operator()() const { return rnode; }
    // 1 when `i` is the current node or its key compares equal.
    int operator==(_TreeNode* i) const;

private:
    _TreeNode* advance();
    _TreeNode* stop();

    TreeIterationOrder searchOrder;
    _TreeNodeStack* S;
    _Tree* searchTree;
    _TreeNode* node;
    _TreeNode* rnode;
};
