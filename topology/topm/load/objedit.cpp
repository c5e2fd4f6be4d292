// Node, segment and network edits: adding them to the loaded topology,
// removing and deleting them (with the cascade through the members of a
// non-empty segment or network), a node's role flags and a network's default
// segment.
#include "graph_internal.h"

namespace {

// The change bit goes along with the flag, so that the update which the callers make next knows
// that the flags changed.
void markRemoved(Obj o) {
    o->obj_flags |= TOPO_REMOVED;
    o->obj_mflags |= TOPO_CHG_FLAGS;
}

// ---- nodes -------------------------------------------------------------------------

int addNodeIfs(TopoInfo topo, NodeInfo node) {
    // The successor is read before addIfObj, because a refused interface may be detached and freed
    // in this round. A refused live interface fails the whole node. A refused removed one does
    // not: it stays on the node's list under KEEP_REMOVED and is discarded otherwise.
    IfInfo i = node->node_ifs;
    while (i != nullptr) {
        IfInfo next = i->if_next;
        if (!addIfObj(topo, node, i, 0, 0)) {
            if (!isRemoved(i))
                return 0;
            if (!hasFlag(topo, KEEP_REMOVED)) {
                detachInterface(i);
                freeInterface(i);
            }
        }
        i = next;
    }
    return 1;
}

// Takes the interfaces out of the topology but leaves them on the node's list, so that addNodeIfs
// can put them back later. setNodeFlags depends on this.
int removeNodeIfs(NodeInfo node, int mark) {
    for (IfInfo i = node->node_ifs; i != nullptr; i = i->if_next) {
        if (!removeIfObj(node, i, 0, 0))
            return 0;
        if (mark) {
            markRemoved(O(i));
            node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
        }
    }
    return 1;
}

int deleteNodeIfs(NodeInfo node) {
    for (IfInfo i = node->node_ifs; i != nullptr; i = i->if_next) {
        // The flag is set just for the length of the call, and an interface that was live gets it
        // taken off again. When a failed addNodeObj is followed by another attempt, as in
        // setNodeFlags, a flag left behind could make addNodeIfs treat the interface as removed
        // and free it.
        bool had = isRemoved(i);
        i->if_obj.obj_flags |= TOPO_REMOVED;
        // Also while loading: a node refused by the load is freed with its
        // interfaces, so none may stay behind in the kept sets.
        int ok = deleteIfObj(node, i, 0, 0);
        if (!had)
            i->if_obj.obj_flags &= ~static_cast<flag_t>(TOPO_REMOVED);
        if (!ok)
            return 0;
    }
    return 1;
}

// ---- segments ------------------------------------------------------------------------

int attachSegToNet(TopoInfo topo, Network net, Segment seg) {
    // Zero means that the segment has no number in its network yet. The number is obtained before
    // seg_net is set, so when this fails detachSegFromNet finds no network and has nothing to
    // undo.
    if (seg->seg_segid == 0) {
        int next = getNextSegID(topoTh(topo), net);
        if (next < 0)
            return 0;
        seg->seg_segid = static_cast<segid_t>(next);
        seg->seg_obj.obj_mflags |= TOPO_CHG_SEG_SEGID;
    }
    seg->seg_net = net;
    if (seg->seg_netid != net->net_obj.obj_id) {
        seg->seg_netid = net->net_obj.obj_id;
        seg->seg_obj.obj_mflags |= TOPO_CHG_SEG_NETID;
    }
    objListAdd(net->net_segs, O(seg));
    incrCount(O(net), &net->net_segcnt, 1, TOPO_CHG_NET_COUNTS);
    // Status 0 as the source means the segment enters the network's status counts now.
    // detachSegFromNet makes the opposite move, from the segment's status to 0.
    return moveStatusCount(O(net), 0, seg->seg_obj.obj_status, 1);
}

// Settles whether a newly attached segment becomes the default. With net_defsegid 7, segment 5
// arriving first changes nothing, since net_defseg is still null; segment 7 then just fills in the
// pointer. With no default recorded the newcomer is taken, and a bus segment replaces a default of
// another type.
void checkNetDefaultSeg(Network net, Segment seg, int write) {
    if (net->net_defsegid == seg->seg_obj.obj_id)
        net->net_defseg = seg;
    else if (net->net_defsegid == 0)
        setNetDefaultSeg(net, seg, write);
    else if (net->net_defseg != nullptr && segKind(net->net_defseg) != TOPO_BUS_SEG && segKind(seg) == TOPO_BUS_SEG)
        setNetDefaultSeg(net, seg, write);
}

void detachSegFromNet(Segment seg, int mark) {
    Network net = seg->seg_net;
    if (net == nullptr)
        return;
    // The counts go down only if the segment really was on the network's list, so that a second
    // detach cannot lower them twice.
    if (net->net_segs != nullptr && objListRemoveEntry(net->net_segs, seg->seg_obj.obj_id, seg)) {
        decrCount(O(net), &net->net_segcnt, 1, TOPO_CHG_NET_COUNTS);
        moveStatusCount(O(net), seg->seg_obj.obj_status, 0, 1);
    }
    if (net->net_defseg == seg) {
        // Must be null before the search, because findDefaultSegment returns net_defseg first and
        // would hand back the segment that is leaving. It is already off net_segs, so the choice
        // falls on another segment or on null. Creation is off, so no new segment appears.
        net->net_defseg = nullptr;
        setNetDefaultSeg(net, findDefaultSegment(net, 0, 0), mark);
    }
}

// Decides how much goes with the segment. A connector whose interface has an address is just moved
// off it. A node with two or more interfaces loses this one, which is freed only if
// TOPO_IF_MAPOBJ_GONE is set after the removal. A node with node_ifcnt 1 is deleted and freed
// whole, so callers must not use node or ifp afterwards.
int deleteSegMember(NodeInfo node, IfInfo ifp) {
    ifp->if_obj.obj_mflags |= kCascade;
    node->node_obj.obj_mflags |= kCascade;
    if ((node->node_obj.obj_flags & TOPO_CONNECTOR) && ifp->if_obj.obj_addr != 0)
        return moveIfToSeg(node, ifp, nullptr, 1);
    if (node->node_ifcnt > 1) {
        if (!removeIfObj(node, ifp, 1, 1))
            return 0;
        if (ifp->if_obj.obj_flags & TOPO_IF_MAPOBJ_GONE) {
            if (!deleteIfObj(node, ifp, 1, 1))
                return 0;
            freeInterface(ifp);
        }
        return 1;
    }
    if (!deleteNodeObj(node, 1))
        return 0;
    freeNode(node);
    return 1;
}

int deleteSegMembers(Segment seg) {
    Wrapper head = seg->seg_members;
    // One pair at a time from the front: deleting a node takes every pair of
    // it off the list, which a walk holding the next pair would not survive.
    while (head != nullptr && head->next != head) {
        NodeInfo n = static_cast<NodeInfo>(head->next->first);
        IfInfo i = static_cast<IfInfo>(head->next->second);
        if (!deleteSegMember(n, i))
            return 0;
        if (wrapperListFind(head, n, i) != nullptr)
            return 0;  // no progress: stop rather than loop
    }
    // The hub is not reached through the member loop, so it gets its own call once the members are
    // gone.
    if (segKind(seg) == TOPO_STAR_SEG && seg->seg_hubnode != nullptr && seg->seg_hubif != nullptr)
        if (!deleteSegMember(seg->seg_hubnode, seg->seg_hubif))
            return 0;
    return 1;
}

// A segment without interfaces passes at once. Otherwise DELETE_NONEMPTY decides between the
// cascade and a refusal with error 12. kDeleting marks the segment while its members are being
// deleted.
int emptySeg(TopoInfo topo, Segment seg) {
    if (seg->seg_ifcnt == 0)
        return 1;
    if (hasFlag(topo, DELETE_NONEMPTY)) {
        seg->seg_obj.obj_mflags |= kDeleting;
        if (!deleteSegMembers(seg))
            return 0;
        seg->seg_obj.obj_mflags &= ~kDeleting;
        return 1;
    }
    topoSetError(topoTh(topo), 12, 0);
    return 0;
}

// ---- networks ------------------------------------------------------------------------

int deleteNetConnectors(Network net) {
    // Takes the front pair until the ring is empty, as deleteSegMembers does, because deleting a
    // node can take several pairs off the list.
    Wrapper head = net->net_connectors;
    while (head != nullptr && head->next != head) {
        NodeInfo n = static_cast<NodeInfo>(head->next->first);
        IfInfo i = static_cast<IfInfo>(head->next->second);
        // A gateway also serves other networks, so it loses just its interface here. Other
        // connectors are deleted and freed as whole nodes.
        if (n->node_obj.obj_flags & TOPO_GATEWAY) {
            i->if_obj.obj_mflags |= kCascade;
            n->node_obj.obj_mflags |= kCascade;
            if (!removeIfObj(n, i, 1, 1))
                return 0;
            if (i->if_obj.obj_flags & TOPO_IF_MAPOBJ_GONE) {
                if (!deleteIfObj(n, i, 1, 1))
                    return 0;
                freeInterface(i);
            }
        } else {
            n->node_obj.obj_mflags |= kCascade;
            if (!deleteNodeObj(n, 1))
                return 0;
            freeNode(n);
        }
        // The pair must have left the list by now; otherwise the loop would take the same front
        // pair forever.
        if (wrapperListFind(head, n, i) != nullptr)
            return 0;
    }
    return 1;
}

// Called from the walk over net_segs in emptyNet. Deleting a live segment takes it off that very
// list through detachSegFromNet, so the walk loses its current entry during the call.
int deleteOneSeg(Obj o, void*) {
    Segment seg = reinterpret_cast<Segment>(o);
    seg->seg_obj.obj_mflags |= kCascade;
    if (!deleteSegObj(seg, 1))
        return 0;
    freeSegment(seg);
    return 1;
}

int emptyNet(TopoInfo topo, Network net) {
    if (net->net_ifcnt == 0 && net->net_segcnt == 0)
        return 1;
    if (hasFlag(topo, DELETE_NONEMPTY)) {
        net->net_obj.obj_mflags |= kDeleting;
        // Connectors need a pass of their own, since deleteSegMember merely moves an addressed
        // connector off its segment and would leave it in the network. The segments with their
        // remaining members follow.
        if (!deleteNetConnectors(net) || !objListForEach(net->net_segs, deleteOneSeg, nullptr))
            return 0;
        net->net_obj.obj_mflags &= ~kDeleting;
        return 1;
    }
    topoSetError(topoTh(topo), 12, 0);
    return 0;
}

// The pointer is cleared only if it still names this network, so an interface that has since moved
// to another one keeps its link.
int unlinkNetIf(Obj o, void* user) {
    IfInfo i = reinterpret_cast<IfInfo>(o);
    if (i->if_net == static_cast<Network>(user))
        i->if_net = nullptr;
    return 1;
}

}  // namespace

