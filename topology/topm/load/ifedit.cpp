// Interface edits: an interface joins its node's counts, its network and its
// segment (as a member ordered by position, or as the hub of a star
// segment), and leaves them again; moves between segments; changes of its
// link-level address.
#include "graph_internal.h"

#include <cstring>

namespace {

// Marks the change on the interface and on its node, because interface changes are written by
// flushing the node (flushNode in addIfObj and setIfPhysAddr). A null node is tolerated; the
// interface then carries the mark alone.
void markIfNode(IfInfo i, flag_t bit) {
    i->if_obj.obj_mflags |= bit;
    if (i->if_node != nullptr)
        i->if_node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
}

TopoObjectId idOfNode(NodeInfo n) { return n != nullptr ? n->node_obj.obj_id : 0; }

// Builds a network for an interface that matches none. Status and serial flag are set before the
// add so that they go in with it. The network belongs to this routine until addNetObj succeeds, so
// a failed add frees it here.
Network createNetForIf(TopoInfo topo, IfInfo i, ipAddr_t number, ipAddr_t mask) {
    Network net = allocNetworkByNumber(topoTh(topo), number, mask, nullptr);
    if (net == nullptr)
        return nullptr;
    net->net_obj.obj_status = TOPO_STATUS_UNMANAGED;
    net->net_obj.obj_mflags |= TOPO_CHG_STATUS;
    if (segKind(i) == TOPO_SERIAL_SEG) {
        net->net_obj.obj_flags |= TOPO_SERIAL_NETWORK;
        net->net_obj.obj_mflags |= TOPO_CHG_FLAGS;
    }
    if (!addNetObj(topo, net, hasFlag(topo, TOPO_LOAD_IN_PROGRESS) ? 0 : 1)) {
        freeNetwork(net);
        return nullptr;
    }
    return net;
}

// Chooses the network in falling order of certainty: the stored id, then the address, then a newly
// created network if the topology allows that. Null means the interface cannot be connected.
Network findNetForIf(TopoInfo topo, IfInfo i) {
    TopoHandle th = topoTh(topo);
    if (i->if_netid != 0) {
        Network net = findNetByID(topo, i->if_netid);
        // A removed network kept in the set holds no members.
        if (net != nullptr && !isRemoved(net))
            return net;
        dblogPrint(th, DBLOG_DEBUG, "Bad network ID (%d) for interface %d, recovering",
                   static_cast<int>(i->if_netid), static_cast<int>(i->if_obj.obj_id));
        // The stale id is dropped here; attachIfToNet later stores the id of the network really
        // found and marks that as the change.
        i->if_netid = 0;
    }
    ipAddr_t addr = i->if_obj.obj_addr;
    // Without an address the interface shares its node's primary network, which attachIfToNet sets
    // from the first network the node joins. Such an interface therefore needs another one of its
    // node attached before it.
    if (addr == 0) {
        if (i->if_node != nullptr && i->if_node->node_primary_net != nullptr)
            return i->if_node->node_primary_net;
        dblogPrint(th, DBLOG_DEBUG, "No valid network ID or IP address for interface %d, ignoring",
                   static_cast<int>(i->if_obj.obj_id));
        return nullptr;
    }
    Network net = i->if_mask != 0 ? findNetByNetAddr(topo, addr & i->if_mask) : findNetForAddr(topo, addr);
    if (net != nullptr)
        return net;
    if (hasFlag(topo, TOPO_AUTO_CREATE_OBJS)) {
        ipAddr_t mask = findNetMask(topo, addr, i->if_mask);
        return createNetForIf(topo, i, addr & mask, mask);
    }
    return nullptr;
}

// Needs if_node to be set, which addIfObj does beforehand. The interface list and net_ifcnt are
// changed last, together, so an attach that fails earlier leaves both untouched.
int attachIfToNet(TopoInfo topo, Network net, IfInfo i) {
    NodeInfo n = i->if_node;
    i->if_net = net;
    if (n->node_primary_net == nullptr)
        n->node_primary_net = net;
    if (n->node_obj.obj_flags & TOPO_CONNECTOR) {
        wrapperListAdd(net->net_connectors, n, i);
        // Old status 0 means "none", as real statuses start at 1, so this adds the status to the
        // network's tally. Only interfaces of connector nodes count there; detachIfFromNet takes
        // them out under the same condition.
        if (!moveStatusCount(O(net), 0, i->if_obj.obj_status, 1))
            return 0;
    }
    if (i->if_netid != net->net_obj.obj_id) {
        i->if_netid = net->net_obj.obj_id;
        markIfNode(i, TOPO_CHG_IF_NETID);
    }
    // One serial interface is enough to make the whole network serial. Outside a load the changed
    // flag is written at once.
    if (segKind(i) == TOPO_SERIAL_SEG && !(net->net_obj.obj_flags & TOPO_SERIAL_NETWORK)) {
        net->net_obj.obj_flags |= TOPO_SERIAL_NETWORK;
        net->net_obj.obj_mflags |= TOPO_CHG_FLAGS;
        if (!hasFlag(topo, TOPO_LOAD_IN_PROGRESS))
            flushNet(net);
    }
    objListAdd(net->net_ifs, O(i));
    incrCount(O(net), &net->net_ifcnt, 1, TOPO_CHG_NET_COUNTS);
    return 1;
}

// Decides whether the interface becomes the segment's hub. The result reports only success or
// failure; *handled tells attachIfToSeg that the interface took the hub place and must not also be
// listed as a member.
int checkSegHub(Segment seg, IfInfo i, bool* handled) {
    *handled = false;
    NodeInfo n = i->if_node;
    if (segKind(seg) != TOPO_STAR_SEG || !(n->node_obj.obj_flags & TOPO_STAR_HUB) ||
        !(i->if_obj.obj_flags & TOPO_SEGMENT_HUB))
        return 1;
    // Both fields must be empty for the place to be free. An id without a node reserves the place
    // for an interface not attached yet: with seg_hubifid 40, interface 41 loses its hub flag and
    // becomes a plain member, while 40 fills in the pointers when it arrives.
    if (seg->seg_hubifid == 0 && seg->seg_hubnode == nullptr) {
        if (!setSegHub(seg, i, 1))
            return 0;
        *handled = true;
    } else if (seg->seg_hubifid == i->if_obj.obj_id) {
        seg->seg_hubnode = n;
        seg->seg_hubif = i;
        *handled = true;
    } else {
        i->if_obj.obj_flags &= ~static_cast<flag_t>(TOPO_SEGMENT_HUB);
        markIfNode(i, TOPO_CHG_FLAGS);
    }
    return 1;
}

// Keeps the circular member list in rising order of if_position. The head is a sentinel, so
// head->prev is the last member and linking before the head appends.
int insertSegMember(TopoInfo topo, Segment seg, IfInfo i) {
    if (seg->seg_members == nullptr)
        return 0;
    NodeInfo n = i->if_node;
    Wrapper head = seg->seg_members;
    Wrapper pair = newWrapperPair(n, i);
    // An unplaced interface goes last. Outside a load it also gets a position 128 past the last
    // member, and that member as neighbour: after members at 0 and 128 it receives 256, and on an
    // empty segment 0. During a load the position stays unset.
    if (i->if_position == kNoPosition) {
        if (!hasFlag(topo, TOPO_LOAD_IN_PROGRESS)) {
            if (head->prev != head) {
                IfInfo last = static_cast<IfInfo>(head->prev->second);
                i->if_position = last->if_position + 128;
                i->if_neighbornode = idOfNode(static_cast<NodeInfo>(head->prev->first));
                i->if_neighborif = last->if_obj.obj_id;
            } else {
                i->if_position = 0;
                i->if_neighbornode = 0;
                i->if_neighborif = 0;
            }
            markIfNode(i, TOPO_CHG_IF_POSITION);
        }
        if (!segMemberOrderPlace(topo, seg, pair, kNoPosition))
            wrapperLinkBefore(pair, head);
        return 1;
    }
    if (segMemberOrderPlace(topo, seg, pair, i->if_position))
        return 1;
    // The walk stops at the first position that is not smaller, so equal positions put the
    // newcomer first: inserting 128 into 0, 128, 256 lands before the existing 128.
    Wrapper at = head->next;
    while (at != head && static_cast<IfInfo>(at->second)->if_position < i->if_position)
        at = at->next;
    wrapperLinkBefore(pair, at);
    return 1;
}

void addSegConnector(Segment seg, NodeInfo n, IfInfo i) {
    if (seg->seg_connectors == nullptr)
        return;
    // Bridges are linked right behind the head, so a walk from the front meets them first.
    if (n->node_obj.obj_flags & TOPO_IS_BRIDGE)
        wrapperLinkBefore(newWrapperPair(n, i), seg->seg_connectors->next);
    else
        wrapperListAdd(seg->seg_connectors, n, i);
}

int attachIfToSeg(TopoInfo topo, Segment seg, IfInfo i) {
    NodeInfo n = i->if_node;
    i->if_seg = seg;
    if (i->if_segid != seg->seg_obj.obj_id) {
        i->if_segid = seg->seg_obj.obj_id;
        markIfNode(i, TOPO_CHG_IF_SEGID);
    }
    bool hub = false;
    if (!checkSegHub(seg, i, &hub))
        return 0;
    if (!hub && !insertSegMember(topo, seg, i))
        return 0;
    // The hub is counted here although it is not in seg_members: a hub and three members give a
    // count of 4.
    incrCount(O(seg), &seg->seg_ifcnt, 1, TOPO_CHG_SEG_IFCNT);
    if (segConnectorRule(n))
        addSegConnector(seg, n, i);
    return moveStatusCount(O(seg), 0, i->if_obj.obj_status, 1);
}

// Joins the node's tally, the network and the segment in that order. A failure leaves the earlier
// steps in place, and addIfObj then undoes them through deleteIfObj. Interfaces of container
// segments stay out of the node's tally.
int connectIf(TopoInfo topo, IfInfo i, int countFlag) {
    if (segKind(i) != TOPO_CONTAINER_SEG && !moveStatusCount(O(i->if_node), 0, i->if_obj.obj_status, countFlag))
        return 0;
    if (!(i->if_obj.obj_flags & TOPO_IF_SEG_ONLY)) {
        Network net = findNetForIf(topo, i);
        if (net == nullptr || !attachIfToNet(topo, net, i))
            return 0;
    }
    if (!(i->if_obj.obj_flags & TOPO_IF_NET_ONLY)) {
        Segment seg = recoverIfSegment(topo, i, 1, hasFlag(topo, TOPO_AUTO_CREATE_OBJS) ? 1 : 0);
        if (seg == nullptr || !attachIfToSeg(topo, seg, i))
            return 0;
    }
    return 1;
}

// Clears the pointer but keeps if_netid, so that a later add, as in moveIfToSeg, finds the same
// network again.
int detachIfFromNet(Network net, IfInfo i) {
    NodeInfo n = i->if_node;
    if (n != nullptr && (n->node_obj.obj_flags & TOPO_CONNECTOR)) {
        wrapperListRemove(net->net_connectors, n, i);
        moveStatusCount(O(net), i->if_obj.obj_status, 0, 1);
    }
    bool held = net->net_ifs != nullptr && objListRemoveEntry(net->net_ifs, i->if_obj.obj_id, i);
    if (i->if_net == net)
        i->if_net = nullptr;
    // The count drops only if the interface really was in the list, which keeps it right after an
    // attach that stopped halfway.
    if (held)
        decrCount(O(net), &net->net_ifcnt, 1, TOPO_CHG_NET_COUNTS);
    return 1;
}

int detachIfFromSeg(Segment seg, IfInfo i) {
    NodeInfo n = i->if_node;
    if ((i->if_obj.obj_flags & TOPO_SEGMENT_HUB) && seg->seg_hubif == i) {
        setSegHub(seg, nullptr, 1);
        decrCount(O(seg), &seg->seg_ifcnt, 1, TOPO_CHG_SEG_IFCNT);
    } else if (wrapperListRemove(seg->seg_members, n, i)) {
        // The load's ordered index describes the list as it was, so it must go once a member is
        // unlinked.
        segMemberOrderForget(seg);
        decrCount(O(seg), &seg->seg_ifcnt, 1, TOPO_CHG_SEG_IFCNT);
    }
    if (n != nullptr && segConnectorRule(n)) {
        wrapperListRemove(seg->seg_connectors, n, i);
        // Takes out repeated entries of the same pair as well, at most 100 more.
        for (int k = 0; k < 100 && wrapperListRemove(seg->seg_connectors, n, i); k++)
            ;
    }
    moveStatusCount(O(seg), i->if_obj.obj_status, 0, 1);
    i->if_seg = nullptr;
    return 1;
}

// Carries on after a failed step so that each link still gets its chance to be undone, and reports
// the failure at the end.
int disconnectIf(IfInfo i, int countFlag) {
    int ok = 1;
    if (segKind(i) != TOPO_CONTAINER_SEG && !moveStatusCount(O(i->if_node), i->if_obj.obj_status, 0, countFlag))
        ok = 0;
    if (i->if_net != nullptr && !detachIfFromNet(i->if_net, i))
        ok = 0;
    if (i->if_seg != nullptr && !detachIfFromSeg(i->if_seg, i))
        ok = 0;
    return ok;
}

}  // namespace

