// The object API: the one public way to a handle's store. Around each store
// update it stamps times, mirrors into the object database, sends change
// events and, when mirroring fails, takes a newly stored object out again.
#include "topo_events.h"
#include "topo_format.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_log.h"
#include "topo_util.h"

#include <arpa/inet.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Whole seconds of the system clock, so two updates within the same second get equal stamps.
TimeStamp now() { return static_cast<TimeStamp>(time(nullptr)); }

// The switch of a usable handle, or null with error 20.
TopoStoreSwitch* sw(TopoHandle th) {
    // Callers return at once when this gives null, so a missing handle or switch is reported here
    // and nowhere else.
    if (th && th->swtch) return th->swtch;
    topoSetError(th, TOPO_E_NULLPTR, 0);
    return nullptr;
}

// Lets a lookup wrap its store call directly: a null result passes through untouched. The cast
// relies on the record beginning with the common object header.
template <typename T>
T* withOldFlags(T* rec) {
    if (rec) saveOldFlags(reinterpret_cast<Obj>(rec));
    return rec;
}

// The list counterpart of withOldFlags. A null list stays null, because saveListOldFlags ignores
// it.
Wrapper listWithOldFlags(Wrapper list) {
    saveListOldFlags(list);
    return list;
}

// Run after a successful update, so that the next one sees just the changes made since. checkTimes
// takes a zero obj_mflags to mean there is nothing to stamp.
void clearMasks(Obj o) {
    o->obj_mflags = 0;
    o->obj_mflags2 = 0;
}

// Swaps the new bit for the deleted bit around a call of an update slot,
// so that the slot removes what it just stored.
template <typename F>
void asDeleted(Obj o, F slot) {
    // With NEW and NAME set, the slot sees DELETED and NAME, and afterwards the record holds NEW
    // and NAME again. The restore sets NEW unconditionally, so call this just for records that had
    // it; the recovery functions test for that first.
    o->obj_mflags = (o->obj_mflags & ~TOPO_CHG_NEW) | TOPO_CHG_DELETED;
    slot();
    o->obj_mflags = (o->obj_mflags & ~TOPO_CHG_DELETED) | TOPO_CHG_NEW;
}

// The interface a node lookup found; it stays linked to its node, which
// the caller frees with it. A node found without one is not kept.
IfInfo interfaceOf(NodeInfo node, IfInfo ifp) {
    if (node && !ifp) freeNode(node);
    return ifp;
}

// The steps of a network's or a segment's update around the store.
template <typename Rec>
struct PlainUpdate {
    // A pointer to a member that is itself a function pointer. That is why updatePlain writes
    // (s->*steps.slot)(...): the first part picks the slot from the switch, the second calls it.
    int (*TopoStoreSwitch::*slot)(TopoHandle, Rec*);
    int (*stamp)(TopoHandle, Rec*);
    // A negative result counts as failure and leads to recover.
    int (*mirror)(TopoHandle, Rec*);
    int (*recover)(TopoHandle, Rec*);
    int (*events)(TopoHandle, Rec*);
};

// Time-stamps, stores, mirrors (taking a new record out again when the
// mirror fails), sends the events and clears the change masks.
template <typename Rec>
int updatePlain(TopoHandle th, Rec* rec, const PlainUpdate<Rec>& steps) {
    TopoStoreSwitch* s = sw(th);
    if (!s) return -1;
    if (!rec) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // Stamping comes before the store call, so that the new times, and the STIME bit that
    // checkTimes may add, are in the record when it is stored.
    steps.stamp(th, rec);
    // On failure the change masks stay set, so the record still shows what was to be stored.
    // Nothing has been mirrored or announced yet.
    if ((s->*steps.slot)(th, rec) < 0) return -1;
    // Recovery has to run while the masks are intact, because it looks at the NEW bit to decide
    // whether the record must come out of the store again.
    if ((th->gflags & TOPO_GF_MIRROR) && steps.mirror(th, rec) < 0) {
        steps.recover(th, rec);
        return -1;
    }
    // The events go out before the masks are cleared, while the record still shows what changed.
    steps.events(th, rec);
    clearMasks(reinterpret_cast<Obj>(rec));
    return 0;
}

// Changes that also move obj_stime: one of these bits is enough for checkTimes to add
// TOPO_CHG_STIME.
const flag_t kSymbolChanges = TOPO_CHG_NEW | TOPO_CHG_NAME | TOPO_CHG_STATUS | TOPO_CHG_FLAGS | TOPO_CHG_XY |
                              TOPO_CHG_LABEL;

}  // namespace

