// What the engine calls of the topology daemon client, the topology events
// and the object-database mirror. Those are built with the client store and
// the event senders; the engine's own tests link a recording stand-in.
#pragma once

#include "topo_handle.h"

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// The client store: opens a handle on the topology daemon.
TopoHandle openTopologyClnt(const char* name, EventInfo ei);
int openTopologyClntDatabase(TopoHandle th, const char* name);
extern struct TopoStoreSwitch clnt_switch;
int pingTopologyServer(TopoHandle th);

// Object-database mirror: field bindings, per-kind updates (0, or negative
// when the object database refused a field).
int initTopoQZwDbFields(TopoHandle th);
int updateTopoQZwDbFields(TopoHandle th, TopoInfo ti);
int updateNetQZwDbFields(TopoHandle th, Network net);
int updateSegQZwDbFields(TopoHandle th, Segment seg);
int updateNodeQZwDbFields(TopoHandle th, NodeInfo node);

// Object ids of new records: the id of the object-database object, or 0.
TopoObjectId allocIfObjectId(TopoHandle th, IfInfo ifp, int adminDown);
TopoObjectId allocNodeObjectId(TopoHandle th, NodeInfo node);
TopoObjectId allocNetObjectId(TopoHandle th, Network net);
TopoObjectId allocSegObjectId(TopoHandle th, Segment seg);
TopoObjectId allocTopoObjectId(TopoHandle th, TopoInfo ti);

// Change events of a stored record; 0, or -1 when a send failed.
int sendNetEvents(TopoHandle th, Network net);
int sendSegEvents(TopoHandle th, Segment seg);
int sendNodeEvents(TopoHandle th, NodeInfo node);

// The topology log's stream switch.
int setDbLogFile(FILE* stream);
int clearDbLogFile(void);

// The enumerated fields "vendor" and "SNMPAgent": position of a name (0 when
// unknown), and the name at a position (or an error text).
int vendorEnumValue(void* dummy, const char* name);
int snmpAgentEnumValue(void* dummy, const char* name);
const char* vendorEnumName(void* dummy, int value);
const char* snmpAgentEnumName(void* dummy, int value);

#ifdef __cplusplus
}
#endif
