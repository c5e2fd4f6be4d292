// Printing every record of an object set.
#include "lists_internal.h"
#include "topo_print.h"

void printObjList(TopoObjList list, int printFlags) {
    if (list == nullptr) {
        topoListError(nullptr, 20);
        return;
    }
    _HashIter it(list->hash);
    for (_HashItem* cur = it(); cur != nullptr; cur = ++it)
        printObject(static_cast<Obj>(cur->data()), printFlags);
}