extern "C" {

// ---- old flags and change masks ------------------------------------------------------

void saveOldFlags(Obj obj) {
    if (!obj) return;
    // A node needs its own path because the interfaces on its chain carry flags of their own.
    if (obj->obj_ttype == TOPO_NODE)
        saveNodeOldFlags(reinterpret_cast<NodeInfo>(obj));
    else
        obj->obj_oflags = obj->obj_flags;
}

// Copies obj_flags to obj_oflags for the node and its interfaces, so that a later change to
// obj_flags can be told from the state at this moment.
void saveNodeOldFlags(NodeInfo node) {
    if (!node) return;
    node->node_obj.obj_oflags = node->node_obj.obj_flags;
    for (IfInfo p = node->node_ifs; p; p = p->if_next) p->if_obj.obj_oflags = p->if_obj.obj_flags;
}

void saveListOldFlags(Wrapper list) {
    if (!list) return;
    // The list is a ring whose head carries no object, so the walk starts behind the head and ends
    // on coming back to it. An interface chain, in contrast, ends with null.
    for (Wrapper w = list->next; w && w != list; w = w->next) saveOldFlags(static_cast<Obj>(w->first));
}

// Clears the interfaces as well as the node, since one node update covers the whole chain.
void clearNodeChanges(NodeInfo node) {
    if (!node) return;
    clearMasks(&node->node_obj);
    for (IfInfo p = node->node_ifs; p; p = p->if_next) clearMasks(&p->if_obj);
}

// ---- time stamps ----------------------------------------------------------------------------

int checkTimes(TopoHandle th, Obj o) {
    // Objects without recorded changes keep their times, and TOPO_GF_KEEP_TIMES preserves the
    // times the caller filled in. A null handle counts as not having that flag.
    if (!o || o->obj_mflags == 0 || (th && (th->gflags & TOPO_GF_KEEP_TIMES))) return 1;
    TimeStamp t = now();
    // The creation time moves for new objects, while obj_mtime moves with every recorded change.
    if (o->obj_mflags & TOPO_CHG_NEW) o->obj_ctime = t;
    o->obj_mtime = t;
    // Must come before the STIME test below, which reads the bit set here. For example, a mask of
    // just NAME sets obj_mtime, gains STIME and then sets obj_stime, but leaves obj_ctime alone.
    if (o->obj_mflags & kSymbolChanges) o->obj_mflags |= TOPO_CHG_STIME;
    if (o->obj_mflags & TOPO_CHG_STIME) o->obj_stime = t;
    // TOPO_CHG_CTIME resets both times, even for an object that is not new.
    if (o->obj_mflags & TOPO_CHG_CTIME) o->obj_stime = o->obj_ctime = t;
    return 1;
}

int checkTopoTimes(TopoHandle th, TopoInfo ti) { return checkTimes(th, reinterpret_cast<Obj>(ti)); }
// This and checkSegTimes give checkTimes the typed signature that PlainUpdate::stamp requires.
int checkNetTimes(TopoHandle th, Network net) { return checkTimes(th, reinterpret_cast<Obj>(net)); }
int checkSegTimes(TopoHandle th, Segment seg) { return checkTimes(th, reinterpret_cast<Obj>(seg)); }

int checkIfTimes(TopoHandle th, IfInfo ifp) {
    if (!ifp || (th && (th->gflags & TOPO_GF_KEEP_TIMES))) return 1;
    // The common stamps come first; the steps below add what is particular to interfaces.
    if (!checkTimes(th, &ifp->if_obj)) return 0;
    Obj o = &ifp->if_obj;
    TimeStamp t = now();
    // TOPO_CHG_IF_SEGID is not listed in kSymbolChanges, so obj_stime and its bit are set here,
    // together with the interface's own segment change time.
    if (o->obj_mflags & TOPO_CHG_IF_SEGID) {
        ifp->if_segchangetime = o->obj_stime = t;
        o->obj_mflags |= TOPO_CHG_STIME;
    }
    if (o->obj_mflags & TOPO_CHG_IF_IFTYPE) {
        o->obj_stime = t;
        o->obj_mflags |= TOPO_CHG_STIME;
    }
    // An explicit reset of the creation time also restarts the segment change time.
    if (o->obj_mflags & TOPO_CHG_CTIME) ifp->if_segchangetime = t;
    return 1;
}

int checkNodeTimes(TopoHandle th, NodeInfo node) {
    if (!node || (th && (th->gflags & TOPO_GF_KEEP_TIMES))) return 1;
    Obj o = &node->node_obj;
    if (!checkTimes(th, o)) return 0;
    // The STIME test skips this when checkTimes has already stamped obj_stime for another change.
    if ((o->obj_mflags & TOPO_CHG_NODE_SYSOBJID) && !(o->obj_mflags & TOPO_CHG_STIME)) {
        o->obj_stime = now();
        o->obj_mflags |= TOPO_CHG_STIME;
    }
    // Interfaces are stamped just when the node carries this bit. That is why updateIfInfo and
    // deleteIfInfo set it on the node before updating.
    if (o->obj_mflags & TOPO_CHG_NODE_IFLIST) {
        // Every interface of the chain, to its end.
        for (IfInfo p = node->node_ifs; p; p = p->if_next)
            if (!checkIfTimes(th, p)) return 0;
    }
    return 1;
}

// ---- recovery after a failed mirror ----------------------------------------------------------

int handleNetQZwDbError(TopoHandle th, Network net) {
    // A null name is replaced by an empty string here, as a null pointer must not reach %s.
    dblogPrint(th, DBLOG_DEBUG, "Recovering from error in update of qzwdb for network %s (netid=%d)",
               net->net_obj.obj_name ? net->net_obj.obj_name : "", static_cast<int>(net->net_obj.obj_id));
    // An existing network stays in the store as updated; just a new one is taken out. The slot is
    // called directly, because updateNetwork would stamp, mirror and send events again.
    if ((net->net_obj.obj_mflags & TOPO_CHG_NEW) && th->swtch)
        asDeleted(&net->net_obj, [&] { th->swtch->updateNetwork(th, net); });
    return 0;
}

int handleSegQZwDbError(TopoHandle th, Segment seg) {
    dblogPrint(th, DBLOG_DEBUG, "Recovering from error in update of qzwdb for segment %s (segid=%d)",
               seg->seg_obj.obj_name ? seg->seg_obj.obj_name : "", static_cast<int>(seg->seg_obj.obj_id));
    // As for networks: the store slot is called directly, and just for a segment that this update
    // created.
    if ((seg->seg_obj.obj_mflags & TOPO_CHG_NEW) && th->swtch)
        asDeleted(&seg->seg_obj, [&] { th->swtch->updateSegment(th, seg); });
    return 0;
}

int handleNodeQZwDbError(TopoHandle th, NodeInfo node) {
    dblogPrint(th, DBLOG_DEBUG, "Recovering from error in update of qzwdb for node %s (nodeid = %d)",
               node->node_obj.obj_name ? node->node_obj.obj_name : "", static_cast<int>(node->node_obj.obj_id));
    if (!th->swtch) return 0;
    // For a new node one call of the slot is made, with the deleted bit on the node itself; the
    // masks of its interfaces are not touched.
    if (node->node_obj.obj_mflags & TOPO_CHG_NEW) {
        asDeleted(&node->node_obj, [&] { th->swtch->updateNodeInfo(th, node); });
    } else if (node->node_obj.obj_mflags & TOPO_CHG_NODE_IFLIST) {
        // The node existed before, so it stays and its new interfaces are taken out one at a time.
        // A chain with two new interfaces gives two calls of the node's slot, as interfaces are
        // stored through their node.
        for (IfInfo p = node->node_ifs; p; p = p->if_next)
            if (p->if_obj.obj_mflags & TOPO_CHG_NEW) asDeleted(&p->if_obj, [&] { th->swtch->updateNodeInfo(th, node); });
    }
    return 0;
}

// ---- summary record ----------------------------------------------------------------------------

TopoInfo getTopologyInfo(TopoHandle th) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getTopoInfo(th)) : nullptr;
}

