#include "classes/PtrList.h"

#include <cstdlib>

extern "C" {

PtrList* ptrListCreate(void) { return static_cast<PtrList*>(calloc(1, sizeof(PtrList))); }

void ptrListDestroy(PtrList* list) {
    if (!list) return;
    ptrListClear(list);
    free(list);
}

void ptrListClear(PtrList* list) {
    PtrListNode* n = list->first;
    while (n) {
        PtrListNode* next = n->next;
        free(n);
        n = next;
    }
    list->first = list->last = nullptr;
    list->count = 0;
}

void* ptrListFirst(PtrList* list) { return list->first ? list->first->data : nullptr; }
void* ptrListLast(PtrList* list) { return list->last ? list->last->data : nullptr; }

void ptrListAppend(PtrList* list, void* data) {
    auto* n = static_cast<PtrListNode*>(malloc(sizeof(PtrListNode)));
    if (!n) return;   // the list stays as it was
    n->data = data;
    n->next = nullptr;
    n->previous = list->last;
    if (list->last) list->last->next = n;
    if (!list->first) list->first = n;
    list->last = n;
    ++list->count;
}

void ptrListPrepend(PtrList* list, void* data) {
    auto* n = static_cast<PtrListNode*>(malloc(sizeof(PtrListNode)));
    if (!n) return;
    n->data = data;
    n->previous = nullptr;
    n->next = list->first;
    if (list->first) list->first->previous = n;
    if (!list->last) list->last = n;
    list->first = n;
    ++list->count;
}

PtrListNode* ptrListFind(PtrList* list, void* data) {
    for (PtrListNode* n = list->first; n; n = n->next) {
        if (n->data == data) return n;
    }
    return nullptr;
}

int ptrListContains(PtrList* list, void* data) { return ptrListFind(list, data) ? 1 : 0; }
int ptrListCount(PtrList* list) { return list->count; }

int ptrListRemove(PtrList* list, void* data) {
    PtrListNode* n = ptrListFind(list, data);
    if (!n) return 5;
    if (n == list->first) {
        list->first = n->next;
        if (list->first) list->first->previous = nullptr;
    } else {
        n->previous->next = n->next;
    }
    if (n == list->last) {
        list->last = n->previous;
        if (list->last) list->last->next = nullptr;
    } else {
        n->next->previous = n->previous;
    }
    free(n);
    --list->count;
    return 0;
}

PtrListIter* ptrListIterCreate(PtrList* list) {
    auto* it = static_cast<PtrListIter*>(malloc(sizeof(PtrListIter)));
    if (!it) return nullptr;
    it->list = list;
    it->current = list ? list->first : nullptr;
    return it;
}

void ptrListIterDestroy(PtrListIter* iter) { free(iter); }

void* ptrListIterCurrent(PtrListIter* iter) { return iter->current ? iter->current->data : nullptr; }

void* ptrListIterNext(PtrListIter* iter) {
    if (!iter->current) return nullptr;
    void* data = iter->current->data;
    iter->current = iter->current->next;
    return data;
}

void* ptrListIterPrevious(PtrListIter* iter) {
    if (!iter->current) return nullptr;
    void* data = iter->current->data;
    iter->current = iter->current->previous;
    return data;
}

void ptrListIterReset(PtrListIter* iter) { iter->current = iter->list ? iter->list->first : nullptr; }

}  // extern "C"
