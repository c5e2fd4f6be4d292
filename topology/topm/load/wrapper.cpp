// Wrapper lists: circular doubly linked lists of reference pairs.
#include "lists_internal.h"
#include "qzelemlists.h"
#include "topo_handle.h"
#include "topo_log.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Two null names are equal, and a null name never equals a non-null one, so strcmp is reached only
// with two real strings. wrapperListFindByName(list, nullptr) therefore finds the first record
// that has no name.
bool sameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

// Reads the record without a check, so the lists that are ordered or searched by id must hold a
// non-null first in each node; the head must never be passed, as its first stays null.
TopoObjectId idOf(const Wrapper w) { return static_cast<Obj>(w->first)->obj_id; }

}  // namespace

int freeWrapperNode(Wrapper node) {
    if (node == nullptr)
        return -1;
    // The cast relies on wrapper_struct beginning with its two links in the layout of struct
    // qelem. Unlinking has to come before the free, or the neighbours would keep pointers to
    // released memory.
    remqueue(reinterpret_cast<struct qelem*>(node));
    free(node);
    return 0;
}

// Passing the head as at appends: with A and B in the list, linking C before the head gives A, B,
// C. An empty list needs no special case, because its head is its own neighbour on both sides.
void wrapperLinkBefore(Wrapper node, Wrapper at) {
    node->next = at;
    node->prev = at->prev;
    // Must run before at->prev is overwritten, since the old predecessor is reached through it.
    at->prev->next = node;
    at->prev = node;
}

Wrapper newWrapper() {
    Wrapper w = static_cast<Wrapper>(calloc(1, sizeof(wrapper_struct)));
    if (w == nullptr)
        topmOutOfMemory(nullptr);
    return w;
}

// Releases the memory without unlinking, so it suits only a node that is in no list.
void freeWrapper(Wrapper node) { free(node); }

Wrapper newWrapperPair(void* first, void* second) {
    Wrapper w = newWrapper();
    w->first = first;
    w->second = second;
    return w;
}

Wrapper wrapperListNew() {
    Wrapper head = newWrapper();
    head->next = head;
    head->prev = head;
    return head;
}

// A pair that is already present is reported on stderr and still added, so duplicates can occur.
// The check walks the whole list, which makes each add linear in its length.
Wrapper wrapperListAdd(Wrapper list, void* first, void* second) {
    if (list == nullptr)
        return nullptr;
    if (wrapperListFind(list, first, second) != nullptr)
        fprintf(stderr, "%s[%d] adding to a wrapper list but\n objects are already in the list obj1=%lx, obj2=%lx\n",
                "misc/nl_wrapper", 129, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(first)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(second)));
    Wrapper node = newWrapperPair(first, second);
    wrapperLinkBefore(node, list);
    return node;
}

// Keeps ids ascending, with zero ids last. Inserting 5 into 3, 7, 0 places it before 7; inserting
// 9 places it before the 0. A nonzero id that is already present is refused with error 13 and
// null.
Wrapper wrapperListInsertById(Wrapper list, Obj record) {
    if (list == nullptr || record == nullptr) {
        topoListError(nullptr, 20);
        return nullptr;
    }
    Wrapper node = newWrapperPair(record, nullptr);
    TopoObjectId id = record->obj_id;
    Wrapper last = list->prev;
    // Id 0 sorts behind every other id, so such records go to the tail.
    if (last == list || id == 0 || (idOf(last) != 0 && idOf(last) < id)) {
        wrapperLinkBefore(node, list);
        return node;
    }
    for (Wrapper w = list->next; w != list; w = w->next) {
        TopoObjectId wid = idOf(w);
        if (wid == id) {
            topoListError(nullptr, 13);
            freeWrapper(node);
            return nullptr;
        }
        if (wid > id || wid == 0) {
            wrapperLinkBefore(node, w);
            return node;
        }
    }
    wrapperLinkBefore(node, list);
    return node;
}

Wrapper wrapperListFind(Wrapper list, void* first, void* second) {
    if (list == nullptr)
        return nullptr;
    for (Wrapper w = list->next; w != list; w = w->next)
        if (w->first == first && w->second == second)
            return w;
    return nullptr;
}

Wrapper wrapperListFindByName(Wrapper list, const char* name) {
    if (list == nullptr)
        return nullptr;
    for (Wrapper w = list->next; w != list; w = w->next)
        if (w->first != nullptr && sameName(static_cast<Obj>(w->first)->obj_name, name))
            return w;
    return nullptr;
}

Wrapper wrapperListFindByAddr(Wrapper list, ipAddr_t addr) {
    if (list == nullptr)
        return nullptr;
    for (Wrapper w = list->next; w != list; w = w->next)
        if (w->first != nullptr && static_cast<Obj>(w->first)->obj_addr == addr)
            return w;
    return nullptr;
}

Wrapper wrapperListFindById(Wrapper list, TopoObjectId id) {
    if (list == nullptr)
        return nullptr;
    for (Wrapper w = list->next; w != list; w = w->next) {
        TopoObjectId wid = idOf(w);
        if (wid == id)
            return w;
        // Relies on the order kept by wrapperListInsertById: a search for 5 in 3, 7, 9 ends at 7.
        if (wid > id)
            break;
    }
    return nullptr;
}

// Removes only the first matching node, so a duplicate pair stays. The referenced objects are not
// released.
int wrapperListRemove(Wrapper list, void* first, void* second) {
    Wrapper w = wrapperListFind(list, first, second);
    if (w == nullptr)
        return 0;
    freeWrapperNode(w);
    return 1;
}

// Appends to a given target rather than replacing its content, and copies only the two pointers,
// so both lists refer to the same objects. A null source gives null even when a target was passed.
Wrapper wrapperListCopy(Wrapper source, Wrapper target) {
    if (source == nullptr)
        return nullptr;
    if (target == nullptr)
        target = wrapperListNew();
    // Stop at the source's tail as it was, in case source and target are one.
    Wrapper end = source;
    Wrapper stop = source->prev;
    for (Wrapper w = source->next; w != end; w = w->next) {
        wrapperListAdd(target, w->first, w->second);
        if (w == stop)
            break;
    }
    return target;
}

void wrapperListClear(Wrapper list) {
    if (list == nullptr)
        return;
    while (list->next != list)
        freeWrapperNode(list->next);
}

void wrapperListFree(Wrapper list) {
    if (list == nullptr)
        return;
    wrapperListClear(list);
    memset(list, 0xFD, sizeof *list);
    free(list);
}

// Releases the first object of each node as well; second is left alone. An object must not be
// listed twice, or it would be passed to freeObject again.
void wrapperListFreeAll(Wrapper list) {
    if (list == nullptr)
        return;
    while (list->next != list) {
        Wrapper w = list->next;
        freeObject(static_cast<Obj>(w->first));
        freeWrapperNode(w);
    }
    free(list);
}

int wrapperListLength(Wrapper list) {
    if (list == nullptr)
        return 0;
    int n = 0;
    for (Wrapper w = list->next; w != list; w = w->next)
        n++;
    return n;
}
