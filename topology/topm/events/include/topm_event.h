// Topology events: every stored change of a network, segment, node or
// interface goes to trapd as an event of the station's enterprise, and any
// process holding a topology handle can read them back, decoded into one call
// of its callback table.
//
// An event's variables, by position: 0 the channel's source number, 1 the
// source name (network, node, a segment's network, an interface's node), 2
// the description, 3 the data words, 4 the database name, 5 and on the extra
// strings. The data words start with the send time and the object id
// (networks, segments, nodes) or with the dotted address, send time, node id
// and interface id (interfaces).
//
// Senders and receiver keep their texts in process-wide buffers: one thread
// per process works them.
#pragma once

#include <stdint.h>

#include "qzwevent.h"
#include "topo_handle.h"

typedef int32_t qzwevent_t;

// Event ids.
enum : qzwevent_t {
    TOPM_EV_IF_ADDED = 0x03810000,
    TOPM_EV_IF_DELETED = 0x03810001,
    TOPM_EV_IF_UP = 0x03830002,
    TOPM_EV_IF_DOWN = 0x03830003,
    TOPM_EV_IF_USER1 = 0x03830066,
    TOPM_EV_IF_USER2 = 0x03830067,
    TOPM_EV_IF_MANAGED = 0x03070029,
    TOPM_EV_IF_UNMANAGED = 0x0307002A,
    TOPM_EV_IF_UNREACHABLE = 0x0383006A,
    TOPM_EV_IF_SEGMENT = 0x0307001B,
    TOPM_EV_IF_FLAGS = 0x0307002E,
    TOPM_EV_IF_DESCR = 0x0384000D,
    TOPM_EV_IF_LLA = 0x03840000,
    TOPM_EV_IF_MASK = 0x03840006,
    TOPM_EV_IF_TYPE = 0x0384000C,
    TOPM_EV_NODE_ADDED = 0x03810002,
    TOPM_EV_NODE_DELETED = 0x03810003,
    TOPM_EV_NODE_NAME = 0x03840005,
    TOPM_EV_NODE_UP = 0x03830000,
    TOPM_EV_NODE_DOWN = 0x03830001,
    TOPM_EV_NODE_MARGINAL = 0x03070000,
    TOPM_EV_NODE_MANAGED = 0x03070012,
    TOPM_EV_NODE_UNMANAGED = 0x03070013,
    TOPM_EV_ROUTER_DOWN = 0x0383006B,
    TOPM_EV_ROUTER_UNREACHABLE = 0x0383006C,
    TOPM_EV_ROUTER_UP = 0x0383006D,
    TOPM_EV_ROUTER_MARGINAL = 0x0383006E,
    TOPM_EV_L2_UP = 0x03830078,
    TOPM_EV_L2_DOWN = 0x03830079,
    TOPM_EV_L2_MARGINAL = 0x0383007A,
    TOPM_EV_NODE_OID = 0x03840003,
    TOPM_EV_NODE_FLAGS = 0x0307002D,
    TOPM_EV_CNAT_NORMALIZED = 0x03840010,
    TOPM_EV_SYSDESCR = 0x03840004,
    TOPM_EV_SYSCONTACT = 0x0384000A,
    TOPM_EV_SYSLOCATION = 0x0384000B,
    TOPM_EV_FORWARDING = 0x03840007,
    TOPM_EV_SNMPADDR = 0x03840013,
    TOPM_EV_MPLS_ON = 0x03840014,
    TOPM_EV_MPLS_OFF = 0x03840015,
    TOPM_EV_ZVQ_SYSNAME = 0x03840018,
    TOPM_EV_ZVQ_CLUSTREL = 0x03840019,
    TOPM_EV_ZVQ_PROCNAME = 0x0384001A,
    TOPM_EV_SEG_ADDED = 0x03070005,
    TOPM_EV_SEG_DELETED = 0x03070006,
    TOPM_EV_SEG_UP = 0x03070001,
    TOPM_EV_SEG_DOWN = 0x03830004,
    TOPM_EV_SEG_MARGINAL = 0x03070002,
    TOPM_EV_SEG_MANAGED = 0x03070014,
    TOPM_EV_SEG_UNMANAGED = 0x03070015,
    TOPM_EV_SEG_FLAGS = 0x0307002C,
    TOPM_EV_NET_ADDED = 0x03070007,
    TOPM_EV_NET_DELETED = 0x03070008,
    TOPM_EV_NET_UP = 0x03070003,
    TOPM_EV_NET_DOWN = 0x03830005,
    TOPM_EV_NET_MARGINAL = 0x03070004,
    TOPM_EV_NET_UNREACHABLE = 0x03830068,
    TOPM_EV_NET_REACHABLE = 0x03830069,
    TOPM_EV_NET_MANAGED = 0x03070010,
    TOPM_EV_NET_UNMANAGED = 0x03070011,
    TOPM_EV_NET_FLAGS = 0x0307002B,
    TOPM_EV_ACK = 0x03070032,
    TOPM_EV_UNACK = 0x03070033,
    // Of the enterprise, never decoded as topology events.
    TOPM_EV_NOT_TOPO_1 = 0x03830007,
    TOPM_EV_NOT_TOPO_2 = 0x03870041,
};