// ---- nodes -------------------------------------------------------------------------------

int addNodeObj(TopoInfo topo, NodeInfo node, int write) {
    if (topo == nullptr || node == nullptr) {
        topoSetError(topoTh(topo), 20, 0);
        return 0;
    }
    if (topo->topo_nodecnt >= max_num_nodes) {
        topoSetError(topoTh(topo), 35, 0);
        return 0;
    }
    if (isRemoved(node) && !hasFlag(topo, KEEP_REMOVED))
        return 0;
    if (!checkNewObj(topo, O(node)))
        return 0;
    // Has to be set before the first step that can fail: deleteNodeObj returns at once when
    // obj_topo is null and would undo nothing.
    node->node_obj.obj_topo = topo;
    if (!addNodeIfs(topo, node)) {
        deleteNodeObj(node, 0);
        return 0;
    }
    if (!isRemoved(node)) {
        if (write && flushNode(node) < 0) {
            deleteNodeObj(node, 0);
            return 0;
        }
        recomputeNodeStatus(node);
        incrCount(O(topo), &topo->topo_nodecnt, 1, TOPO_CHG_TOPO_COUNTS);
        if (node->node_obj.obj_flags & TOPO_GATEWAY)
            incrCount(O(topo), &topo->topo_gwcnt, 0, TOPO_CHG_TOPO_COUNTS);
    }
    enterSets(topo, O(node), topo->topo_nodes);
    return 1;
}

