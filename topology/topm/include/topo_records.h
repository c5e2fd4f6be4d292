// Topology records: the summary record, networks, segments, nodes and
// interfaces. Every record is one heap block that starts with the common part
// (struct obj_struct), so a pointer to any record may be read as an Obj and
// cast to its kind after checking obj_ttype.
//
// Field order is part of the interface (other programs fill and read these
// records directly); every field keeps its natural width on 64-bit hosts.
// Fields marked "run time" are never stored: a record read from a store has
// them zero or null.
#pragma once

#include <stdint.h>

// ---- scalar types -------------------------------------------------------------

typedef uint32_t TopoObjectId;    // object id; 0 = none
typedef uint32_t TopoStatusType;  // status value, see TOPO_STATUS_*
typedef int TopoBoolean;
typedef uint32_t flag_t;          // flag words and change masks
typedef uint32_t ipAddr_t;        // IPv4 address, network byte order
typedef uint32_t asnObjid_t;      // one sub-identifier of an SNMP object identifier
typedef uint8_t Octet;
typedef uint32_t counter_t;
typedef uint32_t extra_t;
typedef uint32_t segid_t;         // segment number within a network
typedef int Pos_t;                // positions and scales
typedef int32_t TimeStamp;        // seconds since the epoch; 0 = unset

#define TOPO_MAX_TIME 2147483647

// Limits of the stored form; the codecs refuse a record beyond them.
#define TOPO_MAX_STRING 256
#define TOPO_MAX_LLA 30
#define TOPO_LLA_SPACE 32
#define TOPO_MAX_OID 32
#define TOPO_NUM_POLLS 5
#define TOPO_NUM_EXTRA 2
#define TOPO_NUM_COUNTS 10

typedef enum topo_types {
    TOPO_TOPINFO = 0,
    TOPO_NETWORK = 1,
    TOPO_SEGMENT = 2,
    TOPO_NODE = 3,
    TOPO_IF = 4,
    TOPO_ANY = 5  // lookups only: any kind; no record has it
} topo_types;

// Status values (obj_status, node_l2status).
enum : TopoStatusType {
    TOPO_STATUS_UNSET = 0,
    TOPO_STATUS_UNKNOWN = 1,
    TOPO_STATUS_UP = 2,
    TOPO_STATUS_MARGINAL = 3,
    TOPO_STATUS_DOWN = 4,
    TOPO_STATUS_UNMANAGED = 5,
    TOPO_STATUS_ACKNOWLEDGED = 6,
    TOPO_STATUS_USER1 = 7,
    TOPO_STATUS_USER2 = 8,
    TOPO_STATUS_UNREACHABLE = 9,
};

// ---- record and container types ----------------------------------------------

struct obj_struct;
struct topoInfo_struct;
struct network_struct;
struct segment_struct;
struct nodeinfo_struct;
struct ifInfo_struct;
struct topoHandle_struct;

typedef struct obj_struct* Obj;
typedef struct topoInfo_struct* TopoInfo;
typedef struct network_struct* Network;
typedef struct segment_struct* Segment;
typedef struct nodeinfo_struct* NodeInfo;
typedef struct ifInfo_struct* IfInfo;
typedef struct topoHandle_struct* TopoHandle;

// The in-memory containers of the loaded topology. Their structures and
// operations belong to the object lists (topo_lists.h); only the wrapper
// node is laid out here, because the stores hand their results back as
// wrapper lists.
struct topoObjList_struct;
struct ifHashList_struct;
struct netTree_struct;
typedef struct topoObjList_struct* TopoObjList;
typedef struct ifHashList_struct* IfHashList;
typedef struct netTree_struct* NetTree;

// One node of a circular doubly linked list of reference pairs. A list is a
// head node whose next and prev point to itself when empty; the head carries
// no pair. A store's list result holds each record in `first` (second null).
typedef struct wrapper_struct {
    struct wrapper_struct* next;
    struct wrapper_struct* prev;
    void* first;
    void* second;
} *Wrapper;

struct event_infoEMS;

// An item of a node's auxiliary list: whatever the caller hangs there starts
// with the link to the next item; the node frees each item with free().
typedef struct topoAuxItem_struct {
    struct topoAuxItem_struct* next;
} *TopoAuxItem;

// ---- records --------------------------------------------------------------------

