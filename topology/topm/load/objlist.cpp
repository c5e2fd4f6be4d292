// Object sets keyed by object id.
#include "lists_internal.h"
#include "objkeys.h"
#include "topo_log.h"
#include "topo_handle.h"

#include <cstring>
#include <new>

// Each allocation is tried only when the one before it succeeded, so a null keys pointer stands
// for a failure at any of the three steps, and deleting the parts that stayed null does nothing.
TopoObjList newObjList(TopoHandle th) {
    TopoObjList list = new (std::nothrow) topoObjList_struct;
    ObjIdHash* h = list != nullptr ? new (std::nothrow) ObjIdHash() : nullptr;
    ObjKeys* keys = h != nullptr ? new (std::nothrow) ObjKeys() : nullptr;
    if (keys == nullptr) {
        delete h;
        delete list;
        topmOutOfMemory(th);
    }
    list->hash = h;
    list->th = th;
    list->keys = keys;
    return list;
}

TopoObjList newObjListSized(TopoHandle th, int buckets) {
    if (buckets < 1)
        buckets = 1;
    TopoObjList list = new (std::nothrow) topoObjList_struct;
    ObjIdHash* h = list != nullptr ? new (std::nothrow) ObjIdHash(buckets) : nullptr;
    ObjKeys* keys = h != nullptr ? new (std::nothrow) ObjKeys() : nullptr;
    // The capacity can be read here because keys is only non-null when h is. A table that came out
    // with no buckets is handled as a failed allocation.
    if (keys == nullptr || h->capacity() == 0) {
        delete keys;
        delete h;
        delete list;
        topmOutOfMemory(th);
    }
    list->hash = h;
    list->th = th;
    list->keys = keys;
    return list;
}

// With freeRecords zero only the set, its table and its keys are deleted, and the records stay
// with whoever holds them.
void freeObjList(TopoObjList list, int freeRecords) {
    if (list == nullptr)
        return;
    if (freeRecords) {
        // Collect first: freeing a record must not disturb the walk.
        int n = list->hash->size();
        Obj* recs = new (std::nothrow) Obj[n > 0 ? n : 1];
        if (recs == nullptr)
            topmOutOfMemory(list->th);
        int i = 0;
        {
            _HashIter it(list->hash);
            for (_HashItem* cur = it(); cur != nullptr && i < n; cur = ++it)
                recs[i++] = static_cast<Obj>(cur->data());
        }
        // The table and the keys let go of their pointers before the records are freed, so neither
        // refers to a dead record while freeObject runs.
        list->hash->clear();
        list->keys->clear();
        for (int k = 0; k < i; k++)
            freeObject(recs[k]);
        delete[] recs;
    }
    delete list->keys;
    delete list->hash;
    delete list;
}

int objListAdd(TopoObjList list, Obj record) {
    if (list == nullptr || record == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return 0;
    }
    // The size tells whether insert made a new entry. If it goes from 7 to 8 the keys are told; if
    // it stays at 7 the entry was already there and the keys have it, so the call still returns 1.
    int before = list->hash->size();
    if (list->hash->insert(idKey(record->obj_id), record) == nullptr)
        topmOutOfMemory(list->th);
    if (list->hash->size() != before)
        list->keys->entered(record->obj_id, record);
    return 1;
}

int objListRemove(TopoObjList list, Obj record) {
    if (list == nullptr || record == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return 0;
    }
    // The entry is looked up under the id the record carries now. If that id changed after the
    // record was added, this finds nothing and returns 0 without recording an error;
    // objListRemoveEntry takes the id separately for such cases.
    void* key = idKey(record->obj_id);
    if (list->hash->find(key, record) == nullptr)
        return 0;
    list->hash->remove(key, record);
    list->keys->left(record->obj_id, record);
    return 1;
}

// A miss records error 4, unlike objListFirstById, which does the same lookup silently.
Obj objListFindById(TopoObjList list, TopoObjectId id) {
    if (list == nullptr) {
        topoListError(nullptr, 20);
        return nullptr;
    }
    _HashItem* item = list->hash->find(idKey(id));
    if (item == nullptr) {
        topoListError(list->th, 4);
        return nullptr;
    }
    return static_cast<Obj>(item->data());
}

