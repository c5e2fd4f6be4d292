// The topology handle: which database is open, through which store back end
// (its store switch of 29 operations), the behaviour flags, the event channel
// and the last error. Callers reach the store only through the object API
// declared below; the switch slots are the back ends' contract.
#pragma once

#include "topo_records.h"

#include <stdint.h>

struct event_infoEMS;
typedef struct event_infoEMS* EventInfo;

typedef int32_t errstat_t;
typedef int32_t errnum_t;

// Store kinds; openTopologyDatabase opens TOPO_DB_NDBM, TOPO_DB_CLNT and
// TOPO_DB_QDL, and refuses the others with error 3.
typedef enum topoDbType {
    TOPO_DB_SQL = 0,
    TOPO_DB_NDBM = 1,
    TOPO_DB_NDBM1 = 2,
    TOPO_DB_CLNT = 3,
    TOPO_DB_SYSQL = 4,
    TOPO_DB_INSQL = 5,
    TOPO_DB_RQ9SQL = 6,
    TOPO_DB_OCSQL = 7,
    TOPO_DB_QDL = 8
} topoDbType;

// Handle flags (gflags).
enum : flag_t {
    TOPO_GF_SEND_EVENTS = 0x4,  // send topology events for changes
    TOPO_GF_MIRROR = 0x8,       // mirror every stored change into the object database
    TOPO_GF_KEEP_TIMES = 0x10,  // updates keep the objects' time stamps
};

// Initial local flags of a handle: create a missing network or segment of an
// interface while loading.
#define TOPO_DEFAULT_LFLAGS 0x80000u

struct TopoStoreSwitch;

struct topoHandle_struct {
    char* dbname;              // owned by the back end
    EventInfo ei;              // null: no topology events
    flag_t gflags;
    flag_t lflags;             // ORed into the loaded topology's flags
    errstat_t errstat;         // last error code on this handle; 0 = none
    errnum_t errnum;           // its detail (system errno, object-database or SQL code)
    TopoInfo topo;             // topology loaded through this handle
    void* priv;                // the back end's state
    struct TopoStoreSwitch* swtch;
    uint32_t qdlInstance;      // relational back end: its small integer handles
    uint32_t qdlConnection;
};

// The store switch: slot order is fixed (0 to 28). A pointer or list result
// belongs to the caller; a failure is null or negative with the code in the
// handle's and the process's error pair.
struct TopoStoreSwitch {
    void (*close)(TopoHandle th);                                              // 0
    int (*getNetMask)(TopoHandle th, ipAddr_t addr, ipAddr_t mask);            // 1
    Obj (*getObjByName)(TopoHandle th, const char* name, int kind);            // 2
    Obj (*getObjByID)(TopoHandle th, TopoObjectId id, int kind);               // 3
    TopoInfo (*getTopoInfo)(TopoHandle th);                                    // 4
    int (*updateTopoInfo)(TopoHandle th, TopoInfo ti);                         // 5
    Network (*getNetworkByName)(TopoHandle th, const char* name);              // 6
    Network (*getNetworkByAddr)(TopoHandle th, ipAddr_t addr);                 // 7
    Network (*getNetworkByID)(TopoHandle th, TopoObjectId id);                 // 8
    int (*updateNetwork)(TopoHandle th, Network net);                          // 9
    Segment (*getSegmentByName)(TopoHandle th, const char* name);              // 10
    Segment (*getSegmentByID)(TopoHandle th, TopoObjectId id);                 // 11
    int (*updateSegment)(TopoHandle th, Segment seg);                          // 12
    int (*getNextSegID)(TopoHandle th, Network net);                           // 13
    NodeInfo (*getNodeInfoByName)(TopoHandle th, const char* name);            // 14
    NodeInfo (*getNodeInfo)(TopoHandle th, TopoObjectId id);                   // 15
    NodeInfo (*getNodeInfoByAddr)(TopoHandle th, ipAddr_t addr, IfInfo* ifp);  // 16
    NodeInfo (*getNodeInfoByLLA)(TopoHandle th, const Octet* lla, int len, IfInfo* ifp);  // 17
    NodeInfo (*getNodeInfoByIfID)(TopoHandle th, TopoObjectId ifid, IfInfo* ifp);  // 18
    int (*updateNodeInfo)(TopoHandle th, NodeInfo node);                       // 19
    Wrapper (*listNetworks)(TopoHandle th);                                    // 20
    Wrapper (*listSegments)(TopoHandle th);                                    // 21
    Wrapper (*listNodes)(TopoHandle th);                                       // 22
    Wrapper (*listAllObjs)(TopoHandle th, int kind);                           // 23
    Wrapper (*listChangedObjs)(TopoHandle th, TimeStamp since, uint32_t selector);  // 24
    Wrapper (*listChanged)(TopoHandle th, TimeStamp since);                    // 25
    Wrapper (*listNodesInNet)(TopoHandle th, TopoObjectId netid);              // 26
    Wrapper (*listNodesInSeg)(TopoHandle th, TopoObjectId segid);              // 27
    Wrapper (*listSegsInNet)(TopoHandle th, TopoObjectId netid);               // 28
};

