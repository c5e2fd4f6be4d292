// Status propagation: containers count their members by status and derive
// their own status from the counts.
#include "graph_internal.h"

namespace {

// The highest status that may be stored or used as an index into obj_counts.
const TopoStatusType kMaxStatus = TOPO_STATUS_UNREACHABLE;

// A count already at zero stays there, so it cannot wrap round to a huge value.
void dropWord(Obj k, TopoStatusType s) {
    if (k->obj_counts[s] > 0)
        k->obj_counts[s]--;
}

}  // namespace

// Moves one member from the count of its old status to that of its new one. Status 0 is counted
// nowhere, so an old status of 0 only adds the member and a new status of 0 only takes it away. A
// null container is accepted and gives 1.
int moveStatusCount(Obj k, TopoStatusType oldStatus, TopoStatusType newStatus, int recompute) {
    if (k == nullptr)
        return 1;
    // Values outside the ten words count nowhere.
    if (oldStatus != 0 && oldStatus <= kMaxStatus) {
        dropWord(k, oldStatus);
        // A USER2 member is held in two counts, its own and DOWN, and must leave both. With DOWN 3
        // and USER2 1, its leaving gives 2 and 0.
        if (oldStatus == TOPO_STATUS_USER2)
            dropWord(k, TOPO_STATUS_DOWN);
    }
    if (newStatus != 0 && newStatus <= kMaxStatus) {
        k->obj_counts[newStatus]++;
        if (newStatus == TOPO_STATUS_USER2)
            k->obj_counts[TOPO_STATUS_DOWN]++;
    }
    // During a load the counts are kept up but no status is derived from them.
    if (recompute && k->obj_topo != nullptr && !hasFlag(k->obj_topo, TOPO_LOAD_IN_PROGRESS))
        return recomputeObjStatus(k);
    return 1;
}

TopoStatusType computeObjStatus(Obj k) {
    // Unmanaged wins over the counts, so members cannot bring a container out of that state;
    // setObjStatus has to do it.
    if (k->obj_status == TOPO_STATUS_UNMANAGED)
        return TOPO_STATUS_UNMANAGED;
    if (k->obj_ttype == TOPO_NETWORK && (k->obj_flags & TOPO_UNREACHABLE_NETWORK))
        return TOPO_STATUS_UNREACHABLE;
    uint64_t up = k->obj_counts[TOPO_STATUS_UP];
    uint64_t marginal = k->obj_counts[TOPO_STATUS_MARGINAL];
    uint64_t down = k->obj_counts[TOPO_STATUS_DOWN];
    uint64_t user1 = k->obj_counts[TOPO_STATUS_USER1];
    uint64_t unreachable = k->obj_counts[TOPO_STATUS_UNREACHABLE];
    // USER2 is not added, because those members are already in down. Unreachable members are kept
    // apart and matter only when nothing else is counted.
    uint64_t known = up + marginal + down + user1;
    if (known + unreachable == 0)
        return TOPO_STATUS_UNKNOWN;
    if (known == 0)
        return TOPO_STATUS_UNREACHABLE;
    // USER1 members do not spoil an up container: 3 up and 2 user1 make 5 known, which is UP. One
    // marginal member more makes 6 known and the result is MARGINAL.
    if (up != 0 && known == up + user1)
        return TOPO_STATUS_UP;
    // With no member up, a single down one decides, even beside marginal ones.
    if (up == 0 && down != 0)
        return TOPO_STATUS_DOWN;
    if (known == user1)
        return TOPO_STATUS_USER1;
    // What is left is up mixed with marginal or down, or marginal members with neither up nor
    // down.
    return TOPO_STATUS_MARGINAL;
}

int recomputeObjStatus(Obj k) {
    if (k == nullptr || !hasFlag(k->obj_topo, PROPAGATE_STATUS))
        return 1;
    TopoStatusType derived = computeObjStatus(k);
    // A change is written and propagated, so a segment's new status goes on to its network's
    // counts. An unchanged status ends the chain here.
    if (derived != k->obj_status && !changeObjStatus(k, derived, 1))
        return 0;
    return 1;
}

int recomputeNodeStatus(NodeInfo node) { return recomputeObjStatus(O(node)); }
int recomputeSegStatus(Segment seg) { return recomputeObjStatus(O(seg)); }
int recomputeNetStatus(Network net) { return recomputeObjStatus(O(net)); }

int markStatusChanged(Obj obj) {
    obj->obj_mflags |= TOPO_CHG_STATUS;
    return flushObject(obj) < 0 ? 0 : 1;
}