int updateTopoInfo(TopoHandle th, TopoInfo ti) {
    TopoStoreSwitch* s = sw(th);
    if (!s) return -1;
    if (!ti) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    checkTopoTimes(th, ti);
    if (s->updateTopoInfo(th, ti) < 0) return -1;
    // Unlike in updatePlain, the result of the mirror does not affect the return value, and no
    // events are sent for the summary record.
    if (th->gflags & TOPO_GF_MIRROR) updateTopoQZwDbFields(th, ti);
    clearMasks(&ti->topo_obj);
    // The stored flags become the new base against which later changes are compared.
    ti->topo_obj.obj_oflags = ti->topo_obj.obj_flags;
    return 0;
}

int deleteTopoInfo(TopoHandle th, TopoInfo ti) {
    // Deleting is an update with the deleted bit set. A null record passes on to updateTopoInfo,
    // which reports it; the other delete functions leave null to their update function in the same
    // way.
    if (ti) ti->topo_obj.obj_mflags |= TOPO_CHG_DELETED;
    return updateTopoInfo(th, ti);
}

// ---- networks -------------------------------------------------------------------------------------

Network getNetworkByName(TopoHandle th, const char* name) {
    TopoStoreSwitch* s = sw(th);
    // The lookups in this group share one pattern: check the switch, call the store, then save the
    // flags as found.
    return s ? withOldFlags(s->getNetworkByName(th, name)) : nullptr;
}