// Error codes (texts in the error table, topoErrorText).
enum {
    TOPO_OK = 0,
    TOPO_E_VERSION = 1,
    TOPO_E_OPEN = 2,
    TOPO_E_BADTYPE = 3,
    TOPO_E_UNKNOWN = 4,
    TOPO_E_MSGTYPE = 5,
    TOPO_E_SENDRECV = 6,
    TOPO_E_CONNECT = 7,
    TOPO_E_SYSTEM = 8,
    TOPO_E_EMPTY = 9,
    TOPO_E_NOTSUPP = 10,
    TOPO_E_BADFIELD = 11,
    TOPO_E_NONEMPTY = 12,
    TOPO_E_EXISTS = 13,
    TOPO_E_TOOLARGE = 14,
    TOPO_E_REMOVED = 15,
    TOPO_E_QZWDB = 16,
    TOPO_E_FIELDID = 17,
    TOPO_E_EVDECODE = 18,
    TOPO_E_EVRECV = 19,
    TOPO_E_NULLPTR = 20,
    TOPO_E_SQL = 21,
    TOPO_E_SQLCONNECT = 22,
    TOPO_E_XDR = 26,
    TOPO_E_FULL = 35,
};

#ifdef __cplusplus
extern "C" {
#endif

// ---- handle and errors --------------------------------------------------------

extern TopoHandle db_th;             // the current handle
extern errstat_t topo_errstat;       // the process's last error
extern errnum_t topo_errno;
extern flag_t defaultGlobalTopologyFlags;
extern topoDbType db_type;           // kind last passed to the relational opener

typedef int (*TopoStoreOpener)(TopoHandle th, const char* name);

TopoHandle openTopologyDatabase(topoDbType type, const char* name, EventInfo ei);
TopoHandle openTopologyHandle(const char* name, EventInfo ei, TopoStoreOpener opener);
void closeTopologyHandle(TopoHandle th);
int topoErrorIndex(int code);
const char* topoErrorText(TopoHandle th);

// Records an error on the handle (db_th when null) and in the process's pair.
void topoSetError(TopoHandle th, int code, int detail);

// ---- the private ndbm store -----------------------------------------------------

extern struct TopoStoreSwitch ndbm_switch;
TopoHandle openTopologyNdbm(const char* name, EventInfo ei);
int openTopologyNdbmDatabase(TopoHandle th, const char* name);
// Only a store that exists: makes no directory and no file (a daemon opening
// the database a peer names).
TopoHandle openTopologyNdbmExisting(const char* name, EventInfo ei);

// ---- object API ------------------------------------------------------------------

TopoInfo getTopologyInfo(TopoHandle th);
int updateTopoInfo(TopoHandle th, TopoInfo ti);
int deleteTopoInfo(TopoHandle th, TopoInfo ti);

Network getNetworkByName(TopoHandle th, const char* name);
Network getNetworkByAddr(TopoHandle th, ipAddr_t addr);
Network getNetworkByID(TopoHandle th, TopoObjectId id);
int updateNetwork(TopoHandle th, Network net);
int deleteNetwork(TopoHandle th, Network net);
int setNetDefaultSegID(TopoHandle th, Network net, TopoObjectId segid);

Segment getSegmentByName(TopoHandle th, const char* name);
Segment getSegmentByID(TopoHandle th, TopoObjectId id);
int updateSegment(TopoHandle th, Segment seg);
int deleteSegment(TopoHandle th, Segment seg);
Network getNetworkOfIfInfo(TopoHandle th, IfInfo ifp);
int getNextSegID(TopoHandle th, Network net);

NodeInfo getNodeInfoByName(TopoHandle th, const char* name);
NodeInfo getNodeInfoByID(TopoHandle th, TopoObjectId id);
NodeInfo getNodeInfoByAddr(TopoHandle th, ipAddr_t addr, IfInfo* ifp);
NodeInfo getNodeInfoByLLA(TopoHandle th, const Octet* lla, int len, IfInfo* ifp);
NodeInfo getNodeInfoByIfID(TopoHandle th, TopoObjectId ifid, IfInfo* ifp);
int updateNodeInfo(TopoHandle th, NodeInfo node);
int deleteNodeInfo(TopoHandle th, NodeInfo node);

IfInfo getIfInfo(TopoHandle th, TopoObjectId ifid);
IfInfo getIfInfoByAddr(TopoHandle th, ipAddr_t addr);
IfInfo getIfInfoByLLA(TopoHandle th, int len, const Octet* lla);
int addIfInfo(TopoHandle th, NodeInfo node, IfInfo ifp);
int updateIfInfo(TopoHandle th, IfInfo ifp);
int deleteIfInfo(TopoHandle th, IfInfo ifp);
Segment getSegmentOfIfInfo(TopoHandle th, IfInfo ifp);

Wrapper listNetworks(TopoHandle th);
Wrapper listSegments(TopoHandle th);
Wrapper listNodes(TopoHandle th);
Wrapper listAllObjs(TopoHandle th, int kind);
Wrapper listChangedObjs(TopoHandle th, TimeStamp since, uint32_t selector);
Wrapper listChanged(TopoHandle th, TimeStamp since);
Wrapper listNodesInNet(TopoHandle th, TopoObjectId netid);
Wrapper listNodesInSeg(TopoHandle th, TopoObjectId segid);
Wrapper listSegsInNet(TopoHandle th, TopoObjectId netid);
Wrapper listNodesByObjectID(TopoHandle th, int count, const asnObjid_t* subids);

int getNetMask(TopoHandle th, ipAddr_t addr, ipAddr_t mask);
Obj getObjByName(TopoHandle th, const char* name, int kind);
Obj getObjByID(TopoHandle th, TopoObjectId id, int kind);
Obj getObjByAddr(TopoHandle th, ipAddr_t addr, int kind);
Obj getObject(TopoHandle th, const char* text, int kind);
int updateObject(TopoHandle th, Obj obj);
int deleteObject(TopoHandle th, Obj obj);

void saveOldFlags(Obj obj);
void saveNodeOldFlags(NodeInfo node);
void saveListOldFlags(Wrapper list);
void clearNodeChanges(NodeInfo node);

int checkTimes(TopoHandle th, Obj obj);
int checkTopoTimes(TopoHandle th, TopoInfo ti);
int checkNetTimes(TopoHandle th, Network net);
int checkSegTimes(TopoHandle th, Segment seg);
int checkIfTimes(TopoHandle th, IfInfo ifp);
int checkNodeTimes(TopoHandle th, NodeInfo node);

int handleNetQZwDbError(TopoHandle th, Network net);
int handleSegQZwDbError(TopoHandle th, Segment seg);
int handleNodeQZwDbError(TopoHandle th, NodeInfo node);

Obj copyObject(Obj obj);
void freeObject(Obj obj);
const char* objectLabel(Obj obj);
int setObjString(TopoHandle th, Obj obj, char** field, const char* text, flag_t mask,
                 flag_t mask2);

#ifdef __cplusplus
}
#endif