// Among connectors, only an unnumbered gateway that is neither star hub nor bridge is refused.
// Attach and detach both ask this, so the node's flags must give the same answer both times or its
// entry stays behind.
bool segConnectorRule(NodeInfo n) {
    flag_t f = n->node_obj.obj_flags;
    if (!(f & TOPO_CONNECTOR))
        return false;
    return (f & (TOPO_STAR_HUB | TOPO_IS_BRIDGE)) != 0 || !(f & TOPO_GATEWAY) || !(f & TOPO_IS_UNNUMBERED);
}

// A null interface clears the hub. With write set, the new id is flushed before the node and
// interface pointers follow.
int setSegHub(Segment seg, IfInfo ifp, int write) {
    if (seg == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    seg->seg_hubifid = ifp != nullptr ? ifp->if_obj.obj_id : 0;
    if (write) {
        seg->seg_obj.obj_mflags |= TOPO_CHG_SEG_HUBIFID;
        if (flushSeg(seg) < 0)
            return 0;
    }
    seg->seg_hubnode = ifp != nullptr ? ifp->if_node : nullptr;
    seg->seg_hubif = ifp;
    return 1;
}

// Links the interface, stores it and enters it in the sets. countFlag is 0 when the interface only
// moves, since the topology's total does not change then.
int addIfObj(TopoInfo topo, NodeInfo node, IfInfo ifp, int countFlag, int write) {
    if (topo == nullptr || node == nullptr || ifp == nullptr) {
        topoSetError(topoTh(topo), 20, 0);
        return 0;
    }
    // Set before anything can fail, because connecting and the deleteIfObj cleanup both read these
    // two fields.
    ifp->if_obj.obj_topo = topo;
    ifp->if_node = node;
    if (isRemoved(ifp) && !hasFlag(topo, KEEP_REMOVED))
        return 0;
    if (!checkNewObj(topo, O(ifp)))
        return 0;
    if (!isRemoved(ifp)) {
        if (!connectIf(topo, ifp, countFlag)) {
            deleteIfObj(node, ifp, 0, 0);
            return 0;
        }
        // Flushing after connecting lets the ids and position chosen there go out in the same
        // write.
        if (write && flushNode(node) < 0) {
            deleteIfObj(node, ifp, 0, 0);
            return 0;
        }
        incrCount(O(topo), &topo->topo_ifcnt, countFlag, TOPO_CHG_TOPO_COUNTS);
        if (hasFlag(topo, HASH_LLA))
            ifHashAdd(topo->ifs_by_lla, ifp);
    }
    // A removed interface gets this far only under KEEP_REMOVED; it joins the sets without being
    // linked or counted.
    enterSets(topo, O(ifp), topo->topo_ifs);
    return 1;
}

// Undoes addIfObj. An interface already marked removed is left alone, so its counts cannot drop
// twice. With mark set it stays on record as removed, and its node is updated at once and taken
// off the flush list.
int removeIfObj(NodeInfo node, IfInfo ifp, int countFlag, int mark) {
    if (ifp == nullptr)
        return 1;
    TopoInfo topo = ifp->if_obj.obj_topo;
    if (topo == nullptr || isRemoved(ifp))
        return 1;
    if (node == nullptr)
        node = ifp->if_node;
    disconnectIf(ifp, countFlag);
    if (mark) {
        ifp->if_obj.obj_flags |= TOPO_REMOVED;
        ifp->if_obj.obj_mflags |= TOPO_CHG_FLAGS;
        if (node != nullptr) {
            node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
            updateNodeInfo(topoTh(topo), node);
            dropFromFlushList(topo, O(node));
        }
    }
    if (leaveSets(topo, O(ifp), topo->topo_ifs))
        decrCount(O(topo), &topo->topo_ifcnt, countFlag, TOPO_CHG_TOPO_COUNTS);
    if (hasFlag(topo, HASH_LLA))
        ifHashRemove(topo->ifs_by_lla, ifp);
    return 1;
}

int deleteIfObj(NodeInfo node, IfInfo ifp, int countFlag, int store) {
    if (ifp == nullptr)
        return 1;
    TopoInfo topo = ifp->if_obj.obj_topo;
    if (topo == nullptr)
        return 1;
    if (node == nullptr)
        node = ifp->if_node;
    // An interface removed earlier with a mark has already left its links and counts; only the
    // sets and the stored record remain to be dealt with.
    if (!isRemoved(ifp) && !removeIfObj(node, ifp, countFlag, 0))
        return 0;
    if (hasFlag(topo, KEEP_REMOVED))
        dropFromSets(topo, O(ifp), topo->topo_ifs);
    if (store)
        deleteIfInfo(topoTh(topo), ifp);
    dropFromFlushList(topo, O(node));
    return 1;
}

// Moves by removing and adding again, both with count flag 0. A null segment takes the interface
// off every segment and leaves it on its network only.
int moveIfToSeg(NodeInfo node, IfInfo ifp, Segment seg, int write) {
    if (ifp == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    if (seg == ifp->if_seg)
        return 1;
    TopoInfo topo = ifp->if_obj.obj_topo;
    if (topo == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    if (node == nullptr)
        node = ifp->if_node;
    removeIfObj(node, ifp, 0, 0);
    // Positions belong to the old segment; unset, the interface is appended to the new one by
    // insertSegMember.
    ifp->if_position = kNoPosition;
    ifp->if_seg = seg;
    flag_t& flags = ifp->if_obj.obj_flags;
    if (seg != nullptr) {
        ifp->if_segid = seg->seg_obj.obj_id;
        // The flag is tested before it is altered, so a change is marked only when it really
        // flips.
        if (write && (flags & TOPO_IF_NET_ONLY))
            ifp->if_obj.obj_mflags |= TOPO_CHG_FLAGS;
        flags &= ~static_cast<flag_t>(TOPO_IF_NET_ONLY);
    } else {
        ifp->if_segid = 0;
        if (write && !(flags & TOPO_IF_NET_ONLY))
            ifp->if_obj.obj_mflags |= TOPO_CHG_FLAGS;
        flags |= TOPO_IF_NET_ONLY;
    }
    if (write) {
        ifp->if_obj.obj_mflags |= TOPO_CHG_IF_SEGID | TOPO_CHG_IF_POSITION;
        node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
    }
    // The interface left its old segment above; the add finds it its new one
    // by its id (none when it is now off every segment).
    ifp->if_seg = nullptr;
    return addIfObj(topo, node, ifp, 0, write);
}

int setIfPhysAddr(IfInfo ifp, int len, const Octet* lla, int write) {
    if (ifp == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    TopoInfo topo = ifp->if_obj.obj_topo;
    bool indexed = false;
    // The interface leaves the address index before its address changes and returns afterwards,
    // even when the flush fails, but only if it was there to begin with.
    if (topo != nullptr && hasFlag(topo, HASH_LLA))
        indexed = ifHashRemove(topo->ifs_by_lla, ifp) != 0;
    // The length is held between 0 and TOPO_MAX_LLA, which bounds the copy below; a longer address
    // is cut.
    if (len < 0)
        len = 0;
    if (len > TOPO_MAX_LLA)
        len = TOPO_MAX_LLA;
    ifp->if_physaddr_len = static_cast<uint32_t>(len);
    if (len > 0 && lla != nullptr)
        memcpy(ifp->if_physaddr, lla, static_cast<size_t>(len));
    int ok = 1;
    if (write && ifp->if_node != nullptr) {
        markIfNode(ifp, TOPO_CHG_IF_LLA);
        if (flushNode(ifp->if_node) < 0)
            ok = 0;
    }
    if (indexed)
        ifHashAdd(topo->ifs_by_lla, ifp);
    return ok;
}
