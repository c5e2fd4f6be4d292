// The change handlers that every index list of a model object shares: one
// change of a list a change builder, the index telling its owner, the
// builder taking what the change displaced or removed.
#pragma once

#include <new>

#include "gtmnotif.h"

namespace gtmmodel {

// The object's change builder for a change of one list: a builder that
// holds a change of that list already is queued and a fresh one taken.
template <class B, class Root>
B* listChangeBuilder(Root* object, int classCode, int row, uint32_t bit) {
    auto* b = static_cast<B*>(GetNotifPtr(NOTIF_AVC, object, classCode));
    if (b == nullptr || !(b->mask & bit)) return b;
    pushNotifObject(row * 4 + NOTIF_AVC);
    b = static_cast<B*>(GetNotifPtr(NOTIF_AVC, object, classCode));
    if (b == nullptr || (b->mask & bit)) {
        GtmForwardError("listChangeBuilder");
        return nullptr;
    }
    return b;
}

// LOCAL_ADD, LOCAL_REPLACE and LOCAL_REMOVE of an index list, on the
// caller's first element; other operations are the caller's to handle.
template <class B, class Root>
handlerReturnCode indexListChange(Root* object, int classCode, int row, ObjectLstIndex& index,
                                  IndexChange B::*change, uint32_t bit, operationType op, ObjectLstSet& value,
                                  const char* label) {
    if (op == LOCAL_REMOVE) {
        if (value.length() != 0 && index.remove(value) != nullptr) {
            B* b = listChangeBuilder<B>(object, classCode, row, bit);
            // The request now describes the removed element: the builder
            // reports it, then frees it. Without a cell for it the removal
            // goes unrecorded and the request is freed here.
            if (b != nullptr && (b->*change).oldList.append(value.getFirst()) == ObjectLstOk) {
                value.clearList();
                b->mask |= bit;
                return HANDLER_DONE;
            }
            if (b == nullptr && GtmGetError() != 0) GtmForwardError(label);
        }
        for (ObjectListElement* c = value.firstCell(); c != nullptr; c = c->next)
            delete static_cast<IndexElement*>(c->elementPtr);
        value.clearList();
        return HANDLER_DONE;
    }
    B* b = listChangeBuilder<B>(object, classCode, row, bit);
    if (b == nullptr && GtmGetError() != 0) GtmForwardError(label);
    ObjectLstIndex* removed = b != nullptr ? &(b->*change).oldList : nullptr;
    ObjectLstIndex* added = b != nullptr ? &(b->*change).newList : nullptr;
    uint32_t* mask = b != nullptr ? &b->mask : nullptr;
    Dn** link = b != nullptr ? &b->builderLink : nullptr;
    handlerReturnCode rc = op == LOCAL_ADD ? index.add(value, removed, added, mask, bit, link, 1)
                                           : index.replace(value, removed, added, mask, bit, link);
    if (rc != 0) GtmForwardError(label);
    return rc;
}

// A request naming an element by its name only.
inline IndexElement* nameKey(Dn* name) {
    auto* key = new IndexElement;
    key->dn = name;
    key->flags = INDEX_DN;
    return key;
}

// Removes through the owner's remove handler the row of index that names
// name; false when there is none.
template <class Remove>
bool forgetRow(const ObjectLstIndex& index, Dn* name, Remove remove) {
    if (index.findByDn(name) == nullptr) return false;
    ObjectLstSet list;
    list.append(nameKey(name));
    remove(list);
    return true;
}

// Takes each row of a list out through the object's own remove handler,
// one recorded removal a row: the key names the row by its index when it
// has one. A row the removal leaves, for lack of memory, is dropped
// unrecorded by drop: ending the walk there would leave it naming what
// goes.
template <class Remove, class Drop>
handlerReturnCode deleteRows(ObjectLstIndex& list, Remove remove, Drop drop, const char* label) {
    handlerReturnCode result = HANDLER_DONE;
    while (auto* first = static_cast<IndexElement*>(list.getFirst())) {
        auto* key = new (std::nothrow) IndexElement;
        ObjectLstSet one;
        if (key != nullptr && one.append(key) == ObjectLstOk) {
            if (first->flags & INDEX_ID) {
                key->indexId = first->indexId;
                key->flags = INDEX_ID;
            } else {
                key->dn = first->dn;
                key->flags = INDEX_DN;
            }
            remove(one);
        } else {
            delete key;
            GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            result = HANDLER_CANNOT;
        }
        // Compared, never followed: a removed row is gone from the list.
        if (list.getFirst() == first) drop(first);
    }
    return result;
}

}  // namespace gtmmodel