struct obj_struct {
    topo_types obj_ttype;
    TopoObjectId obj_id;
    char* obj_name;             // owned
    TimeStamp obj_ctime;
    TimeStamp obj_mtime;
    TimeStamp obj_stime;        // last change that concerns the map symbol
    TopoStatusType obj_status;
    flag_t obj_flags;           // only the low 16 bits are stored
    ipAddr_t obj_addr;
    extra_t obj_extra[TOPO_NUM_EXTRA];  // interface: word 0 is the speed
    Pos_t obj_x;
    Pos_t obj_y;
    char* obj_comments;         // owned
    char* obj_label;            // owned
    uint32_t obj_xkqtype;       // map symbol type; 0 = none
    flag_t obj_mflags;          // change mask 1 (run time)
    flag_t obj_mflags2;         // change mask 2, nodes (run time)
    flag_t obj_oflags;          // obj_flags as last read or sent (run time)
    void* obj_ptr;              // free for callers (run time)
    void* obj_ptr2;
    TopoInfo obj_topo;          // loaded topology holding it; not owned (run time)
    TopoHandle obj_th;          // handle it was read through; not owned (run time)
    uint32_t obj_counts[TOPO_NUM_COUNTS];  // members by status (run time)
};

struct topoInfo_struct {
    struct obj_struct topo_obj;
    counter_t topo_netcnt;
    counter_t topo_segcnt;
    counter_t topo_nodecnt;
    counter_t topo_ifcnt;
    counter_t topo_gwcnt;
    Pos_t topo_scale_x;
    Pos_t topo_scale_y;
    // Run time: the loaded topology.
    TopoObjList topo_nets;
    TopoObjList topo_segs;
    TopoObjList topo_nodes;
    TopoObjList topo_ifs;
    TopoObjList topo_objs;
    IfHashList ifs_by_lla;
    NetTree netsByAddr;
    Wrapper flushlist;
    struct event_infoEMS* ei;
    counter_t topo_old_netcnt;
    counter_t topo_old_segcnt;
    counter_t topo_old_nodecnt;
    counter_t topo_old_ifcnt;
    counter_t topo_old_gwcnt;
};

struct network_struct {
    struct obj_struct net_obj;  // obj_addr: the network number
    ipAddr_t net_mask;
    counter_t net_ifcnt;
    counter_t net_segcnt;
    segid_t net_nextsegid;
    TopoObjectId net_defsegid;
    Pos_t net_scale_x;
    Pos_t net_scale_y;
    ipAddr_t net_rootdev;
    // Run time.
    TopoObjList net_segs;
    TopoObjList net_ifs;
    Segment net_defseg;
    Wrapper net_connectors;
    counter_t net_old_ifcnt;
    counter_t net_old_segcnt;
};

struct segment_struct {
    struct obj_struct seg_obj;
    TopoObjectId seg_netid;
    segid_t seg_segid;
    counter_t seg_ifcnt;
    TopoObjectId seg_hubifid;
    // Run time.
    Wrapper seg_members;
    Wrapper seg_connectors;
    Network seg_net;
    NodeInfo seg_hubnode;
    IfInfo seg_hubif;
    counter_t seg_old_ifcnt;
};

struct nodeinfo_struct {
    struct obj_struct node_obj;  // obj_name: the host name
    char* node_sysdescr;         // owned
    char* node_syslocation;      // owned
    char* node_syscontact;       // owned
    counter_t node_ifcnt;        // length of node_ifs
    IfInfo node_ifs;             // owned chain along if_next
    asnObjid_t node_sysobjid[TOPO_MAX_OID];
    uint32_t node_sysobjid_len;
    uint32_t node_ipforwarding;
    uint32_t node_snmpstate;     // non-zero: the node answers SNMP
    ipAddr_t node_snmpaddr;
    int32_t node_snmptimeout;
    int32_t node_atcycletime;
    TimeStamp node_initpoll;
    TimeStamp node_configpoll;
    TimeStamp node_atpoll;
    TimeStamp node_topopoll;
    uint32_t node_polls[TOPO_NUM_POLLS];
    uint32_t node_rootport;
    TopoObjectId node_first_ifid;  // the private store's chain start
    int32_t node_vendor;
    int32_t node_agent;
    Network node_primary_net;    // not owned (run time)
    TopoAuxItem node_auxlist;    // owned (run time)
    TopoStatusType node_l2status;
    flag_t node_flags2;
    char* node_zvqsystemname;    // owned
    char* node_zvqclustrelname;  // owned
    char* node_zvqprocname;      // owned
};