// Records are tested in table order and the first one accepted is returned, so the predicate is
// not called for the rest.
Obj objListFind(TopoObjList list, ObjListPredicate pred, void* user) {
    if (list == nullptr || pred == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return nullptr;
    }
    _HashIter it(list->hash);
    for (_HashItem* cur = it(); cur != nullptr; cur = ++it) {
        Obj o = static_cast<Obj>(cur->data());
        if (pred(o, user))
            return o;
    }
    topoListError(list->th, 4);
    return nullptr;
}

// The searches by name and address go through the set's keys (objkeys.h),
// which answer as the walk in table order would. A search of a null set
// records error 20, a miss error 4.
namespace {
template <typename Search>
Obj keyed(TopoObjList list, Search search) {
    if (list == nullptr) {
        topoListError(nullptr, 20);
        return nullptr;
    }
    Obj o = search(*list->keys, *list->hash);
    if (o == nullptr)
        topoListError(list->th, 4);
    return o;
}
}  // namespace

// The first search by name walks the whole table to build the index, and later ones may refile
// renamed records, so even a search changes the set's keys.
Obj objListFindByName(TopoObjList list, const char* name) {
    return keyed(list, [name](ObjKeys& k, _Hash& h) { return k.byName(h, name); });
}

Obj objListFindByAddr(TopoObjList list, ipAddr_t addr) {
    return keyed(list, [addr](ObjKeys& k, _Hash& h) { return k.byAddr(h, addr); });
}

// The walk stops at the first record for which the function returns 0, and that 0 is passed on. An
// empty set gives 1.
int objListForEach(TopoObjList list, ObjListFunction fn, void* user) {
    if (list == nullptr || fn == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return 0;
    }
    _HashIter it(list->hash);
    for (_HashItem* cur = it(); cur != nullptr;) {
        Obj o = static_cast<Obj>(cur->data());
        cur = ++it;  // step off first: the function may remove or free o
        if (!fn(o, user))
            return 0;
    }
    return 1;
}

// Unlike objListForEach, a 0 from the function does not end the walk: every record is still
// visited, and the result is 0 if at least one call returned 0.
int objListForEachAll(TopoObjList list, ObjListFunction fn, void* user) {
    if (list == nullptr || fn == nullptr) {
        topoListError(list != nullptr ? list->th : nullptr, 20);
        return 0;
    }
    int all = 1;
    _HashIter it(list->hash);
    for (_HashItem* cur = it(); cur != nullptr;) {
        Obj o = static_cast<Obj>(cur->data());
        // The iterator moves on before the call here too, so the function may take the current
        // record out of the set.
        cur = ++it;
        if (!fn(o, user))
            all = 0;
    }
    return all;
}

int objListSize(TopoObjList list) {
    if (list == nullptr) {
        topoListError(nullptr, 20);
        return 0;
    }
    return list->hash->size();
}

// The quiet form of objListFind: neither a null set nor a miss records an error. The predicate is
// called without a test, so it must not be null.
Obj objListScan(TopoObjList list, ObjListPredicate pred, void* user) {
    if (list == nullptr)
        return nullptr;
    _HashIter it(list->hash);
    for (_HashItem* cur = it(); cur != nullptr; cur = ++it) {
        Obj o = static_cast<Obj>(cur->data());
        if (pred(o, user))
            return o;
    }
    return nullptr;
}

Obj objListFirstById(TopoObjList list, TopoObjectId id) {
    if (list == nullptr)
        return nullptr;
    _HashItem* item = list->hash->find(idKey(id));
    return item != nullptr ? static_cast<Obj>(item->data()) : nullptr;
}

// The id is given by the caller instead of being read from the record, so an entry can be removed
// under the id it was stored with even if the record now carries another. The keys are told that
// same id, which keeps them in step with the table.
int objListRemoveEntry(TopoObjList list, TopoObjectId id, void* record) {
    if (list == nullptr || list->hash->find(idKey(id), record) == nullptr)
        return 0;
    list->hash->remove(idKey(id), record);
    list->keys->left(id, static_cast<Obj>(record));
    return 1;
}
