// The private ndbm store: one topology in five files of the directory "topo"
// of an object database, each record XDR-encoded under its object id (the 4
// bytes of the id in host order). Nodes are stored without interfaces; the
// interfaces live in "ifinfo", chained by id, and are linked again on read.
//
// Processes share a store safely: every update, delete and next segment number
// runs its read, merge and write under an exclusive lock of the files it
// touches (taken in file order, so two writers never deadlock), and reads run
// under shared locks. A process that dies lets go of its locks with it.
#pragma once

#include "qzdbm.h"
#include "topo_handle.h"

#include <sys/types.h>

// The files, in opening order.
enum {
    NDBM_IFINFO = 0,
    NDBM_NODEINFO = 1,
    NDBM_SEGINFO = 2,
    NDBM_NETINFO = 3,
    NDBM_TOPOINFO = 4,
    NDBM_FILES = 5
};

// Mode of the files and directories a store creates (group "qz"). The
// directory is sticky: a member of the group may add files but never remove
// or rename another's to put something of their own in its place.
#define TOPO_NDBM_FILE_MODE 0660
#define TOPO_NDBM_DIR_MODE 03770

typedef struct NdbmTopoDb {
    int32_t pages;                 // buffering page count, -1 for unbounded
    QZ_dbm_db* files[NDBM_FILES];  // ifinfo, nodeinfo, seginfo, netinfo, topoinfo
    char* dbname;                  // owned
    int batch;                     // depth of ndbmBeginBatch: node stores leave the sync to its end
    int batch_locks[NDBM_FILES];   // the states the batch's locks restore, -1 where none was taken
} NdbmTopoDb;

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t ndbm_buffersize;   // bytes of buffering for walks and node stores
extern int ndbm_open_flag_test;    // set by the first successful open

// ---- opening ---------------------------------------------------------------------
NdbmTopoDb* openNdbmFiles(const char* name, int flags, int mode);
void closeNdbmFiles(NdbmTopoDb* db);
int createMainDatabase(const char* name, int mode);
int createTopoDirectory(const char* path, int mode);
const char* topoDbPath(const char* name);
int topoDbExists(const char* name);
void closeTopologyNdbmDatabase(TopoHandle th);

// A batch of stores (the load's fix-up, a conversion, a bulk import): each
// store still reaches the files when it returns, but the interface file is
// synced once, at the end of the outermost batch, instead of after every
// node, and the batch holds the locks of all the files from its beginning to
// its end (exclusive, shared for a read-only store), so the stores inside it
// neither lock nor check nor stamp the files one by one. Other processes wait
// for the batch's end. No-ops for a handle of another store.
void ndbmBeginBatch(TopoHandle th);
void ndbmEndBatch(TopoHandle th);

// ---- record operations -------------------------------------------------------------
IfInfo ndbmGetIfInfo(TopoHandle th, TopoObjectId id);
IfInfo ndbmNextIfInfo(TopoHandle th);
int ndbmStoreIfInfo(TopoHandle th, IfInfo ifp);
int ndbmDeleteIfInfo(TopoHandle th, IfInfo ifp);
TopoInfo ndbmGetTopoInfo(TopoHandle th);
int ndbmStoreTopoInfo(TopoHandle th, TopoInfo ti);
Network ndbmGetNetwork(TopoHandle th, TopoObjectId id);
Network ndbmNextNetwork(TopoHandle th);
int ndbmStoreNetwork(TopoHandle th, Network net);
int ndbmDeleteNetwork(TopoHandle th, Network net);
Segment ndbmGetSegment(TopoHandle th, TopoObjectId id);
Segment ndbmNextSegment(TopoHandle th);
int ndbmStoreSegment(TopoHandle th, Segment seg);
int ndbmDeleteSegment(TopoHandle th, Segment seg);
NodeInfo ndbmGetNode(TopoHandle th, TopoObjectId id);
NodeInfo ndbmNextNode(TopoHandle th);
int ndbmStoreNode(TopoHandle th, NodeInfo node);
// The node's own record alone, its chain starting at its first linked
// interface: for a change of node fields only, whose interfaces, read from
// the store, are still there as stored. 0, or -1.
int ndbmStoreNodeRecord(TopoHandle th, NodeInfo node);
int ndbmDeleteNode(TopoHandle th, NodeInfo node);

Wrapper ndbmListNetworks(TopoHandle th);
Wrapper ndbmListSegments(TopoHandle th);
Wrapper ndbmListNodes(TopoHandle th);
Wrapper ndbmListObjects(TopoHandle th, int kind);
Obj ndbmGetObjByName(TopoHandle th, const char* name, int kind);
Obj ndbmGetObjById(TopoHandle th, TopoObjectId id, int kind);

// ---- change merging (the update slots) -----------------------------------------------
int updateTopoDbFields(TopoHandle th, TopoInfo ti);
int updateNetDbFields(TopoHandle th, Network net);
int updateSegDbFields(TopoHandle th, Segment seg);
int updateNodeDbFields(TopoHandle th, NodeInfo node);
int ndbmNextSegId(TopoHandle th, Network net);
int updateIfInfoFields(TopoHandle th, IfInfo changed, NodeInfo stored);
int updateObjFields(TopoHandle th, Obj changed, Obj stored);

// ---- codec wrappers ------------------------------------------------------------------
void* decodeTopoInfo(char* data, int length);
int encodeTopoInfo(void* record, char** data, int* length);
void* decodeNetwork(char* data, int length);
int encodeNetwork(void* record, char** data, int* length);
void* decodeSegment(char* data, int length);
int encodeSegment(void* record, char** data, int* length);
void* decodeNodeInfo(char* data, int length);
int encodeNodeInfo(void* record, char** data, int* length);
void* decodeIfInfo(char* data, int length);
int encodeIfInfo(void* record, char** data, int* length);
void* decodeObject(char* data, int length);
int encodeObject(void* record, char** data, int* length);
void* decodeNodeInfo1(char* data, int length);
int encodeNodeInfo1(void* record, char** data, int* length);
void* decodeIfInfo1(char* data, int length);
int encodeIfInfo1(void* record, char** data, int* length);

#ifdef __cplusplus
}
#endif