Network getNetworkByAddr(TopoHandle th, ipAddr_t addr) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNetworkByAddr(th, addr)) : nullptr;
}

Network getNetworkByID(TopoHandle th, TopoObjectId id) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNetworkByID(th, id)) : nullptr;
}

int updateNetwork(TopoHandle th, Network net) {
    // Binds the shared sequence of updatePlain to the network functions. The order of the entries
    // must match the members of PlainUpdate.
    static const PlainUpdate<network_struct> kNetwork = {&TopoStoreSwitch::updateNetwork, checkNetTimes,
                                                         updateNetQZwDbFields, handleNetQZwDbError, sendNetEvents};
    return updatePlain(th, net, kNetwork);
}

int deleteNetwork(TopoHandle th, Network net) {
    if (net) net->net_obj.obj_mflags |= TOPO_CHG_DELETED;
    return updateNetwork(th, net);
}

// Returns 1 on success and 0 on failure, not the 0 and -1 of the update functions.
int setNetDefaultSegID(TopoHandle th, Network net, TopoObjectId segid) {
    if (!net) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return 0;
    }
    // Kept so that the caller's record shows its former default segment again if the update fails.
    TopoObjectId old = net->net_defsegid;
    net->net_defsegid = segid;
    net->net_obj.obj_mflags |= TOPO_CHG_NET_DEFSEGID;
    if (updateNetwork(th, net) < 0) {
        net->net_defsegid = old;
        return 0;
    }
    return 1;
}

int getNextSegID(TopoHandle th, Network net) {
    TopoStoreSwitch* s = sw(th);
    return s ? s->getNextSegID(th, net) : -1;
}

Network getNetworkOfIfInfo(TopoHandle th, IfInfo ifp) {
    // A network ID of 0 means the interface belongs to no network. The result is then null without
    // an error being set, and the store is not asked.
    if (!ifp || ifp->if_netid == 0) return nullptr;
    return getNetworkByID(th, ifp->if_netid);
}

// ---- segments -------------------------------------------------------------------------------------------

Segment getSegmentByName(TopoHandle th, const char* name) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getSegmentByName(th, name)) : nullptr;
}

Segment getSegmentByID(TopoHandle th, TopoObjectId id) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getSegmentByID(th, id)) : nullptr;
}

int updateSegment(TopoHandle th, Segment seg) {
    static const PlainUpdate<segment_struct> kSegment = {&TopoStoreSwitch::updateSegment, checkSegTimes,
                                                         updateSegQZwDbFields, handleSegQZwDbError, sendSegEvents};
    return updatePlain(th, seg, kSegment);
}

int deleteSegment(TopoHandle th, Segment seg) {
    if (seg) seg->seg_obj.obj_mflags |= TOPO_CHG_DELETED;
    return updateSegment(th, seg);
}

Segment getSegmentOfIfInfo(TopoHandle th, IfInfo ifp) {
    // A segment ID of 0 is likewise treated as no segment, without an error.
    if (!ifp || ifp->if_segid == 0) return nullptr;
    return getSegmentByID(th, ifp->if_segid);
}

// ---- nodes and interfaces ----------------------------------------------------------------------------------

NodeInfo getNodeInfoByName(TopoHandle th, const char* name) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNodeInfoByName(th, name)) : nullptr;
}

NodeInfo getNodeInfoByID(TopoHandle th, TopoObjectId id) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNodeInfo(th, id)) : nullptr;
}

// Returns the node and passes ifp on to the store for the matching interface. getObjByAddr passes
// null there when it wants just the node.
NodeInfo getNodeInfoByAddr(TopoHandle th, ipAddr_t addr, IfInfo* ifp) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNodeInfoByAddr(th, addr, ifp)) : nullptr;
}