// Takes the node out of the topology without freeing it. With mark set, it is also flagged as
// removed and the change is stored; with mark 0 the node can be added again, as setNodeFlags does.
// A null node, one outside a topology or one already removed counts as success.
int removeNodeObj(NodeInfo node, int mark) {
    if (node == nullptr)
        return 1;
    TopoInfo topo = node->node_obj.obj_topo;
    if (topo == nullptr || isRemoved(node))
        return 1;
    if (!removeNodeIfs(node, mark))
        return 0;
    if (mark) {
        markRemoved(O(node));
        updateNodeInfo(topoTh(topo), node);
        dropFromFlushList(topo, O(node));
    }
    // Only a node that really left the sets is counted down. A node that failed halfway through
    // addNodeObj was never entered and never counted.
    if (leaveSets(topo, O(node), topo->topo_nodes)) {
        if (node->node_obj.obj_flags & TOPO_GATEWAY)
            decrCount(O(topo), &topo->topo_gwcnt, 0, TOPO_CHG_TOPO_COUNTS);
        decrCount(O(topo), &topo->topo_nodecnt, 1, TOPO_CHG_TOPO_COUNTS);
    }
    return 1;
}

// Finishes what removeNodeObj begins: the interfaces go, and so do the entries kept for removed
// objects and, with store set, the stored record. The node's memory is left to the caller, as
// deleteSegMember shows with its freeNode.
int deleteNodeObj(NodeInfo node, int store) {
    if (node == nullptr)
        return 1;
    TopoInfo topo = node->node_obj.obj_topo;
    if (topo == nullptr)
        return 1;
    if (!isRemoved(node) && !removeNodeObj(node, 0))
        return 0;
    if (!deleteNodeIfs(node))
        return 0;
    if (hasFlag(topo, KEEP_REMOVED))
        dropFromSets(topo, O(node), topo->topo_nodes);
    if (store)
        deleteNodeInfo(topoTh(topo), node);
    // A node that is deleted must not be left waiting for a later write.
    dropFromFlushList(topo, O(node));
    return 1;
}

