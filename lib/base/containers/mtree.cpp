// _MTree and _MTreeIter.
#include <cstdint>
#include <new>

#include "qzmtree.h"

// ---- _MTree ----------------------------------------------------------------

_MTree::_MTree(const void* _key, const void* _data, _MTree* insertTree, _MTree* searchTree)
    : parent(nullptr),
      sibling(nullptr),
      child(nullptr),
      key(const_cast<void*>(_key)),
      data(const_cast<void*>(_data)),
      depth(0),
      duplicate(0),
      deleting(0) {
    if (insertTree == nullptr)
        return;

    if (searchTree != nullptr) {
        _MTreeIter it(searchTree);
        for (_MTree* n = it.current(); n != nullptr; n = it.next()) {
            if (n->keyCmp(n->key, key) == 0) {
                child = n->child;
                duplicate = 1;
                break;
            }
        }
    }

    switch (insertTree->keyCmp(insertTree->key, key)) {
    case 0:
        depth = insertTree->depth;
        parent = insertTree->parent;
        sibling = insertTree->sibling;
        child = insertTree->child;
        duplicate = 1;
        break;
    case -1: {
        parent = insertTree->parent;
        depth = insertTree->depth;
        _MTree* last = insertTree;
        while (last->sibling != nullptr)
            last = last->sibling;
        last->sibling = this;
        break;
    }
    case 1:
        parent = insertTree;
        depth = insertTree->depth + 1;
        if (insertTree->child == nullptr) {
            insertTree->child = this;
        } else {
            _MTree* last = insertTree->child;
            while (last->sibling != nullptr)
                last = last->sibling;
            last->sibling = this;
        }
        break;
    default:
        break;
    }
}

int _MTree::keyCmp(const void* tKey, const void* iKey) {
    uintptr_t a = reinterpret_cast<uintptr_t>(tKey);
    uintptr_t b = reinterpret_cast<uintptr_t>(iKey);
    return a < b ? -1 : (a > b ? 1 : 0);
}

void* _MTree::Destroy(_List& deletingList) {
    // Siblings are taken in a loop and only children by recursion, so the
    // recursion is as deep as the tree, however long a sibling chain is.
    for (_MTree* n = this; n != nullptr; n = n->sibling) {
        // A node that could not be listed stays unmarked, so a later Destroy
        // can still collect it.
        if (n->deleting == 0 && deletingList.insert(n) == 0)
            n->deleting = 1;
        if (n->child != nullptr && n->duplicate == 0)
            n->child->Destroy(deletingList);
    }
    return nullptr;
}

_MTree* _MTree::FindNode(const void* k) {
    _MTreeIter it(this);
    for (_MTree* n = it.current(); n != nullptr; n = it.next())
        if (keyCmp(n->key, k) == 0)
            return n;
    return nullptr;
}

void* _MTree::Find(const void* k) {
    _MTree* n = FindNode(k);
    return n != nullptr ? n->data : nullptr;
}

// ---- _MTreeIter ------------------------------------------------------------

_MTreeIter::_MTreeIter(_MTree* base)
    : real_root(base), current_root(base), current_node(base), stack(new (std::nothrow) _MTreeStack) {}

_MTreeIter::~_MTreeIter() {
    delete stack;
}

// Ancestors left on the stack by an unfinished walk would otherwise lead the
// new walk back into the old one's tree.
void _MTreeIter::reset() {
    if (stack != nullptr)
        stack->clear();
    current_root = current_node = real_root;
}

void _MTreeIter::SetRoot(_MTree* new_root) {
    if (stack != nullptr)
        stack->clear();
    current_root = current_node = new_root;
}

_MTree* _MTreeIter::next() {
    if (current_node == nullptr)
        return nullptr;
    if (current_node->child != nullptr && current_node->duplicate == 0) {
        // Without room to remember the way back the walk cannot go on.
        if (stack == nullptr || stack->push(current_node) != 0) {
            if (stack != nullptr)
                stack->clear();
            return current_node = nullptr;
        }
        return current_node = current_node->child;
    }
    if (current_node->sibling != nullptr)
        return current_node = current_node->sibling;
    while (stack != nullptr && !stack->isEmpty()) {
        _MTree* up = stack->pop();
        if (up->sibling != nullptr)
            return current_node = up->sibling;
    }
    return current_node = nullptr;
}
