// Shared bits of the container code: the tables behind the object sets and the
// link-address index, and the error recording they all use.
#pragma once

#include "qzhash.h"
#include "topo_lists.h"

#include <cstdint>

// Records a container error as the handle layer does: on the given handle, or
// the current one when none is given, and in the process's error pair.
void topoListError(TopoHandle th, int code);

// Object id as a table key, and back.
inline void* idKey(TopoObjectId id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
inline TopoObjectId keyId(const void* key) {
    return static_cast<TopoObjectId>(reinterpret_cast<uintptr_t>(key));
}

// Orders two references as unsigned addresses; no difference is taken, so
// nothing overflows and every chain stays sorted.
inline int cmpRefs(const void* a, const void* b) {
    uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

class ObjIdHash : public _Hash {
public:
    ObjIdHash() : _Hash(1024, 3, 3, 0.333f) {}
    explicit ObjIdHash(int buckets) : _Hash(buckets, 1, 3, 0.333f) {}
    unsigned long hash(const void* key) override { return keyId(key); }
    int keyCmp(const void* a, const void* b) override {
        TopoObjectId x = keyId(a), y = keyId(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    int dataCmp(const void* a, const void* b) override { return cmpRefs(a, b); }
};

class IfLLAHash : public _Hash {
public:
    // buckets: the table's size to begin with (it grows as it fills).
    explicit IfLLAHash(int buckets = 1024);
    ~IfLLAHash() override;
    unsigned long hash(const void* key) override;
    int keyCmp(const void* a, const void* b) override;
    int dataCmp(const void* a, const void* b) override { return cmpRefs(a, b); }
    // The scratch interface used as a search key: kind TOPO_IF and up to 30
    // bytes of address.
    IfInfo searchKey(int len, const Octet* bytes);

private:
    IfInfo scratch;
};

// The first record of a set for which pred holds, in table order, recording
// no error on a miss (the graph's own scans are not lookups of the caller).
Obj objListScan(TopoObjList list, ObjListPredicate pred, void* user);
// The first record held under an id, without an error on a miss.
Obj objListFirstById(TopoObjList list, TopoObjectId id);
// Removes the entry of (id, record) without reading the record, which may be
// stale.
int objListRemoveEntry(TopoObjList list, TopoObjectId id, void* record);
// Links a free node in front of `at` (the head: at the tail).
void wrapperLinkBefore(Wrapper node, Wrapper at);
// Unlinks a node from its list and frees it: the queue-element removal of the
// base library, as the map program's graph engine does for its elements
// (freeGraphElement), without linking the map program's engine into the
// topology programs. 0, or -1 for null.
int freeWrapperNode(Wrapper node);