int setNodeFlags(NodeInfo node, flag_t flags, int write) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    TopoInfo topo = node->node_obj.obj_topo;
    flag_t old = node->node_obj.obj_flags;
    if (topo == nullptr) {
        node->node_obj.obj_flags = flags;
        node->node_obj.obj_mflags |= TOPO_CHG_FLAGS;
        return 1;
    }
    // The node has to leave under its old flags, because removeNodeObj reads TOPO_GATEWAY to
    // decide whether the gateway count goes down. addNodeObj then counts it under the new flags.
    if (!removeNodeObj(node, 0))
        return 0;
    node->node_obj.obj_flags = flags;
    node->node_obj.obj_mflags |= TOPO_CHG_FLAGS;
    if (addNodeObj(topo, node, write))
        return 1;
    // The node must not drop out of the loaded topology: back with its old
    // roles (unwritten; the failed write's masks stay for the next one).
    node->node_obj.obj_flags = old;
    addNodeObj(topo, node, 0);
    return 0;
}

namespace {

// Keeps TOPO_CONNECTOR in step with the roles. Switching a role on always sets it; switching one
// off clears it unless one of the keepers is still set. For a gateway that is also a bridge,
// dropping the gateway role leaves bridge and connector; for a plain gateway, the connector bit
// goes too.
flag_t roleWord(flag_t f, flag_t role, int on, flag_t keepers) {
    if (on)
        return f | role | TOPO_CONNECTOR;
    f &= ~role;
    if (!(f & keepers))
        f &= ~static_cast<flag_t>(TOPO_CONNECTOR);
    return f;
}

}  // namespace

int setNodeConnector(NodeInfo node, int on, int write) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    flag_t f = node->node_obj.obj_flags;
    return setNodeFlags(node, on ? (f | TOPO_CONNECTOR) : (f & ~static_cast<flag_t>(TOPO_CONNECTOR)), write);
}

int setNodeGateway(NodeInfo node, int on, int write) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    return setNodeFlags(node,
                        roleWord(node->node_obj.obj_flags, TOPO_GATEWAY, on,
                                 TOPO_STAR_HUB | TOPO_IS_BRIDGE | TOPO_IS_SMART_CONN),
                        write);
}

int setNodeStarHub(NodeInfo node, int on, int write) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    return setNodeFlags(node,
                        roleWord(node->node_obj.obj_flags, TOPO_STAR_HUB, on,
                                 TOPO_GATEWAY | TOPO_IS_BRIDGE | TOPO_IS_SMART_CONN),
                        write);
}