NodeInfo getNodeInfoByLLA(TopoHandle th, const Octet* lla, int len, IfInfo* ifp) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNodeInfoByLLA(th, lla, len, ifp)) : nullptr;
}

NodeInfo getNodeInfoByIfID(TopoHandle th, TopoObjectId ifid, IfInfo* ifp) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getNodeInfoByIfID(th, ifid, ifp)) : nullptr;
}

int updateNodeInfo(TopoHandle th, NodeInfo node) {
    TopoStoreSwitch* s = sw(th);
    if (!s) return -1;
    if (!node) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // Used in the log messages below; an unnamed node is logged with an empty name.
    const char* name = node->node_obj.obj_name ? node->node_obj.obj_name : "";
    if (!checkNodeTimes(th, node)) {
        dblogPrint(th, DBLOG_DEBUG, "updateNodeInfo(%s): checkNodeTimes() failed: %s\n", name, topoErrorText(th));
        return -1;
    }
    // A failure here comes before mirroring and events, and the change masks of the node and its
    // interfaces stay set.
    if (s->updateNodeInfo(th, node) < 0) {
        dblogPrint(th, DBLOG_DEBUG, "updateNodeInfo(%s): ts->updateNodeInfo() failed: %s\n", name,
                   topoErrorText(th));
        return -1;
    }
    if ((th->gflags & TOPO_GF_MIRROR) && updateNodeQZwDbFields(th, node) < 0) {
        dblogPrint(th, DBLOG_DEBUG, "updateNodeInfo(%s): updateNodeQZwDbFields() failed: %s\n", name,
                   topoErrorText(th));
        // Called while the masks are still set, because recovery finds the new node or the new
        // interfaces by their NEW bits. The update fails even when the recovery succeeds.
        handleNodeQZwDbError(th, node);
        dblogPrint(th, DBLOG_DEBUG, "updateNodeInfo(%s): handleNodeQZwDbError(): %s\n", name, topoErrorText(th));
        return -1;
    }
    sendNodeEvents(th, node);
    // Read before clearNodeChanges wipes it. A mask of KEEP and NAME ends as KEEP alone, and one
    // of NAME alone ends as 0. As KEEP leaves the mask non-zero, the next update stamps obj_mtime
    // even without other changes, unless TOPO_GF_KEEP_TIMES is set.
    bool keep = node->node_obj.obj_mflags & TOPO_CHG_NODE_KEEP;
    clearNodeChanges(node);
    if (keep) node->node_obj.obj_mflags = TOPO_CHG_NODE_KEEP;
    return 0;
}

int deleteNodeInfo(TopoHandle th, NodeInfo node) {
    if (node) {
        // The interfaces go with their node: each gets the deleted bit, and TOPO_CHG_NODE_IFLIST
        // makes checkNodeTimes visit them.
        node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST | TOPO_CHG_DELETED;
        for (IfInfo p = node->node_ifs; p; p = p->if_next) p->if_obj.obj_mflags |= TOPO_CHG_DELETED;
    }
    return updateNodeInfo(th, node);
}

IfInfo getIfInfo(TopoHandle th, TopoObjectId ifid) {
    // Starts as null, so that a lookup that does not set it reads as no interface found, and
    // interfaceOf then frees the node.
    IfInfo ifp = nullptr;
    NodeInfo node = getNodeInfoByIfID(th, ifid, &ifp);
    return interfaceOf(node, ifp);
}

IfInfo getIfInfoByAddr(TopoHandle th, ipAddr_t addr) {
    IfInfo ifp = nullptr;
    NodeInfo node = getNodeInfoByAddr(th, addr, &ifp);
    return interfaceOf(node, ifp);
}

// Takes the length before the bytes, the reverse of getNodeInfoByLLA, so check the order when
// switching between the two.
IfInfo getIfInfoByLLA(TopoHandle th, int len, const Octet* lla) {
    IfInfo ifp = nullptr;
    NodeInfo node = getNodeInfoByLLA(th, lla, len, &ifp);
    return interfaceOf(node, ifp);
}

int addIfInfo(TopoHandle th, NodeInfo node, IfInfo ifp) {
    if (!node || !ifp) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // The update works on the whole node, so the interface must be on its chain first. If the
    // update fails it is unlinked again and remains the caller's.
    attachInterface(node, ifp);
    if (updateNodeInfo(th, node) < 0) {
        detachInterface(ifp);
        return -1;
    }
    return 0;
}

