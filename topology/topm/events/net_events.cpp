// Network and segment events.
#include <cstdlib>
#include <cstring>

#include "qzwdb.h"
#include "send_common.h"
#include "topo_print.h"

using namespace topmev;

namespace {

// One set of buffers per kind.
char netText[kTextSize], netPrefix[kPrefixSize], netData[kDataSize];
char segText[kTextSize], segPrefix[kPrefixSize], segData[kDataSize];

const char* name(Obj o) { return o->obj_name ? o->obj_name : ""; }

// ---- networks ----

int netSimple(TopoHandle th, Network net, qzwevent_t id, int number, const char* fallback) {
    fmt(netText, sizeof netText, catalogueText(number, fallback), name(&net->net_obj));
    return sendNetEventData(th, net, id, netPrefix);
}

int netAdded(TopoHandle th, Network net) {
    return netSimple(th, net, TOPM_EV_NET_ADDED, 2, "Network %s Added.");
}

int netDeleted(TopoHandle th, Network net) {
    return netSimple(th, net, TOPM_EV_NET_DELETED, 1, "Network %s Deleted.");
}

int netStatus(TopoHandle th, Network net) {
    switch (net->net_obj.obj_status) {
        case TOPO_STATUS_UNKNOWN: return netSimple(th, net, TOPM_EV_NET_MANAGED, 6, "Network %s Managed.");
        case TOPO_STATUS_UP: return netSimple(th, net, TOPM_EV_NET_UP, 3, "Network %s Up.");
        case TOPO_STATUS_MARGINAL: return netSimple(th, net, TOPM_EV_NET_MARGINAL, 5, "Network %s Marginal.");
        case TOPO_STATUS_DOWN: return netSimple(th, net, TOPM_EV_NET_DOWN, 4, "Network %s Down.");
        case TOPO_STATUS_UNMANAGED: return netSimple(th, net, TOPM_EV_NET_UNMANAGED, 7, "Network %s Unmanaged.");
        // Reachability has events of its own.
        case TOPO_STATUS_UNREACHABLE: return 0;
        default: return -1;
    }
}

int netFlags(TopoHandle th, Network net) {
    Obj o = &net->net_obj;
    fmt(netText, sizeof netText, catalogueText(8, "Network %s has new flags: %s"), name(o), netFlagWords(net));
    fmt(netData, sizeof netData, "%s %d %d", netPrefix, static_cast<int>(o->obj_flags),
        static_cast<int>(o->obj_oflags));
    int r = sendNetEventData(th, net, TOPM_EV_NET_FLAGS, netData);
    if (r >= 0) o->obj_oflags = o->obj_flags;
    return r;
}

int netReachability(TopoHandle th, Network net) {
    Obj o = &net->net_obj;
    bool unreachable = o->obj_flags & TOPO_UNREACHABLE_NETWORK;
    Dotted addr(o->obj_addr), mask(net->net_mask);
    fmt(netText, sizeof netText, "Network %s is %s, mask(%s)", name(o),
        unreachable ? "Unreachable" : "Reachable again", mask.text);
    return send_event_ex(th->ei, unreachable ? TOPM_EV_NET_UNREACHABLE : TOPM_EV_NET_REACHABLE, o->obj_name,
                         netText, netPrefix, th->dbname, addr.text, addr.text, mask.text);
}

const EventEntry<Network> netTable[] = {
    {TOPO_CHG_NEW, netAdded, true},
    {TOPO_CHG_DELETED, netDeleted, true},
    {TOPO_CHG_STATUS, netStatus, false},
    {TOPO_CHG_FLAGS, netFlags, false},
    {TOPO_CHG_NET_UNREACHABLE, netReachability, false},
};

// ---- segments ----

int segSimple(TopoHandle th, Segment seg, qzwevent_t id, int number, const char* fallback) {
    fmt(segText, sizeof segText, catalogueText(number, fallback), name(&seg->seg_obj));
    return sendSegEventData(th, seg, id, segPrefix);
}

int segAdded(TopoHandle th, Segment seg) {
    return segSimple(th, seg, TOPM_EV_SEG_ADDED, 10, "Segment %s Added.");
}

int segDeleted(TopoHandle th, Segment seg) {
    return segSimple(th, seg, TOPM_EV_SEG_DELETED, 9, "Segment %s Deleted.");
}

int segStatus(TopoHandle th, Segment seg) {
    switch (seg->seg_obj.obj_status) {
        case TOPO_STATUS_UNKNOWN: return segSimple(th, seg, TOPM_EV_SEG_MANAGED, 14, "Segment %s Managed.");
        case TOPO_STATUS_UP: return segSimple(th, seg, TOPM_EV_SEG_UP, 11, "Segment %s Up.");
        case TOPO_STATUS_MARGINAL: return segSimple(th, seg, TOPM_EV_SEG_MARGINAL, 13, "Segment %s Marginal.");
        case TOPO_STATUS_DOWN: return segSimple(th, seg, TOPM_EV_SEG_DOWN, 12, "Segment %s Down.");
        case TOPO_STATUS_UNMANAGED: return segSimple(th, seg, TOPM_EV_SEG_UNMANAGED, 15, "Segment %s Unmanaged.");
        // An unreachable segment has no status event, as networks have none;
        // it is no failure, so the flags event of the same update still goes.
        case TOPO_STATUS_UNREACHABLE: return 0;
        default: return -1;
    }
}

int segFlags(TopoHandle th, Segment seg) {
    Obj o = &seg->seg_obj;
    fmt(segText, sizeof segText, catalogueText(16, "Flags for Segment %s changed to %s"), name(o),
        segFlagWords(seg));
    fmt(segData, sizeof segData, "%s %d %d", segPrefix, static_cast<int>(o->obj_flags),
        static_cast<int>(o->obj_oflags));
    int r = sendSegEventData(th, seg, TOPM_EV_SEG_FLAGS, segData);
    if (r >= 0) o->obj_oflags = o->obj_flags;
    return r;
}

const EventEntry<Segment> segTable[] = {
    {TOPO_CHG_NEW, segAdded, true},
    {TOPO_CHG_DELETED, segDeleted, true},
    {TOPO_CHG_STATUS, segStatus, false},
    {TOPO_CHG_FLAGS, segFlags, false},
};

}  // namespace

