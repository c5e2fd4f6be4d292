// Containers of the loaded topology: object sets keyed by object id
// (TopoObjList), interfaces keyed by link-level address (IfHashList), wrapper
// lists of reference pairs (Wrapper) and the tree of networks by address
// (NetTree). None owns the records it refers to, except where a call says it
// frees them.
//
// Errors go to the container's handle, or to the current handle when the
// container has none, and to the process's error pair: 4 for a miss, 9 for an
// empty search, 13 for a refused duplicate, 20 for a null container.
#pragma once

#include "topo_records.h"

class ObjIdHash;
class IfLLAHash;
class ObjKeys;

// A record's name and address are keys of its set's searches: change them
// while the record is out of the set (remove, change, add again).
struct topoObjList_struct {
    ObjIdHash* hash;
    TopoHandle th;
    ObjKeys* keys;  // the name and address index, built on the first search
};

struct ifHashList_struct {
    IfLLAHash* hash;
    TopoHandle th;
};

// Wrapper nodes (laid out in topo_records.h) are malloc'd; their two links
// come first, so a node is a queue element of the base library and
// freeGraphElement unlinks and frees it.

// Node of the binary tree of networks: left follows an address bit 0, right a
// bit 1; net is the network held here, or null.
struct netTree_struct {
    NetTree left;
    NetTree right;
    Network net;
};

#ifdef __cplusplus
extern "C" {
#endif

// ---- object sets -------------------------------------------------------------
TopoObjList newObjList(TopoHandle th);
TopoObjList newObjListSized(TopoHandle th, int buckets);
void freeObjList(TopoObjList list, int freeRecords);
int objListAdd(TopoObjList list, Obj record);
int objListRemove(TopoObjList list, Obj record);
Obj objListFindById(TopoObjList list, TopoObjectId id);
Obj objListFindByName(TopoObjList list, const char* name);
Obj objListFindByAddr(TopoObjList list, ipAddr_t addr);
typedef int (*ObjListPredicate)(Obj record, void* user);
typedef int (*ObjListFunction)(Obj record, void* user);
Obj objListFind(TopoObjList list, ObjListPredicate pred, void* user);
int objListForEach(TopoObjList list, ObjListFunction fn, void* user);
int objListForEachAll(TopoObjList list, ObjListFunction fn, void* user);
void printObjList(TopoObjList list, int printFlags);
int objListSize(TopoObjList list);

// ---- interfaces by link-level address ---------------------------------------
IfHashList newIfHashList(TopoHandle th);
// The same, with room for about `interfaces` addresses from the start.
IfHashList newIfHashListSized(TopoHandle th, int interfaces);
void freeIfHashList(IfHashList list);
int ifHashAdd(IfHashList list, IfInfo iface);
int ifHashRemove(IfHashList list, IfInfo iface);
IfInfo ifHashFind(IfHashList list, int len, const Octet* bytes);
Wrapper ifHashFindAll(IfHashList list, int len, const Octet* bytes);

// ---- wrapper lists -----------------------------------------------------------
Wrapper newWrapper();
void freeWrapper(Wrapper node);
Wrapper newWrapperPair(void* first, void* second);
Wrapper wrapperListNew();
Wrapper wrapperListAdd(Wrapper list, void* first, void* second);
Wrapper wrapperListInsertById(Wrapper list, Obj record);
Wrapper wrapperListFind(Wrapper list, void* first, void* second);
Wrapper wrapperListFindByName(Wrapper list, const char* name);
Wrapper wrapperListFindByAddr(Wrapper list, ipAddr_t addr);
Wrapper wrapperListFindById(Wrapper list, TopoObjectId id);
int wrapperListRemove(Wrapper list, void* first, void* second);
Wrapper wrapperListCopy(Wrapper source, Wrapper target);
void wrapperListClear(Wrapper list);
void wrapperListFree(Wrapper list);
void wrapperListFreeAll(Wrapper list);
// Number of nodes of a list (not counting the head); 0 for null.
int wrapperListLength(Wrapper list);

// ---- network tree ------------------------------------------------------------
NetTree newNetTree(TopoHandle th);
NetTree newNetTreeNode(TopoHandle th);
void freeNetTreeNode(NetTree node);
void freeNetTree(NetTree node);
int addNetToTree(TopoHandle th, NetTree root, Network net);
int removeNetFromTree(TopoHandle th, NetTree node, Network net);
Network findNetInTree(TopoHandle th, NetTree root, ipAddr_t addr);

#ifdef __cplusplus
}
#endif
