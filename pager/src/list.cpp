#include "pager_list.h"

#include <cstdio>
#include <cstdlib>

#include "mystrings.h"

namespace {

NameListNode* findNode(NameList* l, const char* key) {
    NameListNode* n = l->root;
    while (n != nullptr) {
        const int c = str_casecmp(key, n->key);
        if (c == 0) return n;
        n = c > 0 ? n->greater : n->smaller;
    }
    return nullptr;
}

NameListNode* smallest(NameListNode* n) {
    while (n != nullptr && n->smaller != nullptr) n = n->smaller;
    return n;
}

NameListNode* successor(NameListNode* n) {
    if (n->greater != nullptr) return smallest(n->greater);
    NameListNode* p = n->parent;
    while (p != nullptr && p->greater == n) {
        n = p;
        p = p->parent;
    }
    return p;
}

void replaceInParent(NameList* l, NameListNode* n, NameListNode* child) {
    if (child != nullptr) child->parent = n->parent;
    if (n->parent == nullptr) l->root = child;
    else if (n->parent->smaller == n) n->parent->smaller = child;
    else n->parent->greater = child;
}

// Unlinks n and frees its node and key; its data stay the caller's.
void removeNode(NameList* l, NameListNode* n) {
    if (n->smaller != nullptr && n->greater != nullptr) {
        NameListNode* s = smallest(n->greater);
        free(n->key);
        n->key = s->key;
        n->data = s->data;
        replaceInParent(l, s, s->greater);
        free(s);
        return;
    }
    replaceInParent(l, n, n->smaller != nullptr ? n->smaller : n->greater);
    free(n->key);
    free(n);
}

void printNode(const NameListNode* n) {
    printf("Key: %s\tContent @ %p: %s\n", n->key, n->data, n->data != nullptr ? static_cast<const char*>(n->data) : "");
}

// Post-order, so removing the node in hand is safe.
int walk(NameList* l, NameListNode* n, int (*cb)(void*), bool* removed) {
    if (n == nullptr) return 0;
    if (walk(l, n->smaller, cb, removed) < 0) return -1;
    if (walk(l, n->greater, cb, removed) < 0) return -1;
    switch (cb(n->data)) {
        case NAMELIST_STOP: return -1;
        case NAMELIST_REMOVE:
            *removed = true;
            removeNode(l, n);
            break;
        case NAMELIST_PRINT: printNode(n); break;
        default: break;
    }
    return 0;
}

void freeAll(NameListNode* n) {
    if (n == nullptr) return;
    freeAll(n->smaller);
    freeAll(n->greater);
    free(n->key);
    free(n);
}

void printAll(NameListNode* n) {
    if (n == nullptr) return;
    printAll(n->smaller);
    printNode(n);
    printAll(n->greater);
}

}  // namespace

NameList* nameListCreate() { return static_cast<NameList*>(calloc(1, sizeof(NameList))); }

void nameListDestroy(NameList* list) {
    if (list == nullptr) return;
    freeAll(list->root);
    free(list);
}

int nameListAdd(NameList* list, const char* key, void* data) {
    if (list == nullptr || key == nullptr) return -1;
    list->cursor = nullptr;
    NameListNode* parent = nullptr;
    NameListNode** slot = &list->root;
    while (*slot != nullptr) {
        const int c = str_casecmp(key, (*slot)->key);
        if (c == 0) {
            (*slot)->data = data;
            return 0;
        }
        parent = *slot;
        slot = c > 0 ? &(*slot)->greater : &(*slot)->smaller;
    }
    auto* n = static_cast<NameListNode*>(calloc(1, sizeof(NameListNode)));
    char* k = n != nullptr ? str_dup(key) : nullptr;
    if (k == nullptr) {
        free(n);
        return -1;
    }
    n->key = k;
    n->data = data;
    n->parent = parent;
    *slot = n;
    return 0;
}

void* nameListFind(NameList* list, const char* key) {
    if (list == nullptr || key == nullptr) return nullptr;
    list->cursor = nullptr;
    NameListNode* n = findNode(list, key);
    return n != nullptr ? n->data : nullptr;
}

void* nameListRemove(NameList* list, const char* key) {
    if (list == nullptr || key == nullptr) return nullptr;
    list->cursor = nullptr;
    NameListNode* n = findNode(list, key);
    if (n == nullptr) return nullptr;
    void* data = n->data;
    removeNode(list, n);
    return data;
}

int nameListWalk(NameList* list, int (*callback)(void* data)) {
    if (list == nullptr) return 0;
    bool removed = false;
    const int r = walk(list, list->root, callback, &removed);
    if (removed) list->cursor = nullptr;
    return r;
}

int nameListPrint(NameList* list) {
    if (list == nullptr) return 0;
    list->cursor = nullptr;
    printAll(list->root);
    return 0;
}

void* nameListFirst(NameList* list) {
    if (list == nullptr || list->root == nullptr) return nullptr;
    NameListNode* n = smallest(list->root);
    list->cursor = successor(n);
    return n->data;
}

void* nameListNext(NameList* list) {
    if (list == nullptr || list->cursor == nullptr) return nullptr;
    NameListNode* n = list->cursor;
    list->cursor = successor(n);
    return n->data;
}