int setNodeBridge(NodeInfo node, int on, int write) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    return setNodeFlags(node,
                        roleWord(node->node_obj.obj_flags, TOPO_IS_BRIDGE, on,
                                 TOPO_STAR_HUB | TOPO_GATEWAY | TOPO_IS_SMART_CONN),
                        write);
}

// ---- segments --------------------------------------------------------------------------

Network findNetForSeg(TopoInfo topo, Segment seg) {
    Network net = findNetByID(topo, seg->seg_netid);
    if (net == nullptr) {
        dblogPrint(topoTh(topo), DBLOG_DEBUG, "Segment %s is orphaned (no network with id %d), ignoring",
                   seg->seg_obj.obj_name != nullptr ? seg->seg_obj.obj_name : "",
                   static_cast<int>(seg->seg_netid));
        return nullptr;
    }
    if (isRemoved(net)) {
        dblogPrint(topoTh(topo), DBLOG_DEBUG, "Segment %s is connected to removed net %d, ignoring",
                   seg->seg_obj.obj_name != nullptr ? seg->seg_obj.obj_name : "",
                   static_cast<int>(seg->seg_netid));
        return nullptr;
    }
    return net;
}

int addSegObj(TopoInfo topo, Segment seg, int write) {
    if (topo == nullptr || seg == nullptr) {
        topoSetError(topoTh(topo), 20, 0);
        return 0;
    }
    if (isRemoved(seg) && !hasFlag(topo, KEEP_REMOVED))
        return 0;
    if (!checkNewObj(topo, O(seg)))
        return 0;
    seg->seg_obj.obj_topo = topo;
    seg->seg_net = nullptr;
    // The incoming count is set aside and the live one starts at zero, as the segment has no
    // members yet. The failure path below needs this zero: emptySeg reads seg_ifcnt and would
    // otherwise refuse or start a cascade.
    seg->seg_old_ifcnt = seg->seg_ifcnt;
    seg->seg_ifcnt = 0;
    if (!isRemoved(seg)) {
        Network net = findNetForSeg(topo, seg);
        bool ok = net != nullptr && attachSegToNet(topo, net, seg);
        if (ok && write && flushSeg(seg) < 0)
            ok = false;
        if (!ok) {
            deleteSegObj(seg, 0);
            return 0;
        }
        // Comes after the write, so that a refused segment does not become the network's default.
        checkNetDefaultSeg(net, seg, write);
        seg->seg_members = wrapperListNew();
        seg->seg_connectors = wrapperListNew();
        incrCount(O(topo), &topo->topo_segcnt, 1, TOPO_CHG_TOPO_COUNTS);
    }
    enterSets(topo, O(seg), topo->topo_segs);
    return 1;
}

int removeSegObj(Segment seg, int mark) {
    if (seg == nullptr)
        return 1;
    TopoInfo topo = seg->seg_obj.obj_topo;
    if (topo == nullptr || isRemoved(seg))
        return 1;
    // Comes first because it can refuse, at which point the segment is still attached to its
    // network and in the sets.
    if (!emptySeg(topo, seg))
        return 0;
    detachSegFromNet(seg, mark);
    if (mark) {
        markRemoved(O(seg));
        updateSegment(topoTh(topo), seg);
        dropFromFlushList(topo, O(seg));
    }
    if (leaveSets(topo, O(seg), topo->topo_segs))
        decrCount(O(topo), &topo->topo_segcnt, 1, TOPO_CHG_TOPO_COUNTS);
    // The order data is dropped while the member list still exists. The pointers are cleared after
    // the lists are freed, since findNodesInSeg and deleteSegMembers test them for null.
    segMemberOrderForget(seg);
    wrapperListFree(seg->seg_members);
    wrapperListFree(seg->seg_connectors);
    seg->seg_members = seg->seg_connectors = nullptr;
    return 1;
}

int deleteSegObj(Segment seg, int store) {
    if (seg == nullptr)
        return 1;
    TopoInfo topo = seg->seg_obj.obj_topo;
    if (topo == nullptr)
        return 1;
    if (!isRemoved(seg) && !removeSegObj(seg, 0))
        return 0;
    if (hasFlag(topo, KEEP_REMOVED))
        dropFromSets(topo, O(seg), topo->topo_segs);
    if (store)
        deleteSegment(topoTh(topo), seg);
    dropFromFlushList(topo, O(seg));
    return 1;
}

