// _TreeNode, _Tree and _TreeIterator.
#include <cstdint>
#include <new>

#include "qztree.h"

// ---- _TreeNode -------------------------------------------------------------

_TreeNode::_TreeNode(const void* data, const void* key, _TreeNode* leftChild, _TreeNode* rightChild)
    : _data(const_cast<void*>(data)),
      _key(const_cast<void*>(key)),
      _parent(nullptr),
      lchild(leftChild),
      rchild(rightChild),
      flags(0) {
    if (lchild != nullptr)
        lchild->_parent = this;
    if (rchild != nullptr)
        rchild->_parent = this;
}

_TreeNode::_TreeNode(const void* data, _TreeNode* leftChild, _TreeNode* rightChild)
    : _TreeNode(data, nullptr, leftChild, rightChild) {}

// ---- _Tree -----------------------------------------------------------------

_Tree::_Tree() : _root(nullptr) {}

_Tree::~_Tree() {
    // Rotate left children up until the top node has none, then free it and
    // go on with its right subtree: every node once, without a stack or
    // recursion, so a degenerate tree of any depth is freed safely.
    _TreeNode* n = _root;
    while (n != nullptr) {
        _TreeNode* l = n->leftChild();
        if (l != nullptr) {
            n->setLeftChild(l->rightChild());
            l->setRightChild(n);
            n = l;
        } else {
            _TreeNode* r = n->rightChild();
            delete n;
            n = r;
        }
    }
    _root = nullptr;
}

// A subtraction of the two keys truncated to int misorders keys that lie more
// than 2^31 apart, so they are compared.
int _Tree::keyCmp(const void* treeKey, const void* searchKey) {
    intptr_t a = reinterpret_cast<intptr_t>(treeKey);
    intptr_t b = reinterpret_cast<intptr_t>(searchKey);
    return a < b ? -1 : (a > b ? 1 : 0);
}

_TreeNode* _Tree::find(const void* key) {
    _TreeNode* n = _root;
    while (n != nullptr) {
        int c = keyCmp(n->key(), key);
        if (c == 0)
            return n;
        n = (c < 0) ? n->rightChild() : n->leftChild();
    }
    return nullptr;
}

_TreeNode* _Tree::insert(const void* key, const void* data) {
    _TreeNode* last = nullptr;
    int c = 0;
    for (_TreeNode* n = _root; n != nullptr;) {
        c = keyCmp(n->key(), key);
        if (c == 0)
            return n;
        last = n;
        n = (c < 0) ? n->rightChild() : n->leftChild();
    }
    _TreeNode* node = new (std::nothrow) _TreeNode(data, key, nullptr, nullptr);
    if (node == nullptr)
        return nullptr;
    node->setParent(last);
    if (last == nullptr)
        _root = node;
    else if (c < 0)
        last->setRightChild(node);
    else
        last->setLeftChild(node);
    return node;
}

void _Tree::remove(_TreeNode* node) {
    if (node == nullptr)
        return;
    if (node->leftChild() != nullptr || node->rightChild() != nullptr) {
        node->kill();
        return;
    }
    _TreeNode* p = node->parent();
    if (p != nullptr) {
        if (p->leftChild() == node)
            p->setLeftChild(nullptr);
        else if (p->rightChild() == node)
            p->setRightChild(nullptr);
    }
    if (_root == node)
        _root = nullptr;
    delete node;
}

// ---- _TreeIterator ---------------------------------------------------------

_TreeIterator::_TreeIterator(_Tree& tree, TreeIterationOrder order) : _TreeIterator(&tree, order) {}

_TreeIterator::_TreeIterator(_Tree* tree, TreeIterationOrder order)
    : searchOrder(order), S(new (std::nothrow) _TreeNodeStack), searchTree(tree), node(nullptr), rnode(nullptr) {
    reset();
}

_TreeIterator::~_TreeIterator() {
    delete S;
}

void _TreeIterator::reset() {
    if (S != nullptr)
        S->clear();
    node = (searchTree != nullptr) ? searchTree->root() : nullptr;
    rnode = nullptr;
    advance();
}

_TreeNode* _TreeIterator::operator++() {
    return advance();
}

_TreeNode* _TreeIterator::operator++(int) {
    return advance();
}

int _TreeIterator::operator==(_TreeNode* i) const {
    if (i == rnode)
        return 1;
    if (i == nullptr || rnode == nullptr || searchTree == nullptr)
        return 0;
    return searchTree->keyCmp(rnode->key(), i->key()) == 0 ? 1 : 0;
}

// The walk is over: nothing left to visit, now or on later calls.
_TreeNode* _TreeIterator::stop() {
    if (S != nullptr)
        S->clear();
    node = nullptr;
    rnode = nullptr;
    return nullptr;
}

_TreeNode* _TreeIterator::advance() {
    if (S == nullptr)
        return stop();
    // Stacks node and the chain of left children below it, then takes the
    // top of the stack: null when the stack is empty or cannot grow.
    auto popAfterLeftChain = [this](bool unmark) -> _TreeNode* {
        for (; node != nullptr; node = node->leftChild()) {
            if (unmark)
                node->unmark();
            if (S->push(node) != 0)
                return nullptr;
        }
        return S->isEmpty() ? nullptr : S->pop();
    };
    for (;;) {
        switch (searchOrder) {
        case PreOrder: {
            if (node == nullptr) {
                if (S->isEmpty())
                    return stop();
                node = S->pop();
                continue;
            }
            _TreeNode* n = node;
            if (n->rightChild() != nullptr && S->push(n->rightChild()) != 0)
                return stop();
            node = n->leftChild();
            if (!n->isKilled())
                return rnode = n;
            continue;
        }
        case PostOrder: {
            // A walk abandoned earlier may have left its mark on the way down;
            // a node met there has not had its right subtree walked yet.
            _TreeNode* n = popAfterLeftChain(true);
            if (n == nullptr)
                return stop();
            if (!n->isMarked()) {
                n->mark();
                if (S->push(n) != 0)
                    return stop();
                node = n->rightChild();
                continue;
            }
            n->unmark();
            if (!n->isKilled())
                return rnode = n;
            continue;
        }
        case InOrder:
        default: {
            _TreeNode* n = popAfterLeftChain(false);
            if (n == nullptr)
                return stop();
            node = n->rightChild();
            if (!n->isKilled())
                return rnode = n;
            continue;
        }
        }
    }
}