int sendNetEventData(TopoHandle th, Network net, qzwevent_t id, const char* data) {
    Dotted addr(net->net_obj.obj_addr);
    return send_event_ex(th->ei, id, net->net_obj.obj_name, netText, data, th->dbname, addr.text, "", "");
}

int sendSegEventData(TopoHandle th, Segment seg, qzwevent_t id, const char* data) {
    char* sel = QZwDbObjectIdToSelectionName(seg->seg_obj.obj_id);
    const char* netName = seg->seg_net ? seg->seg_net->net_obj.obj_name : nullptr;
    int r = send_event_ex(th->ei, id, netName, segText, data, th->dbname, sel ? sel : "no_selectionname", "", "");
    free(sel);
    return r;
}

int sendNetEvents(TopoHandle th, Network net) {
    if (!net) return 0;
    Obj o = &net->net_obj;
    if (!eventsWanted(th, o)) return 0;
    fmt(netPrefix, sizeof netPrefix, "%u %d", sendTime(), static_cast<int>(o->obj_id));
    if (o->obj_flags & TOPO_REMOVED) {
        if (!(o->obj_oflags & TOPO_REMOVED)) {
            if (netDeleted(th, net) < 0) return -1;
            o->obj_oflags = o->obj_flags;
        }
        return 0;
    }
    return walkEvents(th, net, o->obj_mflags, netTable);
}

int sendSegEvents(TopoHandle th, Segment seg) {
    if (!seg) return 0;
    Obj o = &seg->seg_obj;
    if (!eventsWanted(th, o)) return 0;
    fmt(segPrefix, sizeof segPrefix, "%u %d", sendTime(), static_cast<int>(o->obj_id));
    if (o->obj_flags & TOPO_REMOVED) {
        if (!(o->obj_oflags & TOPO_REMOVED) && segDeleted(th, seg) < 0) return -1;
        o->obj_oflags = o->obj_flags;
        return 0;
    }
    return walkEvents(th, seg, o->obj_mflags, segTable);
}