struct ifInfo_struct {
    struct obj_struct if_obj;    // obj_name: description; obj_addr: IP address
    ipAddr_t if_mask;
    uint32_t if_ifnumber;
    uint32_t if_iftype;
    uint32_t if_physaddr_len;    // 0 to TOPO_MAX_LLA
    Octet if_physaddr[TOPO_LLA_SPACE];
    TopoObjectId if_segid;
    TimeStamp if_segchangetime;
    TopoObjectId if_netid;
    TopoObjectId if_nodeid;
    uint32_t if_position;
    TopoObjectId if_neighbornode;
    TopoObjectId if_neighborif;
    uint32_t if_snmpstate;
    int32_t if_timeout;
    TimeStamp if_lastpoll;
    TimeStamp if_maskpoll;
    uint32_t if_polls[TOPO_NUM_POLLS];
    counter_t if_badpolls;
    uint32_t if_llafrom;
    uint32_t if_maskfrom;
    uint32_t if_portclass;
    TopoObjectId if_next_ifid;   // the private store's chain
    // Run time.
    Segment if_seg;
    Network if_net;
    NodeInfo if_node;
    IfInfo if_next;
    IfInfo if_prev;
    flag_t if_boolfields;        // stored
    char* if_alias;              // owned, stored
};

// ---- flag words (obj_flags, node_flags2, if_boolfields) -----------------------

enum : flag_t {
    // All kinds.
    TOPO_REMOVED = 0x1,
    TOPO_USER_ADDED = 0x2,
    TOPO_LAYOUT_OFF = 0x4,
    TOPO_USE_XY = 0x8,

    // Segment kind of segments and interfaces: obj_flags & TOPO_SEGKIND_MASK.
    TOPO_SEGKIND_MASK = 0x70,
    TOPO_BUS_SEG = 0x10,
    TOPO_STAR_SEG = 0x20,
    TOPO_TOKEN_RING = 0x30,
    TOPO_FDDI_RING = 0x40,
    TOPO_SERIAL_SEG = 0x50,
    TOPO_CONTAINER_SEG = 0x60,

    // Nodes.
    TOPO_CONNECTOR = 0x10,
    TOPO_GATEWAY = 0x20,
    TOPO_STAR_HUB = 0x40,
    TOPO_IS_BRIDGE = 0x80,
    TOPO_IS_SMART_CONN = 0x100,
    TOPO_IS_UNNUMBERED = 0x200,
    TOPO_IS_DAZ = 0x400,
    TOPO_IS_SIATARN = 0x800,
    TOPO_IS_ZR6000 = 0x1000,
    TOPO_IS_MIDLMNG = 0x2000,
    TOPO_IS_ZEV = 0x4000,
    TOPO_IS_SYSMON = 0x8000,

    // Nodes, node_flags2.
    TOPO_F2_HAS_SERIAL = 0x2,
    TOPO_F2_MPLS = 0x20,
    TOPO_F2_IS_SNMPSHARE = 0x40,
    TOPO_F2_IS_VESK = 0x80,
    TOPO_F2_FW_FAILOVER = 0x100,
    TOPO_F2_FW_SECONDARY = 0x200,
    TOPO_F2_SNMPADDR_LOCKED = 0x400,

    // Interfaces (besides the segment kind).
    TOPO_SEGMENT_HUB = 0x100,
    TOPO_IF_NET_ONLY = 0x200,   // connected to the network only
    TOPO_IF_SEG_ONLY = 0x400,   // connected to the segment only (both: not connected)
    TOPO_IF_CONN_MASK = 0x600,
    TOPO_INVISIBLE = 0x800,
    TOPO_RIZERI_MADE = 0x1000,
    TOPO_DONT_PING = 0x2000,
    TOPO_ADMIN_DOWN = 0x4000,
    // Set by the object-database mirror when an interface's map object is gone.
    TOPO_IF_MAPOBJ_GONE = 0x80000000u,

    // Interfaces, if_boolfields.
    TOPO_IFB_HSRP = 0x1,
    TOPO_IFB_DORMANT = 0x2,
    TOPO_IFB_ISDN_BACKUP = 0x4,

    // Networks.
    TOPO_SERIAL_NETWORK = 0x10,
    TOPO_UNREACHABLE_NETWORK = 0x40,
    TOPO_CONTAINER_NETWORK = 0x80,

    // The summary record (above bit 15: never stored).
    TOPO_READONLY = 0x10000,
    TOPO_LOAD_IN_PROGRESS = 0x20000,
    TOPO_TOPOLOGY_LOADED = 0x40000,
    TOPO_AUTO_CREATE_OBJS = 0x80000,
    TOPO_DELAY_FLUSH = 0x100000,
    KEEP_REMOVED = 0x200000,
    PROPAGATE_STATUS = 0x400000,
    DELETE_NONEMPTY = 0x800000,
    TRACK_COUNTS = 0x1000000,
    HASH_LLA = 0x2000000,
    LIST_ALL_OBJS = 0x4000000,
};

