// The loaded topology: one summary record with its networks, segments, nodes
// and interfaces in memory, every object linked to its network, segment and
// node. Loading and unloading, the lookups, the edits of each kind, the
// write-back (at once or through the flush list) and the status counts that
// derive the status of nodes, segments and networks from their members.
//
// Lookups answer from memory only; on a topology that is not loaded (null, or
// without TOPO_TOPOLOGY_LOADED) they return null and leave the error pair
// alone, except the link-level lookups, which go to the index directly.
// Results 1 / a record mean success, 0 / null failure with the code in the
// topology's handle and the process's error pair.
//
// Everything here belongs to the one thread that owns the loaded topology.
#pragma once

#include "topo_handle.h"
#include "topo_lists.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- lookups -----------------------------------------------------------------
Network findNetByID(TopoInfo topo, TopoObjectId id);
Segment findSegByID(TopoInfo topo, TopoObjectId id);
NodeInfo findNodeByID(TopoInfo topo, TopoObjectId id);
IfInfo findIfByID(TopoInfo topo, TopoObjectId id);
Network findNetByName(TopoInfo topo, const char* name);
Segment findSegByName(TopoInfo topo, const char* name);
NodeInfo findNodeByName(TopoInfo topo, const char* name);
// First network whose class network number is the address's.
Network findNetByAddr(TopoInfo topo, ipAddr_t addr);
// The tree's network for the address, only when its number is the address.
Network findNetByNetAddr(TopoInfo topo, ipAddr_t addr);
// The tree's network for the address (longest match).
Network findNetForAddr(TopoInfo topo, ipAddr_t addr);
ipAddr_t findNetMask(TopoInfo topo, ipAddr_t addr, ipAddr_t mask);
NodeInfo findNodeByAddr(TopoInfo topo, ipAddr_t addr, IfInfo* ifp);
NodeInfo findNodeByLLA(TopoInfo topo, int len, const Octet* lla, IfInfo* ifp);
IfInfo findIfByLLA(TopoInfo topo, int len, const Octet* lla);
Wrapper findNodesByLLA(TopoInfo topo, int len, const Octet* lla);
Wrapper listNodesByLLA(TopoInfo topo, int len, const Octet* lla);
NodeInfo findNodeByIfID(TopoInfo topo, TopoObjectId ifid, IfInfo* ifp);
IfInfo findIfInNode(TopoInfo topo, NodeInfo node, TopoObjectId ifid);
Obj findObjectByID(TopoInfo topo, TopoObjectId id, int kind);
Obj findObjectByName(TopoInfo topo, const char* name, int kind);
Obj findObjectByAddr(TopoInfo topo, ipAddr_t addr, int kind);
// A free text: name, id, dotted address or host name, link-level address.
Obj findObject(TopoInfo topo, const char* text, int kind);

// Lists of (node, interface) or (object, null) pairs made for the caller
// (wrapperListFree); null when empty.
Wrapper findNodesInNet(TopoInfo topo, TopoObjectId netid);
Wrapper findNodesInSeg(TopoInfo topo, TopoObjectId segid);
Wrapper findObjectsByName(TopoInfo topo, const char* name);
// Selector bits: 0x1 created, 0x2 modified, 0x4 symbol changed (or removed),
// 0x8 interface moved segment, each at or after the time.
Wrapper findChangedSince(TopoInfo topo, TimeStamp since, uint32_t selector);
Wrapper findModifiedSince(TopoInfo topo, TimeStamp since);

// Segments of a network (null network: null).
Segment findSegOfNetByNumber(Network net, segid_t number);
Segment findOtherSegOfNet(Network net, Segment seg);
Segment findSegOfNetByType(Network net, flag_t typeBits);
Segment findDefaultSegment(Network net, flag_t typeBits, int create);
Segment findDefaultSegmentNamed(Network net, flag_t typeBits, int create, extra_t extra);

// The segment of an interface, repairing a stale if_segid.
Segment recoverIfSegment(TopoInfo topo, IfInfo ifp, int check, int create);