// Sets the status of this object alone; the containers' counts are not touched. Callers that need
// those moved use changeObjStatus or the setters by type.
int setObjStatus(Obj obj, TopoStatusType status, int write) {
    if (obj == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    if (status > kMaxStatus) {
        topoSetError(objTh(obj), 3, 0);
        return 0;
    }
    TopoStatusType old = obj->obj_status;
    obj->obj_status = status;
    if (write && !markStatusChanged(obj))
        return 0;
    if (status == TOPO_STATUS_UNKNOWN && old == TOPO_STATUS_UNMANAGED && hasFlag(obj->obj_topo, PROPAGATE_STATUS)) {
        // Managed again: take the members' status at once.
        TopoStatusType derived = computeObjStatus(obj);
        // This derived status is flushed whatever write says. When the members give UNKNOWN too,
        // nothing more is to be done.
        if (derived != TOPO_STATUS_UNKNOWN) {
            obj->obj_status = derived;
            if (!markStatusChanged(obj))
                return 0;
        }
    }
    return 1;
}

int changeObjStatus(Obj obj, TopoStatusType status, int write) {
    if (obj == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    // The old status has to be read before it is overwritten, since the containers must take the
    // member off the count it was on.
    TopoStatusType old = obj->obj_status;
    if (!setObjStatus(obj, status, write))
        return 0;
    return propagateObjStatus(obj, old);
}

int propagateObjStatus(Obj obj, TopoStatusType oldStatus) {
    switch (obj->obj_ttype) {
    // These types are not counted by status in a container, so there is nothing to pass on.
    case TOPO_TOPINFO:
    case TOPO_NETWORK:
    case TOPO_NODE:
        return 1;
    case TOPO_SEGMENT:
        return propagateSegStatus(reinterpret_cast<Segment>(obj), oldStatus);
    case TOPO_IF:
        return propagateIfStatus(reinterpret_cast<IfInfo>(obj), oldStatus, 1);
    default:
        topoSetError(objTh(obj), 3, 0);
        return 0;
    }
}

int propagateIfStatus(IfInfo ifp, TopoStatusType oldStatus, int recomputeNode) {
    // A removed or never added interface is on nobody's counts.
    if (ifp->if_obj.obj_topo == nullptr || isRemoved(ifp))
        return 1;
    TopoStatusType now = ifp->if_obj.obj_status;
    // An interface in a container segment is left out of its node's counts, though its segment
    // still counts it.
    if (segKind(ifp) != TOPO_CONTAINER_SEG &&
        !moveStatusCount(O(ifp->if_node), oldStatus, now, recomputeNode))
        return 0;
    // When an interface becomes unreachable, the segment and network counts move but their status
    // is not derived again at this point. The node follows recomputeNode instead.
    int recompute = now != TOPO_STATUS_UNREACHABLE ? 1 : 0;
    if (!moveStatusCount(O(ifp->if_seg), oldStatus, now, recompute))
        return 0;
    // Interfaces of a connector node are also counted directly by the network, beside the
    // network's segments.
    if (ifp->if_node != nullptr && (ifp->if_node->node_obj.obj_flags & TOPO_CONNECTOR) &&
        !moveStatusCount(O(ifp->if_net), oldStatus, now, recompute))
        return 0;
    return 1;
}

int propagateSegStatus(Segment seg, TopoStatusType oldStatus) {
    if (seg->seg_net != nullptr)
        return moveStatusCount(O(seg->seg_net), oldStatus, seg->seg_obj.obj_status, 1);
    return 1;
}

int propagateNodeStatus(NodeInfo, TopoStatusType) { return 1; }
int propagateNetStatus(Network, TopoStatusType) { return 1; }

// With recomputeNode 0 the node's counts still move, but its status is left as it is, which lets a
// caller change several interfaces first. The first parameter is not used.
int setIfStatus(void*, IfInfo ifp, TopoStatusType status, int write, int recomputeNode) {
    if (ifp == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    TopoStatusType old = ifp->if_obj.obj_status;
    if (!setObjStatus(O(ifp), status, write))
        return 0;
    return propagateIfStatus(ifp, old, recomputeNode);
}

int setNodeStatus(NodeInfo node, TopoStatusType status, int write) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    TopoStatusType old = node->node_obj.obj_status;
    if (!setObjStatus(O(node), status, write))
        return 0;
    return propagateNodeStatus(node, old);
}

int setNodeStatusNotify(NodeInfo node, TopoStatusType status, int write, TopoNodeStatusCallback cb) {
    if (node == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    TopoStatusType old = node->node_obj.obj_status;
    if (!setObjStatus(O(node), status, write))
        return 0;
    // The callback runs only when the node becomes unmanaged, after the status is set, and
    // receives the node's interfaces together with the status the node had before.
    if (status == TOPO_STATUS_UNMANAGED && cb != nullptr)
        cb(node->node_ifs, TOPO_STATUS_UNMANAGED, old, 0);
    return 1;
}

int setSegStatus(Segment seg, TopoStatusType status, int write) {
    if (seg == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    TopoStatusType old = seg->seg_obj.obj_status;
    if (!setObjStatus(O(seg), status, write))
        return 0;
    return propagateSegStatus(seg, old);
}

// A network has no container to inform, so setting its own status is the whole job.
int setNetStatus(Network net, TopoStatusType status, int write) {
    if (net == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    return setObjStatus(O(net), status, write);
}