// ---- change masks (obj_mflags, obj_mflags2) -----------------------------------

enum : flag_t {
    // Common part (bits 0 to 15), all kinds.
    TOPO_CHG_NEW = 0x1,
    TOPO_CHG_DELETED = 0x2,
    TOPO_CHG_REFUSED = 0x4,   // cannot be applied in place: the update is refused
    TOPO_CHG_NAME = 0x8,
    TOPO_CHG_STATUS = 0x10,
    TOPO_CHG_FLAGS = 0x20,
    TOPO_CHG_STIME = 0x40,
    TOPO_CHG_ADDR = 0x80,
    TOPO_CHG_XKQTYPE = 0x100,
    TOPO_CHG_XY = 0x200,
    TOPO_CHG_COMMENTS = 0x400,
    TOPO_CHG_LABEL = 0x800,
    TOPO_CHG_EXTRA = 0x1000,
    TOPO_CHG_CTIME = 0x4000,
    TOPO_CHG_COMMON = 0xFFFF,

    // Summary record.
    TOPO_CHG_TOPO_COUNTS = 0x10000,
    TOPO_CHG_TOPO_SCALE = 0x20000,

    // Networks.
    TOPO_CHG_NET_MASK = 0x20000,
    TOPO_CHG_NET_NEXTSEGID = 0x40000,
    TOPO_CHG_NET_COUNTS = 0x80000,
    TOPO_CHG_NET_DEFSEGID = 0x100000,
    TOPO_CHG_NET_ROOTDEV = 0x200000,
    TOPO_CHG_NET_SCALE = 0x400000,
    TOPO_CHG_NET_UNREACHABLE = 0x800000,

    // Segments.
    TOPO_CHG_SEG_NETID = 0x10000,
    TOPO_CHG_SEG_IFCNT = 0x20000,
    TOPO_CHG_SEG_SEGID = 0x40000,
    TOPO_CHG_SEG_HUBIFID = 0x80000,

    // Nodes.
    TOPO_CHG_NODE_SYSDESCR = 0x10000,
    TOPO_CHG_NODE_SYSLOCATION = 0x20000,
    TOPO_CHG_NODE_SYSCONTACT = 0x40000,
    TOPO_CHG_NODE_SYSOBJID = 0x80000,
    TOPO_CHG_NODE_IPFORWARDING = 0x200000,
    TOPO_CHG_NODE_SNMPSTATE = 0x400000,
    TOPO_CHG_NODE_SNMPADDR = 0x800000,
    TOPO_CHG_NODE_POLLS = 0x1000000,
    TOPO_CHG_NODE_ROOTPORT = 0x2000000,
    TOPO_CHG_NODE_KEEP = 0x4000000,  // kept on a node across its update
    TOPO_CHG_NODE_L2STATUS = 0x8000000,
    TOPO_CHG_NODE_MPLS = 0x10000000,
    TOPO_CHG_NODE_HAS_SERIAL = 0x20000000,
    TOPO_CHG_NODE_IFLIST = 0x80000000u,  // interface list: each interface carries its own mask

    // Interfaces.
    TOPO_CHG_IF_MASK = 0x10000,
    TOPO_CHG_IF_IFNUMBER = 0x20000,
    TOPO_CHG_IF_IFTYPE = 0x40000,
    TOPO_CHG_IF_LLA = 0x80000,
    TOPO_CHG_IF_SEGID = 0x100000,
    TOPO_CHG_IF_NETID = 0x200000,
    TOPO_CHG_IF_NODEID = 0x400000,
    TOPO_CHG_IF_POSITION = 0x800000,
    TOPO_CHG_IF_SNMPSTATE = 0x1000000,
    TOPO_CHG_IF_POLLS = 0x2000000,
    TOPO_CHG_IF_PORTCLASS = 0x4000000,
    TOPO_CHG_IF_ALIAS = 0x8000000,
    TOPO_CHG_IF_BOOLFIELDS = 0x70000000,  // any of the three bits

    // Nodes, obj_mflags2.
    TOPO_CHG2_SNMPSHARE = 0x1,
    TOPO_CHG2_VESK = 0x2,
    TOPO_CHG2_ZVQSYSTEMNAME = 0x4,
    TOPO_CHG2_ZVQCLUSTRELNAME = 0x8,
    TOPO_CHG2_ZVQPROCNAME = 0x10,
    TOPO_CHG2_FW_FAILOVER = 0x20,
    TOPO_CHG2_FW_SECONDARY = 0x40,
    TOPO_CHG2_SNMPADDR_LOCKED = 0x80,
};