// One decoded event. Strings and the object identifier point into the
// receive buffers: valid during the callback only.
typedef struct eventCallbackInfoStruct {
    qzwevent_t ev_type;
    TimeStamp send_time;
    char* objname;
    TopoObjectId netid;
    TopoObjectId segid;
    TopoObjectId nodeid;
    TopoObjectId ifid;
    TopoStatusType newstatus;
    flag_t old_flags;
    flag_t new_flags;
    asnObjid_t* new_oid;
    int new_oid_len;
    ipAddr_t ipaddr;
    int sourceid;
    char* db;
    char* data;
    char* descr;
    EventInfo ei;
    trap_headerEMS* trap_header;
    snmp_trap_infoEMS* sti;
    SnmpVarBindEMS* snmpvars;
    TopoHandle th;
} eventCallbackInfo;

typedef eventCallbackInfo ifEventInfo, ifStatusEventInfo, ifSegEventInfo, ifFlagsEventInfo, nodeEventInfo,
    nodeStatusEventInfo, nodeOIDEventInfo, nodeFlagsEventInfo, segEventInfo, segStatusEventInfo,
    segFlagsEventInfo, netEventInfo, netStatusEventInfo, netFlagsEventInfo, ignoredEventInfo, snmpEventInfo,
    cnatEventInfo, evEventInfo;

// A callback: negative = failure.
typedef int (*topoEventFunc)(eventCallbackInfo* info);
typedef topoEventFunc ifEventFunc, ifStatusEventFunc, ifSegEventFunc, ifFlagEventFunc, nodeEventFunc,
    nodeStatusEventFunc, nodeOIDEventFunc, nodeFlagEventFunc, segEventFunc, segStatusEventFunc, segFlagEventFunc,
    netEventFunc, netStatusEventFunc, netFlagEventFunc, evEventFunc, ignoreEventFunc, snmpEventFunc,
    cnatEventFunc;

