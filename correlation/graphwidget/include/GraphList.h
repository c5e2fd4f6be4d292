// The graph's growable list record: arc widgets or node records, kept in an
// array that grows to slots + slots/2 + 2 when full. An empty list may have
// no storage at all.
#pragma once

#include <X11/Intrinsic.h>

typedef struct {
    XtPointer* items;
    int count;
    int slots;
} XmGraphList;

struct _XmGraphNodeRec;

// Lists of arc widgets.
void GraphListFree(XmGraphList* list);
void GraphListAppend(XmGraphList* list, Widget w);
Boolean GraphListAppendUnique(XmGraphList* list, Widget w);
void GraphListRemove(XmGraphList* list, Widget w);
inline Widget GraphListAt(const XmGraphList* list, int i) { return (Widget)list->items[i]; }

// Lists of node records.
Boolean NodeListContains(const XmGraphList* list, struct _XmGraphNodeRec* rec);
void NodeListAppend(XmGraphList* list, struct _XmGraphNodeRec* rec);
void NodeListAppendUnique(XmGraphList* list, struct _XmGraphNodeRec* rec);
void NodeListRemove(XmGraphList* list, struct _XmGraphNodeRec* rec);
// Frees the storage but leaves the count: callers free only lists they have
// emptied or are discarding.
void NodeListFree(XmGraphList* list);
inline struct _XmGraphNodeRec* NodeListAt(const XmGraphList* list, int i) {
    return (struct _XmGraphNodeRec*)list->items[i];
}