int updateIfInfo(TopoHandle th, IfInfo ifp) {
    if (!ifp || !ifp->if_node) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // Interfaces are stored through their node. The caller must have set the change bits on the
    // interface itself, since checkTimes leaves an interface with an empty mask unstamped.
    ifp->if_node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
    return updateNodeInfo(th, ifp->if_node);
}

int deleteIfInfo(TopoHandle th, IfInfo ifp) {
    if (!ifp || !ifp->if_node) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    ifp->if_obj.obj_mflags |= TOPO_CHG_DELETED;
    ifp->if_node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
    // The interface has to stay linked during the update, so that the store can find it with its
    // deleted bit on the node's chain. On failure it remains linked.
    if (updateNodeInfo(th, ifp->if_node) < 0) return -1;
    // Unlinks the interface from its node but does not free it here.
    detachInterface(ifp);
    return 0;
}

// ---- lists --------------------------------------------------------------------------------------------------

Wrapper listNetworks(TopoHandle th) {
    // The list functions here follow the pattern of the lookups, saving the old flags of each
    // object in the ring.
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listNetworks(th)) : nullptr;
}

Wrapper listSegments(TopoHandle th) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listSegments(th)) : nullptr;
}

Wrapper listNodes(TopoHandle th) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listNodes(th)) : nullptr;
}

Wrapper listAllObjs(TopoHandle th, int kind) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listAllObjs(th, kind)) : nullptr;
}

Wrapper listChangedObjs(TopoHandle th, TimeStamp since, uint32_t selector) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listChangedObjs(th, since, selector)) : nullptr;
}

Wrapper listChanged(TopoHandle th, TimeStamp since) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listChanged(th, since)) : nullptr;
}

Wrapper listNodesInNet(TopoHandle th, TopoObjectId netid) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listNodesInNet(th, netid)) : nullptr;
}

Wrapper listNodesInSeg(TopoHandle th, TopoObjectId segid) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listNodesInSeg(th, segid)) : nullptr;
}

Wrapper listSegsInNet(TopoHandle th, TopoObjectId netid) {
    TopoStoreSwitch* s = sw(th);
    return s ? listWithOldFlags(s->listSegsInNet(th, netid)) : nullptr;
}

Wrapper listNodesByObjectID(TopoHandle th, int count, const asnObjid_t* subids) {
    // Starts from all nodes and drops those that do not match; their old flags are already saved
    // by listNodes.
    Wrapper list = listNodes(th);
    if (!list) return nullptr;
    for (Wrapper w = list->next; w != list;) {
        // Taken before w may be removed from the ring, as w must not be read after that.
        Wrapper next = w->next;
        NodeInfo node = static_cast<NodeInfo>(w->first);
        // The lengths must be equal, so a prefix does not match: seven given numbers drop a node
        // with eight. A count of 0 selects nodes with an empty object ID, and a negative count
        // selects none.
        bool same = count >= 0 && node->node_sysobjid_len == static_cast<uint32_t>(count) &&
                    (count == 0 || memcmp(node->node_sysobjid, subids, sizeof(asnObjid_t) * count) == 0);
        if (!same) {
            wrapperListRemove(list, node, w->second);
            // The list no longer refers to this node, so it is freed here. The nodes that remain
            // pass to the caller with the list.
            freeNode(node);
        }
        w = next;
    }
    // A head that points to itself is an empty ring. It is freed and returned as null, so callers
    // need no separate test for an empty result.
    if (list->next == list) {
        wrapperListFree(list);
        return nullptr;
    }
    return list;
}

// ---- by kind -------------------------------------------------------------------------------------------------

int getNetMask(TopoHandle th, ipAddr_t addr, ipAddr_t mask) {
    TopoStoreSwitch* s = sw(th);
    return s ? s->getNetMask(th, addr, mask) : -1;
}

Obj getObjByName(TopoHandle th, const char* name, int kind) {
    if (!name) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return nullptr;
    }
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getObjByName(th, name, kind)) : nullptr;
}

Obj getObjByID(TopoHandle th, TopoObjectId id, int kind) {
    TopoStoreSwitch* s = sw(th);
    return s ? withOldFlags(s->getObjByID(th, id, kind)) : nullptr;
}

