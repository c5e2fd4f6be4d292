// Steps the builders' list entries share.
#pragma once

#include "gtmnotif.h"

namespace gtmnotif {

// The element a list entry describes: the first new element, a creation
// when nothing was displaced, else a change; without a new one the first
// old element, a deletion. None when both lists are empty.
inline void* changedElement(const ObjectLstSet& oldList, const ObjectLstSet& newList, gtmNotification& kind) {
    kind = gtmAVC;
    if (newList.length() != 0) {
        if (oldList.length() == 0) kind = gtmCreate;
        return newList.getFirst();
    }
    if (oldList.length() != 0) {
        kind = gtmDelete;
        return oldList.getFirst();
    }
    return nullptr;
}

// A new entry of a table at the list's tail (from its spares when it
// keeps some), or none after the report.
inline Entry* newEntry(EntryLst& list, tableIds table, const char* label) {
    Entry* e = list.appendNew();
    if (e == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return nullptr;
    }
    e->setTableId(table);
    return e;
}

inline void addBits(Entry& e, attributeBitmap bits) { e.setValidAttributes(e.getValidAttributes() | bits); }

}  // namespace gtmnotif