// The receiver's callbacks; a null slot: not handled.
typedef struct topoEvent_Switch {
    ifEventFunc newIfEvent;
    ifEventFunc delIfEvent;
    ifStatusEventFunc ifUpEvent;
    ifStatusEventFunc ifDownEvent;
    ifStatusEventFunc ifUser1Event;
    ifStatusEventFunc ifUser2Event;
    ifStatusEventFunc ifMngdEvent;
    ifStatusEventFunc ifUMngdEvent;
    ifStatusEventFunc ifUnreachEvent;
    ifSegEventFunc changeIfSegEvent;
    ifFlagEventFunc ifFlagsChangedEvent;
    ifEventFunc ifDescChangedEvent;
    nodeEventFunc newNodeEvent;
    nodeEventFunc delNodeEvent;
    nodeEventFunc nodeNameChangedEvent;
    nodeStatusEventFunc nodeUpEvent;
    nodeStatusEventFunc nodeDownEvent;
    nodeStatusEventFunc nodeMargEvent;
    nodeStatusEventFunc nodeMngdEvent;
    nodeStatusEventFunc nodeUMngdEvent;
    nodeStatusEventFunc routerDownEvent;
    nodeStatusEventFunc routerUnreachEvent;
    nodeStatusEventFunc routerUpEvent;
    nodeStatusEventFunc routerMargEvent;
    nodeOIDEventFunc nodeOIDChangedEvent;
    nodeFlagEventFunc nodeFlagsChangedEvent;
    segEventFunc newSegEvent;
    segEventFunc delSegEvent;
    segStatusEventFunc segUpEvent;
    segStatusEventFunc segDownEvent;
    segStatusEventFunc segMargEvent;
    segStatusEventFunc segMngdEvent;
    segStatusEventFunc segUMngdEvent;
    segFlagEventFunc segFlagsChangedEvent;
    netEventFunc newNetEvent;
    netEventFunc delNetEvent;
    netStatusEventFunc netUpEvent;
    netStatusEventFunc netDownEvent;
    netStatusEventFunc netMargEvent;
    netStatusEventFunc netUnreachEvent;
    netStatusEventFunc netReachAgainEvent;
    netStatusEventFunc netMngdEvent;
    netStatusEventFunc netUMngdEvent;
    netFlagEventFunc netFlagsChangedEvent;
    ignoreEventFunc ignoreEvent;
    snmpEventFunc snmpEvent;
    cnatEventFunc cnatNormalizedEvent;
    evEventFunc evAckEvent;
    evEventFunc evUnackEvent;
} topoEventSwitch;

extern "C" {

// ---- the channel ---------------------------------------------------------------

// Opens the channel to trapd: to `server` over TCP (null: the topology
// daemon's host for dbname); without one, trapd's socket, else the default
// server over TCP. *ei (or, when ei or *ei is null, one process-wide record,
// handed back through a non-null ei) is the channel. The descriptor, or -1.
int topmEventOpen(const char* dbname, const char* server, EventInfo* ei, int option);
int topmEventClose(EventInfo ei);

// ---- receiving -------------------------------------------------------------------

// Reads one event from ei and hands it to sw. 0 handled, dropped (own
// events, other databases) or ignored; -1 a callback failed; -2 a topology
// event could not be decoded (status 18); -3 nothing received (status 19).
int topmHandleEvent(TopoHandle th, EventInfo ei, topoEventSwitch* sw);

// Decodes the event whose variables info->sti and info->snmpvars hold and
// calls its callback: 0, -1 callback failed, -2 not decodable, -4 no
// callback for it. info->th must be set.
int decodeTopoEvent(topoEventSwitch* sw, eventCallbackInfo* info);

// Splits text in place at blanks into at most n words; their number.
int splitEventData(char* text, char** words, int n);

// ---- sending ---------------------------------------------------------------------

// The events a stored record's change masks call for: 0 when nothing was due
// or all went out, -1 when a send failed.
int sendNetEvents(TopoHandle th, Network net);
int sendSegEvents(TopoHandle th, Segment seg);
int sendNodeEvents(TopoHandle th, NodeInfo node);
int sendIfEvents(TopoHandle th, IfInfo ifp);

// One event each; the channel's result.
int sendNetEventData(TopoHandle th, Network net, qzwevent_t id, const char* data);
int sendSegEventData(TopoHandle th, Segment seg, qzwevent_t id, const char* data);
int sendNodeEventData(TopoHandle th, NodeInfo node, qzwevent_t id, const char* data);
int sendRouterEventData(TopoHandle th, NodeInfo node, qzwevent_t id, const char* data);
int sendIfEventData(TopoHandle th, IfInfo ifp, qzwevent_t id, const char* data);

// An interface of an unreachable region: reason 4 no connectivity, else
// recovery. Sent under the database name " ", which no receiver takes.
int sendIfRegionEvent(TopoHandle th, IfInfo ifp, int reason);

// "['a','b']" of the node's interface addresses (malloc'd; null without
// memory).
char* formatNodeAddressList(NodeInfo node);

// Up and marginal gateways are reported as routers from now on.
void enableRouterEvents(void);

}  // extern "C"