// ---- loading and the editing protocol ------------------------------------------
TopoInfo loadTopology(TopoHandle th, int readOnly);
void unloadTopology(TopoInfo topo);
int addObj(TopoInfo topo, Obj obj, int write);
int removeObj(Obj obj, int mark);
int deleteObj(Obj obj, int store);
int checkNewObj(TopoInfo topo, Obj obj);
int incrCount(Obj rec, counter_t* counter, int write, flag_t bit);
int decrCount(Obj rec, counter_t* counter, int write, flag_t bit);
int flushCountChange(Obj rec, int write, flag_t bit);
// 1 written or queued, 0 nothing to do, -1 failure.
int flushObject(Obj obj);
int flushTopoInfo(TopoInfo topo);
int flushNet(Network net);
int flushSeg(Segment seg);
int flushNode(NodeInfo node);
int addObjectToFlushList(TopoInfo topo, Obj obj);
void dropFromFlushList(TopoInfo topo, Obj obj);
// 1 written, 0 nothing queued, -1 the write failed (the entry stays queued).
int flushNextFromList(TopoInfo topo);
int flushFlushList(TopoInfo topo);
int fixupTopology(TopoInfo topo, int write);

// ---- nodes, segments and networks ---------------------------------------------
int addNodeObj(TopoInfo topo, NodeInfo node, int write);
int addSegObj(TopoInfo topo, Segment seg, int write);
int addNetObj(TopoInfo topo, Network net, int write);
int removeNodeObj(NodeInfo node, int mark);
int removeSegObj(Segment seg, int mark);
int removeNetObj(Network net, int mark);
int deleteNodeObj(NodeInfo node, int store);
int deleteSegObj(Segment seg, int store);
int deleteNetObj(Network net, int store);
int setNodeFlags(NodeInfo node, flag_t flags, int write);
int setNodeConnector(NodeInfo node, int on, int write);
int setNodeGateway(NodeInfo node, int on, int write);
int setNodeStarHub(NodeInfo node, int on, int write);
int setNodeBridge(NodeInfo node, int on, int write);
int setNetDefaultSeg(Network net, Segment seg, int write);
Network findNetForSeg(TopoInfo topo, Segment seg);

// ---- interfaces ----------------------------------------------------------------
int addIfObj(TopoInfo topo, NodeInfo node, IfInfo ifp, int countFlag, int write);
int removeIfObj(NodeInfo node, IfInfo ifp, int countFlag, int mark);
int deleteIfObj(NodeInfo node, IfInfo ifp, int countFlag, int store);
int moveIfToSeg(NodeInfo node, IfInfo ifp, Segment seg, int write);
int setIfPhysAddr(IfInfo ifp, int len, const Octet* lla, int write);
int setSegHub(Segment seg, IfInfo ifp, int write);

// ---- status propagation --------------------------------------------------------
int moveStatusCount(Obj container, TopoStatusType oldStatus, TopoStatusType newStatus, int recompute);
TopoStatusType computeObjStatus(Obj container);
int recomputeObjStatus(Obj container);
// A status above 9 is refused with error 3 and changes nothing.
int setObjStatus(Obj obj, TopoStatusType status, int write);
int markStatusChanged(Obj obj);
int changeObjStatus(Obj obj, TopoStatusType status, int write);
int propagateObjStatus(Obj obj, TopoStatusType oldStatus);
int setIfStatus(void* unused, IfInfo ifp, TopoStatusType status, int write, int recomputeNode);
int setNodeStatus(NodeInfo node, TopoStatusType status, int write);
typedef int (*TopoNodeStatusCallback)(IfInfo firstIf, TopoStatusType newStatus, TopoStatusType oldStatus,
                                      int unused);
int setNodeStatusNotify(NodeInfo node, TopoStatusType status, int write, TopoNodeStatusCallback cb);
int setSegStatus(Segment seg, TopoStatusType status, int write);
int setNetStatus(Network net, TopoStatusType status, int write);
int recomputeNodeStatus(NodeInfo node);
int recomputeSegStatus(Segment seg);
int recomputeNetStatus(Network net);
int propagateIfStatus(IfInfo ifp, TopoStatusType oldStatus, int recomputeNode);
int propagateSegStatus(Segment seg, TopoStatusType oldStatus);
int propagateNodeStatus(NodeInfo node, TopoStatusType oldStatus);
int propagateNetStatus(Network net, TopoStatusType oldStatus);

#ifdef __cplusplus
}
#endif
