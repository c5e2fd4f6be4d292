/* A doubly linked list of untyped pointers with a separate cursor, in plain
   records and free functions so that C-style widget code can use it too. The
   list owns only its nodes, never the stored pointers. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PtrListNode {
    struct PtrListNode* previous;
    struct PtrListNode* next;
    void* data;
} PtrListNode;

typedef struct PtrList {
    PtrListNode* first;
    PtrListNode* last;
    int count;
} PtrList;

typedef struct PtrListIter {
    PtrList* list;
    PtrListNode* current;
} PtrListIter;

/* Null when memory runs out. */
PtrList* ptrListCreate(void);
void ptrListDestroy(PtrList* list);
void ptrListClear(PtrList* list);
void* ptrListFirst(PtrList* list);
void* ptrListLast(PtrList* list);
/* Leave the list unchanged when no node can be allocated. */
void ptrListAppend(PtrList* list, void* data);
void ptrListPrepend(PtrList* list, void* data);
int ptrListContains(PtrList* list, void* data);
int ptrListCount(PtrList* list);
/* 0, or 5 when data is not in the list. */
int ptrListRemove(PtrList* list, void* data);
PtrListNode* ptrListFind(PtrList* list, void* data);

PtrListIter* ptrListIterCreate(PtrList* list);
void ptrListIterDestroy(PtrListIter* iter);
void* ptrListIterCurrent(PtrListIter* iter);
void* ptrListIterNext(PtrListIter* iter);
void* ptrListIterPrevious(PtrListIter* iter);
void ptrListIterReset(PtrListIter* iter);

#ifdef __cplusplus
}
#endif
