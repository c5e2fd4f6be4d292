// The list primitives of the graph model. Lists of arc widgets and lists of
// node records share one record and one growth rule.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include "GraphP.h"

namespace {

// Growable arrays of untyped pointers, with typed entry points for arc widgets and node records
// over one shared search, growth and removal. Entries keep their order, and duplicates are allowed
// except through the unique variants. A list with null items and zero counts is ready for use,
// since the first append allocates. Slots grow by half plus two: 0, 2, 5, 9.
void grow(XmGraphList* list, bool clearNew) {
    int old = list->slots;
    list->slots = list->slots + list->slots / 2 + 2;
    list->items = (XtPointer*)XtRealloc((char*)list->items, (Cardinal)(list->slots * sizeof(XtPointer)));
    if (clearNew)
        for (int i = old; i < list->slots; ++i) list->items[i] = nullptr;
}

int indexOf(const XmGraphList* list, XtPointer item) {
    for (int i = 0; i < list->count; ++i)
        if (list->items[i] == item) return i;
    return -1;
}

// Needs a valid index. Closing the gap keeps the order, and the vacated last slot is cleared.
void removeAt(XmGraphList* list, int i) {
    for (int j = i; j + 1 < list->count; ++j) list->items[j] = list->items[j + 1];
    list->items[list->count - 1] = nullptr;
    --list->count;
}

}  // namespace

void GraphListFree(XmGraphList* list) {
    if (list->slots > 0) XtFree((char*)list->items);
    list->count = list->slots = 0;
    list->items = nullptr;
}

void GraphListAppend(XmGraphList* list, Widget w) {
    if (list->count == list->slots) grow(list, false);
    list->items[list->count++] = (XtPointer)w;
}

Boolean GraphListAppendUnique(XmGraphList* list, Widget w) {
    if (indexOf(list, (XtPointer)w) >= 0) return False;
    GraphListAppend(list, w);
    return True;
}

// Only the first match goes, so a duplicate entry stays; a missing one is no error.
void GraphListRemove(XmGraphList* list, Widget w) {
    int i = indexOf(list, (XtPointer)w);
    if (i >= 0) removeAt(list, i);
}

Boolean NodeListContains(const XmGraphList* list, XmGraphNode rec) { return indexOf(list, (XtPointer)rec) >= 0; }

void NodeListAppend(XmGraphList* list, XmGraphNode rec) {
    if (list->count == list->slots) grow(list, true);
    list->items[list->count++] = (XtPointer)rec;
}

void NodeListAppendUnique(XmGraphList* list, XmGraphNode rec) {
    if (list->items && NodeListContains(list, rec)) return;
    NodeListAppend(list, rec);
}

void NodeListRemove(XmGraphList* list, XmGraphNode rec) {
    int i = indexOf(list, (XtPointer)rec);
    if (i >= 0) removeAt(list, i);
}

void NodeListFree(XmGraphList* list) {
    if (list->items && list->slots > 0) XtFree((char*)list->items);
    list->items = nullptr;
    list->slots = 0;
}

// The list pointers are overwritten, not freed, so this also works on raw memory. The widget field
// is left to the caller.
void ResetNodeRecord(XmGraphNode rec) {
    rec->visited = 0;
    rec->treeParent = nullptr;
    rec->level = XmGRAPH_LEVEL_RESET;
    rec->onPath = False;
    rec->inRoots = False;
    for (XmGraphList* l : {&rec->treeChildren, &rec->parents, &rec->children, &rec->fromArcs, &rec->toArcs}) {
        l->items = nullptr;
        l->count = 0;
        l->slots = 0;
    }
}