Obj getObjByAddr(TopoHandle th, ipAddr_t addr, int kind) {
    // Just nodes, interfaces and networks can be found by address; other kinds give
    // TOPO_E_BADTYPE.
    switch (kind) {
    case TOPO_NODE: return reinterpret_cast<Obj>(getNodeInfoByAddr(th, addr, nullptr));
    case TOPO_IF: return reinterpret_cast<Obj>(getIfInfoByAddr(th, addr));
    case TOPO_ANY: {
        // For any kind an interface with the address wins, and networks are tried only when none
        // is found.
        if (IfInfo ifp = getIfInfoByAddr(th, addr)) return reinterpret_cast<Obj>(ifp);
        return reinterpret_cast<Obj>(getNetworkByAddr(th, addr));
    }
    case TOPO_NETWORK: return reinterpret_cast<Obj>(getNetworkByAddr(th, addr));
    default: topoSetError(th, TOPO_E_BADTYPE, 0); return nullptr;
    }
}

// A found interface stays linked to its node (if_node), which the caller
// frees with it.
Obj getObject(TopoHandle th, const char* text, int kind) {
    // No text selects the summary record.
    if (!text) return reinterpret_cast<Obj>(getTopologyInfo(th));
    // The name comes first, then the ID, the IP address or host name, and last the link-level
    // address. So an object named "12" is found before the object with ID 12.
    if (Obj o = getObjByName(th, text, kind)) return o;
    unsigned number = parseUnsigned(text);
    // 0 is taken as no number, so an object cannot be looked up here by ID 0.
    if (number != 0) {
        if (Obj o = getObjByID(th, number, kind)) {
            // A lookup by an interface's ID can yield its node. For "57" the store may return node
            // 40; the IDs differ, so the chain is searched and interface 57 is returned, still
            // linked to node 40.
            if (o->obj_ttype != TOPO_NODE || o->obj_id == number) return o;
            NodeInfo node = reinterpret_cast<NodeInfo>(o);
            for (IfInfo p = node->node_ifs; p; p = p->if_next)
                if (p->if_obj.obj_id == number) return reinterpret_cast<Obj>(p);
            // Neither the node nor one of its interfaces has this ID, so the node is released and
            // the search goes on with addresses.
            freeNode(node);
        }
    }
    if (kind == TOPO_NETWORK || kind == TOPO_NODE || kind == TOPO_IF || kind == TOPO_ANY) {
        struct in_addr in {};
        bool have = inet_aton(text, &in) != 0;
        ipAddr_t addr = in.s_addr;
        if (!have && (kind == TOPO_NODE || kind == TOPO_ANY)) {
            ipAddr_t a = hostaddress(text, nullptr);
            // All ones from hostaddress is taken as no address found.
            if (a != 0xFFFFFFFFu) {
                have = true;
                addr = a;
                // A host name stands for a node, so a search for any kind is narrowed to nodes.
                // The narrowed kind also holds for the link-level step below.
                kind = TOPO_NODE;
            }
        }
        if (have)
            if (Obj o = getObjByAddr(th, addr, kind)) return o;
    }
    if (kind == TOPO_NODE || kind == TOPO_IF || kind == TOPO_ANY) {
        // parseHexBytes takes a writable buffer, so it gets a copy and the caller's text stays
        // unchanged.
        std::string copy = text;
        unsigned char bytes[TOPO_LLA_SPACE] = {};
        int len = 0;
        if (parseHexBytes(&copy[0], bytes, &len) && len > 0) {
            if (IfInfo ifp = getIfInfoByLLA(th, len, bytes)) {
                // The caller asked for a node, so the node the interface is linked to is returned
                // in its place.
                if (kind == TOPO_NODE && ifp->if_node) return reinterpret_cast<Obj>(ifp->if_node);
                return reinterpret_cast<Obj>(ifp);
            }
        }
    }
    // Set once all the ways have failed, so the caller sees this error and not one from an earlier
    // attempt.
    topoSetError(th, TOPO_E_UNKNOWN, 0);
    return nullptr;
}