// ---- networks ---------------------------------------------------------------------------

int setNetDefaultSeg(Network net, Segment seg, int write) {
    if (net == nullptr)
        return 1;
    // Pointer and id are changed together. Without a segment the id becomes 0, which
    // checkNetDefaultSeg reads as "no default", so the next segment attached takes the place.
    net->net_defseg = seg;
    net->net_defsegid = seg != nullptr ? seg->seg_obj.obj_id : 0;
    if (write) {
        net->net_obj.obj_mflags |= TOPO_CHG_NET_DEFSEGID;
        flushNet(net);
    }
    return 1;
}

int addNetObj(TopoInfo topo, Network net, int write) {
    if (topo == nullptr || net == nullptr) {
        topoSetError(topoTh(topo), 20, 0);
        return 0;
    }
    if (isRemoved(net) && !hasFlag(topo, KEEP_REMOVED))
        return 0;
    if (!checkNewObj(topo, O(net)))
        return 0;
    TopoHandle th = topoTh(topo);
    net->net_obj.obj_topo = topo;
    // The counts are rebuilt as parts are attached. A network that arrives with net_segcnt 3 keeps
    // the 3 in net_old_segcnt, starts at 0 and gets back to 3 through three calls of
    // attachSegToNet.
    net->net_old_segcnt = net->net_segcnt;
    net->net_old_ifcnt = net->net_ifcnt;
    net->net_segcnt = 0;
    net->net_ifcnt = 0;
    if (!isRemoved(net)) {
        // The tree comes before the write, because it refuses a zero mask or a place that is
        // already taken, and such a network must not reach the store. If the write then fails, the
        // tree entry has to be taken out again.
        if (addNetToTree(th, topo->netsByAddr, net) < 0)
            return 0;
        if (write && flushNet(net) < 0) {
            removeNetFromTree(th, topo->netsByAddr, net);
            return 0;
        }
        net->net_ifs = newObjList(th);
        net->net_segs = newObjList(th);
        net->net_connectors = wrapperListNew();
        incrCount(O(topo), &topo->topo_netcnt, 1, TOPO_CHG_TOPO_COUNTS);
    }
    enterSets(topo, O(net), topo->topo_nets);
    return 1;
}

int removeNetObj(Network net, int mark) {
    if (net == nullptr)
        return 1;
    TopoInfo topo = net->net_obj.obj_topo;
    if (topo == nullptr || isRemoved(net))
        return 1;
    if (!emptyNet(topo, net))
        return 0;
    if (mark) {
        markRemoved(O(net));
        updateNetwork(topoTh(topo), net);
        dropFromFlushList(topo, O(net));
    }
    if (leaveSets(topo, O(net), topo->topo_nets))
        decrCount(O(topo), &topo->topo_netcnt, 1, TOPO_CHG_TOPO_COUNTS);
    // Only a live network gets this far, which matches addNetObj: it puts no removed network into
    // the tree. The entry must go before the caller frees the network, or findNetInTree would
    // return a dangling pointer.
    removeNetFromTree(topoTh(topo), topo->netsByAddr, net);
    // Interfaces still listed (attached to the network but to no segment)
    // must not keep a pointer to a network that its caller will free.
    if (net->net_ifs != nullptr)
        objListForEachAll(net->net_ifs, unlinkNetIf, net);
    freeObjList(net->net_segs, 0);
    freeObjList(net->net_ifs, 0);
    wrapperListFree(net->net_connectors);
    net->net_segs = net->net_ifs = nullptr;
    net->net_connectors = nullptr;
    return 1;
}

int deleteNetObj(Network net, int store) {
    if (net == nullptr)
        return 1;
    TopoInfo topo = net->net_obj.obj_topo;
    if (topo == nullptr)
        return 1;
    if (!isRemoved(net) && !removeNetObj(net, 0))
        return 0;
    if (hasFlag(topo, KEEP_REMOVED))
        dropFromSets(topo, O(net), topo->topo_nets);
    if (store)
        deleteNetwork(topoTh(topo), net);
    dropFromFlushList(topo, O(net));
    return 1;
}