// The common part of any record.
static inline Obj topoObj(void* record) { return (Obj)record; }

#ifdef __cplusplus
extern "C" {
#endif

// ---- allocation, copy and free ------------------------------------------------

// Capacity of a topology in nodes.
extern uint32_t max_num_nodes;

// Owned strings. dupString(null) gives a copy of "". setString replaces the
// field (null: releases it and leaves null); returns 1.
char* dupString(const char* text);
void freeString(char* text);
int setString(char** field, const char* text);

// Plain constructors: a new record with the kind's defaults and change mask
// (bit TOPO_CHG_NEW set). Out of memory ends the process.
TopoInfo newTopoInfo(void);
Network newNetwork(const char* name, flag_t flags);
Network newNetworkByNumber(ipAddr_t number, ipAddr_t mask, const char* name);
Segment newSegment(const char* name, flag_t flags);
Segment newNetSegment(TopoHandle th, Network net, flag_t flags);
Segment newDefaultSegment(TopoHandle th, Network net);
NodeInfo newNode(const char* name, TopoStatusType status, flag_t flags, uint32_t snmpstate);
// A link-level address longer than TOPO_MAX_LLA is cut to TOPO_MAX_LLA bytes.
IfInfo newInterface(const char* name, uint32_t iftype, TopoStatusType status, ipAddr_t addr,
                    ipAddr_t mask, int llalen, const Octet* lla, uint32_t snmpstate);

// Allocating constructors: as above, with the object id of the object
// database (null, after a log line, when no id comes back).
TopoInfo allocTopoInfo(TopoHandle th);
Network allocNetwork(TopoHandle th, const char* name, flag_t flags);
Network allocNetworkByNumber(TopoHandle th, ipAddr_t number, ipAddr_t mask, const char* name);
Segment allocSegment(TopoHandle th, const char* name, flag_t flags);
Segment allocNetSegment(TopoHandle th, Network net, flag_t flags);
Segment allocDefaultSegment(TopoHandle th, Network net);
NodeInfo allocNode(TopoHandle th, const char* name, TopoStatusType status, flag_t flags,
                   uint32_t snmpstate);
IfInfo allocInterface(TopoHandle th, const char* name, uint32_t iftype, TopoStatusType status,
                      ipAddr_t addr, ipAddr_t mask, int llalen, const Octet* lla,
                      uint32_t snmpstate);
IfInfo allocNodeInterface(TopoHandle th, NodeInfo node, const char* name, uint32_t iftype,
                          TopoStatusType status, ipAddr_t addr, ipAddr_t mask, int llalen,
                          const Octet* lla, uint32_t snmpstate);

// Interface chain of a node.
void attachInterface(NodeInfo node, IfInfo ifp);
void detachInterface(IfInfo ifp);
IfInfo findNodeInterface(IfInfo record, NodeInfo node);

// Copies: owned strings deep-copied, in-memory links as the kind says.
TopoInfo copyTopoInfo(TopoInfo ti);
Network copyNetwork(Network net);
Segment copySegment(Segment seg);
NodeInfo copyNode(NodeInfo node);
IfInfo copyInterface(IfInfo ifp);

// Frees; null is ignored.
void freeTopoInfo(TopoInfo ti);
void freeNetwork(Network net);
void freeSegment(Segment seg);
void freeNode(NodeInfo node);
void freeNodeCopy(NodeInfo node);
void freeInterface(IfInfo ifp);
void freeInterfaceCopy(IfInfo ifp);

// Hooks run before an interface or a segment of the graph is freed.
typedef void (*TopoIfFreeCheck)(IfInfo ifp);
typedef void (*TopoSegFreeCheck)(Segment seg, void* arg);
extern TopoIfFreeCheck chkIfListPtr;
extern TopoSegFreeCheck chkSegListPtr;
extern void* chkSegListPtrAbort;
void setIfFreeCheck(TopoIfFreeCheck fn);
void setSegFreeCheck(TopoSegFreeCheck fn);
void setSegFreeCheckArg(void* arg);

// Display labels: into the record or a static buffer the next call overwrites.
const char* topoInfoName(TopoInfo ti);
const char* networkLabel(Network net);
const char* segmentLabel(Segment seg);
const char* nodeShortName(NodeInfo node);
const char* interfaceLabel(IfInfo ifp);

#ifdef __cplusplus
}
#endif