int updateObject(TopoHandle th, Obj obj) {
    // Null is mapped to -1 so that it reaches the default branch without obj being read. There it
    // gives TOPO_E_NULLPTR, while an unhandled kind gives TOPO_E_BADTYPE.
    switch (obj ? static_cast<int>(obj->obj_ttype) : -1) {
    case TOPO_TOPINFO: return updateTopoInfo(th, reinterpret_cast<TopoInfo>(obj));
    case TOPO_NETWORK: return updateNetwork(th, reinterpret_cast<Network>(obj));
    case TOPO_SEGMENT: return updateSegment(th, reinterpret_cast<Segment>(obj));
    case TOPO_NODE: return updateNodeInfo(th, reinterpret_cast<NodeInfo>(obj));
    case TOPO_IF: return updateIfInfo(th, reinterpret_cast<IfInfo>(obj));
    default: topoSetError(th, obj ? TOPO_E_BADTYPE : TOPO_E_NULLPTR, 0); return -1;
    }
}

int deleteObject(TopoHandle th, Obj obj) {
    // The kind in the record picks the delete function, which sets the deleted bit and runs the
    // normal update for that kind.
    switch (obj ? static_cast<int>(obj->obj_ttype) : -1) {
    case TOPO_TOPINFO: return deleteTopoInfo(th, reinterpret_cast<TopoInfo>(obj));
    case TOPO_NETWORK: return deleteNetwork(th, reinterpret_cast<Network>(obj));
    case TOPO_SEGMENT: return deleteSegment(th, reinterpret_cast<Segment>(obj));
    case TOPO_NODE: return deleteNodeInfo(th, reinterpret_cast<NodeInfo>(obj));
    case TOPO_IF: return deleteIfInfo(th, reinterpret_cast<IfInfo>(obj));
    default: topoSetError(th, obj ? TOPO_E_BADTYPE : TOPO_E_NULLPTR, 0); return -1;
    }
}

// ---- generic record operations ---------------------------------------------------------------------------------

Obj copyObject(Obj obj) {
    // Null and unhandled kinds give null without setting an error, as there is no handle to record
    // it on.
    switch (obj ? static_cast<int>(obj->obj_ttype) : -1) {
    case TOPO_TOPINFO: return reinterpret_cast<Obj>(copyTopoInfo(reinterpret_cast<TopoInfo>(obj)));
    case TOPO_NETWORK: return reinterpret_cast<Obj>(copyNetwork(reinterpret_cast<Network>(obj)));
    case TOPO_SEGMENT: return reinterpret_cast<Obj>(copySegment(reinterpret_cast<Segment>(obj)));
    case TOPO_NODE: return reinterpret_cast<Obj>(copyNode(reinterpret_cast<NodeInfo>(obj)));
    case TOPO_IF: return reinterpret_cast<Obj>(copyInterface(reinterpret_cast<IfInfo>(obj)));
    default: return nullptr;
    }
}

void freeObject(Obj obj) {
    // The kind in the header decides which free function runs, so obj_ttype must still be intact.
    // Null and unhandled kinds are ignored.
    switch (obj ? static_cast<int>(obj->obj_ttype) : -1) {
    case TOPO_TOPINFO: freeTopoInfo(reinterpret_cast<TopoInfo>(obj)); break;
    case TOPO_NETWORK: freeNetwork(reinterpret_cast<Network>(obj)); break;
    case TOPO_SEGMENT: freeSegment(reinterpret_cast<Segment>(obj)); break;
    case TOPO_NODE: freeNode(reinterpret_cast<NodeInfo>(obj)); break;
    case TOPO_IF: freeInterface(reinterpret_cast<IfInfo>(obj)); break;
    default: break;
    }
}

// Null and unhandled kinds give an empty string, so those cases need no test before printing.
const char* objectLabel(Obj obj) {
    switch (obj ? static_cast<int>(obj->obj_ttype) : -1) {
    case TOPO_TOPINFO: return topoInfoName(reinterpret_cast<TopoInfo>(obj));
    case TOPO_NETWORK: return networkLabel(reinterpret_cast<Network>(obj));
    case TOPO_SEGMENT: return segmentLabel(reinterpret_cast<Segment>(obj));
    case TOPO_NODE: return nodeShortName(reinterpret_cast<NodeInfo>(obj));
    case TOPO_IF: return interfaceLabel(reinterpret_cast<IfInfo>(obj));
    default: return "";
    }
}

int setObjString(TopoHandle, Obj obj, char** field, const char* text, flag_t mask, flag_t mask2) {
    // Changes just the record in memory; the new text reaches the store with the next update of
    // the object.
    setString(field, text);
    if (obj) {
        // The bits are added to those already set, so several fields can be changed before one
        // update. With a null obj the string is set but no change is recorded.
        obj->obj_mflags |= mask;
        obj->obj_mflags2 |= mask2;
    }
    return 1;
}

}  // extern "C"
